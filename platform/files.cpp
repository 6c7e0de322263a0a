#include "platform/files.h"

#include <cstdint>

#include "platform/fileAccess.h"

namespace platform {

namespace {

// The whole regular file into the block that `place(bytes)` gives for its
// length plus the NUL byte written past its end (null: no room); `size` is
// the length when the status is Ok.
template <typename Place>
FileStatus readWhole(const char* path, std::size_t maxBytes, std::size_t& size, Place place) {
  OpenFile file = nullptr;
  const FileStatus opened = openRegularFile(path, file);
  if (opened != FileStatus::Ok) return opened;
  FileStatus status = FileStatus::Unreadable;
  std::uint64_t length = 0;
  if (fileLength(file, length)) {
    if (length == 0) {
      status = FileStatus::Empty;
    } else if (length > maxBytes) {
      status = FileStatus::TooLarge;
    } else if (length < SIZE_MAX) {  // the NUL past the end must fit too
      const auto bytes = static_cast<std::size_t>(length);
      unsigned char* block = place(bytes + 1);
      if (block && readFromStart(file, block, bytes)) {
        block[bytes] = 0;
        size = bytes;
        status = FileStatus::Ok;
      }
    }
  }
  closeFile(file);
  return status;
}

}  // namespace

FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
  unsigned char* block = nullptr;
  const FileStatus status =
      readWhole(path, maxBytes, size, [&block](std::size_t bytes) { return block = allocateFileBlock(bytes, true); });
  if (status == FileStatus::Ok)
    data = block;
  else
    releaseFile(block);
  return status;
}

FileStatus rereadWholeFile(const char* path, std::size_t maxBytes, unsigned char*& block, std::size_t& capacity,
                           std::size_t& size) {
  size = 0;
  const FileStatus status = readWhole(path, maxBytes, size, [&block, &capacity](std::size_t bytes) {
    if (bytes > capacity) {
      releaseFile(block);
      block = allocateFileBlock(bytes, false);
      capacity = block ? bytes : 0;
    }
    return block;
  });
  if (status != FileStatus::Ok) size = 0;
  return status;
}

}  // namespace platform
