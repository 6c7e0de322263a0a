// What each node type is, by its type code: its name in a show file, whether
// it runs a program and where its parameters start, which inputs it reads in
// fixed places (a framebuffer triple, the size of the render target it
// makes), and what it carries beyond its slots. The show checker, writer and
// serializer, the loader and docs/show-format.md all read this one table;
// nodes/nodeFactories.cpp checks it against the node classes.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "graph/node.h"
#include "graph/nodeType.h"

// What a node holds beyond its slots; the serialized project stores it after
// the slots, one kind after the other in this order.
enum class NodeData : uint8_t {
  none,
  clips,  // a timeline's clips
  file,   // a picture's file name
  text,   // the text a text node draws
};

// The text node's inputs, all of them fixed.
inline constexpr const char textInputs[] = "x, y, size, red, green, blue, centred, framebuffer, width, height";

// An input, or a run of `count` consecutive float inputs (a position), that a
// show file may give by name. `fallback` is what a name not given holds
// (each of a run's inputs in turn; zero past the third).
struct InputName {
  const char* name;
  int32_t type;
  int32_t count = 1;
  float fallback[3] = {0, 0, 0};
};

// The inputs of each type by name, for the types whose inputs are fixed. A
// program-using type's parameters go in between, at its first parameter
// input; the types missing here take their inputs as a list only.
namespace inputNames {
inline constexpr InputName passOwnTarget[] = {{"program", slotProgram}, {"width", slotInt}, {"height", slotInt}};
inline constexpr InputName scopes[] = {
    {"program", slotProgram}, {"width", slotInt}, {"height", slotInt}, {"points", slotInt}};
inline constexpr InputName screenPass[] = {
    {"program", slotProgram}, {"framebuffer", slotFramebuffer}, {"width", slotInt}, {"height", slotInt}};
inline constexpr InputName clear[] = {
    {"red", slotFloat}, {"green", slotFloat}, {"blue", slotFloat}, {"depth", slotInt}, {"framebuffer", slotFramebuffer},
    {"width", slotInt}, {"height", slotInt}};
inline constexpr InputName target[] = {
    {"width", slotInt}, {"height", slotInt}, {"colours", slotInt, 1, {1}}, {"depth", slotInt}};
inline constexpr InputName text[] = {{"x", slotFloat},
                                     {"y", slotFloat},
                                     {"size", slotFloat, 1, {0.1f}},
                                     {"red", slotFloat, 1, {1}},
                                     {"green", slotFloat, 1, {1}},
                                     {"blue", slotFloat, 1, {1}},
                                     {"centred", slotFloat},
                                     {"framebuffer", slotFramebuffer},
                                     {"width", slotInt},
                                     {"height", slotInt}};
inline constexpr InputName attachment[] = {
    {"index", slotInt}, {"framebuffer", slotFramebuffer}, {"width", slotInt}, {"height", slotInt}};
inline constexpr InputName floatToInt[] = {{"value", slotFloat}};
inline constexpr InputName cameraFrame[] = {{"position", slotFloat, 3},
                                            {"direction", slotFloat, 3, {0, 0, -1}},
                                            {"up", slotFloat, 3, {0, 1, 0}},
                                            {"fieldOfView", slotFloat, 1, {60}}};
inline constexpr InputName orbitCamera[] = {{"unused", slotInt},
                                            {"centre", slotFloat, 3},
                                            {"elevation", slotFloat},
                                            {"azimuth", slotFloat},
                                            {"distance", slotFloat, 1, {1}},
                                            {"roll", slotFloat},
                                            {"pitch", slotFloat},
                                            {"yaw", slotFloat},
                                            {"lookAtWeight", slotFloat},
                                            {"lookAtTarget", slotFloat, 3},
                                            {"fieldOfView", slotFloat, 1, {60}}};
inline constexpr InputName timeline[] = {{"time", slotFloat}, {"loopLength", slotFloat}};
}  // namespace inputNames

// A table of names as the traits hold it.
struct InputNameList {
  const InputName* names = nullptr;
  int32_t count = -1;  // -1: the type's inputs have no names

  template <std::size_t N>
  constexpr InputNameList(const InputName (&list)[N]) : names(list), count(static_cast<int32_t>(N)) {}
  constexpr InputNameList(const InputName* list, int32_t n) : names(list), count(n) {}
  constexpr InputNameList() = default;
  constexpr bool named() const { return count >= 0; }
  // How many inputs the names stand for.
  constexpr int32_t inputCount() const {
    int32_t total = 0;
    for (int32_t k = 0; k < count; ++k) total += names[k].count;
    return total;
  }
};
inline constexpr InputName noInputs[1] = {{"", 0}};

struct NodeTraits {
  NodeType type;
  const char* name;  // the class's name, which show files use too
  // Program-using nodes hold their program in input 0 and take its
  // parameters from this input on; -1 for the other types.
  int32_t firstParameterInput;
  // Ends its inputs with a framebuffer, its width and its height.
  bool takesFramebufferTriple;
  // Width, then height, of the render target the node makes; -1 where the
  // type makes none or makes it at a size of its own.
  int32_t targetSizeInput;
  // The number of colour textures of that render target; -1 where fixed.
  int32_t colourTextureCountInput;
  // The inputs of a type whose inputs are all fixed, by name; null where
  // the show chooses them.
  const char* fixedInputs;
  NodeData data;
  // The inputs by name; a program-using type's parameters stand between
  // those before and after its first parameter input.
  InputNameList inputNames;

  constexpr bool usesProgram() const { return firstParameterInput >= 0; }
  // How many fixedInputs names; -1 where the show chooses.
  constexpr int32_t fixedInputCount() const {
    if (!fixedInputs) return -1;
    int32_t count = 1;
    for (const char* c = fixedInputs; *c; ++c) count += *c == ',';
    return count;
  }
};

