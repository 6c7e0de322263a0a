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
