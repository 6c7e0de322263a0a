#include <cstdio>
#include <string>

#include "app/commandLine.h"
#include "app/runPlan.h"
#include "app/shell.h"
#include "show/showSource.h"

int main(int argc, char** argv) {
  CommandLine options;
  RunPlan plan;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "brantivo: %s\n", error.c_str());
    return 2;
  }
  // A show file is read and checked whole before the plan (which checks the
  // range against the show's end), before anything is drawn or a display
  // mode changes.
  if (!options.help && !options.version) {
    if (options.showPath && !chooseShowFile(*options.showPath, error)) {
      std::fprintf(stderr, "brantivo: %s\n", error.c_str());
      return 1;
    }
    if (options.exportShowPath) {
      if (exportShow(*options.exportShowPath, error)) return 0;
      std::fprintf(stderr, "brantivo: %s\n", error.c_str());
      return 1;
    }
  }
  if (!makeRunPlan(options, plan, error)) {
    std::fprintf(stderr, "brantivo: %s\n", error.c_str());
    return 2;
  }
  if (plan.kind == RunKind::Help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (plan.kind == RunKind::Version) {
    std::printf("brantivo %s\n", BRANTIVO_VERSION);
    return 0;
  }
  return runPlayer(plan);
}
