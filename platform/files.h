// Whole-file reads of outside files (images, music).
#pragma once

#include <cstddef>

namespace platform {

enum class FileStatus { Ok, Missing, Empty, Unreadable, NotAFile, TooLarge };

// Reads the whole regular file into a zero-filled heap block with one extra
// NUL byte past the end, released with releaseFile. A directory, FIFO or
// device under the name is NotAFile and is not opened. A file longer than
// maxBytes is TooLarge: its length is taken from the file system and nothing
// of it is read or allocated. On any status but Ok, data is null and size 0.
FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size);
void releaseFile(unsigned char* data);
// readWholeFile into `block`, a heap block of `capacity` bytes that the caller
// keeps from read to read (null and 0 at first) and releases with
// releaseFile: it is replaced by a larger one only for a longer file, so a
// file read again and again (the music at every start of the show) lands in
// the same memory each time. Its bytes past `size` are not zero-filled, but
// the one right past the end is NUL. On any status but Ok, size is 0.
FileStatus rereadWholeFile(const char* path, std::size_t maxBytes, unsigned char*& block, std::size_t& capacity,
                           std::size_t& size);

// The status as the player says it, the same on every platform.
inline const char* describe(FileStatus status) {
  switch (status) {
    case FileStatus::Ok: return "ok";
    case FileStatus::Missing: return "cannot be opened";
    case FileStatus::Empty: return "is empty";
    case FileStatus::Unreadable: return "cannot be read";
    case FileStatus::NotAFile: return "is not a regular file";
    case FileStatus::TooLarge: return "is larger than the player reads";
  }
  return "unknown";
}

}  // namespace platform
