// Outputs named on the command line are checked before the start-up, so that
// a run never draws for minutes only to find that it cannot keep the result.
#pragma once

#include <optional>
#include <string>

// Whether `path` can be written now: its folder exists and takes a new file,
// or the file exists, is no folder and opens for writing. A new file made to
// find out is removed again, and an existing one is left as it was (a device
// or a FIFO is not opened at all; the writer reports its faults). Gives the
// reason, without the option's name, when it cannot.
std::optional<std::string> checkOutputWritable(const std::string& path);
