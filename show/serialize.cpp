/*
 * Flattens a show's node graph into four typed arrays: floats in f, 16-bit values in s, 32-bit
 * cells in i and bytes in b, with strings appended to b. serialize writes the header, then every
 * node field for all nodes in turn, then the timelines, file names and texts of the nodes whose
 * type traits say they hold them. Sizes are narrowed to the element width of their array.
 */
#include <cstring>

#include "graph/nodeTraits.h"
#include "show/showModel.h"

namespace show {
namespace {

// True only when the type code has traits and they name this kind of data; an unknown type carries
// nothing.
bool holds(const NodeSpec& node, NodeData data) {
  const NodeTraits* traits = nodeTraitsOf(node.typeCode);
  return traits && traits->data == data;
}

// Copies the cell's first four bytes into a float, keeping the bit pattern without a numeric
// conversion.
float bitsAsFloat(Cell value) {
  float f;
  std::memcpy(&f, &value, 4);
  return f;
}

// Writes the clip count, each clip field for all clips, the track counts, each track field for all
// tracks, then key times, flags and values; values go componentCount per key, and at() throws if a
// key holds fewer.
void serializeTimeline(const std::vector<ClipSpec>& clips, SerializedProject& out) {
  out.s.push_back(static_cast<int16_t>(clips.size()));
  for (const ClipSpec& c : clips) out.f.push_back(c.start);
  for (const ClipSpec& c : clips) out.f.push_back(c.length);
  for (const ClipSpec& c : clips) out.b.push_back(static_cast<int8_t>(c.interpolation));
  for (const ClipSpec& c : clips) out.b.push_back(static_cast<int8_t>(c.blendMode));
  for (const ClipSpec& c : clips) out.s.push_back(static_cast<int16_t>(c.tracks.size()));
  auto eachTrack = [&](auto step) {
    for (const ClipSpec& c : clips)
      for (const TrackSpec& t : c.tracks) step(t);
  };
  eachTrack([&](const TrackSpec& t) { out.b.push_back(static_cast<int8_t>(t.target)); });
  eachTrack([&](const TrackSpec& t) { out.b.push_back(static_cast<int8_t>(t.componentCount)); });
  eachTrack([&](const TrackSpec& t) { out.b.push_back(static_cast<int8_t>(t.keys.size())); });
  eachTrack([&](const TrackSpec& t) {
    for (const KeySpec& k : t.keys) out.f.push_back(k.time);
  });
  eachTrack([&](const TrackSpec& t) {
    for (const KeySpec& k : t.keys) out.b.push_back(static_cast<int8_t>(k.flags));
  });
  eachTrack([&](const TrackSpec& t) {
    for (const KeySpec& k : t.keys)
      for (int32_t v = 0; v < t.componentCount; ++v) out.f.push_back(k.values.at(v));
  });
}

// Each string goes into b with a terminating zero, and stringBytes counts it too: "abc" adds 4 to
// both.
void appendString(const std::string& text, SerializedProject& out) {
  for (char c : text) out.b.push_back(static_cast<int8_t>(c));
  out.b.push_back(0);
  out.stringBytes += text.size() + 1;
}

}  // namespace

// Writes the arrays in exactly the order the loader reads them.
SerializedProject serialize(const ProjectSpec& project) {
  SerializedProject out;
  const auto& nodes = project.nodes;
  out.f.push_back(project.endTime);
  out.s.push_back(static_cast<int16_t>(nodes.size()));
  out.s.push_back(static_cast<int16_t>(project.outputNode));
  for (const NodeSpec& n : nodes) out.b.push_back(static_cast<int8_t>(n.typeCode));
  for (const NodeSpec& n : nodes) out.s.push_back(static_cast<int16_t>(n.inputs.size()));
  for (const NodeSpec& n : nodes) out.b.push_back(static_cast<int8_t>(n.outputs.size()));
  for (const NodeSpec& n : nodes)
    for (const InputSpec& in : n.inputs) out.b.push_back(static_cast<int8_t>(in.type));
  // Fields go column by column: each field for all nodes before the next field, so the loader
  // reads the arrays in exactly this order.
  for (const NodeSpec& n : nodes)
    for (const OutputSpec& o : n.outputs) out.b.push_back(static_cast<int8_t>(o.type));
  // Links are written one higher than stored, so a link to node 0 is written as 1.
  for (const NodeSpec& n : nodes)
    for (const InputSpec& in : n.inputs) out.s.push_back(static_cast<int16_t>(in.link + 1));
  // One mirror entry per input: entry j belongs to output j.
  for (const NodeSpec& n : nodes)
    for (std::size_t j = 0; j < n.inputs.size(); ++j)
      out.s.push_back(static_cast<int16_t>(j < n.outputs.size() ? n.outputs[j].mirrorInput + 1 : 0));
  for (const NodeSpec& n : nodes)
    for (const InputSpec& in : n.inputs) {
      // Only unlinked non-integer inputs land in f; integer inputs and every linked input go to i,
      // where a linked input's cell holds its source output index.
      if (in.type != slotInt && in.link == notLinked)
        out.f.push_back(bitsAsFloat(in.value));
      else
        out.i.push_back(in.value.i);
    }
  // Timelines, then file names, then texts, each in node order.
  for (const NodeSpec& n : nodes)
    if (holds(n, NodeData::clips)) serializeTimeline(n.clips, out);
  for (const NodeSpec& n : nodes)
    if (holds(n, NodeData::file)) appendString(n.text, out);
  for (const NodeSpec& n : nodes)
    if (holds(n, NodeData::text)) appendString(n.text, out);
  return out;
}

}  // namespace show
