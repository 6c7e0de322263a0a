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
    // What the player goes on to rely on.
    if (options.mode && (options.mode->width < 1 || options.mode->width > 16384 || options.mode->height < 1 ||
                         options.mode->height > 16384))
      std::abort();
    if ((options.fps && (*options.fps < 1 || *options.fps > 240)) ||
        (options.scale && (*options.scale <= 0 || *options.scale > 1)) ||
        (options.everyBeats && *options.everyBeats <= 0) || (options.startBeat && *options.startBeat < 0) ||
        (options.fromBeat && *options.fromBeat < 0) || (options.quality && *options.quality > 51))
      std::abort();
    if (options.loopFrom.has_value() != options.loopTo.has_value() ||
        (options.loopTo && !(*options.loopFrom >= 0 && *options.loopFrom < *options.loopTo)))
      std::abort();
    for (const auto* path :
         {&options.renderPath, &options.storyboardPath, &options.screenshotPath, &options.profilePath})
      if (*path && (*path)->empty()) std::abort();
  } else {
    // One line of text, never the terminal's control characters.
    if (error.empty()) std::abort();
    for (char c : error)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  return 0;
}
