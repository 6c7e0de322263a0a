// The lines that the programs beside the player (the build tools, the
// benchmarks, the fuzz replayer) write on stderr. Each names itself
// ("makeImages: cannot write …", "usage: …"), where the player's own lines
// say "brantivo:" through platform/messages.h.
#pragma once

#include <cstdarg>
#include <cstdio>

// Writes "NAME: TEXT" and a newline, or the text alone when `name` is null
// (a line of a report, a message that brings its own words), and flushes it.
// These programs are built by GCC or clang on the build machine only.
inline void toolSay(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline void toolSay(const char* name, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (name) std::fprintf(stderr, "%s: ", name);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
