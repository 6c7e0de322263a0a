#include <cstdio>
#include <string>

#include "app/commandLine.h"
#include "app/render.h"
#include "app/shell.h"
#include "buildVersion.h"
#include "platform/platform.h"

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
    std::printf("brantivo %s\n", BRANTIVO_BUILD_VERSION);
    return 0;
  }
  // Renders draw offscreen, so they need the headless backend too.
  if ((options.headless || isOfflineRun(options)) && !platform::offersBackend(platform::Backend::Headless)) {
    std::fprintf(stderr, "brantivo: %s is not available in this build; it needs a desktop\n",
                 options.headless ? "--headless" : "rendering to files");
    return 2;
  }
  if (!prepareOfflineRun(options, error)) {
    std::fprintf(stderr, "brantivo: %s\n", error.c_str());
    return 2;
  }
  if (isOfflineRun(options) && !offlineRunDraws(options)) return runOffline(options);
  return runShow(options);
}
