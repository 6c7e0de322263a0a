#include "platform/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

bool isRegularFile(const struct stat& info) { return (info.st_mode & S_IFMT) == S_IFREG; }

}  // namespace

namespace {

// The whole regular file into the block that `place(bytes)` gives for its
// length plus the NUL byte written past its end (null: no room); `size` is
// the length when the status is Ok.
template <typename Place>
FileStatus readWhole(const char* path, std::size_t maxBytes, std::size_t& size, Place place) {
  // Opening a FIFO would wait for a writer, and a directory opens but has
  // no length to read, so only regular files are opened.
  struct stat info {};
  if (stat(path, &info) != 0) return FileStatus::Missing;
  if (!isRegularFile(info)) return FileStatus::NotAFile;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return FileStatus::Missing;
  FileStatus status = FileStatus::Unreadable;
  if (fstat(fileno(file), &info) != 0 || !isRegularFile(info)) {
    status = FileStatus::NotAFile;  // replaced since the check above
  } else if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length == 0) {
      status = FileStatus::Empty;
    } else if (length > 0 && static_cast<unsigned long>(length) > maxBytes) {
      status = FileStatus::TooLarge;
    } else if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      const auto bytes = static_cast<std::size_t>(length);
      unsigned char* block = place(bytes + 1);
      if (block && std::fread(block, 1, bytes, file) == bytes) {
        block[bytes] = 0;
        size = bytes;
        status = FileStatus::Ok;
      }
    }
  }
  std::fclose(file);
  return status;
}

}  // namespace

FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
  unsigned char* block = nullptr;
  const FileStatus status = readWhole(path, maxBytes, size, [&block](std::size_t bytes) {
    return block = static_cast<unsigned char*>(std::calloc(bytes, 1));
  });
  if (status == FileStatus::Ok)
    data = block;
  else
    std::free(block);
  return status;
}

FileStatus rereadWholeFile(const char* path, std::size_t maxBytes, unsigned char*& block, std::size_t& capacity,
                           std::size_t& size) {
  size = 0;
  const FileStatus status = readWhole(path, maxBytes, size, [&block, &capacity](std::size_t bytes) {
    if (bytes > capacity) {
      std::free(block);
      block = static_cast<unsigned char*>(std::malloc(bytes));
      capacity = block ? bytes : 0;
    }
    return block;
  });
  if (status != FileStatus::Ok) size = 0;
  return status;
}

void releaseFile(unsigned char* data) { std::free(data); }

}  // namespace platform
