// The Win32 backend of fileWatch.h: ReadDirectoryChangesW on each folder,
// overlapped, its result taken without waiting between frames. Windows
// reports writes as they happen (there is no "closed after writing" notice),
// so the caller's quiet time is what tells a finished save. A folder that is
// deleted or moved away fails its pending read; it is then reported gone and
// its watch closed.
#include <windows.h>

#include <memory>

#include "platform/fileWatch.h"

namespace platform {

namespace {

struct FolderWatch {
  std::string folder;
  HANDLE directory = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped = {};
  alignas(DWORD) char buffer[16384];
};

std::vector<std::unique_ptr<FolderWatch>> watches;

// A write, a new file, or a file renamed into the folder; a new folder, which
// may be a watched folder coming back.
constexpr DWORD watchedChanges = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

bool askForChanges(FolderWatch& w) {
  ResetEvent(w.overlapped.hEvent);
  return ReadDirectoryChangesW(w.directory, w.buffer, sizeof w.buffer, FALSE, watchedChanges, nullptr, &w.overlapped,
                               nullptr) != 0;
}

std::string utf8(const WCHAR* text, int length) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

void takeNotices(const FolderWatch& w, DWORD bytes, std::vector<std::string>& paths) {
  DWORD at = 0;
  while (at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes) {
    const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(w.buffer + at);
    if (notice->Action == FILE_ACTION_MODIFIED || notice->Action == FILE_ACTION_ADDED ||
        notice->Action == FILE_ACTION_RENAMED_NEW_NAME)
      paths.push_back(w.folder + "/" +
                      utf8(notice->FileName, static_cast<int>(notice->FileNameLength / sizeof(WCHAR))));
    if (notice->NextEntryOffset == 0) break;
    at += notice->NextEntryOffset;
  }
}

}  // namespace

bool offersFileWatching() { return true; }

bool watchFolder(const std::string& folder, std::string& error) {
  for (const auto& w : watches)
    if (w->folder == folder) return true;
  auto w = std::make_unique<FolderWatch>();
  w->folder = folder;
  w->directory =
      CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (w->directory == INVALID_HANDLE_VALUE) return error = "cannot watch '" + folder + "'", false;
  w->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!w->overlapped.hEvent || !askForChanges(*w)) {
    if (w->overlapped.hEvent) CloseHandle(w->overlapped.hEvent);
    CloseHandle(w->directory);
    return error = "cannot watch '" + folder + "'", false;
  }
  watches.push_back(std::move(w));
  return true;
}

void closeWatch(FolderWatch& w) {
  CancelIo(w.directory);
  CloseHandle(w.overlapped.hEvent);
  CloseHandle(w.directory);
}

void takeFileChanges(FileChanges& changes) {
  for (auto it = watches.begin(); it != watches.end();) {
    FolderWatch& w = **it;
    DWORD bytes = 0;
    bool gone = false;
    if (GetOverlappedResult(w.directory, &w.overlapped, &bytes, FALSE)) {
      // No bytes: more changed than the buffer held; the names are lost.
      takeNotices(w, bytes, changes.paths);
      gone = !askForChanges(w);
    } else {
      gone = GetLastError() != ERROR_IO_INCOMPLETE;  // anything but still waiting
    }
    if (!gone) {
      ++it;
      continue;
    }
    changes.foldersGone.push_back(w.folder);
    closeWatch(w);
    it = watches.erase(it);
  }
}

}  // namespace platform
