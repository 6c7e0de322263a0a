// The Win32 backend of fileAccess.h: CreateFileA and ReadFile, and blocks of
// the process heap.
#include <windows.h>

#include "platform/fileAccess.h"

namespace platform {

FileStatus openRegularFile(const char* path, OpenFile& file) {
  // A directory does not open without backup semantics; say what it is.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileStatus::NotAFile;
  const HANDLE handle =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileStatus::Missing
                                                                          : FileStatus::Unreadable;
  }
  // Pipes and devices (CON, NUL, COM1) open as files do but have no length.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return FileStatus::NotAFile;
  }
  file = handle;
  return FileStatus::Ok;
}

bool fileLength(OpenFile file, std::uint64_t& length) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
  length = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

bool readFromStart(OpenFile file, unsigned char* block, std::size_t bytes) {
  const LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  while (bytes > 0) {
    const DWORD chunk = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
    DWORD read = 0;
    if (!ReadFile(file, block, chunk, &read, nullptr) || read == 0) return false;
    block += read;
    bytes -= read;
  }
  return true;
}

void closeFile(OpenFile file) { CloseHandle(file); }

unsigned char* allocateFileBlock(std::size_t bytes, bool zeroFilled) {
  return static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), zeroFilled ? HEAP_ZERO_MEMORY : 0, bytes));
}

void releaseFile(unsigned char* data) {
  if (data) HeapFree(GetProcessHeap(), 0, data);
}

}  // namespace platform
