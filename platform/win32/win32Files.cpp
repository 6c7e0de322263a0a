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

}  // namespace

FileStatus readWholeFile(const char* path, std::size_t maxBytes, unsigned char*& data, std::size_t& size) {
  data = nullptr;
  size = 0;
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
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
      auto* block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes + 1));
      if (block && readAll(file, block, bytes)) {
        data = block;
        size = bytes;
        status = FileStatus::Ok;
      } else if (block) {
        HeapFree(GetProcessHeap(), 0, block);
      }
    }
  }
  CloseHandle(file);
  return status;
}

void releaseFile(unsigned char* data) {
  if (data) HeapFree(GetProcessHeap(), 0, data);
}

}  // namespace platform
