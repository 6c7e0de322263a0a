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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/loader.h"
#include "programs/ownPrograms.h"

namespace show {
struct ShowDocument;
struct SerializedProject;
}  // namespace show

// What the chosen show is, whatever it came from.
struct ChosenShow {
  std::string path;                // the show file; empty for the embedded show
  std::vector<std::string> files;  // the show file and its pictures' files, as read; empty for the embedded show
  std::string musicFile;           // as the player opens it
  double beatsPerMinute = 0;
  float endTime = 0;  // beats
  // FNV-1a of the joined texts of the show's own programs' stages, which
  // the show file names but does not hold; 0 without any.
  uint64_t programTextHash = 0;
};

// The show chosen: the embedded one until chooseShowFile chose a file.
const ChosenShow& chosenShow();

// A show file read and checked but not chosen yet: its document, the arrays
// a graph is built from and its pictures' bytes. Reading one touches nothing
// of the loaded show, the clock or GL, so a worker thread can make it while
// the show plays; only choosing it belongs to the frame's thread.
struct PreparedShow {
  PreparedShow();
  ~PreparedShow();
  PreparedShow(PreparedShow&&) noexcept;
  PreparedShow& operator=(PreparedShow&&) noexcept;

  // A picture file as read, handed to the image node that names it when the
  // graph is built; one that could not be read is left for the node, which
  // reads it and says what is wrong as it always does.
  struct Picture {
    std::string file;
    unsigned char* data = nullptr;  // platform::readWholeFile's block
    std::size_t size = 0;
  };

  ChosenShow facts;
  std::unique_ptr<show::ShowDocument> document;
  std::unique_ptr<show::SerializedProject> arrays;  // null until the show's own programs are built
  std::vector<Picture> pictures;
  // The stages of the show's own programs, read; their builds, once made.
  std::vector<std::vector<OwnStage>> programSources;
  std::vector<OwnProgramBuild> programBuilds;
};

// Reads and checks the show file at `path` and its pictures into `prepared`,
// on any thread. False with the file's one-line fault.
bool prepareShowFile(const std::string& path, PreparedShow& prepared, std::string& error);

// On the GL thread: builds the prepared show's own programs and completes
// its arrays with their parameters. True at once for a show without any.
// False with the fault (one line, then the compiler's log for a stage that
// does not compile); nothing of the loaded show is touched.
bool buildPreparedPrograms(PreparedShow& prepared, std::string& error);

// Makes a prepared show the chosen show, as chooseShowFile does after
// reading. A show whose own programs are not built yet has them built by
// the next loadShow.
void choosePreparedShow(PreparedShow&& prepared);

// Reads and checks a show file, then makes it the chosen show: the clock
// takes its tempo and its music file, the pictures are read from its folder.
// Nothing is changed on a fault: false with its one line. The arrays of the
// show chosen before stay alive until the next choice, so a graph built
// from them can still be freed after this returns.
bool chooseShowFile(const std::string& path, std::string& error);

// Builds the chosen show's graph from nothing, as the show's first frame
// finds it: every node new, endTime and outputNode set, frameCounter 0. The
// text font is made by the first build (start-up), in the loader's order.
// The chosen show's own programs are built first when they are not yet; a
// fault there ends the process as a program of the player's would.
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

// The second half of replaceShow, for a show prepared elsewhere (a worker
// thread): builds its own programs, chooses it and builds its graph. Only
// the programs can fail: false with their fault, the loaded show kept.
bool replaceShowWith(PreparedShow&& prepared, std::string& error);

// The arrays the chosen show's graph is built from.
ProjectStreams chosenProjectStreams();

// Writes the chosen show as a show file; the file appears whole or not at all.
bool exportShow(const std::string& path, std::string& error);

// Writes the chosen show's node graph for Graphviz (show/graphExport.h), whole
// or not at all.
bool exportGraph(const std::string& path, std::string& error);

// A short fingerprint of the chosen show (16 hex digits): two runs that draw
// the same show give the same one.
std::string showFingerprint();
