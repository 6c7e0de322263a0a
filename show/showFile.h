// Shows as files: the readable JSON form of a project (docs/show-format.md),
// written from the embedded show and read back from outside. A file is
// untrusted: every fault is found before a graph is built and reported as one
// line "FILE:LINE:COLUMN: WHERE: WHAT". A show that passes the checks
// serializes to the same arrays as a show compiled in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "music/music.h"
#include "show/showModel.h"

namespace show {

// A program of the show's own: a name its nodes use like a built-in
// program's, and its stage files relative to the show's folder.
struct ShowProgram {
  std::string name;
  std::string fragment;
  std::string vertex;    // empty: the full-screen triangle the built-in programs share
  std::string geometry;  // empty: none
  std::string place;     // "show.json:4:5: programs[0] \"rings\"", for the build's messages
};

// What a show file carries beyond the project itself.
struct ShowDocument {
  std::string title;
  std::string music;  // relative to the show file's folder
  double beatsPerMinute = defaultBeatsPerMinute;
  ProjectSpec project;
  std::vector<std::string> nodeIds;  // the nodes' names as read; the writer makes some up where there are none
  // The show's own programs; a node's program index programCount + k is
  // programs[k].
  std::vector<ShowProgram> programs;
  // What the file system says of the show that is no fault of it (a picture
  // that does not exist), each line placed as a fault would be.
  std::vector<std::string> warnings;
};

// Limits on what a file may ask for. Nodes carry all their slots inside them
// (about 28 KB each), and the evaluation follows links recursively, so both
// the node count and the longest chain of links are bounded.
constexpr std::size_t maxShowFileBytes = 16u << 20;
constexpr int maxShowNodes = 10000;
constexpr int maxLinkDepth = 256;
constexpr int maxJsonNesting = 32;
constexpr int maxOutputs = 127;  // the format stores output counts in 8 bits
constexpr int maxKeysPerTrack = 127;
constexpr int maxClips = 1024;
constexpr int maxTracksPerClip = 1024;
constexpr std::size_t maxIdLength = 64;
constexpr std::size_t maxTitleLength = 200;
constexpr std::size_t maxTextLength = 1000;
constexpr std::size_t maxPathLength = 255;
constexpr int32_t maxTargetSize = 8192;  // pixels, each way, of a render target of constant size
constexpr double minBeatsPerMinute = 20, maxBeatsPerMinute = 400;
constexpr int maxShowPrograms = 64;

// The music clock counts samples in 32 bits, so how many beats it reaches
// depends on the tempo: 32,460 at 20 beats per minute, 649,210 at 400. Ten
// seconds of samples stay in hand for what the clock runs ahead of a beat it
// shows (the sound device's queued buffers, the sound of a render's last
// frame). Every beat a show or the command line names lies within it.
constexpr double clockHeadroomSamples = 10.0 * musicSampleRate;
double latestBeat(double beatsPerMinute);

// The embedded show with its music, tempo and title.
ShowDocument shippedShowDocument();

// The show as the readable text of a show file.
std::string writeShowText(const ShowDocument& show);

// Parses and checks the text of a show file named `fileName` (used in the
// messages only). Paths are checked as text: relative, inside the folder.
// False with the one-line fault in `error`.
bool parseShowText(std::string_view text, const std::string& fileName, ShowDocument& show, std::string& error);

// Reads and checks a show file: its size before reading, then parseShowText,
// then the paths against the file system (no link may lead out of the
// show's folder). A picture that does not exist is said as a warning at its
// place in the file (and kept in `show.warnings`); the show still reads.
bool readShowFile(const std::string& path, ShowDocument& show, std::string& error);

// As readShowFile, going on past a fault in one node to the next: every
// fault in `faults`, one line each, up to `limit`. Warnings stay in
// `show.warnings`, unsaid. True when there is no fault.
bool checkShowFile(const std::string& path, ShowDocument& show, std::vector<std::string>& faults, std::size_t limit);

// The folder of a show file as a prefix for the paths it names: "" for a file
// in the current folder, else the folder and a slash.
std::string showFolderPrefix(const std::string& path);

}  // namespace show
