// What one run of the player does, decided once from the command line: every
// later step reads the plan and never the options.
#pragma once

#include <string>

#include "app/commandLine.h"
#include "render/render.h"
#include "render/storyboard.h"

enum class RunKind {
  Help,           // print the options
  Version,        // print the version
  Live,           // the show in a window (or headless, offscreen), as designed
  Render,         // a range drawn offscreen into files
  SoundOnly,      // a range's sound into a WAV, nothing drawn
  Storyboard,     // a range's frames laid out as one picture
  ExportShow,     // the show written as a show file
  Join,           // the segments of a render joined into one video, nothing drawn
  ExportShaders,  // the built-in shader files written into a folder
  Check,          // the show checked without playing it
  ExportGraph,    // the show's node graph written for Graphviz
  ListPrograms,   // the built-in programs and their parameters printed
  ListNodes,      // the node types printed
};

struct RunPlan {
  RunKind kind = RunKind::Live;

  // The window: a size of 0 asks the dialog (or takes the desktop's mode).
  int modeWidth = 0;
  int modeHeight = 0;
  bool windowed = false;
  bool headless = false;  // also every drawing offline run
  double scale = optionRow(Option::Scale).byDefault;
  bool audioNone = false;
  std::string profilePath;  // empty: no profile

  // Live runs.
  long frameLimit = -1;  // -1: no limit
  double startBeat = 0;
  std::string screenshotPath;       // empty: none
  bool watch = false;               // reload the show file and shaders when they change
  bool controls = false;            // the transport keys (--controls, implied by --watch)
  double loopFrom = 0, loopTo = 0;  // --loop; none while loopTo is 0
  std::string showPath;             // the --show file; empty for the embedded show

  std::string exportShowPath;       // ExportShow
  std::string exportGraphPath;      // ExportGraph
  std::string exportShadersFolder;  // ExportShaders

  RenderJob render;          // Render and SoundOnly
  StoryboardJob storyboard;  // Storyboard
  JoinJob join;              // Join
};

// Turns parsed options into a plan. Refuses, with a one-line reason and exit
// code 2, every option that the plan would not use and every combination
// that makes no sense; then takes a --shaders folder (exit code 2 when it
// is not one), reads and checks a --show file (exit code 1 for
// a file that fails its checks, or that an export would replace), checks the range against the show and
// creates the folders of the output files. Nothing is drawn. Returns 0 with
// the plan, or the exit code.
int makeRunPlan(const CommandLine& options, RunPlan& plan, std::string& error);

// Whether the plan draws (opens a window and builds the show).
bool planDraws(const RunPlan& plan);
