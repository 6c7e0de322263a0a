/*
 * Maps the codes a show file stores to the names it writes, and back. Slot types, interpolations
 * and combine modes come from fixed tables read through the two templates. Node types come from
 * the node traits, and program names from the stage table's file names. A lookup by name scans in
 * order. closestName ranks candidates by a weighted edit distance so that messages can suggest the
 * name that was likely meant.
 */
#include "show/showNames.h"

#include <algorithm>
#include <cctype>

#include "graph/nodeTraits.h"
#include "programs/programTable.h"

namespace show {
namespace {

// Indexed by slot type code; codes 5 to 7 are not used.
constexpr const char* slotTypeNames[] = {"int",   "float", "texture", "image",   "buffer",
                                         nullptr, nullptr, nullptr,   "program", "framebuffer"};
constexpr int32_t slotTypeCount = sizeof(slotTypeNames) / sizeof(slotTypeNames[0]);

constexpr const char* interpolationNames[] = {"step",    "linear", "catmullRom", "cosine",
                                              "hermite", "hold",   "ease",       "linear-clamped"};
// The interpolations a show may also give by number are the first five; the
// ones after them are written by name only.
constexpr int32_t numberedInterpolations = 5;
constexpr const char* combineNames[] = {"set", "add", "multiply"};

// Scans in table order and skips the null entries, so a name never matches a gap; the first match
// wins, and no match gives -1.
template <std::size_t N>
int32_t find(const char* const (&names)[N], std::string_view name) {
  for (std::size_t k = 0; k < N; ++k)
    if (names[k] && name == names[k]) return static_cast<int32_t>(k);
  return -1;
}

// Negative codes and codes at or past the table's length give null, as do the null entries inside
// the table.
template <std::size_t N>
const char* at(const char* const (&names)[N], int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(N) ? names[code] : nullptr;
}

}  // namespace

const char* nodeTypeName(int32_t code) {
  const NodeTraits* traits = nodeTraitsOf(code);
  return traits ? traits->name : nullptr;
}
int32_t nodeTypeCode(std::string_view name) { return nodeTypeCodeNamed(name); }

const char* nodeDataKey(NodeData data) {
  switch (data) {
    case NodeData::none: return nullptr;
    case NodeData::clips: return "clips";
    case NodeData::file: return "file";
    case NodeData::text: return "text";
  }
  return nullptr;
}
const char* slotTypeName(int32_t code) { return at(slotTypeNames, code); }
int32_t slotTypeCode(std::string_view name) { return find(slotTypeNames, name); }
const char* interpolationName(int32_t code) { return at(interpolationNames, code); }
int32_t interpolationCode(std::string_view name) { return find(interpolationNames, name); }
// Only the upper bound is checked here. A negative code still reaches interpolationName, whose
// range check gives null. Code 6 ("ease") gives null here though it has a name.
const char* numberedInterpolationName(int32_t code) {
  return code < numberedInterpolations ? interpolationName(code) : nullptr;
}
const char* combineName(int32_t code) { return at(combineNames, code); }
int32_t combineCode(std::string_view name) { return find(combineNames, name); }

// Out-of-range indices give "" rather than null. The name skips three characters, a two-digit
// number and its underscore, then cuts at the first dot, which drops every extension at once.
std::string programName(int32_t index) {
  if (index < 0 || index >= programCount) return "";
  // Programs from 8 on share the full-screen vertex stage; their own is the second.
  const ShaderStage& stage = stageTable[firstStage(index) + (index >= 8 ? 1 : 0)];
  std::string name = stage.file + 3;  // past "NN_"
  return name.substr(0, name.find('.'));
}

// Rebuilds each program's name for every comparison. The lowest index with that name wins.
int32_t programIndexByName(std::string_view name) {
  for (int32_t p = 0; p < programCount; ++p)
    if (programName(p) == name) return p;
  return -1;
}

std::string closestName(std::string_view name, const std::vector<std::string>& candidates) {
  // Edit distance with adjacent swaps, letter case counting half: "Size"
  // for "size" and "contarst" for "contrast" are both near.
  auto distance = [](std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    // Costs are doubled so that a change of letter case alone can cost 1, half of an insertion,
    // deletion, substitution or swap.
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(2 * i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(2 * j);
    for (std::size_t i = 1; i <= n; ++i)
      for (std::size_t j = 1; j <= m; ++j) {
        const char x = a[i - 1], y = b[j - 1];
        const int change = x == y ? 0
                           : std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y))
                               ? 1
                               : 2;
        d[i][j] = std::min({d[i - 1][j] + 2, d[i][j - 1] + 2, d[i - 1][j - 1] + change});
        // An adjacent swap costs 2: "contarst" to "contrast" costs 2 this way rather than 4 for
        // two substitutions.
        if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 2);
      }
    return d[n][m];
  };
  // The table holds (n+1)×(m+1) ints, so names over 64 characters are not compared at all; an
  // empty name gets no suggestion.
  if (name.empty() || name.size() > 64) return std::string();
  std::string best;
  int bestDistance = 0;
  for (const std::string& candidate : candidates) {
    if (candidate.size() > 64) continue;
    const int d = distance(name, candidate);
    // Strict less-than keeps the earliest of equally near candidates.
    if (best.empty() || d < bestDistance) best = candidate, bestDistance = d;
  }
  // Two edits, or a third of the longer name's letters, at most.
  const int allowed = 2 * std::max<int>(2, static_cast<int>(std::max(name.size(), best.size())) / 3);
  // The limit is in doubled units. For "contarst" against "contrast" the longer name has 8 letters
  // and 8/3 is 2, so a distance up to 4 passes; a 12-letter name allows 8.
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string closest = closestName(name, candidates);
  return closest.empty() ? std::string() : " (did you mean '" + closest + "'?)";
}

}  // namespace show
