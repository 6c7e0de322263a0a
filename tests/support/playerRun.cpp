#include "tests/support/playerRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

PlayerRun runPlayer(const std::string& arguments, const std::string& directory, const std::string& prefix) {
  std::string command = prefix + " " + BRANTIVO_BINARY + " " + arguments + " 2>&1";
  if (!directory.empty()) command = "cd '" + directory + "' && " + command;
  PlayerRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::filesystem::path freshFolder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brantivo-render-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}
