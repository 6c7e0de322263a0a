// The names a show file uses for codes: node types, slot types, programs,
// interpolations and combine modes, and the key of what a node holds beyond
// its slots. A lookup by name gives -1 for a name that is not one; a lookup
// by code gives null (or "") for a code that has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graph/nodeTraits.h"

namespace show {

const char* nodeTypeName(int32_t code);  // "ScreenPassNode"
int32_t nodeTypeCode(std::string_view name);
const char* nodeDataKey(NodeData data);  // "clips", "file", "text"; null for none

const char* slotTypeName(int32_t code);  // "float", "texture", ...
int32_t slotTypeCode(std::string_view name);

// Named after its stage files: "MainScene" for 44_MainScene.frag.glsl.
std::string programName(int32_t index);
int32_t programIndexByName(std::string_view name);

// The candidate closest to `name` in spelling, when one is close enough to
// be what was meant; empty otherwise.
std::string closestName(std::string_view name, const std::vector<std::string>& candidates);

// " (did you mean 'X'?)" for closestName's answer, or "".
std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates);

// step, linear, catmullRom, cosine, hermite, hold, ease, linear-clamped
const char* interpolationName(int32_t code);
int32_t interpolationCode(std::string_view name);
// The name of an interpolation that a show may also give by its number (step
// to hermite, 0 to 4); null for the others, which are given by name only.
const char* numberedInterpolationName(int32_t code);

const char* combineName(int32_t code);  // set, add, multiply
int32_t combineCode(std::string_view name);

}  // namespace show
