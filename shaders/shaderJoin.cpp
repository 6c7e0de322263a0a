/*
 * Joins a stage's GLSL text with the files it includes, and maps compiler logs back to those
 * files. expand walks the text line by line, copying each plain line into the result along with
 * its file index and line number. For each include line it reads the named file through the reader
 * and expands it in place, recursively. A set of names already joined, seeded with the stage
 * itself, drops repeated includes, and mapShaderLog uses the recorded per-line origins to rewrite
 * log positions.
 */
#include "shaders/shaderJoin.h"

#include <cctype>
#include <set>

#include "platform/messages.h"

namespace {

struct JoinState {
  const ShaderFileReader& read;
  JoinedShader& joined;
  std::set<std::string> seen;
  std::string& error;
};

// A line of 0 leaves the number out, as in "lib/a.glsl: holds a NUL byte" against "lib/a.glsl:3:
// malformed #include".
bool fail(JoinState& state, const std::string& where, int line, const std::string& what) {
  state.error = where + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
  return false;
}

// The quoted name of an include line, or false for a malformed one.
bool includedName(const std::string& line, std::size_t first, std::string& name) {
  // Text after the closing quote is ignored; a missing quote at either end leaves close at npos,
  // and the line is rejected.
  const auto open = line.find('"', first);
  const auto close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  return true;
}

bool expand(JoinState& state, const std::string& text, uint16_t fileIndex, int depth) {
  // Copied rather than referenced, because the recursion below pushes onto files, which may
  // reallocate it.
  const std::string origin = state.joined.files[fileIndex];
  if (text.find('\0') != std::string::npos) return fail(state, origin, 0, "holds a NUL byte");
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A last line without a newline still gets one in the result; a text that ends in a newline
    // adds no empty line.
    start = end + 1;
    ++number;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 8, "#include") != 0) {
      if (state.joined.text.size() + line.size() + 1 > maxJoinedShaderBytes)
        return fail(state, state.joined.files[0], 0, "joined with its includes is larger than the player reads");
      state.joined.text += line;
      state.joined.text += '\n';
      state.joined.lineFile.push_back(fileIndex);
      state.joined.lineNumber.push_back(number);
      continue;
    }
    std::string name;
    if (!includedName(line, first, name)) return fail(state, origin, number, "malformed #include");
    if (!isSafeShaderName(name))
      return fail(
          state, origin, number,
          "#include \"" + platform::printable(name.substr(0, 80)) + "\" names no file inside the shader folder");
    // An include of a file already joined is dropped and leaves no line in the result.
    if (!state.seen.insert(name).second) continue;
    if (depth + 1 > maxShaderIncludeDepth) return fail(state, origin, number, "includes nest too deeply");
    if (static_cast<int>(state.joined.files.size()) >= maxShaderFilesPerStage)
      return fail(state, origin, number, "the stage includes too many files");
    std::string included, reason;
    if (!state.read(name, included, reason)) return fail(state, origin, number, name + " " + reason);
    state.joined.files.push_back(name);
    // The new file's index is its place at the end of files; the limit of 64 files keeps it within
    // uint16_t.
    if (!expand(state, included, static_cast<uint16_t>(state.joined.files.size() - 1), depth + 1)) return false;
  }
  return true;
}

// Reads a decimal number at `at`, moving past it; false when there is none.
bool readNumber(const std::string& s, std::size_t& at, long& value) {
  const std::size_t begin = at;
  value = 0;
  // At most nine digits are read, so value stays below 10^9 and cannot overflow; any further digit
  // is left unread at `at`.
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && at - begin < 9)
    value = value * 10 + (s[at++] - '0');
  return at > begin;
}

