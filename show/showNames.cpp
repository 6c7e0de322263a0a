#include "show/showNames.h"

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

template <std::size_t N>
int32_t find(const char* const (&names)[N], std::string_view name) {
  for (std::size_t k = 0; k < N; ++k)
    if (names[k] && name == names[k]) return static_cast<int32_t>(k);
  return -1;
}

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
const char* numberedInterpolationName(int32_t code) {
  return code < numberedInterpolations ? interpolationName(code) : nullptr;
}
const char* combineName(int32_t code) { return at(combineNames, code); }
int32_t combineCode(std::string_view name) { return find(combineNames, name); }

std::string programName(int32_t index) {
  if (index < 0 || index >= programCount) return "";
  // Programs from 8 on share the full-screen vertex stage; their own is the second.
  const ShaderStage& stage = stageTable[firstStage(index) + (index >= 8 ? 1 : 0)];
  std::string name = stage.file + 3;  // past "NN_"
  return name.substr(0, name.find('.'));
}

int32_t programIndexByName(std::string_view name) {
  for (int32_t p = 0; p < programCount; ++p)
    if (programName(p) == name) return p;
  return -1;
}

}  // namespace show
