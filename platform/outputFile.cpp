#include "platform/outputFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/outputFileAccess.h"

namespace platform {

namespace {

// Long enough to tell files apart, short enough that the unfinished name of
// a target with the longest name a folder takes still fits.
constexpr std::size_t longestKeptName = 200;

std::size_t nameStart(const std::string& path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\");
#else
  const std::size_t separator = path.rfind('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

// "NAME.<process and count>.partial" beside the target: another run writing
// the same target at the same time has a name of its own.
std::string uniqueNameBeside(const std::string& target) {
  static std::atomic<unsigned long> count{0};
  const std::size_t start = nameStart(target);
  const std::string name = target.substr(start, longestKeptName);
  const auto ticks = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char unique[64];
  std::snprintf(unique, sizeof unique, ".%lx-%lx-%lx.partial", processNumber(), count++, ticks & 0xffffu);
  return target.substr(0, start) + name + unique;
}

}  // namespace

std::string whyNotWritable(const std::string& target) {
  OutputFile probe;
  if (!probe.open(target)) return probe.reason();
  probe.abandon();
  return "";
}

OutputFile::~OutputFile() {
  if (handle || (!keepWhenClosed && !writtenPath.empty())) abandon();
}

bool OutputFile::fail(const std::string& reason) {
  if (fault.empty()) fault = reason.empty() ? "write failed" : reason;
  return false;
}

bool OutputFile::open(const std::string& target, const std::string& unfinishedName) {
  targetPath = target;
  if (std::string refusal = refusalOfTarget(target); !refusal.empty()) return fail(refusal);
  std::string reason;
  bool taken = false;
  if (!unfinishedName.empty()) {
    // What a killed run left under the fixed name goes; nothing else does.
    if (std::string refusal = refusalOfTarget(unfinishedName); !refusal.empty())
      return fail("'" + unfinishedName + "' is in the way: " + refusal);
    removeWrittenFile(unfinishedName);
    writtenPath = unfinishedName;
    keepWhenClosed = true;
    if (!createNewFile(writtenPath, handle, taken, reason)) return fail(reason);
  } else {
    keepWhenClosed = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      writtenPath = uniqueNameBeside(target);
      if (createNewFile(writtenPath, handle, taken, reason)) break;
      if (!taken) return fail(reason);
    }
    if (!handle) return fail(reason);
  }
  at = end = 0;
  closed = false;
  return true;
}

bool OutputFile::write(const void* data, std::size_t bytes) {
  if (!fault.empty() || !handle) return fail("the file is not open");
  std::string reason;
  if (!writeBytes(handle, data, bytes, reason)) return fail(reason);
  at += bytes;
  if (at > end) end = at;
  return true;
}

bool OutputFile::seek(std::uint64_t offset) {
  if (!fault.empty() || !handle) return fail("the file is not open");
  std::string reason;
  if (!seekTo(handle, offset, reason)) return fail(reason);
  at = offset;
  return true;
}

bool OutputFile::close() {
  if (closed) return fault.empty();
  if (!handle) return fail("the file is not open");
  std::string reason;
  const bool ok = closeWrittenFile(handle, reason);
  handle = nullptr;
  closed = true;
  return (ok || fail(reason)) && fault.empty();
}

bool OutputFile::replaceTarget() {
  if (!close()) {
    abandon();
    return false;
  }
  // The target may have been replaced by a link or a FIFO since it was
  // opened; it is looked at again just before it is replaced.
  std::string reason = refusalOfTarget(targetPath);
  if (reason.empty() && renameOver(writtenPath, targetPath, reason)) {
    writtenPath.clear();
    return true;
  }
  fail(reason);
  abandon();
  return false;
}

void OutputFile::abandon() {
  if (handle) {
    std::string ignored;
    closeWrittenFile(handle, ignored);
    handle = nullptr;
  }
  closed = true;
  if (!writtenPath.empty()) removeWrittenFile(writtenPath);
  writtenPath.clear();
}

bool writeWholeFile(const std::string& target, const void* data, std::size_t bytes, std::string& reason) {
  OutputFile file;
  if (file.open(target) && file.write(data, bytes) && file.replaceTarget()) return true;
  file.abandon();
  reason = file.reason();
  return false;
}

}  // namespace platform
