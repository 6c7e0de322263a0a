// The Win32 backend of sameFile.h: each name opened without asking for any
// access (so a file open elsewhere still answers), links followed, and its
// volume serial number and file index compared. The C runtime's stat gives
// no inode on Windows, so nothing built on it can tell two files apart.
#include <windows.h>

#include "platform/sameFile.h"

namespace platform {

namespace {

bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics let a folder open too, which is then compared as any file is.
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  if (!identityOf(a, first) || !identityOf(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace platform
