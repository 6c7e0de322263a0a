/*
 * Helpers for tests that run the player or any shell command as a child process through popen,
 * collect its combined output and exit code, and read, write and count within scratch files and
 * folders.
 */
#include "tests/support/playerRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

PlayerRun runPlayer(const std::string& arguments, const std::string& directory, const std::string& prefix) {
  std::string command = prefix + " " + BRANTIVO_BINARY + " " + arguments;
  // Single quotes around the directory let the shell take a path with spaces as one word.
  if (!directory.empty()) command = "cd '" + directory + "' && " + command;
  return runCommand(command);
}

PlayerRun runCommand(const std::string& command) {
  PlayerRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // pclose gives the wait status: only a normal exit yields its code, while a signal leaves -1, as
  // does a failed popen.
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

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFileText(const std::filesystem::path& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Searching again from one past each match counts overlapping ones: "aa" in "aaa" is found at 0
  // and at 1, so 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
