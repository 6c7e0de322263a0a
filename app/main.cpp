#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/commandLine.h"
#include "app/outputCheck.h"
#include "app/render.h"
#include "app/shell.h"
#include "platform/platform.h"

namespace {

// The outputs that a render does not check itself.
bool otherOutputsWritable(const CommandLine& options, std::string& error) {
  for (const auto& [option, path] : {std::pair{"--screenshot", &options.screenshotPath},
                                     std::pair{"--profile", &options.profilePath}})
    if (!path->empty())
      if (std::optional<std::string> problem = checkOutputWritable(*path))
        return error = std::string(option) + ": " + *problem, false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine options;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "brantivo: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("brantivo %s\n", BRANTIVO_VERSION);
    return 0;
  }
  // Renders draw offscreen, so they need the headless backend too.
  if ((options.headless || isOfflineRun(options)) && !platform::offersBackend(platform::Backend::Headless)) {
    std::fprintf(stderr, "brantivo: %s is not available in this build; it needs a desktop\n",
                 options.headless ? "--headless" : "rendering to files");
    return 2;
  }
  if (!prepareOfflineRun(options, error) || !otherOutputsWritable(options, error)) {
    std::fprintf(stderr, "brantivo: %s\n", error.c_str());
    return 2;
  }
  if (isOfflineRun(options) && !offlineRunDraws(options)) return runOffline(options);
  return runShow(options);
}
