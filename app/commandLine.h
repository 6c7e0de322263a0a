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

  // Offline output: --render FILE or --storyboard FILE draws headless.
  std::string renderPath;
  std::string storyboardPath;
  int fps = 60;            // --fps N, 1 to 240
  double fromBeat = 0;     // --from BEAT
  double toBeat = -1;      // --to BEAT; -1: the show's end time
  int quality = -1;        // --quality N, the encoder's constant quality; -1: its default
  double everyBeats = 8;   // --every BEATS between storyboard frames
  bool quiet = false;      // --quiet: no progress line

  double scale = 1;        // --scale F, 0 < F <= 1: render targets at F times their authored size
  std::string profilePath; // --profile FILE

  std::string showPath;        // --show FILE: play this show file instead of the embedded show
  std::string exportShowPath;  // --export-show FILE: write the show as a show file and exit

  bool help = false;
  bool version = false;
};

// Parses argv; on a malformed or unknown option returns false with a one-line reason.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

// The --help text, generated from the same option list the parser uses.
std::string usageText();
