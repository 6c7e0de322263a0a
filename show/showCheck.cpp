/*
 * Reads a parsed JSON show, checks every part of it against the node traits, the program tables
 * and the slot types, and fills a ShowDocument, reporting each problem as one line
 * "FILE:LINE:COLUMN: WHERE: message". ShowReader keeps a path of JSON steps that Scope objects
 * push and trim, so that fail can place any message at the value being read and then throw Fault.
 * read runs in a fixed order: header fields, every node's id, the show's own programs, the output
 * node, each node's own contents, the checks that span nodes, and finally the depth of the links.
 * checkShowText stops at the first fault; checkShowTextFully gathers one fault per node through
 * guarded, up to a limit; parseShowText is checkShowText without looking at the file system.
 */
#include "show/showCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include "graph/nodeTraits.h"
#include "platform/messages.h"
#include "programs/programReference.h"
#include "programs/programTable.h"
#include "show/jsonPosition.h"
#include "show/showNames.h"

namespace show {
namespace {

using json = nlohmann::json;

// Carries nothing: whoever catches it reads the placed message from ShowReader::error.
struct Fault {};  // thrown once the message is written

// These three types take a unit of the program; checkProgramParameters counts inputs of them
// against the program's unit count.
bool isUnitType(int32_t type) { return type == slotTexture || type == slotImage || type == slotBuffer; }

// What an input that the node reads as a whole number in a fixed place is:
// the size (and colour texture count) of the render target its type makes,
// the width and height of its framebuffer triple. Null for any other input.
const char* intInputRole(const NodeTraits& traits, int32_t k, int32_t inputCount) {
  // For example, with targetSizeInput 1, input 1 is the width and input 2 the height.
  if (traits.targetSizeInput >= 0 && k == traits.targetSizeInput) return "the width of a render target";
  if (traits.targetSizeInput >= 0 && k == traits.targetSizeInput + 1) return "the height of a render target";
  if (traits.colourTextureCountInput >= 0 && k == traits.colourTextureCountInput)
    return "the number of colour textures of a render target";
  // The framebuffer triple ends the inputs: with 5 inputs, input 3 is the width and input 4 the
  // height, while input 2, the framebuffer itself, has no int role. The inputCount >= 3 test keeps
  // these indices from going negative.
  if (traits.takesFramebufferTriple && inputCount >= 3 && k == inputCount - 2) return "the width of a framebuffer";
  if (traits.takesFramebufferTriple && inputCount >= 3 && k == inputCount - 1) return "the height of a framebuffer";
  return nullptr;
}

// "an int", "a float": a slot type in a sentence.
std::string aSlot(int32_t type) {
  // An unknown code has no name and is written as its number, so the sentence reads "a 12" rather
  // than failing.
  const std::string name = slotTypeName(type) ? slotTypeName(type) : std::to_string(type);
  return (std::strchr("aeiou", name[0]) ? "an " : "a ") + name;
}

// Holds the state of one read: the raw text and file name used to place messages, the current JSON
// path, the node ids with their index map, the names of the show's own programs and the tempo that
// bounds every time.
class ShowReader {
 public:
  // fileName is kept as a reference, so the caller's string must outlive the reader; both entry
  // points pass a local that does.
  ShowReader(std::string_view text, const std::string& fileName, const PathCheck* pathCheck)
      : text(text), fileName(fileName), pathCheck(pathCheck) {}

  // The placed message of the fault thrown last; guarded empties it once it has gathered it.
  std::string error;

  void read(const json& root, ShowDocument& show) {
    // Warnings go straight into the show being filled, so they survive even when a fault is found
    // later.
    warnings = &show.warnings;
    expectObject(root, "the show");
    allowKeys(root, {"brantivoShow", "title", "music", "beatsPerMinute", "endTime", "output", "programs", "nodes"});
    {
      // 1.0 is refused as well, because a JSON float is not an integer here.
      Scope s(*this, "brantivoShow");
      const json& version = member(root, "brantivoShow");
      if (!version.is_number_integer() || version.get<long long>() != 1)
        fail("this player reads version 1 of the show format");
    }
    if (root.contains("title")) {
      Scope s(*this, "title");
      // With lineBreaks false, a title may not contain line breaks but may contain non-ASCII
      // characters.
      show.title = plainText(root["title"], maxTitleLength, false);
    }
    {
      Scope s(*this, "music");
      // Music is required and is not a picture, so a missing music file raises no warning.
      show.music = relativePath(member(root, "music"), false);
    }
    // Without this key the tempo keeps the default that ShowDocument starts with.
    if (root.contains("beatsPerMinute")) {
      Scope s(*this, "beatsPerMinute");
      show.beatsPerMinute = number(root["beatsPerMinute"]);
      if (!(show.beatsPerMinute >= minBeatsPerMinute && show.beatsPerMinute <= maxBeatsPerMinute))
        fail("the tempo must lie between 20 and 400 beats per minute");
    }
    // Set before the end time and every clip or key is read, since their limits are all derived
    // from latest.
    tempo = show.beatsPerMinute;
    latest = latestBeat(tempo);
    {
      Scope s(*this, "endTime");
      const double end = number(member(root, "endTime"));
      // number has already refused NaN and infinity, so only the range [0, latest] is left to
      // check.
      if (!(end >= 0 && end <= latest)) fail("the end time must lie between 0 and " + beatLimit());
      show.project.endTime = static_cast<float>(end);
    }
    // Fetched before the programs because readIds must know every node's name before the output or
    // any link is resolved by name.
    const json& nodes = member(root, "nodes");
    {
      Scope s(*this, "nodes");
      if (!nodes.is_array()) fail("expected a list of nodes");
      if (nodes.size() > static_cast<std::size_t>(maxShowNodes))
        fail("a show has at most " + std::to_string(maxShowNodes) + " nodes, not " + std::to_string(nodes.size()));
    }
    // Not run under guarded: a bad or duplicate id ends the read even when faults are being
    // gathered, since links cannot be resolved without the ids.
    readIds(nodes);
    // Read before any node, so that a node's program input can name a program of the show's own.
    if (root.contains("programs")) {
      Scope s(*this, "programs");
      readPrograms(root["programs"], show.programs);
    }
    {
      Scope s(*this, "output");
      const json& output = member(root, "output");
      // A JSON null means the show has no output node, stored as -1.
      show.project.outputNode = output.is_null() ? -1 : nodeById(output);
    }
    // Sized up front so that each node's spec sits at its final index before any link to it is
    // checked.
    show.project.nodes.resize(nodes.size());
    show.nodeIds = ids;
    bool nodesRead = true;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      Scope s(*this, "nodes", n);
      // guarded comes first in the && so every node is still read after one of them has failed;
      // the other order would skip the rest.
      nodesRead = guarded([&] { readNode(nodes[n], show.project.nodes[n]); }) && nodesRead;
    }
    // Links are checked against the nodes they lead to, which must be whole.
    if (!nodesRead) return;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      Scope s(*this, "nodes", n);
      guarded([&] { checkNode(nodes[n], show.project.nodes, n); });
    }
    // Once any fault has been gathered the depth is not checked, so it only runs on a show whose
    // nodes all passed.
    if (collected && !collected->empty()) return;
    checkLinkDepth(show.project.nodes);
  }

  // Faults are gathered here, up to `limit`, instead of ending the read at
  // the first: each node's own faults stop that node only.
  std::vector<std::string>* collected = nullptr;
  // checkShowTextFully sets this to at least 1.
  std::size_t limit = 0;

  // Runs one node's step; false when it found a fault and the faults are
  // gathered. Past the limit the read ends.
  template <typename Step>
  bool guarded(Step step) {
    // Without a list, the step's Fault passes straight out to the caller, so the first fault ends
    // the read.
    if (!collected) {
      step();
      return true;
    }
    try {
      step();
      return true;
    } catch (const Fault&) {
      collected->push_back(error);
      error.clear();
      // Reaching the limit rethrows. With a limit of 3, the third fault is pushed and rethrown;
      // the catch in checkShowTextFully finds error empty, pushes nothing twice, and adds "stopped
      // after 3 faults".
      if (collected->size() >= limit) throw;
      return false;
    }
  }

  [[noreturn]] void failAtTop(const std::string& what) {
    // With an empty path the message is placed at the document itself and where() reads "the
    // show".
    path.clear();
    fail(what);
  }

