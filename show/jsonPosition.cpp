#include "show/jsonPosition.h"

#include <algorithm>
#include <cstring>

namespace show {
namespace {

using json = nlohmann::json;

// Walks text that the parser accepted (comments allowed) to the value at a
// path, as far as the path exists; gives the byte offset reached.
class TextWalker {
 public:
  explicit TextWalker(std::string_view text) : t(text) {}

  std::size_t locate(const std::vector<JsonStep>& path) {
    p = 0;
    space();
    std::size_t found = p;
    for (const JsonStep& step : path) {
      if (!(step.key.empty() ? enterIndex(step.index) : enterMember(step.key))) break;
      found = p;
    }
    return found;
  }

 private:
  std::string_view t;
  std::size_t p = 0;

  bool at(char c) const { return p < t.size() && t[p] == c; }

  void space() {
    while (p < t.size()) {
      const char c = t[p];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++p;
      } else if (c == '/' && p + 1 < t.size() && t[p + 1] == '/') {
        while (p < t.size() && t[p] != '\n') ++p;
      } else if (c == '/' && p + 1 < t.size() && t[p + 1] == '*') {
        const std::size_t end = t.find("*/", p + 2);
        p = end == std::string_view::npos ? t.size() : end + 2;
      } else {
        return;
      }
    }
  }

  std::string_view string() {
    const std::size_t start = ++p;
    while (p < t.size() && t[p] != '"') p += t[p] == '\\' ? 2 : 1;
    const std::string_view body = t.substr(start, std::min(p, t.size()) - start);
    ++p;
    return body;
  }

  // Skips one value; containers by counting brackets outside strings and comments.
  void skipValue() {
    space();
    if (at('"')) return void(string());
    if (at('{') || at('[')) {
      long depth = 0;
      while (p < t.size()) {
        space();
        if (p >= t.size()) return;
        const char c = t[p];
        if (c == '"') {
          string();
          continue;
        }
        ++p;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return;
      }
      return;
    }
    while (p < t.size() && !std::strchr(",]} \t\r\n/", t[p])) ++p;
  }

  // The key as written may hold escapes ("\\n", "\\u0041").
  static bool sameKey(std::string_view written, const std::string& key) {
    if (written.find('\\') == std::string_view::npos) return written == key;
    try {
      return nlohmann::json::parse("\"" + std::string(written) + "\"").get<std::string>() == key;
    } catch (const nlohmann::json::exception&) {
      return false;
    }
  }

  bool enterMember(const std::string& key) {
    space();
    if (!at('{')) return false;
    ++p;
    for (;;) {
      space();
      if (!at('"')) return false;
      const std::string_view name = string();
      space();
      if (!at(':')) return false;
      ++p;
      space();
      if (sameKey(name, key)) return true;
      skipValue();
      space();
      if (!at(',')) return false;
      ++p;
    }
  }

  bool enterIndex(std::size_t index) {
    space();
    if (!at('[')) return false;
    ++p;
    for (std::size_t k = 0;; ++k) {
      space();
      if (at(']') || p >= t.size()) return false;
      if (k == index) return true;
      skipValue();
      space();
      if (!at(',')) return false;
      ++p;
    }
  }
};

// Rejects nesting deeper than any show needs before it costs anything.
struct NestingLimit {};

}  // namespace

std::pair<long, long> lineAndColumn(std::string_view text, std::size_t offset) {
  long line = 1, column = 1;
  for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

std::size_t offsetOfValue(std::string_view text, const std::vector<JsonStep>& path) {
  return TextWalker(text).locate(path);
}

bool parseJsonText(std::string_view text, const std::string& fileName, int maxNesting, json& root, std::string& error) {
  try {
    root = json::parse(
        text.begin(), text.end(),
        [maxNesting](int depth, json::parse_event_t, json&) {
          if (depth > maxNesting) throw NestingLimit{};
          return true;
        },
        true, true);
    return true;
  } catch (const json::parse_error& e) {
    const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    const auto [line, column] = lineAndColumn(text, offset);
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error while parsing ..."
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    if (what.size() > 200) what = what.substr(0, 200) + "...";
    error = fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": not valid JSON: " + what;
  } catch (const json::out_of_range& e) {
    // A number beyond a double: the message quotes it, which finds it.
    const std::string what = e.what();
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    const std::string number = open < close ? what.substr(open + 1, close - open - 1) : std::string();
    const std::size_t at = number.empty() ? std::string_view::npos : text.find(number);
    const auto [line, column] = lineAndColumn(text, at == std::string_view::npos ? 0 : at);
    error = fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": the number " +
            number.substr(0, 40) + " is too large";
  } catch (const NestingLimit&) {
    error = fileName + ": values are nested more than " + std::to_string(maxNesting) + " deep";
  }
  return false;
}

}  // namespace show
