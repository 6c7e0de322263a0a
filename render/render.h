// Offline output: a range of the show drawn headless on the frame-stepped
// clock and handed on, frame by frame with its sound, to one kind of file
// (render) or laid out as one picture (storyboard). Nothing here reads the
// command line: the run plan says what to do.
#pragma once

#include <string>

#include "render/renderOutput.h"

// A render of a range: its files (format.path and soundPath, the size, fps
// and quality), the range in beats and how it is timed.
struct RenderJob {
  RenderFormat format;
  double fromBeat = 0;
  double toBeat = 0;
  bool audioNone = false;  // silence, on the frame-stepped clock
  bool quiet = false;      // no progress line
};

// Classifies FILE of a render by its name (a video, numbered pictures, a
// folder of pictures, a WAV) and fills format.kind, path and soundPath;
// false with a one-line reason for a name that says no kind.
bool describeRenderPath(const std::string& path, RenderFormat& format, std::string& error);

// The extension of a file name in lower case, with its dot (".png").
std::string lowerExtension(const std::string& name);

// Creates the folders that `file` will be written in; false with the reason.
bool makeFolderFor(const std::string& file, std::string& error);

// Frames of a render from `from` to `to` at `fps`: those whose first sample
// lies before the end beat.
long renderFrameCount(double from, double to, int fps);

// Runs the render; after the player's start-up unless the job is sound only.
// Returns the exit code: 0 done, 1 a write failed, 130 stopped by SIGINT or
// SIGTERM.
int renderToFiles(const RenderJob& job);