 private:
  std::string_view text;
  // Already passed through platform::printable by the callers.
  const std::string& fileName;  // as it goes into a message
  const PathCheck* pathCheck;   // puts paths to the file system when given
  // The steps from the root to the value being read; each Scope trims back what was pushed during
  // its life.
  std::vector<JsonStep> path;
  // One entry per node index, filled by readIds; where() adds the node's name after nodes[n].
  std::vector<std::string> ids;
  // The transparent comparator lets find take a string without building a key of its own type.
  std::map<std::string, int32_t, std::less<>> idIndex;
  std::vector<std::string>* warnings = nullptr;
  std::vector<std::string> ownPrograms;  // names of the show's own programs, by index from programCount
  double tempo = defaultBeatsPerMinute;
  double latest = 0;  // the latest beat the clock reaches at the show's tempo

  // "32460 beats, the latest the music clock reaches at 20 beats per minute"
  std::string beatLimit() const {
    char text[120];
    std::snprintf(text, sizeof text, "%.0f beats, the latest the music clock reaches at %g beats per minute", latest,
                  tempo);
    return text;
  }

  // Puts steps on the path for as long as it lives.
  struct Scope {
    ShowReader& r;
    std::size_t size;
    // One key step, such as "type".
    Scope(ShowReader& reader, const char* key) : r(reader), size(reader.path.size()) { r.path.push_back({key, 0}); }
    // A key followed by an index, such as nodes[3]; where() prints the two together as one word.
    Scope(ShowReader& reader, const char* key, std::size_t index) : r(reader), size(reader.path.size()) {
      r.path.push_back({key, 0});
      r.path.push_back(JsonStep::at(index));
    }
    Scope(ShowReader& reader, std::size_t index) : r(reader), size(reader.path.size()) {
      r.path.push_back(JsonStep::at(index));
    }
    // Steps built elsewhere, such as those that inputSteps returns for one input.
    Scope(ShowReader& reader, const std::vector<JsonStep>& steps) : r(reader), size(reader.path.size()) {
      r.path.insert(r.path.end(), steps.begin(), steps.end());
    }
    ~Scope() {
      // The length is compared first because a fail may have cleared or replaced the path;
      // resizing to a larger size would add empty steps.
      if (r.path.size() > size) r.path.resize(size);
    }
  };

  // The path as a person reads it: nodes[12] "bokeh1" input 7 link.
  std::string where() const {
    std::string out;
    for (std::size_t k = 0; k < path.size(); ++k) {
      const JsonStep& step = path[k];
      // A key followed by an element merges into one word. At the top, "nodes" with [12] becomes
      // nodes[12] plus the node's name in quotes; any other key loses a trailing 's', so "inputs"
      // with [7] becomes "input 7" and "keys" with [2] becomes "key 2".
      if (!step.element && k + 1 < path.size() && path[k + 1].element) {
        const std::size_t index = path[k + 1].index;
        if (!out.empty()) out += ' ';
        if (step.key == "nodes" && k == 0) {
          out += "nodes[" + std::to_string(index) + "]";
          if (index < ids.size() && !ids[index].empty()) out += " \"" + ids[index] + "\"";
        } else {
          std::string singular = step.key;
          if (singular.size() > 1 && singular.back() == 's') singular.pop_back();
          out += singular + " " + std::to_string(index);
        }
        // Skips the element step that the merged word has already used.
        ++k;
      } else {
        if (!out.empty()) out += ' ';
        // A key may hold anything, a line break too: the message stays one line.
        out += step.element ? "[" + std::to_string(step.index) + "]" : step.key.empty() ? "\"\"" : printable(step.key);
      }
    }
    return out.empty() ? "the show" : out;
  }

 public:
  [[noreturn]] void fail(const std::string& what) {
    // The message is placed at the current path before the throw, so catchers only have to read
    // error.
    error = placed(what);
    throw Fault{};
  }

 private:
  std::string placed(const std::string& what) const { return placedPrefix() + ": " + what; }

  // "FILE:LINE:COLUMN: WHERE" of the value at the path.
  std::string placedPrefix() const {
    // offsetOfValue finds where the value at the path begins in the raw text, and lineAndColumn
    // turns that offset into a line and column, for example "show.json:14:9: nodes[2] "blur"
    // type".
    const auto [line, column] = lineAndColumn(text, offsetOfValue(text, path));
    return fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + where();
  }

  void warn(const std::string& what) {
    // Before read has set warnings they have nowhere to go and are dropped; a warning never ends
    // the read.
    if (warnings) warnings->push_back(placed(what));
  }

