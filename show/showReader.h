// Show files read on a worker thread, so that a live show goes on drawing
// while a large save is read and checked. The newest save wins: a read asked
// for while an earlier one is under way makes the earlier one stale, and a
// stale result is dropped on the worker where it ends. Nothing here waits:
// the frame's thread asks for a read and, at a later frame, takes it.
#pragma once

#include <string>

#include "show/loadedShow.h"

// A finished read: the prepared show, or the file's one-line fault.
struct ShowRead {
  bool ok = false;
  PreparedShow show;
  std::string error;
};

// Starts reading the show file at `path` in the background. Two reads at
// most run at once; a third waits for one of them to end, and only the
// newest waiting one is kept.
void startShowRead(const std::string& path);

// Whether the newest read asked for has not been taken (or dropped) yet.
bool showReadPending();

// Takes the newest read if it has finished: true with it in `read`.
bool takeShowRead(ShowRead& read);

// Makes the read under way stale: its result is dropped where it ends.
void dropShowRead();
