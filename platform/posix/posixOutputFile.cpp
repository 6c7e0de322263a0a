// The POSIX backend of outputFileAccess.h: lstat, open with O_EXCL, write,
// fsync and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/outputFileAccess.h"

namespace platform {

namespace {

// The descriptor is held off by one, so that descriptor 0 is not null.
int descriptor(WrittenFile file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }
WrittenFile asFile(int fd) { return reinterpret_cast<WrittenFile>(static_cast<std::intptr_t>(fd) + 1); }

std::string errnoReason() { return std::strerror(errno); }

}  // namespace

std::string refusalOfTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : errnoReason();
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  // Replacing it needs only its folder's permission, but a file made
  // read-only is kept from changes on purpose.
  if (access(path.c_str(), W_OK) != 0) return errnoReason();
  return "";
}

bool createNewFile(const std::string& path, WrittenFile& file, bool& taken, std::string& reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return reason = errnoReason(), false;
  file = asFile(fd);
  return true;
}

bool writeBytes(WrittenFile file, const void* data, std::size_t bytes, std::string& reason) {
  const char* next = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t written = ::write(descriptor(file), next, bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return reason = written < 0 ? errnoReason() : "nothing could be written", false;
    next += written;
    bytes -= static_cast<std::size_t>(written);
  }
  return true;
}

bool seekTo(WrittenFile file, std::uint64_t offset, std::string& reason) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0)
    return reason = errnoReason(), false;
  return true;
}

bool closeWrittenFile(WrittenFile file, std::string& reason) {
  const int fd = descriptor(file);
  // On the disk before the rename, so that a power cut leaves the old file
  // or the new one, never an empty one under the target's name.
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file system that keeps nothing to sync
  if (!ok) reason = errnoReason();
  if (::close(fd) != 0 && ok) {
    reason = errnoReason();
    ok = false;
  }
  return ok;
}

bool renameOver(const std::string& from, const std::string& to, std::string& reason) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return reason = errnoReason(), false;
  return true;
}

void removeWrittenFile(const std::string& path) { unlink(path.c_str()); }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