  const json& member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
      // The message points at the object, the member is missing.
      const std::string name = key;
      // The caller's Scope has usually pushed this key already; it is popped so the message points
      // at the enclosing object, which does exist in the text.
      if (!path.empty() && path.back().key == name) path.pop_back();
      fail(std::string("'") + key + "' is missing");
    }
    return *found;
  }

  void expectObject(const json& value, const char* what) {
    if (!value.is_object()) fail(std::string("expected ") + what + " as an object { ... }");
  }

  // A null entry in the list never matches, so a caller may pass nullptr for a key that does not
  // apply to this node.
  void allowKeys(const json& object, std::initializer_list<const char*> keys) {
    for (auto item = object.begin(); item != object.end(); ++item) {
      bool known = false;
      for (const char* key : keys) known = known || (key && item.key() == key);
      if (!known) {
        // The unknown key goes on the path so the message points at it; the caller's Scope trims
        // the step after the throw.
        path.push_back({item.key(), 0});
        fail("unknown key '" + printable(item.key()) + "'");
      }
    }
  }

  // Names from the file go into the one line cut short and escaped.
  static std::string printable(const std::string& s) { return platform::printable(s.substr(0, 64)); }

  // Only finite JSON numbers pass; strings, booleans and null are refused, even when they hold
  // digits.
  double number(const json& value) {
    if (!value.is_number()) fail("expected a number");
    const double v = value.get<double>();
    if (!std::isfinite(v)) fail("the number is not finite");
    return v;
  }

  float floatNumber(const json& value) {
    const double v = number(value);
    // Magnitudes beyond the largest float are refused instead of becoming infinity; smaller ones
    // are rounded to the nearest float.
    if (std::fabs(v) > std::numeric_limits<float>::max()) fail("the number is too large for a 32-bit float");
    return static_cast<float>(v);
  }

  // Accepts a JSON integer, or a float with no fractional part, that lies within [low, high]. With
  // low 0 and high 9, 2.0 gives 2, while 2.5 or 10 gives "expected" followed by what.
  long long integer(const json& value, long long low, long long high, const char* what) {
    if (!value.is_number_integer()) {
      // 2.0 is a whole number too; anything else is not.
      if (value.is_number_float()) {
        const double v = value.get<double>();
        if (std::isfinite(v) && v == std::floor(v) && v >= static_cast<double>(low) && v <= static_cast<double>(high))
          return static_cast<long long>(v);
      }
      fail(std::string("expected ") + what);
    }
    // A non-negative integer larger than the largest long long is stored unsigned and would wrap
    // negative when read as long long, so it is compared as unsigned first.
    if (value.is_number_unsigned() && value.get<unsigned long long>() > static_cast<unsigned long long>(high))
      fail(std::string("expected ") + what);
    const long long v = value.get<long long>();
    if (v < low || v > high) fail(std::string("expected ") + what);
    return v;
  }

  // The limit counts bytes. With lineBreaks, '\n' passes and bytes of 0x80 and above are refused
  // because the text is drawn; without it, '\n' is a control character and non-ASCII passes. A tab
  // is refused in both cases.
  std::string plainText(const json& value, std::size_t limit, bool lineBreaks) {
    if (!value.is_string()) fail("expected a string");
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() > limit) fail("at most " + std::to_string(limit) + " characters, not " + std::to_string(s.size()));
    for (char c : s) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u == '\n' && lineBreaks) continue;
      if (u < 0x20 || u == 0x7F) fail("control characters are not allowed");
      if (u >= 0x80 && lineBreaks) fail("only ASCII characters can be drawn");
    }
    return s;
  }

  // A file inside the show's folder, written relative to it with '/'.
  std::string relativePath(const json& value, bool picture) {
    if (!value.is_string()) fail("expected a file name relative to the show's folder");
    const std::string& s = value.get_ref<const std::string&>();
    if (s.empty()) fail("the file name is empty");
    if (s.size() > maxPathLength) fail("a file name has at most 255 characters");
    for (char c : s) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) fail("control characters are not allowed in a file name");
      if (c == '\\' || c == ':') fail("'" + printable(s) + "': use '/' between folders; '\\' and ':' are not allowed");
    }
    if (s[0] == '/') fail("'" + printable(s) + "' is absolute; paths are relative to the show's folder");
    std::size_t start = 0;
    // Using <= lets the part after a trailing '/' be read and refused as empty; after the last
    // part, start becomes size + 1 and the loop ends.
    while (start <= s.size()) {
      const std::size_t end = std::min(s.find('/', start), s.size());
      const std::string part = s.substr(start, end - start);
      if (part == "..") fail("'" + printable(s) + "' leaves the show's folder");
      if (part.empty() || part == ".") fail("'" + printable(s) + "': empty or '.' folder names are not allowed");
      start = end + 1;
    }
    // The file system is only consulted when a PathCheck is given; parseShowText gives none.
    if (pathCheck) checkInsideFolder(s, picture);
    return s;
  }

  // A link on the way may still lead out of the folder.
  void checkInsideFolder(const std::string& name, bool picture) {
    switch ((*pathCheck)(name)) {
      case PathStanding::inside: return;
      case PathStanding::missing:
        // The image node reads it again at later frames: it may yet appear.
        if (picture) warn("'" + printable(name) + "' does not exist; the picture stays black until it does");
        return;
      case PathStanding::folderUnresolved: fail("the show's folder cannot be resolved");
      case PathStanding::unresolved: fail("'" + printable(name) + "' cannot be resolved");
      case PathStanding::leavesThroughLink:
        fail("'" + printable(name) + "' leads out of the show's folder through a link");
    }
  }

  // Runs over every node before any node is read, so that links and the output can name nodes
  // appearing later in the list.
  void readIds(const json& nodes) {
    ids.assign(nodes.size(), std::string());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      Scope s(*this, "nodes", n);
      expectObject(nodes[n], "a node");
      Scope id(*this, "id");
      const json& value = member(nodes[n], "id");
      if (!value.is_string()) fail("expected the node's name as a string");
      const std::string& name = value.get_ref<const std::string&>();
      // Names are limited to 1 to maxIdLength bytes, which the message gives as 1 to 64.
      if (name.empty() || name.size() > maxIdLength) fail("a node's name has 1 to 64 characters");
      for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
          fail("a node's name uses letters, digits, '_', '-' and '.' only");
      // When the name is already taken, emplace keeps the first holder and the message names its
      // index.
      if (!idIndex.emplace(name, static_cast<int32_t>(n)).second)
        fail("the name \"" + name + "\" is taken by nodes[" + std::to_string(idIndex[name]) + "]");
      ids[n] = name;
    }
  }

  int32_t nodeById(const json& value) {
    if (!value.is_string()) fail("expected a node's name");
    const auto found = idIndex.find(value.get_ref<const std::string&>());
    if (found == idIndex.end()) fail("no node is named \"" + printable(value.get<std::string>()) + "\"");
    return found->second;
  }

  int32_t slotType(const json& value) {
    if (value.is_string()) {
      // A name is looked up with slotTypeCode; a number must be 0 to 9 and also have a name from
      // slotTypeName.
      const int32_t code = slotTypeCode(value.get_ref<const std::string&>());
      if (code < 0) fail("unknown slot type '" + printable(value.get<std::string>()) + "'");
      return code;
    }
    const long long code = integer(value, 0, 9, "a slot type");
    if (!slotTypeName(static_cast<int32_t>(code))) fail("unknown slot type " + std::to_string(code));
    return static_cast<int32_t>(code);
  }

  int32_t nodeType(const json& value) {
    if (value.is_string()) {
      const int32_t code = nodeTypeCode(value.get_ref<const std::string&>());
      if (code < 0) fail("unknown node type '" + printable(value.get<std::string>()) + "'");
      return code;
    }
    // Built once, on the first number read, and then reused for every node type given as a number.
    static const std::string what = "a node type (a name, or 0 to " + std::to_string(nodeTypeCount - 1) + ")";
    return static_cast<int32_t>(integer(value, 0, nodeTypeCount - 1, what.c_str()));
  }

  int32_t programIndex(const json& value) {
    if (value.is_string()) {
      const std::string& name = value.get_ref<const std::string&>();
      const int32_t index = programIndexByName(name);
      // Built-in names are tried first; the show's own programs follow, numbered from programCount
      // in the order the file lists them, so the show's program k is programCount + k.
      if (index >= 0) return index;
      for (std::size_t k = 0; k < ownPrograms.size(); ++k)
        if (ownPrograms[k] == name) return programCount + static_cast<int32_t>(k);
      // The suggestion is chosen from both lists of names.
      std::vector<std::string> known = ownPrograms;
      for (int32_t p = 0; p < programCount; ++p) known.push_back(programName(p));
      fail("unknown program '" + printable(name) + "'" + didYouMean(name, known));
    }
    // A number can only choose a built-in program; the show's own programs are chosen by name.
    return static_cast<int32_t>(integer(value, 0, programCount - 1, "a program (a name, or 0 to 47)"));
  }

  // The show's own programs: a name like a node's, no built-in program's,
  // and stage files inside the show's folder.
  void readPrograms(const json& programs, std::vector<ShowProgram>& out) {
    // Runs outside guarded, so a fault here ends the read even when faults are being gathered.
    if (!programs.is_array()) fail("expected a list of programs");
    if (programs.size() > static_cast<std::size_t>(maxShowPrograms))
      fail("a show has at most " + std::to_string(maxShowPrograms) + " programs of its own, not " +
           std::to_string(programs.size()));
    out.resize(programs.size());
    for (std::size_t k = 0; k < programs.size(); ++k) {
      Scope i(*this, k);
      const json& program = programs[k];
      expectObject(program, "a program {\"name\": ..., \"fragment\": ...}");
      allowKeys(program, {"name", "fragment", "vertex", "geometry"});
      ShowProgram& spec = out[k];
      {
        Scope s(*this, "name");
        const json& name = member(program, "name");
        if (!name.is_string()) fail("expected the program's name as a string");
        spec.name = name.get<std::string>();
        if (spec.name.empty() || spec.name.size() > maxIdLength) fail("a program's name has 1 to 64 characters");
        for (char c : spec.name)
          if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            fail("a program's name uses letters, digits, '_', '-' and '.' only");
        // A clash with a built-in name would be hidden, because programIndex tries built-in names
        // first.
        if (programIndexByName(spec.name) >= 0) fail("'" + spec.name + "' is a built-in program's name");
        for (std::size_t j = 0; j < k; ++j)
          if (out[j].name == spec.name)
            fail("the name '" + spec.name + "' is taken by programs[" + std::to_string(j) + "]");
      }
      {
        Scope s(*this, "fragment");
        spec.fragment = relativePath(member(program, "fragment"), false);
      }
      if (program.contains("vertex")) {
        Scope s(*this, "vertex");
        spec.vertex = relativePath(program["vertex"], false);
      }
      if (program.contains("geometry")) {
        Scope s(*this, "geometry");
        spec.geometry = relativePath(program["geometry"], false);
      }
      // The location is kept so that messages raised when the program is built can point at its
      // entry.
      spec.place = placedPrefix();
      // Added only after every check of the entry has passed, so nodes can only name programs that
      // were read completely.
      ownPrograms.push_back(spec.name);
    }
  }

  void readNode(const json& node, NodeSpec& spec) {
    {
      Scope s(*this, "type");
      // The type is read first because its traits decide which other keys the node may have.
      spec.typeCode = nodeType(member(node, "type"));
    }
    const NodeTraits& traits = nodeTraitsTable[spec.typeCode];
    const NodeData data = traits.data;
    allowKeys(node,
              {"id", "type", "inputs", "outputs", nodeDataKey(data), traits.usesProgram() ? "parameters" : nullptr});
    // Parameters by name are only accepted together with inputs given as an object.
    if (node.contains("parameters") && !(node.contains("inputs") && node["inputs"].is_object())) {
      path.push_back({"parameters", 0});
      fail("parameters by name go with inputs by name: give \"inputs\" as {\"program\": ..., ...}");
    }
    if (node.contains("inputs") && node["inputs"].is_object()) {
      spec.inputsByName = true;
      readNamedNode(traits, node, spec);
    } else if (node.contains("inputs")) {
      const json& inputs = node["inputs"];
      Scope s(*this, "inputs");
      if (!inputs.is_array()) fail("expected a list of inputs, or an object of inputs by name");
      if (inputs.size() > static_cast<std::size_t>(maxSlots))
        fail("a node has at most 1024 inputs, not " + std::to_string(inputs.size()));
      spec.inputs.resize(inputs.size());
      const int32_t count = static_cast<int32_t>(inputs.size());
      for (int32_t k = 0; k < count; ++k) {
        Scope i(*this, static_cast<std::size_t>(k));
        // Each input in a list is told whether its place makes it an int, from its index and the
        // count of inputs.
        readInput(inputs[k], spec.inputs[k], intInputRole(nodeTraitsTable[spec.typeCode], k, count));
      }
    }
    if (node.contains("outputs")) {
      const json& outputs = node["outputs"];
      Scope s(*this, "outputs");
      if (!outputs.is_array()) fail("expected a list of outputs");
      if (outputs.size() > static_cast<std::size_t>(maxOutputs))
        fail("a node has at most 127 outputs, not " + std::to_string(outputs.size()));
      spec.outputs.resize(outputs.size());
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        Scope o(*this, k);
        // Outputs are read before clips, because each track checks its target against them.
        readOutput(outputs[k], spec.outputs[k], spec);
      }
    }
    if (data == NodeData::file) {
      Scope s(*this, "file");
      // Read as a picture, so a missing file only warns.
      spec.text = relativePath(member(node, "file"), true);
    }
    if (data == NodeData::text) {
      Scope s(*this, "text");
      spec.text = plainText(member(node, "text"), maxTextLength, true);
    }
    if (data == NodeData::clips && node.contains("clips")) {
      const json& clips = node["clips"];
      Scope s(*this, "clips");
      if (!clips.is_array()) fail("expected a list of clips");
      // Clips are optional; a timeline node without the key keeps an empty list of clips.
      if (clips.size() > static_cast<std::size_t>(maxClips)) fail("a timeline has at most 1024 clips");
      spec.clips.resize(clips.size());
      for (std::size_t c = 0; c < clips.size(); ++c) {
        Scope i(*this, c);
        readClip(clips[c], spec.clips[c], spec.outputs);
      }
    }
  }

  // Inputs by name: {"program": "ValueNoise", "width": 960, ...}, with the
  // program's parameters by name between those before and after the first
  // parameter input.
  void readNamedNode(const NodeTraits& traits, const json& node, NodeSpec& spec) {
    // Assembles the node's inputs in the order the node reads them: the named inputs before
    // firstParameterInput, then the program's parameters, then the remaining named inputs.
    const json& inputs = node["inputs"];
    std::vector<InputSpec> named;
    {
      Scope s(*this, "inputs");
      readNamedInputs(traits, inputs, named);
    }
    if (!traits.usesProgram()) {
      spec.inputs = std::move(named);
      return;
    }
    const int32_t first = traits.firstParameterInput;
    // Reads named[0] as the program index; readNamedInputs has already refused a missing
    // 'program'.
    const int32_t program = named[0].value.i;
    std::vector<InputSpec> parameters;
    // Without a "parameters" key an empty object is read, so every parameter takes its default.
    static const json none = json::object();
    const json& given = node.contains("parameters") ? node["parameters"] : none;
    {
      Scope s(*this, "parameters");
      expectObject(given, "the program's parameters by name");
      // An index at or above programCount belongs to one of the show's own programs, whose
      // parameters are not known yet.
      if (program >= programCount)
        readOwnParameters(given, spec.ownParameters, parameters);
      else
        readParameters(program, given, parameters);
    }
    // With firstParameterInput 1, named [program, width, height] and parameters [p0, p1, p2], the
    // result is [program, p0, p1, p2, width, height].
    spec.inputs.assign(named.begin(), named.begin() + first);
    spec.inputs.insert(spec.inputs.end(), parameters.begin(), parameters.end());
    spec.inputs.insert(spec.inputs.end(), named.begin() + first, named.end());
  }

  void readNamedInputs(const NodeTraits& traits, const json& inputs, std::vector<InputSpec>& out) {
    const InputNameList& names = traits.inputNames;
    // Only nodes whose traits give their inputs names can be written this way.
    if (!names.named()) fail(std::string("a ") + traits.name + "'s inputs have no names; give them as a list [...]");
    std::vector<std::string> known;
    for (int32_t k = 0; k < names.count; ++k) known.push_back(names.names[k].name);
    // Every key must be one of the node's input names; the message lists those names and suggests
    // a close one.
    for (auto item = inputs.begin(); item != inputs.end(); ++item)
      if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
        path.push_back({item.key(), 0});
        std::string list;
        for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
        fail("a " + std::string(traits.name) + " has no input '" + printable(item.key()) + "'" +
             didYouMean(item.key(), known) + (known.empty() ? "; it has none" : "; its inputs are " + list));
      }
    // The output follows the order of the node's name list, not the order of the keys in the file.
    for (int32_t k = 0; k < names.count; ++k) {
      const InputName& name = names.names[k];
      const auto found = inputs.find(name.name);
      if (found == inputs.end()) {
        if (name.type == slotProgram) fail("'program' is missing");
        for (int32_t c = 0; c < name.count; ++c) {
          // Only three fallbacks are held per name; a fourth component defaults to 0. For an int
          // type the fallback is truncated, so 2.7 would give 2.
          const float fallback = c < 3 ? name.fallback[c] : 0.0f;
          out.push_back(name.type == slotFloat
                            ? InputSpec{slotFloat, notLinked, Cell{.f = fallback}}
                            : InputSpec{name.type, notLinked, Cell{.i = static_cast<int32_t>(fallback)}});
        }
        continue;
      }
      Scope s(*this, name.name);
      readComponents(*found, name.name, name.type, name.count, out);
    }
  }

  // One input of a known type, or a list of `count` floats for a vector.
  void readComponents(const json& value, const std::string& name, int32_t type, int32_t count,
                      std::vector<InputSpec>& out) {
    // A single input keeps the name's own type; a vector is a list of exactly count entries, each
    // read as a float or an object, for example [1, 0.5, {"link": ...}].
    if (count == 1) {
      out.emplace_back();
      readTypedInput(value, out.back(), type, "'" + name + "'");
      return;
    }
    if (!value.is_array() || value.size() != static_cast<std::size_t>(count))
      fail("'" + name + "' has " + std::to_string(count) + " components: expected a list of " + std::to_string(count) +
           " numbers or inputs");
    for (int32_t c = 0; c < count; ++c) {
      Scope i(*this, static_cast<std::size_t>(c));
      out.emplace_back();
      readTypedInput(value[static_cast<std::size_t>(c)], out.back(), slotFloat, "'" + name + "'");
    }
  }

  // A value whose slot type the name decides: a number, a program's name,
  // or an object with a link or a value; a "type" it gives must be that one.
  void readTypedInput(const json& input, InputSpec& spec, int32_t type, const std::string& what) {
    // A program input takes its program's name, or a number for a built-in one.
    if (type == slotProgram) {
      if (!(input.is_string() || input.is_number())) fail(what + " is a program: expected its name");
      spec = InputSpec{slotProgram, notLinked, Cell{.i = programIndex(input)}};
      return;
    }
    if (input.is_number()) {
      if (type == slotFloat) {
        spec = InputSpec{slotFloat, notLinked, Cell{.f = floatNumber(input)}};
        return;
      }
      // Only a JSON integer is accepted here, so 2.0 is refused for an int even though integer()
      // would take it.
      if (!input.is_number_integer())
        fail(what + " is " + aSlot(type) + "; expected a whole number, not " + input.dump());
      spec = InputSpec{type, notLinked,
                       Cell{.i = static_cast<int32_t>(integer(input, std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max(), "a whole number"))}};
      return;
    }
    // A "type" given in the object must match the type decided by the input's name.
    if (input.is_object() && input.contains("type")) {
      Scope s(*this, "type");
      const int32_t given = slotType(input["type"]);
      if (given != type) fail(what + " is " + aSlot(type) + ", not " + aSlot(given));
    }
    // Anything other than a number or a program reaches readInput, where a string or a list is
    // refused by expectObject.
    readInput(input, spec, nullptr, type);
  }

  // A built-in program's parameters by name, in the order its node feeds
  // them; a name not given takes the program's default.
  void readParameters(int32_t program, const json& given, std::vector<InputSpec>& out) {
    // Every key must be one of the program's parameters; any key the program does not list is
    // refused with a suggestion.
    const ParameterInfo* list = parametersOf(program);
    const int32_t count = programInfos[program].parameterCount;
    std::vector<std::string> known;
    for (int32_t k = 0; k < count; ++k) known.push_back(list[k].name);
    for (auto item = given.begin(); item != given.end(); ++item)
      if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
        path.push_back({item.key(), 0});
        fail("program " + programName(program) + " has no parameter '" + printable(item.key()) + "'" +
             didYouMean(item.key(), known) + (known.empty() ? "; it has none" : ""));
      }
    for (int32_t k = 0; k < count; ++k) {
      const ParameterInfo& parameter = list[k];
      const auto found = given.find(parameter.name);
      if (found == given.end()) {
        // A missing non-float parameter adds a single input holding 0; a missing float parameter
        // adds one input per component, filled from the program's defaults.
        if (parameter.kind != slotFloat)
          out.push_back(InputSpec{parameter.kind, notLinked, Cell{.i = 0}});
        else
          for (int32_t c = 0; c < parameter.components; ++c)
            out.push_back(InputSpec{slotFloat, notLinked, Cell{.f = parameter.defaults[c]}});
        continue;
      }
      Scope s(*this, parameter.name);
      // A parameter that is given adds inputsOf(parameter) inputs through readComponents.
      readComponents(*found, parameter.name, parameter.kind, inputsOf(parameter), out);
    }
  }

  // A program of the show's own is known by name only once it is built, so
  // its parameters are kept as given, in the file's order, and checked then
  // (resolveOwnParameters). Their links are checked with the node's now.
  void readOwnParameters(const json& given, std::vector<NamedParameter>& named, std::vector<InputSpec>& out) {
    for (auto item = given.begin(); item != given.end(); ++item) {
      // The key is pushed directly and popped at the end of each pass; if a fail throws before the
      // pop, the caller's Scope trims the step.
      path.push_back({item.key(), 0});
      NamedParameter parameter;
      parameter.name = item.key();
      if (parameter.name.empty() || parameter.name.size() > 255) fail("a parameter's name has 1 to 255 characters");
      // The location is kept so a later check, made once the program is built, can point at this
      // parameter.
      parameter.place = placedPrefix();
      const json& value = item.value();
      parameter.list = value.is_array();
      if (parameter.list) {
        // A list holds 1 to 4 components; anything that is not a list is a single input.
        if (value.empty() || value.size() > 4) fail("a list gives 1 to 4 components");
        for (std::size_t c = 0; c < value.size(); ++c) {
          Scope i(*this, c);
          parameter.inputs.emplace_back();
          parameter.typed.push_back(readOwnInput(value[c], parameter.inputs.back()));
        }
      } else {
        parameter.inputs.emplace_back();
        parameter.typed.push_back(readOwnInput(value, parameter.inputs.back()));
      }
      // The inputs are appended in the file's order, so the node's inputs and its ownParameters
      // share that order.
      out.insert(out.end(), parameter.inputs.begin(), parameter.inputs.end());
      named.push_back(std::move(parameter));
      path.pop_back();
    }
  }

  // A number, or an object as any input; true when it says its type, else
  // the built program will (a float until then).
  bool readOwnInput(const json& value, InputSpec& spec) {
    // A bare number counts as untyped: it is read as a float until the built program decides its
    // type.
    if (value.is_number()) {
      spec = InputSpec{slotFloat, notLinked, Cell{.f = floatNumber(value)}};
      return false;
    }
    readInput(value, spec, nullptr, slotFloat);
    return value.is_object() && value.contains("type");
  }

  // A bare number is a float, except where the node reads an int (`intRole`):
  // there a whole number is that int, and anything else is refused, as the
  // bits of a float read as an int would size a texture by the billion.
  void readInput(const json& input, InputSpec& spec, const char* intRole, int32_t defaultType = slotFloat) {
    // With a role, 960 gives the int 960, while 960.5 is refused; without a role, 960 gives the
    // float 960.
    if (input.is_number() && intRole) {
      if (!input.is_number_integer())
        fail(std::string(intRole) + " is an int; expected a whole number, not " + input.dump());
      spec = InputSpec{slotInt, notLinked,
                       Cell{.i = static_cast<int32_t>(integer(input, std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max(), "a whole number"))}};
      return;
    }
    if (input.is_number()) {
      spec = InputSpec{slotFloat, notLinked, Cell{.f = floatNumber(input)}};
      return;
    }
    expectObject(input, "an input: a number, or {\"type\": ..., \"value\": ...} or {\"type\": ..., \"link\": ...}");
    allowKeys(input, {"type", "value", "link"});
    // The caller's default type applies whenever the object names no type of its own.
    spec.type = defaultType;
    if (input.contains("type")) {
      Scope s(*this, "type");
      spec.type = slotType(input["type"]);
    }
    spec.link = notLinked;
    if (input.contains("link")) {
      Scope s(*this, "link");
      const json& link = input["link"];
      if (link.is_object()) {
        if (input.contains("value")) {
          // The "link" step is replaced with "value" so the message points at the key to remove.
          path.back() = {"value", 0};
          fail("a linked input takes its value from the link; remove 'value'");
        }
        allowKeys(link, {"node", "output"});
        {
          Scope n(*this, "node");
          spec.link = nodeById(member(link, "node"));
        }
        Scope o(*this, "output");
        // For a linked input, value.i holds the index of the source's output; checkNode later
        // checks that this output exists.
        spec.value.i = static_cast<int32_t>(integer(member(link, "output"), 0, maxOutputs - 1, "an output index"));
        return;
      }
      // A number below -1: connected to no node, yet counted as connected.
      spec.link = static_cast<int32_t>(
          integer(link, -32768, -2, "a link {\"node\": NAME, \"output\": N}, or a number from -32768 to -2"));
    }
    Scope s(*this, "value");
    const json* value = input.contains("value") ? &input["value"] : nullptr;
    // Int, unit, framebuffer and negatively linked inputs hold a whole number, which is 0 when no
    // value is given.
    if (spec.link < notLinked || spec.type == slotInt || spec.type == slotTexture || spec.type == slotImage ||
        spec.type == slotBuffer || spec.type == slotFramebuffer) {
      spec.value.i = value ? static_cast<int32_t>(integer(*value, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max(), "a whole number"))
                           : 0;
    } else if (spec.type == slotProgram) {
      // A program input cannot fall back to a default: its value must name a program.
      if (!value) fail("a program input names its program");
      spec.value.i = programIndex(*value);
    } else {
      // A float input without a value is 0.
      spec.value.f = value ? floatNumber(*value) : 0.0f;
    }
  }

  void readOutput(const json& output, OutputSpec& spec, const NodeSpec& node) {
    spec.mirrorInput = -1;
    // A bare value names only the output's type, and the output mirrors nothing.
    if (!output.is_object()) {
      spec.type = slotType(output);
      return;
    }
    allowKeys(output, {"type", "mirror"});
    {
      Scope s(*this, "type");
      spec.type = slotType(member(output, "type"));
    }
    if (output.contains("mirror")) {
      Scope s(*this, "mirror");
      const json& mirror = output["mirror"];
      if (mirror.is_string() && node.inputsByName) {
        // By name, where a node's inputs are named: where the name sits
        // depends on how many parameters come before it.
        const NodeTraits& traits = nodeTraitsTable[node.typeCode];
        // The parameters are the inputs beyond those the node's name list accounts for: with 7
        // inputs and 4 from the list, 3 parameter inputs sit between, and namedInputIndex shifts
        // by that count.
        const int32_t parameters = static_cast<int32_t>(node.inputs.size()) - traits.inputNames.inputCount();
        const std::string& name = mirror.get_ref<const std::string&>();
        spec.mirrorInput = namedInputIndex(traits, name, parameters);
        if (spec.mirrorInput < 0 || !nameOfInput(traits, spec.mirrorInput, parameters)) {
          std::vector<std::string> known;
          for (int32_t k = 0; k < traits.inputNames.count; ++k)
            if (traits.inputNames.names[k].count == 1) known.push_back(traits.inputNames.names[k].name);
          fail("a " + std::string(traits.name) + " has no input '" + printable(name) + "' to mirror" +
               didYouMean(name, known));
        }
        return;
      }
      if (mirror.is_string())
        fail("an output mirrors an input by name where the node's inputs are named; else by index");
      // An index is only checked against maxSlots here; checkNode checks it against the node's
      // actual inputs.
      spec.mirrorInput = static_cast<int32_t>(integer(mirror, 0, maxSlots - 1, "an input index"));
    }
  }

  void readClip(const json& clip, ClipSpec& spec, const std::vector<OutputSpec>& outputs) {
    expectObject(clip, "a clip");
    allowKeys(clip, {"start", "length", "interpolation", "combine", "tracks"});
    {
      Scope s(*this, "start");
      spec.start = floatNumber(member(clip, "start"));
      // The start may be negative, but it must lie within latest of 0 in either direction.
      if (std::fabs(spec.start) > latest) fail("a clip starts within " + beatLimit() + ", of 0");
    }
    {
      Scope s(*this, "length");
      spec.length = floatNumber(member(clip, "length"));
      if (spec.length < 0) fail("a clip's length is not negative");
      if (spec.length > latest) fail("a clip lasts at most " + beatLimit());
    }
    {
      Scope s(*this, "interpolation");
      // Names are looked up by interpolationCode; as the message says, a number only selects 0 to
      // 4, those for which numberedInterpolationName gives a name.
      spec.interpolation = modeCode(member(clip, "interpolation"), interpolationCode, numberedInterpolationName,
                                    "interpolation (step, linear, catmullRom, cosine, hermite, hold, ease, "
                                    "linear-clamped; by number only 0 to 4)");
    }
    {
      Scope s(*this, "combine");
      spec.blendMode = modeCode(member(clip, "combine"), combineCode, combineName, "combine mode (set, add, multiply)");
    }
    const json& tracks = member(clip, "tracks");
    Scope s(*this, "tracks");
    if (!tracks.is_array()) fail("expected a list of tracks");
    if (tracks.size() > static_cast<std::size_t>(maxTracksPerClip)) fail("a clip has at most 1024 tracks");
    spec.tracks.resize(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      Scope i(*this, t);
      readTrack(tracks[t], spec.tracks[t], outputs);
    }
  }

  // A name must be known to byName; a number from 0 to 127 must have a name from name().
  int32_t modeCode(const json& value, int32_t (*byName)(std::string_view), const char* (*name)(int32_t),
                   const char* what) {
    if (value.is_string()) {
      const int32_t code = byName(value.get_ref<const std::string&>());
      if (code < 0) fail(std::string("unknown ") + what);
      return code;
    }
    const long long code = integer(value, 0, 127, what);
    if (!name(static_cast<int32_t>(code))) fail(std::string("unknown ") + what);
    return static_cast<int32_t>(code);
  }

  void readTrack(const json& track, TrackSpec& spec, const std::vector<OutputSpec>& outputs) {
    expectObject(track, "a track");
    allowKeys(track, {"target", "components", "keys"});
    const long long outputCount = static_cast<long long>(outputs.size());
    {
      Scope s(*this, "target");
      const json& target = member(track, "target");
      spec.target = static_cast<int32_t>(integer(target, 0, maxOutputs - 1, "an output index"));
      // The target must be an existing output of this node, taken from the outputs read just
      // before.
      if (spec.target >= outputCount)
        fail("output " + std::to_string(spec.target) + " does not exist; the node has " + std::to_string(outputCount) +
             " outputs");
    }
    {
      Scope s(*this, "components");
      spec.componentCount = static_cast<int32_t>(integer(member(track, "components"), 1, 4, "1 to 4 components"));
      // A track writes componentCount outputs in a row: with 4 outputs, target 2 and 3 components,
      // it would write outputs 2 to 4, and 4 does not exist.
      if (spec.target + spec.componentCount > outputCount)
        fail("the track writes outputs " + std::to_string(spec.target) + " to " +
             std::to_string(spec.target + spec.componentCount - 1) + ", past the node's " +
             std::to_string(outputCount) + " outputs");
      // Every output the track writes must be a float, since keys only hold floats.
      for (int32_t j = spec.target; j < spec.target + spec.componentCount; ++j)
        if (outputs[j].type != slotFloat)
          fail("the track writes output " + std::to_string(j) + ", which is not a float");
    }
    const json& keys = member(track, "keys");
    Scope s(*this, "keys");
    if (!keys.is_array()) fail("expected a list of keys");
    if (keys.size() > static_cast<std::size_t>(maxKeysPerTrack)) fail("a track has at most 127 keys");
    spec.keys.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      Scope i(*this, k);
      readKey(keys[k], spec.keys[k], spec.componentCount);
      // Times must rise strictly, so two keys at the same time are refused; the message points at
      // the later key's time.
      if (k > 0 && !(spec.keys[k].time > spec.keys[k - 1].time)) {
        path.push_back({"time", 0});
        fail("keys must be in ascending order of time, each later than the one before");
      }
    }
  }

  void readKey(const json& key, KeySpec& spec, int32_t components) {
    expectObject(key, "a key");
    allowKeys(key, {"time", "values", "flags"});
    {
      Scope s(*this, "time");
      spec.time = floatNumber(member(key, "time"));
      // A key's time is relative to its clip's start and must lie within latest in either
      // direction.
      if (std::fabs(spec.time) > latest) fail("a key lies within " + beatLimit() + ", of its clip's start");
    }
    {
      Scope s(*this, "values");
      const json& values = member(key, "values");
      if (!values.is_array()) fail("expected a list of values");
      // Each key holds one value per component of its track.
      if (values.size() != static_cast<std::size_t>(components))
        fail("expected " + std::to_string(components) + " values, one per component, not " +
             std::to_string(values.size()));
      spec.values.resize(values.size());
      for (std::size_t v = 0; v < values.size(); ++v) {
        Scope i(*this, v);
        spec.values[v] = floatNumber(values[v]);
      }
    }
    // flags stays 0 when the key gives none.
    spec.flags = 0;
    if (key.contains("flags")) {
      Scope s(*this, "flags");
      spec.flags = static_cast<uint8_t>(integer(key["flags"], 0, 255, "flags from 0 to 255"));
    }
  }

  // Checks that need every node read: links, mirrors, programs, framebuffers.
  void checkNode(const json& node, const std::vector<NodeSpec>& nodes, std::size_t n) {
    // Runs only after every node has been read, since links and mirrors refer to other nodes'
    // specs.
    const NodeSpec& spec = nodes[n];
    const NodeTraits& traits = nodeTraitsTable[spec.typeCode];
    const int32_t inputCount = static_cast<int32_t>(spec.inputs.size());
    // Node types with a fixed list of inputs must have exactly that many.
    if (traits.fixedInputs && inputCount != traits.fixedInputCount()) {
      path.push_back({"inputs", 0});
      fail(std::string("a ") + traits.name + " has " + std::to_string(traits.fixedInputCount()) + " inputs (" +
           traits.fixedInputs + "), not " + std::to_string(inputCount));
    }
    if (traits.takesFramebufferTriple) checkFramebufferTriple(traits, spec);
    if (traits.usesProgram()) checkProgramParameters(traits, spec);
    checkTargetSize(traits, spec);
    // The parameters of a program of the show's own have the types its build
    // finds; those not given one are checked then.
    int32_t ownFirst = 0, ownEnd = 0;
    // For a program of the show's own, [ownFirst, ownEnd) spans its parameter inputs: with
    // firstParameterInput 1 and parameters of 1 and 3 inputs, the span is [1, 5).
    if (traits.usesProgram() && spec.inputs[0].value.i >= programCount) {
      ownFirst = traits.firstParameterInput;
      for (const NamedParameter& parameter : spec.ownParameters)
        ownEnd += static_cast<int32_t>(parameter.inputs.size());
      ownEnd += ownFirst;
    }
    for (int32_t k = 0; k < inputCount; ++k) {
      const InputSpec& in = spec.inputs[k];
      // Unlinked inputs and those with a link number below -1 lead to no node and are skipped.
      if (in.link < 0) continue;
      // The message is placed where the file gave this input, whether in a list or by name.
      Scope s(*this, inputSteps(spec, k));
      Scope l(*this, "link");
      // in.link is a valid index here because links are only ever set from nodeById.
      const NodeSpec& source = nodes[in.link];
      if (in.value.i >= static_cast<int32_t>(source.outputs.size())) {
        path.push_back({"output", 0});
        fail("\"" + ids[in.link] + "\" has no output " + std::to_string(in.value.i) + " (it has " +
             std::to_string(source.outputs.size()) + ")");
      }
      const int32_t sourceType = source.outputs[in.value.i].type;
      // A parameter of the show's own program that named no type is left for the program's build
      // to check.
      if (k >= ownFirst && k < ownEnd && !ownInputTyped(spec, k - ownFirst)) continue;
      if (sourceType != in.type)
        fail("output " + std::to_string(in.value.i) + " of \"" + ids[in.link] + "\" is " + aSlot(sourceType) +
             ", the input " + aSlot(in.type));
    }
    for (std::size_t j = 0; j < spec.outputs.size(); ++j) {
      const int32_t m = spec.outputs[j].mirrorInput;
      if (m < 0) continue;
      Scope s(*this, "outputs", j);
      if (node["outputs"][j].is_object()) path.push_back({"mirror", 0});
      // A mirrored input must exist, and the output's index must also be below the input count.
      if (m >= inputCount)
        fail("input " + std::to_string(m) + " does not exist; the node has " + std::to_string(inputCount) + " inputs");
      if (static_cast<int32_t>(j) >= inputCount)
        fail("only outputs below the input count (" + std::to_string(inputCount) + ") can mirror an input");
      // A mirror only works between an output and an input of the same type.
      if (spec.inputs[m].type != spec.outputs[j].type)
        fail("the output is " + aSlot(spec.outputs[j].type) + ", input " + std::to_string(m) + " " +
             aSlot(spec.inputs[m].type));
    }
  }

  // Where the file gives input k of a node: inputs[k] in a list; by its
  // name, or its parameter's, where the node's inputs are named.
  static std::vector<JsonStep> inputSteps(const NodeSpec& spec, int32_t k) {
    // Gives the JSON steps where input k appears in the file, so messages from later checks point
    // at the right place.
    const NodeTraits& traits = nodeTraitsTable[spec.typeCode];
    if (!spec.inputsByName) return {JsonStep::member("inputs"), JsonStep::at(static_cast<std::size_t>(k))};
    // Each parameter is paired with its input count, or with -1 when it is a single value written
    // without a list index.
    std::vector<std::pair<std::string, int32_t>> parameters;  // name, inputs
    if (traits.usesProgram()) {
      const int32_t program = spec.inputs[0].value.i;
      if (program >= programCount) {
        for (const NamedParameter& p : spec.ownParameters)
          parameters.push_back({p.name, p.list ? static_cast<int32_t>(p.inputs.size()) : -1});
      } else {
        for (int32_t p = 0; p < programInfos[program].parameterCount; ++p) {
          const ParameterInfo& info = parametersOf(program)[p];
          parameters.push_back(
              {info.name, inputsOf(info) > 1 || (info.kind == slotFloat && info.components > 1) ? inputsOf(info) : -1});
        }
      }
    }
    auto steps = [](const char* part, const std::string& name, int32_t count, int32_t c) {
      std::vector<JsonStep> out{JsonStep::member(part), JsonStep::member(name)};
      if (count > 0) out.push_back(JsonStep::at(static_cast<std::size_t>(c)));
      return out;
    };
    // Walks the node's name list, inserting the parameters at firstParameterInput and counting the
    // inputs each entry takes. With names [program, width, height], firstParameterInput 1 and a
    // 3-component "color": k 0 is program, k 2 is parameters color [1], k 4 is width.
    const InputNameList& names = traits.inputNames;
    int32_t at = 0;
    // Using <= lets the parameters come after the last name when firstParameterInput equals the
    // count of names.
    for (int32_t n = 0; n <= names.count; ++n) {
      if (traits.usesProgram() && n == traits.firstParameterInput)
        for (const auto& [name, count] : parameters) {
          const int32_t inputs = count > 0 ? count : 1;
          if (k < at + inputs) return steps("parameters", name, count, k - at);
          at += inputs;
        }
      if (n == names.count) break;
      const int32_t count = names.names[n].count;
      if (k < at + count) return steps("inputs", names.names[n].name, count > 1 ? count : -1, k - at);
      at += count;
    }
    // An index past every entry is placed at "inputs" as a whole.
    return {JsonStep::member("inputs")};
  }

  // k counts from the first input of the show's own parameters; each parameter's typed flags cover
  // its inputs in order.
  static bool ownInputTyped(const NodeSpec& spec, int32_t k) {
    for (const NamedParameter& parameter : spec.ownParameters) {
      if (k < static_cast<int32_t>(parameter.typed.size())) return parameter.typed[static_cast<std::size_t>(k)];
      k -= static_cast<int32_t>(parameter.typed.size());
    }
    return false;
  }

  // The inputs that size a render target are ints, linked or not: the node
  // reads them as ints whatever their type says. Of a constant size, far
  // beyond any screen is a mistake that would cost gigabytes of texture memory.
  void checkTargetSize(const NodeTraits& traits, const NodeSpec& spec) {
    const int32_t first = traits.targetSizeInput;
    if (first < 0) return;
    const int32_t inputCount = static_cast<int32_t>(spec.inputs.size());
    const int32_t colours = traits.colourTextureCountInput;
    // Width, height and colour count are checked in turn; an index of -1 or one beyond the inputs
    // is skipped.
    for (const int32_t k : {first, first + 1, colours}) {
      if (k < 0 || k >= inputCount) continue;
      const InputSpec& in = spec.inputs[k];
      Scope s(*this, inputSteps(spec, k));
      // Linked or not, these inputs must be typed int, since the node reads them as ints whatever
      // their type says.
      if (in.type != slotInt)
        fail(std::string(intInputRole(traits, k, inputCount)) + " is an int, not " + aSlot(in.type));
      // A linked value is only known at run time, so only constant values are range-checked.
      if (in.link != notLinked) continue;
      // Width and height are checked against maxTargetSize; the colour count must lie from 1 to
      // 16.
      if (k != colours && (in.value.i < 1 || in.value.i > maxTargetSize))
        fail(std::string("a render target is 1 to ") + std::to_string(maxTargetSize) + " pixels " +
             (k == first ? "wide" : "high") + ", not " + std::to_string(in.value.i));
      if (k == colours && (in.value.i < 1 || in.value.i > 16))
        fail("a target has 1 to 16 colour textures, not " + std::to_string(in.value.i));
    }
  }

  void checkFramebufferTriple(const NodeTraits& traits, const NodeSpec& spec) {
    const int32_t inputCount = static_cast<int32_t>(spec.inputs.size());
    const char* typeName = traits.name;
    if (inputCount < 3) {
      path.push_back({"inputs", 0});
      fail(std::string("a ") + typeName + " ends its inputs with a framebuffer, its width and its height");
    }
    const int32_t expected[3] = {slotFramebuffer, slotInt, slotInt};
    // With 6 inputs, the triple is inputs 3, 4 and 5, which must be framebuffer, int and int.
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t i = inputCount - 3 + k;
      if (spec.inputs[i].type == expected[k]) continue;
      path.push_back({"inputs", 0});
      path.push_back(JsonStep::at(static_cast<std::size_t>(i)));
      fail(std::string("the last three inputs of a ") + typeName +
           " are a framebuffer, its width and its height (framebuffer, int, int); this one is " +
           aSlot(spec.inputs[i].type));
    }
  }

  // Float parameters fill the program's uniforms component by component, and
  // texture, image and buffer parameters its units, in order: the counts
  // must agree, or the binding would read past the program's rows.
  void checkProgramParameters(const NodeTraits& traits, const NodeSpec& spec) {
    const int32_t inputCount = static_cast<int32_t>(spec.inputs.size());
    const int32_t first = traits.firstParameterInput;
    // The node needs at least the inputs before firstParameterInput; the program input at 0 is
    // read next.
    if (inputCount < first) {
      path.push_back({"inputs", 0});
      fail(std::string("a ") + traits.name + " has at least " + std::to_string(first) +
           " inputs before its parameters");
    }
    const InputSpec& programInput = spec.inputs[0];
    {
      Scope s(*this, "inputs", 0);
      // The program must be a constant: a linked program input is refused.
      if (programInput.type != slotProgram || programInput.link != notLinked)
        fail("a program-using node's input 0 is its program, given as {\"type\": \"program\", \"value\": NAME}");
    }
    const int32_t program = programInput.value.i;
    if (program >= programCount) {
      // The parameters of the show's own program can only be matched once it is built, so they
      // must be given by name.
      if (!spec.inputsByName) {
        path.push_back({"inputs", 0});
        fail(
            "a program of the show's own takes its parameters by name: give \"inputs\" as {\"program\": ...} and "
            "\"parameters\" as {NAME: VALUE, ...}");
      }
      return;  // checked once the program is built
    }
    const ParameterRows rows = parameterRows(program);
    int32_t components = 0;
    // A program whose rows are a 3-component and a 1-component float, plus one texture unit, needs
    // 4 float inputs and 1 texture, image or buffer input from firstParameterInput on; int inputs
    // count toward neither.
    for (int32_t s = 0; s < rows.slotCount; ++s) components += rows.slots[s].components;
    int32_t floats = 0, units = 0;
    for (int32_t k = first; k < inputCount; ++k) {
      floats += spec.inputs[k].type == slotFloat;
      units += isUnitType(spec.inputs[k].type);
    }
    if (floats != components || units != rows.unitCount) {
      path.push_back({"inputs", 0});
      fail("program " + programName(program) + " takes " + std::to_string(components) + " float and " +
           std::to_string(rows.unitCount) + " texture, image or buffer parameters from input " + std::to_string(first) +
           " on; the node gives " + std::to_string(floats) + " and " + std::to_string(units));
    }
  }

  // The evaluation follows links depth first, recursively; nodes on a cycle
  // stop it, so its depth is at most the longest chain of links where each
  // group of nodes that reach one another counts with all its members.
  void checkLinkDepth(const std::vector<NodeSpec>& nodes) {
    // Finds groups of nodes that reach one another with Tarjan's strongly connected components
    // algorithm, run with an explicit work stack in place of recursion; the edges lead from a node
    // to the sources of its inputs.
    const int32_t count = static_cast<int32_t>(nodes.size());
    std::vector<int32_t> component(count, -1), low(count), order(count, -1), stack;
    std::vector<int32_t> sizes;
    std::vector<std::pair<int32_t, int32_t>> work;  // node, next input to follow
    int32_t counter = 0;
    for (int32_t root = 0; root < count; ++root) {
      if (order[root] >= 0) continue;
      work.push_back({root, 0});
      // order is each node's visiting number, and low is the smallest order it reaches through
      // nodes still on the stack.
      order[root] = low[root] = counter++;
      stack.push_back(root);
      while (!work.empty()) {
        auto& [v, next] = work.back();
        const auto& inputs = nodes[v].inputs;
        if (next < static_cast<int32_t>(inputs.size())) {
          const int32_t w = inputs[next++].link;
          // Unlinked inputs and link numbers below -1 have no source node to follow.
          if (w < 0) continue;
          if (order[w] < 0) {
            order[w] = low[w] = counter++;
            stack.push_back(w);
            work.push_back({w, 0});
          } else if (component[w] < 0) {
            low[v] = std::min(low[v], order[w]);
          }
          continue;
        }
        // v is the first node reached in its group: the stack down to v holds the whole group,
        // which becomes one component.
        if (low[v] == order[v]) {
          const int32_t id = static_cast<int32_t>(sizes.size());
          sizes.push_back(0);
          int32_t w;
          do {
            w = stack.back();
            stack.pop_back();
            component[w] = id;
            ++sizes[id];
          } while (w != v);
        }
        const int32_t finished = v;
        work.pop_back();
        // Once a node is finished, its low is passed to the node it was reached from.
        if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[finished]);
      }
    }
    // Components come out sources first, so one pass in that order finds the
    // deepest chain that ends in each.
    std::vector<long> depth(sizes.size(), 0);
    std::vector<std::vector<int32_t>> members(sizes.size());
    // Every node has a component by now, since every root was visited.
    for (int32_t v = 0; v < count; ++v) members[component[v]].push_back(v);
    for (std::size_t c = 0; c < sizes.size(); ++c) {
      long deepestSource = 0;
      for (int32_t v : members[c])
        for (const InputSpec& in : nodes[v].inputs)
          if (in.link >= 0 && component[in.link] != static_cast<int32_t>(c))
            deepestSource = std::max(deepestSource, depth[component[in.link]]);
      // A component is as deep as its deepest source component plus its own size. With A having no
      // inputs, B linking A and C, and C linking B: {A} has depth 1 and {B, C} has depth 1 + 2 =
      // 3.
      depth[c] = deepestSource + sizes[c];
      if (depth[c] > maxLinkDepth) {
        // The path is replaced outright so the message points at the first node of the component
        // that is too deep.
        path = {JsonStep::member("nodes"), JsonStep::at(static_cast<std::size_t>(members[c].front()))};
        fail("the links that lead to this node are " + std::to_string(depth[c]) +
             " nodes deep; the evaluation follows at most " + std::to_string(maxLinkDepth));
      }
    }
  }
};

}  // namespace

