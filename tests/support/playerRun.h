// Runs the built player as a separate process and collects what it printed.
#pragma once

#include <string>

struct PlayerRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output; // stdout and stderr together
};

// Runs `brantivo <arguments>` in `directory` (the current one when empty);
// `prefix` goes before the player's path on the command line, such as
// "timeout 120" or "env NAME=value".
PlayerRun runPlayer(const std::string& arguments, const std::string& directory = "",
                    const std::string& prefix = "");
