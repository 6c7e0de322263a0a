// The player's command line. With no options it behaves as designed: the
// mode dialog, full screen, the loading screen, the show, exit.
#pragma once

#include <string>

struct CommandLine {
  int modeWidth = 0;   // --mode WxH; 0 when not given
  int modeHeight = 0;
  bool windowed = false;
  bool headless = false;
  long frames = -1;      // --frames N: end after N drawn frames; -1 no limit
  double startBeat = 0;  // --start BEAT
  bool audioNone = false;  // --audio none
  std::string screenshotPath;
  bool help = false;
  bool version = false;
};

// Parses argv; on a malformed or unknown option returns false with a one-line reason.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

const char* usageText();
