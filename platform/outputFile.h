// The one way the player writes a file: show and shader exports, pictures,
// sound, video. A file is written beside its target under another name and
// put in the target's place only once it is complete, so that a full disk, a
// failed write or a killed process never leaves a target cut short, and a
// name that is not a plain file (a FIFO, a device, a folder, a symbolic link)
// is never written through or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Why `target` cannot be written now, empty when it can: nothing is under
// its name or a regular file we may write is (a symbolic link is looked at,
// never followed), and its folder takes a new file (one is made and removed
// again to find out). The reason is the end of a "cannot write 'PATH': "
// line; outputCheck and OutputFile give the same reasons.
std::string whyNotWritable(const std::string& target);

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes a file that was not put in the target's place, unless it was
  // written under a given unfinished name and closed whole: that one stays
  // under its name, which says what it is.
  ~OutputFile();

  // Starts the file that will replace `target`, refusing a target that is
  // not a regular file. It is written under `unfinishedName` when given (a
  // leftover regular file of that name, from a run that was killed, is
  // replaced), otherwise under a unique new name beside the target; either
  // way in the target's folder, created exclusively, with the permissions of
  // any new file.
  bool open(const std::string& target, const std::string& unfinishedName = "");
  // Every byte is written or the call fails; after a failure every call fails.
  bool write(const void* data, std::size_t bytes);
  // Moves the write position (the start of a header written again).
  bool seek(std::uint64_t offset);
  std::uint64_t position() const { return at; }
  std::uint64_t length() const { return end; }
  // Flushes and closes the file, still under its unfinished name.
  bool close();
  // Closes the file if open and puts it in the target's place.
  bool replaceTarget();
  // Closes and removes the unfinished file; the target stays as it was.
  void abandon();

  const std::string& target() const { return targetPath; }
  const std::string& unfinishedPath() const { return writtenPath; }
  // The first fault's reason and the line that says it, "cannot write 'PATH': REASON".
  const std::string& reason() const { return fault; }
  std::string message() const { return "cannot write '" + targetPath + "': " + fault; }

 private:
  bool fail(const std::string& reason);

  std::string targetPath;
  std::string writtenPath;
  std::string fault;
  void* handle = nullptr;  // the backend's open file
  std::uint64_t at = 0;
  std::uint64_t end = 0;
  bool closed = false;
  bool keepWhenClosed = false;
};

// Writes `bytes` as the whole new content of `target` through an OutputFile;
// false with the reason when anything fails, the target then as it was.
bool writeWholeFile(const std::string& target, const void* data, std::size_t bytes, std::string& reason);

}  // namespace platform
