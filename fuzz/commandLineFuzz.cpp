// The player's command line: the input split at NUL bytes into arguments
// after the program's name. Whatever the words, parsing ends with options or
// one line of reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"brantivo"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  CommandLine options;
  std::string error;
  if (parseCommandLine(static_cast<int>(words.size()), argv.data(), options, error)) {
    // What the player goes on to rely on: every value within its row's range.
    auto within = [](Option option, double value) {
      const OptionRow& row = optionRow(option);
      return value >= row.low && value <= row.high;
    };
    if (options.mode && !(within(Option::Mode, options.mode->width) && within(Option::Mode, options.mode->height)))
      std::abort();
    if ((options.fps && !within(Option::Fps, *options.fps)) ||
        (options.quality && !within(Option::Quality, *options.quality)) ||
        (options.prerollFrames && !within(Option::Preroll, static_cast<double>(*options.prerollFrames))) ||
        (options.frames && !within(Option::Frames, static_cast<double>(*options.frames))) ||
        (options.scale && !(within(Option::Scale, *options.scale) && *options.scale > 0)) ||
        (options.everyBeats && *options.everyBeats <= 0) || (options.startBeat && *options.startBeat < 0) ||
        (options.fromBeat && *options.fromBeat < 0))
      std::abort();
    if (options.segmentCount && !(within(Option::Segment, *options.segmentCount) && *options.segmentIndex >= 1 &&
                                  *options.segmentIndex <= *options.segmentCount))
      std::abort();
    if (options.loopFrom.has_value() != options.loopTo.has_value() ||
        (options.loopTo && !(*options.loopFrom >= 0 && *options.loopFrom < *options.loopTo)))
      std::abort();
    for (const auto* path :
         {&options.renderPath, &options.storyboardPath, &options.screenshotPath, &options.profilePath,
          &options.showPath, &options.exportShowPath, &options.shaderFolder, &options.exportShadersFolder})
      if (*path && (*path)->empty()) std::abort();
    // A value is set exactly when its option was given.
    if (options.given(Option::Fps) != options.fps.has_value() ||
        options.given(Option::Join) == options.joinPaths.empty() || options.given(Option::Quiet) != options.quiet)
      std::abort();
  } else {
    // One line of text, never the terminal's control characters.
    if (error.empty()) std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  return 0;
}
