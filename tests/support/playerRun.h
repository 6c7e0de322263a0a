// Runs the built player as a separate process and collects what it printed.
#pragma once

#include <filesystem>
#include <string>

struct PlayerRun {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs `brantivo <arguments>` in `directory` (the current one when empty);
// `prefix` goes before the player's path on the command line, such as
// "timeout 120" or "env NAME=value".
PlayerRun runPlayer(const std::string& arguments, const std::string& directory = "", const std::string& prefix = "");

// Runs a shell command line, stderr with stdout.
PlayerRun runCommand(const std::string& command);

// A file's bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// Writes `text` as the whole of the file at `path`, making its folders; a
// fixture in place, as an editor saves it. False when it cannot.
bool writeFileText(const std::filesystem::path& path, const std::string& text);

// How many times `part` occurs in `text`, overlapping ones included.
std::size_t occurrences(const std::string& text, const std::string& part);

// An empty folder of its own under the temporary directory for a test's
// files: "brantivo-render-<name>-<pid>", emptied when it already exists.
std::filesystem::path freshFolder(const std::string& name);
