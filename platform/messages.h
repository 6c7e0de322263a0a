// Lines for the person running the player. Every message that does not end
// the process goes through say(), so that one place decides how a line
// looks ("brantivo: TEXT"), what --quiet silences and where lines go (the
// standard error stream; on Windows the debugger's output too, as a program
// of the GUI subsystem often has no console). fatalError (platform.h) stays
// the one way out of a start-up failure.
#pragma once

#include <string>
#include <string_view>

#if defined(__MINGW32__)
// mingw-w64's C++ library formats with its own C99 printf (%zu and the
// like), not the system's, so the formats are checked as GNU ones.
#define BRANTIVO_PRINTF(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define BRANTIVO_PRINTF(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define BRANTIVO_PRINTF(formatIndex, firstArgument)
#endif

namespace platform {

enum class MessageLevel {
  Note,     // what was done: a file written, a reload taken
  Warning,  // outside trouble the player goes on through, with its fallback said
  Error,    // the reason a run ends unsuccessfully (its exit code says so too)
};

// Writes one line, "brantivo: " and the formatted text, and flushes it. The
// level is for where a line goes and what --quiet keeps; every level is
// shown today. Text that does not fit in 2 KB is cut; the line still ends.
// Lines said from several threads at once never mix within a line. Nothing
// is allocated, so running out of memory can be said.
void say(MessageLevel level, const char* format, ...) BRANTIVO_PRINTF(2, 3);

// A line as say() writes it, then `details` as they stand on the lines after
// it, uncut (a compiler's log, which may be long), in one piece. fatalError
// says its reason this way.
void sayWithDetails(MessageLevel level, const char* details, const char* format, ...) BRANTIVO_PRINTF(3, 4);

// Text from outside (a file name, a key in a file) as it may go into a
// line: control characters and DEL become \xHH escapes, so that nothing in
// a name can break the line or drive the terminal. Everything else stays.
// Inline: the build's own tools (the shader embedder) join shader files too.
inline std::string printable(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

// --quiet: the progress line of a render, storyboard or join is not drawn.
void setQuiet(bool quiet);
bool quiet();

// The self-updating progress line, which is not a message of its own: text
// as given (it brings its own carriage return or newline), unless quiet.
void sayProgress(const std::string& text);

}  // namespace platform
