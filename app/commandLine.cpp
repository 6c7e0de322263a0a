#include "app/commandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool parseLong(const char* text, long& value) {
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0';
}

bool parseMode(const char* text, int& width, int& height) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string w(text, x);
  long wv = 0, hv = 0;
  if (!parseLong(w.c_str(), wv) || !parseLong(x + 1, hv)) return false;
  if (wv < 1 || hv < 1 || wv > 16384 || hv > 16384) return false;
  width = static_cast<int>(wv);
  height = static_cast<int>(hv);
  return true;
}

bool parseBeat(const char* text, double& beat) {
  if (!*text) return false;
  char* end = nullptr;
  beat = std::strtod(text, &end);
  // Beats past what the 32-bit sample clock can hold would wrap it.
  return *end == '\0' && std::isfinite(beat) && beat >= 0 && beat < 200000;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error) {
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    auto value = [&](const char*& out) {
      if (k + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++k];
      return true;
    };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--windowed") {
      options.windowed = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--mode") {
      if (!value(v)) return false;
      if (!parseMode(v, options.modeWidth, options.modeHeight)) {
        error = std::string("--mode expects WIDTHxHEIGHT, such as 1920x1080, not '") + v + "'";
        return false;
      }
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!parseLong(v, options.frames) || options.frames < 1) {
        error = std::string("--frames expects a positive whole number, not '") + v + "'";
        return false;
      }
    } else if (arg == "--start") {
      if (!value(v)) return false;
      if (!parseBeat(v, options.startBeat)) {
        error = std::string("--start expects a beat from 0, not '") + v + "'";
        return false;
      }
    } else if (arg == "--audio") {
      if (!value(v)) return false;
      if (std::strcmp(v, "none") != 0) {
        error = std::string("--audio knows only 'none', not '") + v + "'";
        return false;
      }
      options.audioNone = true;
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      if (!*v) {
        error = "--screenshot needs a file name";
        return false;
      }
      options.screenshotPath = v;
    } else {
      error = "unknown option '" + arg + "' (see --help)";
      return false;
    }
  }
  return true;
}

const char* usageText() {
  return "usage: brantivo [options]\n"
         "Plays the show full screen until its end or Escape.\n"
         "  --mode WxH         use this display mode and skip the mode dialog\n"
         "  --windowed         play in a window instead of full screen\n"
         "  --headless         render offscreen (no display needed)\n"
         "  --frames N         end after N drawn frames\n"
         "  --start BEAT       start the show at this beat\n"
         "  --audio none       play without a sound device, timed by a steady clock\n"
         "  --screenshot FILE  write the last presented frame as PNG when the show ends\n"
         "  --help, --version\n";
}
