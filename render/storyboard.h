// One picture that overviews a range of the show: a small frame every few
// beats, in a grid, with each frame's beat written under it.
#pragma once

#include <string>

#include "music/music.h"

constexpr int storyboardTileWidth = 480;  // frames are drawn this wide unless --mode says otherwise
constexpr int storyboardColumns = 4;
constexpr double defaultStoryboardEveryBeats = 8;

struct StoryboardJob {
  std::string path;  // a PNG file
  double fromBeat = 0;
  double toBeat = 0;
  double everyBeats = defaultStoryboardEveryBeats;
  int fps = defaultFramesPerSecond;  // the stepped clock's rate: the time each first frame is given
};

// Draws the frames at from, from + every, ... before to, each as the first
// frame of a show started at that beat, and writes the grid as a PNG.
// Returns the exit code: 0 written, 1 the file could not be written.
int renderStoryboard(const StoryboardJob& job);
