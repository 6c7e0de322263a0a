// The loaded show: the show this run plays (the embedded one, or a show file
// read and checked whole) and the graph built from it. Every host (the live
// window, an offline render, a storyboard, a benchmark, an editor to come)
// builds it with one call and steps it with stepFrame (show/step.h); a live
// reload replaces it with one call that hands over what can be kept.
//
// What the show decides for the whole process lives in the places that
// use it, and is set here only: endTime and outputNode by the loader,
// frameCounter by the evaluation, and the clock's samplesPerBeat and music
// file through the music's own setters when a show is chosen.
#pragma once

#include <string>
#include <vector>

#include "graph/loader.h"

// What the chosen show is, whatever it came from.
struct ChosenShow {
  std::string path;                // the show file; empty for the embedded show
  std::vector<std::string> files;  // the show file and its pictures' files, as read; empty for the embedded show
  std::string musicFile;           // as the player opens it
  double beatsPerMinute = 0;
  float endTime = 0;  // beats
};

// The show chosen: the embedded one until chooseShowFile chose a file.
const ChosenShow& chosenShow();

// Reads and checks a show file, then makes it the chosen show: the clock
// takes its tempo and its music file, the pictures are read from its folder.
// Nothing is changed on a fault: false with its one line. The arrays of the
// show chosen before stay alive until the next choice, so a graph built
// from them can still be freed after this returns.
bool chooseShowFile(const std::string& path, std::string& error);

// Builds the chosen show's graph from nothing, as the show's first frame
// finds it: every node new, endTime and outputNode set, frameCounter 0. The
// text font is made by the first build (start-up), in the loader's order.
// Start-up, every storyboard tile and the benchmarks build through it. Ends
// the process when the heap is exhausted.
void loadShow();

// A live reload: reads the show file at `path` again and, when it passes its
// checks, replaces the loaded show by it. Its graph is built afresh (the
// frame count goes on, as the window's frames do) and
// takes over the render targets of the same size (see keepTargetsForReuse);
// the programs and the music play on. On a fault the loaded show plays on
// unchanged: false with the one line.
bool replaceShow(const std::string& path, std::string& error);

// The arrays the chosen show's graph is built from.
ProjectStreams chosenProjectStreams();

// Writes the chosen show as a show file; the file appears whole or not at all.
bool exportShow(const std::string& path, std::string& error);

// A short fingerprint of the chosen show (16 hex digits): two runs that draw
// the same show give the same one.
std::string showFingerprint();
