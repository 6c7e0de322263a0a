// One picture that overviews a range of the show: a small frame every few
// beats, in a grid, with each frame's beat written under it.
#pragma once

#include "app/commandLine.h"

constexpr int storyboardTileWidth = 480;  // frames are drawn this wide unless --mode says otherwise
constexpr int storyboardColumns = 4;

// Draws the frames at --from, --from + --every, ... before --to, each as the
// first frame of a show started at that beat, and writes the grid as a PNG.
// Returns the exit code: 0 written, 1 the file could not be written.
int renderStoryboard(const CommandLine& options);
