// A project in readable form: nodes with their inputs, outputs and mirrors,
// and the timeline's clips, tracks and keys. The build serializes the shipped
// show from this form into the four arrays the loader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/node.h"

namespace show {

struct InputSpec {
  int32_t type = slotFloat;
  int32_t link = notLinked;  // source node, -1 for an own value, below -1 "connected" to nothing
  Cell value{};              // own value, or the source's output index when linked
};

struct OutputSpec {
  int32_t type = slotFloat;
  int32_t mirrorInput = -1;
};

struct KeySpec {
  float time;
  std::vector<float> values;
  uint8_t flags = 0;
};

struct TrackSpec {
  int32_t target;
  int32_t componentCount;
  std::vector<KeySpec> keys;
};

struct ClipSpec {
  float start;
  float length;
  int32_t interpolation;
  int32_t blendMode;
  std::vector<TrackSpec> tracks;
};

// A parameter given by name to a program of the show's own: its inputs (one,
// or one per component of a list) and where the file gives it, for the
// messages of the check that the built program makes possible.
struct NamedParameter {
  std::string name;
  std::vector<InputSpec> inputs;
  std::vector<bool> typed;  // each input said its type
  bool list = false;        // written as a list of components
  std::string place;        // "show.json:12:7: nodes[3] \"rings\" parameters color"
};

struct NodeSpec {
  int32_t typeCode;
  std::vector<InputSpec> inputs;
  std::vector<OutputSpec> outputs;
  std::vector<ClipSpec> clips;  // timeline nodes
  std::string text;             // image file name or text
  // A node that runs a program of the show's own holds its inputs without
  // the parameters until the program is built; these take their place then.
  std::vector<NamedParameter> ownParameters;
  bool inputsByName = false;  // as the file gave them
};

struct ProjectSpec {
  float endTime;
  int32_t outputNode;
  std::vector<NodeSpec> nodes;
};

struct SerializedProject {
  std::vector<float> f;
  std::vector<int16_t> s;
  std::vector<int32_t> i;
  std::vector<int8_t> b;  // codes and counts, then the strings
  std::size_t stringBytes = 0;
};

SerializedProject serialize(const ProjectSpec& project);

// The show the player carries.
ProjectSpec shippedShow();

}  // namespace show