bool checkShowText(std::string_view text, const std::string& fileName, const PathCheck* pathCheck, ShowDocument& show,
                   std::string& error) {
  // The printable name must outlive the reader, which keeps a reference to it.
  const std::string name = platform::printable(fileName);
  ShowReader reader(text, name, pathCheck);
  try {
    json root;
    // parseJsonText handles syntax and the nesting limit; on its failure show is left untouched.
    if (!parseJsonText(text, name, maxJsonNesting, root, error)) return false;
    // Cleared only after parsing succeeds; after a fault in read, show holds whatever was filled
    // up to that point.
    show = ShowDocument{};
    reader.read(root, show);
    return true;
  } catch (const Fault&) {
    // The Fault carries no message: the placed message is taken from the reader.
    error = reader.error;
  } catch (const std::bad_alloc&) {
    error = name + ": not enough memory to read the show";
  } catch (const json::exception& e) {
    // Exceptions from the JSON library carry no location of the show's path, only the file name.
    error = name + ": " + e.what();
  }
  return false;
}

bool checkShowTextFully(std::string_view text, const std::string& fileName, const PathCheck* pathCheck,
                        ShowDocument& show, std::vector<std::string>& faults, std::size_t limit) {
  const std::string name = platform::printable(fileName);
  ShowReader reader(text, name, pathCheck);
  reader.collected = &faults;
  // A limit of 0 is raised to 1, so at least one fault is always reported.
  reader.limit = std::max<std::size_t>(limit, 1);
  std::string error;
  try {
    json root;
    if (!parseJsonText(text, name, maxJsonNesting, root, error)) {
      // A syntax error is reported as the one fault; nothing is read.
      faults.push_back(error);
      return false;
    }
    show = ShowDocument{};
    reader.read(root, show);
  } catch (const Fault&) {
    // Faults thrown outside guarded still have their message in error; one rethrown at the limit
    // was already gathered and cleared.
    if (!reader.error.empty()) faults.push_back(reader.error);
    if (faults.size() >= reader.limit)
      faults.push_back(name + ": stopped after " + std::to_string(reader.limit) + " faults");
  } catch (const std::bad_alloc&) {
    faults.push_back(name + ": not enough memory to read the show");
  } catch (const json::exception& e) {
    faults.push_back(name + ": " + e.what());
  }
  // Success means no fault was gathered; any warnings are in show.warnings.
  return faults.empty();
}

bool parseShowText(std::string_view text, const std::string& fileName, ShowDocument& show, std::string& error) {
  // Without a PathCheck, file names are only checked as text: files are not looked up, and a
  // missing picture does not warn.
  return checkShowText(text, fileName, nullptr, show, error);
}

}  // namespace show
