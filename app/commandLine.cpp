/*
 * Turns argv into a CommandLine. CLI11 only splits the arguments: every option is declared as a
 * plain string from its optionTable row. After parsing, each given option's text is checked and
 * converted according to its row's ValueForm, stored in its field and marked in givenOptions.
 * Every error becomes one line with control characters replaced. usageText builds the same
 * CLI::App to print --help, so the help and the parser cannot disagree.
 */
#include "app/commandLine.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Shared by parseCommandLine and usageText, so the help shows the same description the parser was
// built with.
const char* const description = "Plays the show full screen until its end or Escape.";

// Decimal only, with an optional exponent: strtod would also take
// hexadecimal, "inf" and "nan", none of which a person means by a beat or a
// scale. A number too large for a double is read as infinity, which every
// range refuses.
bool parseDecimal(const std::string& text, double& value) {
  // Before the exponent only digits and at most one point are allowed, with at least one digit and
  // no sign. So ".5" and "5." pass, "." and "-1" fail, and "1e+3" reads as 1000 while "1e" fails.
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

// At most 9 digits and no sign, so the value never exceeds 999999999 and fits a long even where
// long is 32 bits (2147483647).
bool parseWhole(const std::string& text, long& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

// Two whole numbers around `separator`.
bool parsePair(const std::string& text, char separator, long& first, long& second) {
  // Splits at the first separator: "1920x1080" gives 1920 and 1080, while "1x2x3" fails because
  // "2x3" is not a whole number.
  const size_t at = text.find(separator);
  return at != std::string::npos && parseWhole(text.substr(0, at), first) && parseWhole(text.substr(at + 1), second);
}

// The reason is one line on a terminal: control characters in the text the
// person typed (a newline, an escape sequence) are shown as '?'.
std::string shown(const std::string& text) {
  // Bytes from 0x80 up are kept, so non-ASCII text typed in UTF-8 passes through unchanged.
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Each option is read as text and converted here, so that every mistake is
// reported in the same words whatever CLI11 would have said.
struct OptionTexts {
  // `text` is indexed by Option, one string per option; a Files option fills `files` instead.
  std::array<std::string, optionCount> text;
  std::vector<std::string> files;
};

// Declares every row with CLI11. The help row also answers to -h. A flag gets no storage, since
// parseCommandLine asks app.count whether it was given, and a Files option takes two or more
// values.
void declareOptions(CLI::App& app, OptionTexts& t) {
  for (const OptionRow& row : optionTable) {
    const std::string help = optionText(row, row.help);
    if (row.option == Option::Help) {
      app.set_help_flag(std::string("-h,") + row.name, help);
    } else if (row.form == ValueForm::Flag) {
      app.add_flag(row.name, help);
    } else if (row.form == ValueForm::Files) {
      app.add_option(row.name, t.files, help)->type_name(row.value)->expected(2, CLI::detail::expected_max_vector_size);
    } else {
      app.add_option(row.name, t.text[static_cast<size_t>(row.option)], help)->type_name(row.value);
    }
  }
}

// One option's value, as its form reads it.
struct Value {
  ModeSize size;
  long whole = 0;
  long index = 0;  // I of I/N; `whole` holds N
  double number = 0;
  double to = 0;  // a range: `number` to `to`
  std::string typed;
};

// Always returns false, so it can end an `||` chain. For --fps with the text "0" the message reads
// "--fps expects a whole number from 1 to 240, not '0'".
bool invalid(const OptionRow& row, const std::string& text, std::string& error) {
  error = std::string(row.name) + " expects " + optionText(row, row.expects) + ", not '" + shown(text) + "'";
  return false;
}

// True when the text has its form's shape and lies in the row's range. Size and Whole ranges
// include both ends. Decimal must be above low, so --scale accepts 1 and refuses both 0 and 1.5.
// Part needs 1 <= I <= N, so "2/4" passes and "5/4" fails. BeatRange needs FROM strictly before
// TO, so "48:64" passes and "64:48" or "48:48" fail.
bool readNumbers(const OptionRow& row, const std::string& text, Value& v) {
  switch (row.form) {
    case ValueForm::Size: {
      long width = 0, height = 0;
      if (!parsePair(text, 'x', width, height) || width < row.low || height < row.low || width > row.high ||
          height > row.high)
        return false;
      v.size = {static_cast<int>(width), static_cast<int>(height)};
      return true;
    }
    case ValueForm::Whole: return parseWhole(text, v.whole) && v.whole >= row.low && v.whole <= row.high;
    // There is no range here: the show's end is not known yet, and parseDecimal already refuses a
    // minus sign.
    case ValueForm::Beat: return parseDecimal(text, v.number);
    case ValueForm::Decimal:
      return parseDecimal(text, v.number) && v.number > row.low && v.number <= row.high && std::isfinite(v.number);
    case ValueForm::Part:
      return parsePair(text, '/', v.index, v.whole) && v.whole >= row.low && v.whole <= row.high && v.index >= 1 &&
             v.index <= v.whole;
    case ValueForm::BeatRange: {
      const size_t colon = text.find(':');
      return colon != std::string::npos && parseDecimal(text.substr(0, colon), v.number) &&
             parseDecimal(text.substr(colon + 1), v.to) && v.number < v.to;
    }
    default: return true;
  }
}

// Reads the value of an option that was given, by the form of its row;
// false with the reason.
bool readValue(const OptionRow& row, const OptionTexts& t, Value& v, std::string& error) {
  // Saves the typed text with control characters replaced, for later messages about the beat.
  // Forms that carry a number go to readNumbers; the other forms are checked here.
  const std::string& text = t.text[static_cast<size_t>(row.option)];
  v.typed = shown(text);
  switch (row.form) {
    case ValueForm::Flag: return true;
    case ValueForm::Word:
      if (text == row.value) return true;
      return error = std::string(row.name) + " knows only '" + row.value + "', not '" + v.typed + "'", false;
    case ValueForm::File:
    case ValueForm::Folder:
      if (!text.empty()) return true;
      return error = std::string(row.name) + " needs a file name", false;
    case ValueForm::Files:
      // CLI11 has already required at least two names; this step refuses an empty one among them.
      for (const std::string& path : t.files)
        if (path.empty()) return error = std::string(row.name) + " needs file names, not an empty one", false;
      return true;
    default: return readNumbers(row, text, v) || invalid(row, text, error);
  }
}

// Puts a value read into its field.
void keep(Option option, const Value& v, const OptionTexts& t, CommandLine& o) {
  // Paths are stored from the raw text, not from `typed`, so a file name keeps its exact bytes.
  const std::string& text = t.text[static_cast<size_t>(option)];
  switch (option) {
    case Option::Help: o.help = true; break;
    case Option::Version: o.version = true; break;
    case Option::ListPrograms: o.listPrograms = true; break;
    case Option::ListNodes: o.listNodes = true; break;
    case Option::Mode: o.mode = v.size; break;
    case Option::Windowed: o.windowed = true; break;
    case Option::Headless: o.headless = true; break;
    case Option::Frames: o.frames = v.whole; break;
    case Option::Start:
      o.startBeat = v.number;
      o.startText = v.typed;
      break;
    case Option::Audio: o.audioNone = true; break;
    case Option::Screenshot: o.screenshotPath = text; break;
    case Option::Render: o.renderPath = text; break;
    case Option::Fps: o.fps = static_cast<int>(v.whole); break;
    case Option::From:
      o.fromBeat = v.number;
      o.fromText = v.typed;
      break;
    case Option::To:
      o.toBeat = v.number;
      o.toText = v.typed;
      break;
    case Option::Quality: o.quality = static_cast<int>(v.whole); break;
    case Option::Quiet: o.quiet = true; break;
    case Option::Storyboard: o.storyboardPath = text; break;
    case Option::Every: o.everyBeats = v.number; break;
    case Option::Scale: o.scale = v.number; break;
    case Option::Segment:
      o.segmentIndex = static_cast<int>(v.index);
      o.segmentCount = static_cast<int>(v.whole);
      break;
    case Option::Preroll: o.prerollFrames = v.whole; break;
    case Option::Join: o.joinPaths = t.files; break;
    case Option::Show: o.showPath = text; break;
    case Option::ExportShow: o.exportShowPath = text; break;
    case Option::ExportGraph: o.exportGraphPath = text; break;
    case Option::Shaders: o.shaderFolder = text; break;
    case Option::ExportShaders: o.exportShadersFolder = text; break;
    case Option::Watch: o.watch = true; break;
    case Option::Check: o.check = true; break;
    case Option::Controls: o.controls = true; break;
    case Option::Loop:
      o.loopFrom = v.number;
      o.loopTo = v.to;
      o.loopText = v.typed;
      break;
    case Option::Profile: o.profilePath = text; break;
  }
}

}  // namespace

// CallForHelp marks help and returns true without reading any option. Any other parse error keeps
// only its first line, with control characters replaced. If that leaves nothing, a fixed message
// pointing to --help takes its place.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error) {
  CLI::App app{description, "brantivo"};
  OptionTexts texts;
  declareOptions(app, texts);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    options.help = true;
    return true;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    if (const size_t end = error.find('\n'); end != std::string::npos) error.resize(end);
    error = shown(error);
    if (error.empty()) error = std::string("malformed command line (see ") + optionRow(Option::Help).name + ")";
    return false;
  }
  // Goes through the rows in table order, and the first invalid value ends the parse.
  for (const OptionRow& row : optionTable) {
    if (app.count(row.name) == 0) continue;
    Value value;
    if (!readValue(row, texts, value, error)) return false;
    // An option's bit is set only after its value has read correctly.
    options.givenOptions.set(static_cast<size_t>(row.option));
    keep(row.option, value, texts, options);
  }
  return true;
}

// A fresh app and scratch texts, declared exactly as the parser declares them.
std::string usageText() {
  OptionTexts texts;
  CLI::App app{description, "brantivo"};
  declareOptions(app, texts);
  return app.help();
}