// clang-format off
inline constexpr NodeTraits nodeTraitsTable[] = {
    // type                  name               first  frame-  size colour fixed       data
    //                                          param  buffer       count  inputs
    {NodeType::pyramidPass,  "PyramidPassNode",   3, false,  1, -1, nullptr,    NodeData::none, inputNames::passOwnTarget},
    {NodeType::clear,        "ClearNode",        -1, true,  -1, -1, nullptr,    NodeData::none, inputNames::clear},
    {NodeType::value,        "ValueNode",        -1, false, -1, -1, nullptr,    NodeData::none, {}},
    {NodeType::delay,        "DelayNode",        -1, false, -1, -1, nullptr,    NodeData::none, {}},
    {NodeType::target,       "TargetNode",       -1, false,  0,  2, nullptr,    NodeData::none, inputNames::target},
    {NodeType::screenPass,   "ScreenPassNode",    1, true,  -1, -1, nullptr,    NodeData::none, inputNames::screenPass},
    {NodeType::pass,         "PassNode",          3, false,  1, -1, nullptr,    NodeData::none, inputNames::passOwnTarget},
    {NodeType::floatToInt,   "FloatToIntNode",   -1, false, -1, -1, nullptr,    NodeData::none, inputNames::floatToInt},
    {NodeType::text,         "TextNode",         -1, true,  -1, -1, textInputs, NodeData::text, inputNames::text},
    {NodeType::attachment,   "AttachmentNode",   -1, true,  -1, -1, nullptr,    NodeData::none, inputNames::attachment},
    {NodeType::switcher,     "SwitchNode",       -1, false, -1, -1, nullptr,    NodeData::none, {}},
    {NodeType::cameraFrame,  "CameraFrameNode",  -1, false, -1, -1, nullptr,    NodeData::none, inputNames::cameraFrame},
    {NodeType::scopes,       "ScopesNode",        4, false, -1, -1, nullptr,    NodeData::none, inputNames::scopes},
    {NodeType::orbitCamera,  "OrbitCameraNode",  -1, false, -1, -1, nullptr,    NodeData::none, inputNames::orbitCamera},
    {NodeType::musicTime,    "MusicTimeNode",    -1, false, -1, -1, nullptr,    NodeData::none, InputNameList{noInputs, 0}},
    {NodeType::feedbackPass, "FeedbackPassNode",  3, false,  1, -1, nullptr,    NodeData::none, inputNames::passOwnTarget},
    {NodeType::image,        "ImageNode",        -1, false, -1, -1, nullptr,    NodeData::file, InputNameList{noInputs, 0}},
    {NodeType::timeline,     "TimelineNode",     -1, false, -1, -1, nullptr,    NodeData::clips, inputNames::timeline},
};
// clang-format on

static_assert(std::size(nodeTraitsTable) == nodeTypeCount);

// Every row sits at its type's code, so a code indexes the table.
constexpr bool nodeTraitsInCodeOrder() {
  for (int32_t code = 0; code < nodeTypeCount; ++code)
    if (typeCode(nodeTraitsTable[code].type) != code) return false;
  return true;
}
static_assert(nodeTraitsInCodeOrder());

constexpr const NodeTraits& nodeTraits(NodeType type) { return nodeTraitsTable[typeCode(type)]; }

// The traits of a type code; null for a code that is no type.
constexpr const NodeTraits* nodeTraitsOf(int32_t code) {
  return code >= 0 && code < nodeTypeCount ? &nodeTraitsTable[code] : nullptr;
}

// A program-using type names exactly the inputs before its parameters, and
// a type with a framebuffer triple names it last.
constexpr bool inputNamesAgree() {
  for (const NodeTraits& t : nodeTraitsTable) {
    const InputNameList& n = t.inputNames;
    if (!n.named()) continue;
    if (t.usesProgram()) {
      if (n.count < t.firstParameterInput) return false;
      for (int32_t k = 0; k < t.firstParameterInput; ++k)
        if (n.names[k].count != 1) return false;
      if (n.names[0].type != slotProgram) return false;
    }
    if (t.takesFramebufferTriple) {
      if (n.count < 3 || n.names[n.count - 3].type != slotFramebuffer || n.names[n.count - 2].type != slotInt ||
          n.names[n.count - 1].type != slotInt)
        return false;
    }
  }
  return true;
}
static_assert(inputNamesAgree());

// Where the input named `name` of a node of this type sits, given how many
// parameter inputs the node has; -1 for a name the type does not have.
constexpr int32_t namedInputIndex(const NodeTraits& t, std::string_view name, int32_t parameterInputs) {
  const InputNameList& n = t.inputNames;
  int32_t at = 0;
  for (int32_t k = 0; k < n.count; ++k) {
    if (t.usesProgram() && k == t.firstParameterInput) at += parameterInputs;
    if (name == n.names[k].name) return at;
    at += n.names[k].count;
  }
  return -1;
}

// The name of input `index` when a name stands for it alone; null otherwise.
constexpr const char* nameOfInput(const NodeTraits& t, int32_t index, int32_t parameterInputs) {
  const InputNameList& n = t.inputNames;
  for (int32_t k = 0; k < n.count; ++k)
    if (n.names[k].count == 1 && namedInputIndex(t, n.names[k].name, parameterInputs) == index) return n.names[k].name;
  return nullptr;
}

// The type code of a name; -1 for a name that is no type.
constexpr int32_t nodeTypeCodeNamed(std::string_view name) {
  for (const NodeTraits& traits : nodeTraitsTable)
    if (name == traits.name) return typeCode(traits.type);
  return -1;
}
