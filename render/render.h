// Offline output: a range of the show drawn headless on the frame-stepped
// clock and handed on, frame by frame with its sound, to one kind of file
// (render) or laid out as one picture (storyboard). Nothing here reads the
// command line: the run plan says what to do.
#pragma once

#include <string>
#include <vector>

#include "render/renderOutput.h"

// A render of a range: its files (format.path and soundPath, the size, fps
// and quality), the range in beats and how it is timed.
struct RenderJob {
  RenderFormat format;
  double fromBeat = 0;
  double toBeat = 0;
  bool audioNone = false;  // silence, on the frame-stepped clock
  // A segment of a video render (see segment.h): segmentCount 0 renders the
  // whole range. format.path is then the segment's own file name.
  int segmentIndex = 0;
  int segmentCount = 0;
  long prerollFrames = 0;
  std::string showFingerprint;
};

// The join of a segmented render: the segment files, in any order, into one
// video file whose pictures are copied and whose sound is made once.
struct JoinJob {
  std::string outputPath;
  std::vector<std::string> segmentPaths;
  std::string showFingerprint;  // of the show this run loaded; every segment must match it
};

// Classifies FILE of a render by its name (a video, numbered pictures, a
// folder of pictures, a WAV) and fills format.kind, path and soundPath;
// false with a one-line reason for a name that says no kind, which the
// caller puts after the option that named the file.
bool describeRenderPath(const std::string& path, RenderFormat& format, std::string& error);

// The extension of a file name in lower case, with its dot (".png").
std::string lowerExtension(const std::string& name);

// Creates the folders that `file` will be written in; false with the reason.
bool makeFolderFor(const std::string& file, std::string& error);

// Frames of a render from `from` to `to` at `fps`: those whose first sample
// lies before the end beat.
long renderFrameCount(double from, double to, int fps);

// The description a segment's file carries (see segment.h): the place of
// the segment in the whole render, the range, its frame rate, size and sound,
// and the fingerprint of the show.
std::string segmentTagOf(const RenderJob& job);

// True when the segment's finished file is already there and carries exactly
// the description this run would write: drawn from this show with this
// range, so drawing it again would give the same frames. A farm run again
// after the show changed draws only the segments that no longer match.
bool segmentIsRendered(const RenderJob& job);

// Runs the render; after the player's start-up unless the job is sound only.
// Returns the exit code: 0 done, 1 a write failed, 130 stopped by SIGINT or
// SIGTERM.
int renderToFiles(const RenderJob& job);

// Checks every segment, then writes the joined file (no window needed).
// Returns the exit code: 0 done, 1 a segment is missing, unfinished or does
// not belong to the set (one line naming it), or the file cannot be written.
int joinSegments(const JoinJob& job);
