// File watching through Linux's inotify: one descriptor, read without
// blocking between frames.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/fileWatch.h"

namespace platform {

namespace {

int watcher = -1;
std::map<int, std::string> foldersByWatch;

// A rename into the folder is how most editors save; a close after writing
// is how the rest do. A folder made inside may be a watched folder coming
// back; the folder's own removal or move ends its watch.
constexpr uint32_t watchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void takeEvent(const inotify_event& event, FileChanges& changes) {
  const auto folder = foldersByWatch.find(event.wd);
  if (folder == foldersByWatch.end()) return;  // a watch ended already
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
    // A moved folder would go on reporting under its old name.
    if (event.mask & IN_MOVE_SELF) inotify_rm_watch(watcher, event.wd);
    changes.foldersGone.push_back(folder->second);
    foldersByWatch.erase(folder);
    return;
  }
  if (event.len == 0) return;
  // A new file is reported when it is closed after writing.
  if ((event.mask & IN_CREATE) && !(event.mask & IN_ISDIR)) return;
  changes.paths.push_back(folder->second + "/" + event.name);
}

}  // namespace

bool offersFileWatching() { return true; }

bool watchFolder(const std::string& folder, std::string& error) {
  if (watcher < 0) watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) return error = std::string("cannot watch files: ") + std::strerror(errno), false;
  const int watch = inotify_add_watch(watcher, folder.c_str(), watchedEvents);
  if (watch < 0) return error = "cannot watch '" + folder + "': " + std::strerror(errno), false;
  foldersByWatch[watch] = folder;
  return true;
}

void takeFileChanges(FileChanges& changes) {
  if (watcher < 0) return;
  alignas(inotify_event) char buffer[16384];
  while (true) {
    const ssize_t length = read(watcher, buffer, sizeof buffer);
    if (length <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (at <= length) takeEvent(*event, changes);
    }
  }
}

}  // namespace platform
