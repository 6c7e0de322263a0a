// One picture that overviews a range of the show: a small frame every few
// beats, in a grid, with each frame's beat written under it.
#pragma once

#include <string>

#include "music/music.h"

constexpr int storyboardTileWidth = 480;  // frames are drawn this wide unless --mode says otherwise
constexpr int storyboardColumns = 4;
constexpr double defaultStoryboardEveryBeats = 8;
// The most frames one storyboard draws: each is a whole frame of the show
// and a tile of the sheet held in memory until the file is written.
constexpr long maxStoryboardFrames = 1000;

struct StoryboardJob {
  std::string path;  // a PNG file
  double fromBeat = 0;
  double toBeat = 0;
  double everyBeats = defaultStoryboardEveryBeats;
  int fps = defaultFramesPerSecond;  // the stepped clock's rate: the time each first frame is given
};

// How many frames a storyboard of the range draws (at from, from + every,
// ... before to), counted without making anything; counting stops past
// maxStoryboardFrames, so any more than that gives maxStoryboardFrames + 1.
long storyboardFrameCount(double fromBeat, double toBeat, double everyBeats);

// Draws the frames at from, from + every, ... before to, each as the first
// frame of a show started at that beat, and writes the grid as a PNG.
// Returns the exit code: 0 written, 1 the file could not be written. The
// job's frames are at most maxStoryboardFrames (the run plan refuses more).
int renderStoryboard(const StoryboardJob& job);
