#include "platform/messages.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

#include "platform/terminal.h"

namespace platform {
namespace {

bool quietRun = false;

}  // namespace

void say(MessageLevel, const char* format, ...) {
  // One buffer and one write: lines from the playback or writer thread never
  // interleave with the main thread's within a line. Longer text is cut.
  char line[2048];
  int used = std::snprintf(line, sizeof line, "brantivo: ");
  va_list arguments;
  va_start(arguments, format);
  const int wanted = std::vsnprintf(line + used, sizeof line - used - 1, format, arguments);
  va_end(arguments);
  used = wanted < 0 ? used : std::min<int>(used + wanted, sizeof line - 2);
  line[used++] = '\n';
  line[used] = '\0';
  std::fputs(line, stderr);
  std::fflush(stderr);
  copyToDebugger(line);
}

void setQuiet(bool quiet) { quietRun = quiet; }

bool quiet() { return quietRun; }

void sayProgress(const std::string& text) {
  if (quietRun) return;
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
