// The Win32 backend of files.h: CreateFileA and ReadFile into a zero-filled
// block of the process heap.
#include <windows.h>

#include <cstdint>

#include "platform/files.h"

namespace platform {
namespace {

bool readAll(HANDLE file, unsigned char* block, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!ReadFile(file, block, chunk, &read, nullptr) || read == 0) return false;
    block += read;
    size -= read;
  }
  return true;
}

// The whole file into the block that `place(bytes)` gives for its length plus
// the NUL byte written past its end (null: no room); `size` is the length
// when the status is Ok.
template <typename Place>
FileStatus readWhole(const char* path, std::size_t maxBytes, std::size_t& size, Place place) {
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileStatus::Missing;
  FileStatus status = FileStatus::Unreadable;
  LARGE_INTEGER length = {};
  if (GetFileSizeEx(file, &length)) {
    if (length.QuadPart == 0) {
      status = FileStatus::Empty;
    } else if (static_cast<unsigned long long>(length.QuadPart) > maxBytes) {
      status = FileStatus::TooLarge;
    } else if (static_cast<unsigned long long>(length.QuadPart) < SIZE_MAX) {
      const auto bytes = static_cast<std::size_t>(length.QuadPart);
      unsigned char* block = place(bytes + 1);
      if (block && readAll(file, block, bytes)) {
        block[bytes] = 0;
        size = bytes;
        status = FileStatus::Ok;
      }
    }
  }
  CloseHandle(file);
  return status;
}

}  // namespace

FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
  unsigned char* block = nullptr;
  const FileStatus status = readWhole(path, maxBytes, size, [&block](std::size_t bytes) {
    return block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  });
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
      block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
      capacity = block ? bytes : 0;
    }
    return block;
  });
  if (status != FileStatus::Ok) size = 0;
  return status;
}

void releaseFile(unsigned char* data) {
  if (data) HeapFree(GetProcessHeap(), 0, data);
}

}  // namespace platform
