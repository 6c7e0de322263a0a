#include "app/commandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/segment.h"

namespace {

// Decimal only, with an optional exponent: strtod would also take
// hexadecimal, "inf" and "nan", none of which a person means by a beat or a
// scale. A number too large for a double is read as infinity, which every
// range refuses.
bool parseDecimal(const std::string& text, double& value) {
  size_t i = 0, digits = 0, points = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      ++digits;
    else if (text[i] == '.')
      ++points;
    else
      return false;
  }
  if (digits == 0 || points > 1) return false;
  if (i < text.size()) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
      if (text[i] < '0' || text[i] > '9') return false;
  }
  value = std::strtod(text.c_str(), nullptr);
  return !std::isnan(value);
}

bool parseWhole(const std::string& text, long& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

bool parseMode(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  long w = 0, h = 0;
  if (!parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Each option is read as text and converted here, so that every mistake is
// reported in the same words whatever CLI11 would have said.
struct OptionTexts {
  std::string mode, frames, start, audio, fps, from, to, quality, every, scale;
  std::string screenshot, render, storyboard, profile, show, exportShow, shaders, exportShaders;
  std::string segment, preroll, loop;
  std::vector<std::string> join;
};

void declareOptions(CLI::App& app, CommandLine& o, OptionTexts& t) {
  app.set_help_flag("-h,--help", "show this help and exit");
  app.add_flag("--version", o.version, "print the version and exit");
  app.add_option("--mode", t.mode, "use this display mode and skip the mode dialog")->type_name("WxH");
  app.add_flag("--windowed", o.windowed, "play in a window instead of full screen");
  app.add_flag("--headless", o.headless, "render offscreen through EGL (no display needed)");
  app.add_option("--frames", t.frames, "end after N drawn frames")->type_name("N");
  app.add_option("--start", t.start, "start the live show at this beat")->type_name("BEAT");
  app.add_option("--audio", t.audio, "'none': play without a sound device, timed by a steady clock")->type_name("none");
  app.add_option("--screenshot", t.screenshot, "write the last presented frame as PNG when the show ends")
      ->type_name("FILE");
  app.add_option("--render", t.render,
                 "draw the show offscreen into FILE: .mp4/.mkv video, a %d pattern or folder/ of PNGs, .wav sound")
      ->type_name("FILE");
  app.add_option("--fps", t.fps, "frames per second of a render or storyboard (default 60)")->type_name("N");
  app.add_option("--from", t.from, "first beat of a render or storyboard (default 0)")->type_name("BEAT");
  app.add_option("--to", t.to, "end beat of a render or storyboard (default: the show's end)")->type_name("BEAT");
  app.add_option("--quality", t.quality, "video constant quality, 0 (lossless) to 51")->type_name("N");
  app.add_flag("--quiet", o.quiet, "no progress line while rendering");
  app.add_option("--storyboard", t.storyboard, "write a grid of frames of the range as one PNG")->type_name("FILE");
  app.add_option("--every", t.every, "beats between storyboard frames (default 8)")->type_name("BEATS");
  app.add_option("--scale", t.scale, "render targets at F times their authored size, 0 < F <= 1 (default 1)")
      ->type_name("F");
  app.add_option("--segment", t.segment, "render only the I-th of N segments of the range (see --join)")
      ->type_name("I/N");
  app.add_option(
         "--preroll", t.preroll,
         "frames a segment draws before its first, unwritten (default " + std::to_string(defaultPrerollFrames) + ")")
      ->type_name("N");
  app.add_option("--join", t.join, "write the video FILE from the segment files that follow it")
      ->type_name("FILE")
      ->expected(2, CLI::detail::expected_max_vector_size);
  app.add_option("--show", t.show, "play the show file FILE instead of the embedded show")->type_name("FILE");
  app.add_option("--export-show", t.exportShow, "write the show as a show file to FILE and exit")->type_name("FILE");
  app.add_option("--shaders", t.shaders, "build the shader programs from the files in DIR (missing ones: built-in)")
      ->type_name("DIR");
  app.add_option("--export-shaders", t.exportShaders, "write the built-in shader files into DIR and exit")
      ->type_name("DIR");
  app.add_flag("--watch", o.watch,
               "reload the --show file, its pictures and the --shaders folder when they change (implies --controls)");
  app.add_flag("--controls", o.controls,
               "transport keys: Space pause, Left/Right a beat, Page Up/Down 8 beats, Home, L loop, Tab readout");
  app.add_option("--loop", t.loop, "play the beats FROM to TO over and over, starting at FROM")->type_name("FROM:TO");
  app.add_option("--profile", t.profile, "write a per-node trace of every frame to FILE (trace-event JSON)")
      ->type_name("FILE");
}

// The reason is one line on a terminal: control characters in the text the
// person typed (a newline, an escape sequence) are shown as '?'.
std::string shown(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string invalid(const char* option, const std::string& expected, const std::string& text) {
  return std::string(option) + " expects " + expected + ", not '" + shown(text) + "'";
}

// Reads one beat option if it was given; false with the reason. Its upper
// bound, the show's end, is checked by the run plan once the show is read.
bool convertBeat(const CLI::App& app, const char* option, const std::string& text, std::optional<double>& beat,
                 std::string& typed, std::string& error) {
  if (app.count(option) == 0) return true;
  double value = 0;
  if (!parseDecimal(text, value)) return error = invalid(option, "a beat from 0 to the show's end", text), false;
  beat = value;
  typed = shown(text);
  return true;
}

// Converts the option texts that were given; returns false with the reason.
bool convertOptions(const CLI::App& app, const OptionTexts& t, CommandLine& o, std::string& error) {
  auto given = [&](const char* name) { return app.count(name) > 0; };
  long whole = 0;
  double number = 0;
  if (given("--mode")) {
    ModeSize size;
    if (!parseMode(t.mode, size.width, size.height))
      return error = invalid("--mode", "WIDTHxHEIGHT, each from 1 to 16384, such as 1920x1080", t.mode), false;
    o.mode = size;
  }
  if (given("--frames")) {
    if (!parseWhole(t.frames, whole) || whole < 1)
      return error = invalid("--frames", "a positive whole number", t.frames), false;
    o.frames = whole;
  }
  if (!convertBeat(app, "--start", t.start, o.startBeat, o.startText, error)) return false;
  if (given("--audio")) {
    if (t.audio != "none") return error = "--audio knows only 'none', not '" + shown(t.audio) + "'", false;
    o.audioNone = true;
  }
  if (given("--fps")) {
    if (!parseWhole(t.fps, whole) || whole < 1 || whole > 240)
      return error = invalid("--fps", "a whole number from 1 to 240", t.fps), false;
    o.fps = static_cast<int>(whole);
  }
  if (!convertBeat(app, "--from", t.from, o.fromBeat, o.fromText, error) ||
      !convertBeat(app, "--to", t.to, o.toBeat, o.toText, error))
    return false;
  if (given("--quality")) {
    if (!parseWhole(t.quality, whole) || whole > 51)
      return error = invalid("--quality", "a whole number from 0 to 51", t.quality), false;
    o.quality = static_cast<int>(whole);
  }
  if (given("--every")) {
    if (!parseDecimal(t.every, number) || number <= 0 || !std::isfinite(number))
      return error = invalid("--every", "a positive number of beats", t.every), false;
    o.everyBeats = number;
  }
  if (given("--scale")) {
    if (!parseDecimal(t.scale, number) || number <= 0 || number > 1)
      return error = invalid("--scale", "a number above 0 and at most 1", t.scale), false;
    o.scale = number;
  }
  if (given("--segment")) {
    const size_t slash = t.segment.find('/');
    long index = 0, count = 0;
    if (slash == std::string::npos || !parseWhole(t.segment.substr(0, slash), index) ||
        !parseWhole(t.segment.substr(slash + 1), count) || count < 1 || count > maximumSegmentCount || index < 1 ||
        index > count)
      return error = invalid("--segment", "I/N with N from 1 to 9999 and I from 1 to N, such as 2/4", t.segment), false;
    o.segmentIndex = static_cast<int>(index);
    o.segmentCount = static_cast<int>(count);
  }
  if (given("--preroll")) {
    if (!parseWhole(t.preroll, whole) || whole > maximumPrerollFrames)
      return error = invalid("--preroll", "a whole number of frames from 0 to 100000", t.preroll), false;
    o.prerollFrames = whole;
  }
  if (given("--loop")) {
    const size_t colon = t.loop.find(':');
    double from = 0, to = 0;
    if (colon == std::string::npos || !parseDecimal(t.loop.substr(0, colon), from) ||
        !parseDecimal(t.loop.substr(colon + 1), to) || !(from < to))
      return error = invalid("--loop", "FROM:TO, two beats with FROM before TO, such as 48:64", t.loop), false;
    o.loopFrom = from;
    o.loopTo = to;
    o.loopText = shown(t.loop);
  }
  for (const std::string& path : t.join)
    if (path.empty()) return error = "--join needs file names, not an empty one", false;
  o.joinPaths = t.join;
  const struct {
    const char* name;
    const std::string& text;
    std::optional<std::string>& path;
  } files[] = {{"--screenshot", t.screenshot, o.screenshotPath},
               {"--render", t.render, o.renderPath},
               {"--storyboard", t.storyboard, o.storyboardPath},
               {"--profile", t.profile, o.profilePath},
               {"--show", t.show, o.showPath},
               {"--export-show", t.exportShow, o.exportShowPath},
               {"--shaders", t.shaders, o.shaderFolder},
               {"--export-shaders", t.exportShaders, o.exportShadersFolder}};
  for (const auto& file : files) {
    if (!given(file.name)) continue;
    if (file.text.empty()) return error = std::string(file.name) + " needs a file name", false;
    file.path = file.text;
  }
  return true;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error) {
  CLI::App app{"Plays the show full screen until its end or Escape.", "brantivo"};
  OptionTexts texts;
  declareOptions(app, options, texts);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    options.help = true;
    return true;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    if (const size_t end = error.find('\n'); end != std::string::npos) error.resize(end);
    error = shown(error);
    if (error.empty()) error = "malformed command line (see --help)";
    return false;
  }
  return convertOptions(app, texts, options, error);
}

std::string usageText() {
  CommandLine options;
  OptionTexts texts;
  CLI::App app{"Plays the show full screen until its end or Escape.", "brantivo"};
  declareOptions(app, options, texts);
  return app.help();
}
