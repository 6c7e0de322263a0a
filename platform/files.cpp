#include "platform/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

bool isRegularFile(const struct stat& info) { return (info.st_mode & S_IFMT) == S_IFREG; }

}  // namespace

FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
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
      auto* block = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(length) + 1, 1));
      if (block && std::fread(block, 1, static_cast<std::size_t>(length), file) ==
                       static_cast<std::size_t>(length)) {
        data = block;
        size = static_cast<std::size_t>(length);
        status = FileStatus::Ok;
      } else {
        std::free(block);
      }
    }
  }
  std::fclose(file);
  return status;
}

void releaseFile(unsigned char* data) { std::free(data); }

}  // namespace platform
