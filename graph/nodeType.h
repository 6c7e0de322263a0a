// The eighteen node types by their type code: the code the serialized
// project stores and the index of the type's factory. What each type is
// (its name in a show, the inputs it reads in fixed places, what it holds)
// is its row in graph/nodeTraits.h.
#pragma once

#include <cstdint>

enum class NodeType : int32_t {
  pyramidPass = 0,
  clear = 1,
  value = 2,
  delay = 3,
  target = 4,
  screenPass = 5,
  pass = 6,
  floatToInt = 7,
  text = 8,
  attachment = 9,
  switcher = 10,
  cameraFrame = 11,
  scopes = 12,
  orbitCamera = 13,
  musicTime = 14,
  feedbackPass = 15,
  image = 16,
  timeline = 17,
};

constexpr int32_t typeCode(NodeType type) { return static_cast<int32_t>(type); }
