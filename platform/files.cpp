#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

FileStatus readWholeFile(const char* path, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return FileStatus::Missing;
  FileStatus status = FileStatus::Unreadable;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length == 0) {
      status = FileStatus::Empty;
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

const char* describe(FileStatus status) {
  switch (status) {
    case FileStatus::Ok: return "ok";
    case FileStatus::Missing: return "cannot be opened";
    case FileStatus::Empty: return "is empty";
    case FileStatus::Unreadable: return "cannot be read";
  }
  return "unknown";
}

}  // namespace platform
