// JSON read with its faults placed: parsing that reports line and column
// (counted from the parser's byte offset), refuses deep nesting and keys given
// twice in one object, and the way back from a path of keys and indices to
// where that value is written. A UTF-8 byte-order mark at the start is
// skipped and takes no column.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace show {

// One step from a value into one of its members or elements.
struct JsonStep {
  std::string key;  // member name (which may be empty) unless `element`
  std::size_t index = 0;
  bool element = false;  // an element of a list, by `index`

  static JsonStep member(std::string name) { return {std::move(name), 0, false}; }
  static JsonStep at(std::size_t index) { return {std::string(), index, true}; }
};

// Line and column (1-based; columns count characters, not bytes) of an offset.
std::pair<long, long> lineAndColumn(std::string_view text, std::size_t offset);

// Byte offset of the value at `path` in text the parser accepted (comments
// allowed), or of the deepest part of the path that exists. Walking the text
// again costs something, so it is done only when a fault is reported.
std::size_t offsetOfValue(std::string_view text, const std::vector<JsonStep>& path);

// Parses JSON with comments, nested at most `maxNesting` deep (containers open
// at once), each key once in its object. False with one line in `error`,
// "FILE:LINE:COLUMN: WHAT": not valid JSON, a number too large, the nesting
// or a key given twice, whichever comes first in the text. Time and memory
// grow in proportion to the text. Running out of memory throws as the parser
// does.
bool parseJsonText(std::string_view text, const std::string& fileName, int maxNesting, nlohmann::json& root,
                   std::string& error);

}  // namespace show
