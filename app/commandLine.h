// The player's command line, as given: an option that was not given is
// empty, never a default value, so the run plan can tell "--every 8" from
// nothing. With no options the player behaves as designed.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ModeSize {
  int width = 0;
  int height = 0;
};

struct CommandLine {
  std::optional<ModeSize> mode;  // --mode WxH
  bool windowed = false;
  bool headless = false;
  std::optional<long> frames;       // --frames N, N >= 1
  std::optional<double> startBeat;  // --start BEAT
  bool audioNone = false;           // --audio none
  std::optional<std::string> screenshotPath;

  std::optional<std::string> renderPath;
  std::optional<std::string> storyboardPath;
  std::optional<int> fps;  // 1 to 240
  std::optional<double> fromBeat;
  std::optional<double> toBeat;
  std::optional<int> quality;        // 0 to 51
  std::optional<double> everyBeats;  // > 0
  bool quiet = false;

  std::optional<double> scale;  // 0 < F <= 1
  std::optional<std::string> profilePath;

  std::optional<int> segmentIndex;  // --segment I/N: 1 <= I <= N
  std::optional<int> segmentCount;
  std::optional<long> prerollFrames;   // --preroll N, N >= 0
  std::vector<std::string> joinPaths;  // --join OUT SEGMENT...: the output, then the segments

  std::optional<std::string> showPath;             // --show FILE: play this show file, not the embedded show
  std::optional<std::string> exportShowPath;       // --export-show FILE: write the show as a show file and exit
  std::optional<std::string> shaderFolder;         // --shaders DIR: build the programs from these files
  std::optional<std::string> exportShadersFolder;  // --export-shaders DIR: write the built-in shader files and exit
  bool watch = false;              // --watch: reload the show file and the shader folder when they change
  bool controls = false;           // --controls: the transport keys
  std::optional<double> loopFrom;  // --loop FROM:TO, FROM < TO
  std::optional<double> loopTo;

  // The beats as typed, for the message that places one outside the show,
  // which is checked once the show (and so its end) is known.
  std::string startText, fromText, toText, loopText;

  bool help = false;
  bool version = false;
};

// Parses argv; on a malformed or unknown option returns false with a
// one-line reason. Only the form of each option is checked here; whether
// the options go together is the run plan's question.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

// The --help text, generated from the same option list the parser uses.
std::string usageText();
