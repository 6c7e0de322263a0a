// The POSIX backend of fileAccess.h: stat before opening, a stdio stream, and
// the C heap.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fileAccess.h"

namespace platform {

namespace {

bool isRegularFile(const struct stat& info) { return (info.st_mode & S_IFMT) == S_IFREG; }

std::FILE* stream(OpenFile file) { return static_cast<std::FILE*>(file); }

}  // namespace

FileStatus openRegularFile(const char* path, OpenFile& file) {
  // A directory opens but has no length to read, and a FIFO would wait for a
  // writer, so the name is looked at before it is opened.
  struct stat info {};
  if (stat(path, &info) != 0) return FileStatus::Missing;
  if (!isRegularFile(info)) return FileStatus::NotAFile;
  std::FILE* opened = std::fopen(path, "rb");
  if (!opened) return FileStatus::Unreadable;  // there, but not for this user
  if (fstat(fileno(opened), &info) != 0 || !isRegularFile(info)) {
    std::fclose(opened);
    return FileStatus::NotAFile;  // replaced since the check above
  }
  file = opened;
  return FileStatus::Ok;
}

bool fileLength(OpenFile file, std::uint64_t& length) {
  if (std::fseek(stream(file), 0, SEEK_END) != 0) return false;
  const long end = std::ftell(stream(file));
  if (end < 0) return false;
  length = static_cast<std::uint64_t>(end);
  return true;
}

bool readFromStart(OpenFile file, unsigned char* block, std::size_t bytes) {
  return std::fseek(stream(file), 0, SEEK_SET) == 0 && std::fread(block, 1, bytes, stream(file)) == bytes;
}

void closeFile(OpenFile file) { std::fclose(stream(file)); }

unsigned char* allocateFileBlock(std::size_t bytes, bool zeroFilled) {
  return static_cast<unsigned char*>(zeroFilled ? std::calloc(bytes, 1) : std::malloc(bytes));
}

void releaseFile(unsigned char* data) { std::free(data); }

}  // namespace platform
