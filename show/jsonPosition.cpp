#include "show/jsonPosition.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/messages.h"

namespace show {
namespace {

using json = nlohmann::json;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::size_t bomLength(std::string_view text) {
  return text.substr(0, byteOrderMark.size()) == byteOrderMark ? byteOrderMark.size() : 0;
}

// The offset of the first byte at or after `p` that is not white space or
// inside a comment; the end of the text when there is none.
std::size_t pastSpace(std::string_view t, std::size_t p) {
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
      break;
    }
  }
  return p;
}

// The tokens of JSON text with comments: strings and comments are stepped
// over whole, so that nothing inside them is taken for structure or for a
// number. Text the parser would refuse still comes apart into tokens.
class Tokens {
 public:
  enum class Kind { end, open, close, colon, comma, string, other };
  struct Token {
    Kind kind;
    std::size_t start, end;
  };

  explicit Tokens(std::string_view text) : t(text), p(bomLength(text)) {}

  Token next() {
    space();
    const std::size_t start = p;
    if (p >= t.size()) return {Kind::end, start, start};
    const char c = t[p++];
    switch (c) {
      case '"':
        while (p < t.size() && t[p] != '"') p += t[p] == '\\' ? 2 : 1;
        p = std::min(p + 1, t.size());
        return {Kind::string, start, p};
      case '{':
      case '[': return {Kind::open, start, p};
      case '}':
      case ']': return {Kind::close, start, p};
      case ':': return {Kind::colon, start, p};
      case ',': return {Kind::comma, start, p};
      default:
        while (p < t.size() && !std::strchr("{}[]:,\" \t\r\n/", t[p])) ++p;
        return {Kind::other, start, p};
    }
  }

 private:
  std::string_view t;
  std::size_t p;

  void space() { p = pastSpace(t, p); }
};

// Walks text that the parser accepted (comments allowed) to the value at a
// path, as far as the path exists; gives the byte offset reached.
class TextWalker {
 public:
  explicit TextWalker(std::string_view text) : t(text) {}

  std::size_t locate(const std::vector<JsonStep>& path) {
    p = bomLength(t);
    space();
    std::size_t found = p;
    for (const JsonStep& step : path) {
      if (!(step.element ? enterIndex(step.index) : enterMember(step.key))) break;
      found = p;
    }
    return found;
  }

 private:
  std::string_view t;
  std::size_t p = 0;

  bool at(char c) const { return p < t.size() && t[p] == c; }

  void space() { p = pastSpace(t, p); }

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

// A fault of the text's shape that the parser does not look for, or would
// find only at a cost that grows faster than the text.
struct ShapeFault {
  std::size_t offset = std::string_view::npos;
  std::string what;
};

// A key as the parser gives it: escapes ("\\n", "\\u0041") decoded.
std::string keyOf(std::string_view quoted) {
  const std::string_view body = quoted.substr(1, quoted.size() >= 2 && quoted.back() == '"' ? quoted.size() - 2 : 0);
  if (body.find('\\') == std::string_view::npos) return std::string(body);
  try {
    return json::parse(quoted).get<std::string>();
  } catch (const json::exception&) {
    return std::string(body);  // the parser refuses it on its own
  }
}

std::string placeOf(std::string_view text, std::size_t offset) {
  const auto [line, column] = lineAndColumn(text, offset);
  return std::to_string(line) + ":" + std::to_string(column);
}

// One pass over the tokens: containers open at once, and the keys of each
// object that is open (a string followed by a colon).
ShapeFault findShapeFault(std::string_view text, int maxNesting) {
  struct Open {
    bool object;
    std::unordered_map<std::string, std::size_t> keys;  // where each was first given
  };
  std::vector<Open> open;
  open.reserve(static_cast<std::size_t>(std::max(maxNesting, 0)));
  Tokens tokens(text);
  Tokens::Token previous{Tokens::Kind::end, 0, 0};
  for (Tokens::Token token = tokens.next(); token.kind != Tokens::Kind::end; token = tokens.next()) {
    if (token.kind == Tokens::Kind::colon && previous.kind == Tokens::Kind::string && !open.empty() &&
        open.back().object) {
      const auto [first, fresh] =
          open.back().keys.emplace(keyOf(text.substr(previous.start, previous.end - previous.start)), previous.start);
      if (!fresh)
        return {previous.start, "the key \"" + platform::printable(first->first.substr(0, 64)) +
                                    "\" is given twice in one object (first at " + placeOf(text, first->second) + ")"};
    } else if (token.kind == Tokens::Kind::open) {
      if (open.size() >= static_cast<std::size_t>(maxNesting))
        return {token.start, "values are nested more than " + std::to_string(maxNesting) + " deep"};
      open.push_back({text[token.start] == '{', {}});
    } else if (token.kind == Tokens::Kind::close && !open.empty()) {
      open.pop_back();
    }
    previous = token;
  }
  return {};
}

// The first fault of the syntax, read without building anything.
struct FirstSyntaxFault : nlohmann::json_sax<json> {
  bool found = false;
  std::size_t byte = 0;
  std::string what;
  int id = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    found = true;
    byte = position;
    what = e.what();
    id = e.id;
    return false;
  }
};

