/*
 * Parses the options, makes a run plan and carries out the run the plan names. Exit code 2 means a
 * malformed command line and any other nonzero plan status is returned as is. The listing, export
 * and check runs return 0 or 1, and a played show returns what runPlayer gives.
 */
#include <cstdio>
#include <string>

#include "app/checkRun.h"
#include "app/commandLine.h"
#include "app/reference.h"
#include "app/runPlan.h"
#include "app/shell.h"
#include "buildVersion.h"
#include "platform/messages.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"

int main(int argc, char** argv) {
  CommandLine options;
  RunPlan plan;
  std::string error;
  // A parse failure returns 2 without planning; otherwise makeRunPlan's result is the status.
  const int status = parseCommandLine(argc, argv, options, error) ? makeRunPlan(options, plan, error) : 2;
  if (status != 0) {
    platform::say(platform::MessageLevel::Error, "%s", error.c_str());
    return status;
  }
  if (plan.kind == RunKind::Help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (plan.kind == RunKind::Version) {
    std::printf("brantivo %s\n", BRANTIVO_BUILD_VERSION);
    return 0;
  }
  if (plan.kind == RunKind::ListPrograms || plan.kind == RunKind::ListNodes) {
    std::fputs((plan.kind == RunKind::ListPrograms ? programListText() : nodeListText()).c_str(), stdout);
    // Exits with 1 when the listing could not be written to stdout.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (plan.kind == RunKind::ExportShow) {
    if (exportShow(plan.exportShowPath, error)) return 0;
    platform::say(platform::MessageLevel::Error, "%s", error.c_str());
    return 1;
  }
  if (plan.kind == RunKind::Check) return checkShowRun(plan);
  if (plan.kind == RunKind::ExportGraph) {
    if (exportGraph(plan.exportGraphPath, error)) return 0;
    // The error is prefixed by the option's name.
    platform::say(platform::MessageLevel::Error, "%s: %s", optionRow(Option::ExportGraph).name, error.c_str());
    return 1;
  }
  if (plan.kind == RunKind::ExportShaders) {
    if (exportShaders(plan.exportShadersFolder, error)) return 0;
    platform::say(platform::MessageLevel::Error, "%s: %s", optionRow(Option::ExportShaders).name, error.c_str());
    return 1;
  }
  return runPlayer(plan);
}
