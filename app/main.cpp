#include <cstdio>
#include <string>

#include "app/commandLine.h"
#include "app/runPlan.h"
#include "app/shell.h"

int main(int argc, char** argv) {
  CommandLine options;
  RunPlan plan;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error) || !makeRunPlan(options, plan, error)) {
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
