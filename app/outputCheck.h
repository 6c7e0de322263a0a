// Outputs named on the command line are checked before the start-up, so that
// a run never draws for minutes only to find that it cannot keep the result.
#pragma once

#include <optional>
#include <string>

// Whether `path` can be written now, as the player's one file writer
// (platform/outputFile.h) will write it: nothing or a regular file we may
// write is under the name (a folder, FIFO, device or symbolic link is
// refused, never opened), and its folder takes a new file (one is made and
// removed again to find out). Gives the line "cannot write 'PATH': REASON",
// without the option's name, when it cannot.
std::optional<std::string> checkOutputWritable(const std::string& path);
