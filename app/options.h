// Every option of the player, one row each: its name, the form and range of
// its value, its default, its help text and the kinds of run that use it.
// The parser and --help are made from the rows, the run plan refuses an
// option in a run that its row leaves out, and the package's checks hold the
// man page and the shell completion to the same rows. A new option is a new
// row here, its field in CommandLine and the step of the plan that reads it.
#pragma once

#include <cstddef>
#include <iterator>
#include <limits>
#include <string>

#include "music/music.h"
#include "render/segment.h"
#include "render/storyboard.h"
#include "render/videoFile.h"

// In the order of --help.
enum class Option {
  Help,
  Version,
  ListPrograms,
  ListNodes,
  Mode,
  Windowed,
  Headless,
  Frames,
  Start,
  Audio,
  Screenshot,
  Render,
  Fps,
  From,
  To,
  Quality,
  Quiet,
  Storyboard,
  Every,
  Scale,
  Segment,
  Preroll,
  Join,
  Show,
  ExportShow,
  ExportGraph,
  Shaders,
  ExportShaders,
  Watch,
  Controls,
  Loop,
  Profile,
  Check,
};
constexpr size_t optionCount = 33;

// The kinds of run, as bits of a set: the runs that use an option.
using Runs = unsigned;
namespace runs {
constexpr Runs live = 1u << 0;           // the show played, in a window or headless
constexpr Runs video = 1u << 1;          // a render into one .mp4 or .mkv
constexpr Runs segment = 1u << 2;        // one segment of a video render, for a later join
constexpr Runs pictures = 1u << 3;       // a render into numbered PNGs and a WAV
constexpr Runs sound = 1u << 4;          // a render of the sound alone, nothing drawn
constexpr Runs storyboard = 1u << 5;     // frames of a range as one picture
constexpr Runs join = 1u << 6;           // segments joined into one video, nothing drawn
constexpr Runs exportShow = 1u << 7;     // the show written as a show file
constexpr Runs exportShaders = 1u << 8;  // the built-in shader files written out
constexpr Runs check = 1u << 9;          // the show checked, nothing played
constexpr Runs exportGraph = 1u << 10;   // the show's graph written for Graphviz
constexpr Runs listPrograms = 1u << 11;  // the built-in programs and their parameters printed
constexpr Runs listNodes = 1u << 12;     // the node types printed
constexpr Runs renders = video | segment | pictures | sound;
constexpr Runs drawing = live | video | segment | pictures | storyboard;
constexpr Runs all =
    drawing | sound | join | exportShow | exportShaders | check | exportGraph | listPrograms | listNodes;
}  // namespace runs

enum class ValueForm {
  Flag,       // no value
  Size,       // WxH, each side from low to high
  Whole,      // a whole number from low to high
  Beat,       // a beat from 0; its upper bound, the show's end, is checked once the show is read
  Decimal,    // a number above low and at most high
  Word,       // the one word that `value` names
  File,       // a file name
  Folder,     // a folder name
  Part,       // I/N: N from low to high, I from 1 to N
  BeatRange,  // FROM:TO, two beats with FROM before TO
  Files,      // a file name and then at least one more
};

struct OptionRow {
  Option option;
  const char* name;   // as typed
  const char* value;  // the value's name in --help; empty for a flag
  ValueForm form;
  double low, high;  // the range, where the form has one
  double byDefault;  // a number's default; NaN where the help says what happens without it
  // A malformed value is refused as "NAME expects EXPECTS, not 'TEXT'".
  const char* expects;
  // {default}, {low} and {high} in the help and expects texts stand for the
  // row's numbers, so that each is written once.
  const char* help;
  Runs runs;  // the runs that use it; none for the options that end the run before any is planned
  // An option that chooses its run (render, storyboard, join, the exports)
  // says what the run does, for the refusal of the options the run leaves out.
  const char* does;
  // Where an option that the live run leaves out goes, for its refusal there.
  const char* goesWith;
};

constexpr double noDefault = std::numeric_limits<double>::quiet_NaN();
constexpr double unbounded = std::numeric_limits<double>::infinity();