// The one line of a fault the parser found: at its byte, or for a number
// beyond a double (which the parser's message quotes but does not place) at
// that number, found among the tokens so that a comment or a string holding
// the same digits is passed over.
std::string parserFault(std::string_view text, const std::string& fileName, int id, std::size_t byte,
                        std::string what) {
  constexpr int numberOverflow = 406;
  if (id == numberOverflow) {
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    const std::string number = open < close ? what.substr(open + 1, close - open - 1) : std::string();
    std::size_t at = 0;
    Tokens tokens(text);
    for (Tokens::Token token = tokens.next(); token.kind != Tokens::Kind::end; token = tokens.next())
      if (token.kind == Tokens::Kind::other && text.substr(token.start, token.end - token.start) == number) {
        at = token.start;
        break;
      }
    return fileName + ":" + placeOf(text, at) + ": the number " + platform::printable(number.substr(0, 40)) +
           " is too large";
  }
  // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error while parsing ..."
  const std::size_t colon = what.find(": ");
  if (colon != std::string::npos) what = what.substr(colon + 2);
  if (what.size() > 200) what = what.substr(0, 200) + "...";
  return fileName + ":" + placeOf(text, byte > 0 ? byte - 1 : 0) + ": not valid JSON: " + platform::printable(what);
}

}  // namespace

std::pair<long, long> lineAndColumn(std::string_view text, std::size_t offset) {
  long line = 1, column = 1;
  for (std::size_t k = bomLength(text); k < offset && k < text.size(); ++k) {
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
  // The shape is checked first, as the parser would nest without bound, keep
  // the last of two equal keys and say nothing; the parser's callback could
  // check the nesting, but it costs time in the square of a long list.
  const ShapeFault shape = findShapeFault(text, maxNesting);
  if (shape.offset != std::string_view::npos) {
    // A fault of the syntax before it still comes first: the text is read
    // up to the shape's fault, where it ends unexpectedly.
    FirstSyntaxFault syntax;
    const std::string_view before = text.substr(0, shape.offset);
    json::sax_parse(before.begin(), before.end(), &syntax, json::input_format_t::json, true, true);
    error = syntax.found && syntax.byte > 0 && syntax.byte - 1 < shape.offset
                ? parserFault(text, fileName, syntax.id, syntax.byte, syntax.what)
                : fileName + ":" + placeOf(text, shape.offset) + ": " + shape.what;
    return false;
  }
  try {
    root = json::parse(text.begin(), text.end(), nullptr, true, true);
    return true;
  } catch (const json::parse_error& e) {
    error = parserFault(text, fileName, e.id, e.byte, e.what());
  } catch (const json::out_of_range& e) {
    error = parserFault(text, fileName, e.id, 0, e.what());
  }
  return false;
}

}  // namespace show
