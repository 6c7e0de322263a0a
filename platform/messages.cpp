#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/terminal.h"

namespace platform {
namespace {

std::atomic<bool> quietRun{false};

// Held for each whole write, so that a line and its details, or a progress
// line, reach the stream in one piece whichever thread writes them.
std::mutex writing;

constexpr int lineBytes = 2048;

// "brantivo: TEXT\n" into `line`; text beyond the buffer is cut before the
// newline, which always stays.
void compose(char (&line)[lineBytes], const char* format, va_list arguments) {
  int used = std::snprintf(line, sizeof line, "brantivo: ");
  const int wanted = std::vsnprintf(line + used, sizeof line - used - 1, format, arguments);
  used = wanted < 0 ? used : std::min<int>(used + wanted, sizeof line - 2);
  line[used++] = '\n';
  line[used] = '\0';
}

// Every destination of a message, in one place: the standard error stream,
// flushed, and the debugger's output where the system has one.
void write(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
  copyToDebugger(text);
}

void sayLines(const char* details, const char* format, va_list arguments) {
  char line[lineBytes];
  compose(line, format, arguments);
  std::lock_guard<std::mutex> lock(writing);
  write(line);
  if (details) {
    write(details);
    write("\n");
  }
}

}  // namespace

void say(MessageLevel, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  sayLines(nullptr, format, arguments);
  va_end(arguments);
}

void sayWithDetails(MessageLevel, const char* details, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  sayLines(details, format, arguments);
  va_end(arguments);
}

void setQuiet(bool quiet) { quietRun = quiet; }

bool quiet() { return quietRun; }

void sayProgress(const std::string& text) {
  if (quietRun) return;
  std::lock_guard<std::mutex> lock(writing);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
