// The player's command line, as given: an option that was not given is
// empty, never a default value, so the run plan can tell "--every 8" from
// nothing. With no options the player behaves as designed. The options
// themselves, their forms and ranges, are the rows of options.h.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

struct ModeSize {
  int width = 0;
  int height = 0;
};

struct CommandLine {
  std::bitset<optionCount> givenOptions;
  bool given(Option option) const { return givenOptions.test(static_cast<size_t>(option)); }

  std::optional<ModeSize> mode;
  bool windowed = false;
  bool headless = false;
  std::optional<long> frames;
  std::optional<double> startBeat;
  bool audioNone = false;
  std::optional<std::string> screenshotPath;

  std::optional<std::string> renderPath;
  std::optional<std::string> storyboardPath;
  std::optional<int> fps;
  std::optional<double> fromBeat;
  std::optional<double> toBeat;
  std::optional<int> quality;
  std::optional<double> everyBeats;
  bool quiet = false;

  std::optional<double> scale;
  std::optional<std::string> profilePath;

  std::optional<int> segmentIndex;  // I of I/N
  std::optional<int> segmentCount;
  std::optional<long> prerollFrames;
  std::vector<std::string> joinPaths;  // the output, then the segments

  std::optional<std::string> showPath;             // play this show file, not the embedded show
  std::optional<std::string> exportShowPath;       // write the show as a show file and exit
  std::optional<std::string> exportGraphPath;      // write the show's graph for Graphviz and exit
  std::optional<std::string> shaderFolder;         // build the programs from these files
  std::optional<std::string> exportShadersFolder;  // write the built-in shader files and exit
  bool check = false;                              // check the show without playing it
  bool watch = false;                              // reload the show file and the shader folder when they change
  bool controls = false;                           // the transport keys
  std::optional<double> loopFrom;                  // FROM < TO
  std::optional<double> loopTo;

  // The beats as typed, for the message that places one outside the show,
  // which is checked once the show (and so its end) is known.
  std::string startText, fromText, toText, loopText;

  bool help = false;
  bool version = false;
  bool listPrograms = false;
  bool listNodes = false;
};

// Parses argv; on a malformed or unknown option returns false with a
// one-line reason. Only the form of each option is checked here; whether
// the options go together is the run plan's question.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error);

// The --help text, generated from the same option table the parser uses.
std::string usageText();
