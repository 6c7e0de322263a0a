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
    {NodeType::pyramidPass,  "PyramidPassNode",   3, false,  1, -1, nullptr,    NodeData::none},
    {NodeType::clear,        "ClearNode",        -1, true,  -1, -1, nullptr,    NodeData::none},
    {NodeType::value,        "ValueNode",        -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::delay,        "DelayNode",        -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::target,       "TargetNode",       -1, false,  0,  2, nullptr,    NodeData::none},
    {NodeType::screenPass,   "ScreenPassNode",    1, true,  -1, -1, nullptr,    NodeData::none},
    {NodeType::pass,         "PassNode",          3, false,  1, -1, nullptr,    NodeData::none},
    {NodeType::floatToInt,   "FloatToIntNode",   -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::text,         "TextNode",         -1, true,  -1, -1, textInputs, NodeData::text},
    {NodeType::attachment,   "AttachmentNode",   -1, true,  -1, -1, nullptr,    NodeData::none},
    {NodeType::switcher,     "SwitchNode",       -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::cameraFrame,  "CameraFrameNode",  -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::scopes,       "ScopesNode",        4, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::orbitCamera,  "OrbitCameraNode",  -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::musicTime,    "MusicTimeNode",    -1, false, -1, -1, nullptr,    NodeData::none},
    {NodeType::feedbackPass, "FeedbackPassNode",  3, false,  1, -1, nullptr,    NodeData::none},
    {NodeType::image,        "ImageNode",        -1, false, -1, -1, nullptr,    NodeData::file},
    {NodeType::timeline,     "TimelineNode",     -1, false, -1, -1, nullptr,    NodeData::clips},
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

// The type code of a name; -1 for a name that is no type.
constexpr int32_t nodeTypeCodeNamed(std::string_view name) {
  for (const NodeTraits& traits : nodeTraitsTable)
    if (name == traits.name) return typeCode(traits.type);
  return -1;
}
