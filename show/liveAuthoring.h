// Live authoring (--watch): between frames the player takes the changes to
// the show file, its pictures and the shader folder, waits until a changed
// file has been quiet for a moment (editors write in pieces, or through a
// temporary file and a rename), and rebuilds only what the change touches.
// A fault keeps the last good version playing; it is printed once on stderr
// and drawn over the picture, top left, until the next good reload.
#pragma once

#include <string>

// Starts watching the folders of the show file at `showPath` (empty: the
// embedded show, not watched), its pictures and the shader folder in use
// (and that folder's subfolders); a folder that cannot be watched is said
// in one line.
void startWatching(const std::string& showPath);

// Whether startWatching ran.
bool watchingFiles();

// Takes the file changes since the last frame and reloads what is final. A
// show file is read and checked on a worker thread; a later frame takes the
// result and builds the new graph. A shader folder that is removed is said
// once; when it comes back it is watched again and what differs is rebuilt.
void applyFileChanges();

// Whether a save of the show file is being read (or is read and waits for
// the next frame).
bool showSaveBeingRead();

// Draws the fault of the last reload, if any, over the presented picture.
void drawReloadFault();

// What the reloads so far did: how many succeeded, how many programs the
// last shader reload built again and how many render targets the last show
// reload took over from the graph before (benchmarks and tests read it).
struct ReloadCounts {
  int reloads = 0;
  int faults = 0;  // said
  int programsRebuilt = 0;
  int targetsReused = 0;  // by the last show reload's new graph
};
ReloadCounts reloadCounts();
