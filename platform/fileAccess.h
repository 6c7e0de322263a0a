// Private to platform/: the file services each backend provides. The
// whole-file reads of files.h are written once, in files.cpp, over them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace platform {

// A file open for reading, as the backend holds it (a stdio stream, a handle).
using OpenFile = void*;

// Opens the file under `path` for reading if it is a regular file: Ok with
// `file` set, which closeFile closes; Missing when nothing is there;
// Unreadable when it is there but does not open (permissions); NotAFile
// when a directory, FIFO or device is under the name, which is left unopened
// wherever it is seen before opening (opening a FIFO would wait for a
// writer).
FileStatus openRegularFile(const char* path, OpenFile& file);
// The file's length in bytes; false when the system cannot tell it.
bool fileLength(OpenFile file, std::uint64_t& length);
// Reads the first `bytes` bytes of the file into `block`; false unless all
// of them were read.
bool readFromStart(OpenFile file, unsigned char* block, std::size_t bytes);
void closeFile(OpenFile file);

// A heap block that releaseFile gives back, zero-filled when asked; null
// when there is no room.
unsigned char* allocateFileBlock(std::size_t bytes, bool zeroFilled);

}  // namespace platform
