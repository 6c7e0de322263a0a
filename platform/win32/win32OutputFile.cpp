// The Win32 backend of outputFileAccess.h: attributes looked at without
// following a reparse point, CreateFileA with CREATE_NEW, WriteFile,
// FlushFileBuffers and MoveFileExA, which replaces the target.
#include <windows.h>

#include <string>

#include "platform/outputFileAccess.h"

namespace platform {

namespace {

// Turns a Win32 error code into the system's English text, with trailing line breaks and full
// stops stripped so it can sit inside a longer sentence; when the system has no text for the code,
// "system error" and the code's number are returned instead.
std::string systemReason(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

// It has to be called straight after the failing call, before any other system call can replace
// the thread's last error.
std::string lastReason() { return systemReason(GetLastError()); }

}  // namespace

// Returns an empty string when the path may be written: it is absent, or it is a plain disk file.
// Otherwise it returns the reason it may not be written. A missing file or folder is not a
// refusal.
std::string refusalOfTarget(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "" : systemReason(code);
  }
  // A link is refused on its own attributes, before the folder and read-only tests run.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a symbolic link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
  // A read-only file is refused with the system's access-denied text.
  if (attributes & FILE_ATTRIBUTE_READONLY) return systemReason(ERROR_ACCESS_DENIED);
  // Devices (NUL, CON, COM1) have attributes as files do; only a disk file
  // is a regular one.
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastReason();
  // No access and every sharing mode are enough to ask for the type, so a file held open elsewhere
  // still answers; FILE_FLAG_OPEN_REPARSE_POINT keeps the open from following a link.
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return disk ? "" : "it is not a regular file";
}

// CREATE_NEW fails when the name already exists, so an existing file is never opened for writing
// here. taken is true only for that failure, and reason is set on every failure.
bool createNewFile(const std::string& path, WrittenFile& file, bool& taken, std::string& reason) {
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    reason = systemReason(code);
    return false;
  }
  taken = false;
  file = handle;
  return true;
}

// WriteFile takes a DWORD count, so writes go in chunks of at most 0x40000000 bytes; 3 GiB, for
// example, takes three calls. Each pass advances by what was really written. A write of zero bytes
// ends the loop with a failure, because otherwise it would never end.
bool writeBytes(WrittenFile file, const void* data, std::size_t bytes, std::string& reason) {
  const char* next = static_cast<const char*>(data);
  while (bytes > 0) {
    const DWORD chunk = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr)) return reason = lastReason(), false;
    if (written == 0) return reason = "nothing could be written", false;
    next += written;
    bytes -= written;
  }
  return true;
}

// The offset is checked against the largest signed 64-bit value, because the cast to LONGLONG
// would turn anything above it negative.
bool seekTo(WrittenFile file, std::uint64_t offset, std::string& reason) {
  LARGE_INTEGER to = {};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > 0x7fffffffffffffffull || !SetFilePointerEx(file, to, nullptr, FILE_BEGIN))
    return reason = lastReason(), false;
  return true;
}

// Flushing comes before closing so the data is on disk before the handle goes. The handle is
// closed even after a failed flush, and the first failure's reason is the one kept.
bool closeWrittenFile(WrittenFile file, std::string& reason) {
  bool ok = FlushFileBuffers(file) != 0;
  if (!ok) reason = lastReason();
  if (!CloseHandle(file) && ok) {
    reason = lastReason();
    ok = false;
  }
  return ok;
}

// MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
bool renameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return reason = lastReason(), false;
  return true;
}

// The result of DeleteFileA is not looked at.
void removeWrittenFile(const std::string& path) { DeleteFileA(path.c_str()); }

unsigned long processNumber() { return GetCurrentProcessId(); }

}  // namespace platform