// clang-format off
inline constexpr OptionRow optionTable[] = {
    {Option::Help, "--help", "", ValueForm::Flag, 0, 0, noDefault, "",
     "show this help and exit", 0, nullptr, nullptr},
    {Option::Version, "--version", "", ValueForm::Flag, 0, 0, noDefault, "",
     "print the version and exit", 0, nullptr, nullptr},
    {Option::ListPrograms, "--list-programs", "", ValueForm::Flag, 0, 0, noDefault, "",
     "print every built-in program with its parameters and exit",
     runs::listPrograms, "prints the programs and exits", nullptr},
    {Option::ListNodes, "--list-nodes", "", ValueForm::Flag, 0, 0, noDefault, "",
     "print every node type with its fixed inputs and exit",
     runs::listNodes, "prints the node types and exits", nullptr},
    {Option::Mode, "--mode", "WxH", ValueForm::Size, 1, 16384, noDefault,
     "WIDTHxHEIGHT, each from {low} to {high}, such as 1920x1080",
     "use this display mode and skip the mode dialog",
     runs::drawing, nullptr, nullptr},
    {Option::Windowed, "--windowed", "", ValueForm::Flag, 0, 0, noDefault, "",
     "play in a window instead of full screen",
     runs::live, nullptr, nullptr},
    {Option::Headless, "--headless", "", ValueForm::Flag, 0, 0, noDefault, "",
     "render offscreen through EGL (no display needed)",
     runs::live, nullptr, nullptr},
    {Option::Frames, "--frames", "N", ValueForm::Whole, 1, unbounded, noDefault, "a positive whole number",
     "end after N drawn frames",
     runs::live, nullptr, nullptr},
    {Option::Start, "--start", "BEAT", ValueForm::Beat, 0, unbounded, 0, "a beat from 0 to the show's end",
     "start the live show at this beat",
     runs::live, nullptr, nullptr},
    {Option::Audio, "--audio", "none", ValueForm::Word, 0, 0, noDefault, "",
     "'none': play without a sound device, timed by a steady clock",
     runs::drawing | runs::sound, nullptr, nullptr},
    {Option::Screenshot, "--screenshot", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "write the last presented frame as PNG when the show ends",
     runs::live, nullptr, nullptr},
    {Option::Render, "--render", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "draw the show offscreen into FILE: .mp4/.mkv video, a %d pattern or folder/ of PNGs, .wav sound",
     runs::renders, "draws offscreen from --from to --to", nullptr},
    {Option::Fps, "--fps", "N", ValueForm::Whole, 1, 240, defaultFramesPerSecond, "a whole number from {low} to {high}",
     "frames per second of a render or storyboard (default {default})",
     runs::renders | runs::storyboard, nullptr, "--render or --storyboard"},
    {Option::From, "--from", "BEAT", ValueForm::Beat, 0, unbounded, 0, "a beat from 0 to the show's end",
     "first beat of a render or storyboard (default {default})",
     runs::renders | runs::storyboard, nullptr, "--render or --storyboard"},
    {Option::To, "--to", "BEAT", ValueForm::Beat, 0, unbounded, noDefault, "a beat from 0 to the show's end",
     "end beat of a render or storyboard (default: the show's end)",
     runs::renders | runs::storyboard, nullptr, "--render or --storyboard"},
    {Option::Quality, "--quality", "N", ValueForm::Whole, 0, 51, defaultVideoQuality, "a whole number from {low} to {high}",
     "video constant quality, {low} (lossless) to {high}",
     runs::video | runs::segment, nullptr, "a video --render (.mp4 or .mkv)"},
    {Option::Quiet, "--quiet", "", ValueForm::Flag, 0, 0, noDefault, "",
     "no progress line while rendering",
     runs::renders | runs::storyboard | runs::join, nullptr, "--render or --storyboard"},
    {Option::Storyboard, "--storyboard", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "write a grid of frames of the range as one PNG",
     runs::storyboard, "draws offscreen from --from to --to", nullptr},
    {Option::Every, "--every", "BEATS", ValueForm::Decimal, 0, unbounded, defaultStoryboardEveryBeats,
     "a positive number of beats",
     "beats between storyboard frames (default {default})",
     runs::storyboard, nullptr, "--storyboard"},
    {Option::Scale, "--scale", "F", ValueForm::Decimal, 0, 1, 1, "a number above {low} and at most {high}",
     "render targets at F times their authored size, {low} < F <= {high} (default {default})",
     runs::drawing, nullptr, nullptr},
    {Option::Segment, "--segment", "I/N", ValueForm::Part, 1, maximumSegmentCount, noDefault,
     "I/N with N from {low} to {high} and I from 1 to N, such as 2/4",
     "render only the I-th of N segments of the range (see --join)",
     runs::segment, nullptr, "a video --render (.mp4 or .mkv)"},
    {Option::Preroll, "--preroll", "N", ValueForm::Whole, 0, maximumPrerollFrames, 30,
     "a whole number of frames from {low} to {high}",
     "frames a segment draws before its first, unwritten (default {default})",
     runs::segment, nullptr, "--segment"},
    {Option::Join, "--join", "FILE", ValueForm::Files, 0, 0, noDefault, "",
     "write the video FILE from the segment files that follow it",
     runs::join, "joins segments into a video", nullptr},
    {Option::Show, "--show", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "play the show file FILE instead of the embedded show",
     runs::drawing | runs::sound | runs::join | runs::exportShow | runs::check | runs::exportGraph, nullptr, nullptr},
    {Option::ExportShow, "--export-show", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "write the show as a show file to FILE and exit",
     runs::exportShow, "writes the show and exits", nullptr},
    {Option::ExportGraph, "--export-graph", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "write the show's node graph to FILE (.dot, for Graphviz) and exit",
     runs::exportGraph, "writes the show's graph and exits", nullptr},
    {Option::Shaders, "--shaders", "DIR", ValueForm::Folder, 0, 0, noDefault, "",
     "build the shader programs from the files in DIR (missing ones: built-in)",
     runs::drawing | runs::check, nullptr, nullptr},
    {Option::ExportShaders, "--export-shaders", "DIR", ValueForm::Folder, 0, 0, noDefault, "",
     "write the built-in shader files into DIR and exit",
     runs::exportShaders, "writes the built-in shader files and exits", nullptr},
    {Option::Watch, "--watch", "", ValueForm::Flag, 0, 0, noDefault, "",
     "reload the --show file, its pictures and the --shaders folder when they change (implies --controls)",
     runs::live, nullptr, nullptr},
    {Option::Controls, "--controls", "", ValueForm::Flag, 0, 0, noDefault, "",
     "transport keys: Space pause, Left/Right a beat, Page Up/Down 8 beats, Home, L loop, Tab readout",
     runs::live, nullptr, nullptr},
    {Option::Loop, "--loop", "FROM:TO", ValueForm::BeatRange, 0, unbounded, noDefault,
     "FROM:TO, two beats with FROM before TO, such as 48:64",
     "play the beats FROM to TO over and over, starting at FROM",
     runs::live, nullptr, nullptr},
    {Option::Profile, "--profile", "FILE", ValueForm::File, 0, 0, noDefault, "",
     "write a per-node trace of every frame to FILE (trace-event JSON)",
     runs::drawing, nullptr, nullptr},
    {Option::Check, "--check", "", ValueForm::Flag, 0, 0, noDefault, "",
     "check the show (file, pictures, music, programs) without playing it; exit 0 or 1",
     runs::check, "checks the show and exits", nullptr},
};
// clang-format on

static_assert(std::size(optionTable) == optionCount);

constexpr const OptionRow& optionRow(Option option) { return optionTable[static_cast<size_t>(option)]; }

// Every row sits at its option's place, a run that one option chooses is
// chosen by no other, and an option that the live run leaves out says where
// it goes instead.
constexpr bool optionTableHolds() {
  for (size_t i = 0; i < optionCount; ++i) {
    const OptionRow& row = optionTable[i];
    if (static_cast<size_t>(row.option) != i || (row.value[0] == '\0') != (row.form == ValueForm::Flag)) return false;
    if (row.runs != 0 && !row.does && !(row.runs & runs::live) && !row.goesWith) return false;
    for (size_t j = 0; j < optionCount; ++j)
      if (j != i && row.does && optionTable[j].does && (row.runs & optionTable[j].runs)) return false;
  }
  return true;
}
static_assert(optionTableHolds());

// The row's text with {default}, {low} and {high} written out.
std::string optionText(const OptionRow& row, const char* text);

// A number as the help and the messages write it: whole numbers without a point.
std::string numberText(double value);
