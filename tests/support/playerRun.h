// Runs the built player as a separate process and collects what it printed.
#pragma once

#include <string>

struct PlayerRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output; // stdout and stderr together
};

// Runs `brantivo <arguments>` in `directory` (the current one when empty).
PlayerRun runPlayer(const std::string& arguments, const std::string& directory = "");