// Finds "S:L(C)", "S:L:" or "S(L)" at the start of a log line, after an
// optional "ERROR: "/"WARNING: ". Sets the span it covers and the line.
bool findPosition(const std::string& line, std::size_t& begin, std::size_t& end, long& number, long& column) {
  std::size_t at = 0;
  for (const char* prefix : {"ERROR: ", "WARNING: "})
    if (line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
      at = std::char_traits<char>::length(prefix);
  begin = at;
  long source = 0;
  // The source number is read only to be skipped; a line that ends right after it is not a
  // position.
  if (!readNumber(line, at, source) || at >= line.size()) return false;
  column = -1;
  if (line[at] == ':') {
    ++at;
    if (!readNumber(line, at, number)) return false;
    if (at < line.size() && line[at] == '(') {
      ++at;
      if (!readNumber(line, at, column) || at >= line.size() || line[at] != ')') return false;
      ++at;
    }
  } else if (line[at] == '(') {
    ++at;
    if (!readNumber(line, at, number) || at >= line.size() || line[at] != ')') return false;
    ++at;
  } else {
    return false;
  }
  end = at;
  return true;
}

}  // namespace

bool isSafeShaderName(const std::string& name) {
  if (name.empty() || name.size() > maxShaderNameLength) return false;
  std::size_t partStart = 0;
  // k runs up to name.size() inclusive so the last part is checked too; a leading or doubled '/'
  // makes an empty part, so absolute names are refused.
  for (std::size_t k = 0; k <= name.size(); ++k) {
    if (k == name.size() || name[k] == '/') {
      const std::string part = name.substr(partStart, k - partStart);
      if (part.empty() || part == "." || part == "..") return false;
      partStart = k + 1;
      continue;
    }
    const char c = name[k];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

bool joinShaderText(const std::string& origin, const std::string& text, const ShaderFileReader& read,
                    JoinedShader& joined, std::string& error) {
  joined = JoinedShader{};
  joined.files.push_back(origin);
  JoinState state{read, joined, {origin}, error};
  return expand(state, text, 0, 0);
}

bool joinShader(const std::string& stageName, const ShaderFileReader& read, JoinedShader& joined, std::string& error) {
  if (!isSafeShaderName(stageName))
    return error = "no stage file is named \"" + platform::printable(stageName.substr(0, 80)) + "\"", false;
  std::string text, reason;
  if (!read(stageName, text, reason)) return error = stageName + " " + reason, false;
  if (!joinShaderText(stageName, text, read, joined, error)) return false;
  // rfind at position 0 is a prefix test: the joined text must begin exactly with #version 430,
  // with no spaces or blank lines before it.
  if (joined.text.rfind("#version 430", 0) != 0)
    return error = stageName + ":1: a stage must begin with #version 430", false;
  return true;
}

std::string mapShaderLog(const JoinedShader& joined, const std::string& log, int insertedLines, std::string* first) {
  if (first) first->clear();
  std::string out;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    std::size_t from = 0, to = 0;
    long number = 0, column = -1;
    if (findPosition(line, from, to, number, column)) {
      if (number > 1) number -= insertedLines;
      if (number >= 1 && static_cast<std::size_t>(number) <= joined.lineFile.size()) {
        const std::string place =
            joined.files[joined.lineFile[number - 1]] + ":" + std::to_string(joined.lineNumber[number - 1]);
        if (first && first->empty()) *first = place;
        // Spaces and one colon after the position are skipped, so "0(12) : error" becomes
        // "file:12: error" with a single ": ".
        std::size_t rest = line.find_first_not_of(' ', to);
        if (rest != std::string::npos && line[rest] == ':') rest = line.find_first_not_of(' ', rest + 1);
        out += line.substr(0, from) + place + (column >= 0 ? ":" + std::to_string(column) : "") + ": " +
               (rest == std::string::npos ? std::string() : line.substr(rest));
        // A newline goes back only where the log had one, so a log without a final newline gets
        // none.
        if (!last) out += '\n';
        continue;
      }
    }
    out += line;
    if (!last) out += '\n';
  }
  return out;
}
