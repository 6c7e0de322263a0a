/*
 * Reads a project from four typed streams (floats, shorts, ints, bytes) field by field. Each pass
 * walks every node for one field before the next field starts, so the data is stored by field
 * rather than by node. Nodes come from factories indexed by their type byte and are pushed onto
 * graph->nodes, so the graph must already exist. nodeTraitsTable decides which nodes also read a
 * timeline, a file name or a text. The counts returned give how many elements of each stream were
 * used, with the byte stream split at the point where the strings begin.
 */
#include "graph/loader.h"

#include <cstring>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"

float endTime = 0;

namespace {

// at moves forward as values are read; start stays put so the counts consumed can be worked out at
// the end.
struct Reader {
  ProjectStreams at;
  const ProjectStreams start;

  float f() { return *at.f++; }
  // Takes the next float slot's 4 bytes as an integer without converting them, and still advances
  // the float stream.
  int32_t fBits() {
    int32_t bits;
    std::memcpy(&bits, at.f++, 4);
    return bits;
  }
  int16_t s() { return *at.s++; }
  int32_t i() { return *at.i++; }
  int8_t b() { return *at.b++; }
  // The text is NUL-terminated inside the byte stream itself; the returned pointer points into
  // that stream and reading moves past the terminator.
  const char* string() {
    const char* text = reinterpret_cast<const char*>(at.b);
    at.b += std::strlen(text) + 1;
    return text;
  }
};

template <class Step>
void forEachNode(int32_t count, Step step) {
  for (int32_t n = 0; n < count; ++n) step(n, *graph->nodes[n]);
}

// Whether node n holds `data` beyond its slots; the arrays come checked, so
// every code in them is a type.
bool holds(const DynArray<int8_t>& typeCodes, int32_t n, NodeData data) {
  return nodeTraitsTable[typeCodes[n]].data == data;
}

// Clip fields come as whole columns (all starts, then all lengths, interpolations, blend modes,
// track counts), then the track columns. For example, two clips with 1 and 2 tracks give 3 target
// bytes, then 3 component counts, then 3 key counts. Each key finally takes componentCount floats.
void readTimeline(Reader& r, TimelineNode& node) {
  const int16_t clipCount = r.s();
  DynArray<Clip>& clips = node.clips;
  for (int32_t c = 0; c < clipCount; ++c) clips.push(Clip{});
  for (int32_t c = 0; c < clipCount; ++c) clips[c].start = r.f();
  for (int32_t c = 0; c < clipCount; ++c) clips[c].length = r.f();
  for (int32_t c = 0; c < clipCount; ++c) clips[c].interpolation = r.b();
  for (int32_t c = 0; c < clipCount; ++c) clips[c].blendMode = r.b();
  for (int32_t c = 0; c < clipCount; ++c) {
    const int16_t trackCount = r.s();
    for (int32_t t = 0; t < trackCount; ++t) clips[c].tracks.push(Track{});
  }
  auto eachTrack = [&](auto step) {
    for (int32_t c = 0; c < clipCount; ++c)
      for (int32_t t = 0; t < clips[c].tracks.size(); ++t) step(clips[c].tracks[t]);
  };
  eachTrack([&](Track& track) { track.target = r.b(); });
  eachTrack([&](Track& track) { track.componentCount = r.b(); });
  eachTrack([&](Track& track) {
    // The key count is a signed byte, so a track holds at most 127 keys.
    const int8_t keyCount = r.b();
    for (int32_t k = 0; k < keyCount; ++k) track.keys.push(Key{});
  });
  eachTrack([&](Track& track) {
    for (int32_t k = 0; k < track.keys.size(); ++k) track.keys[k].time = r.f();
  });
  eachTrack([&](Track& track) {
    for (int32_t k = 0; k < track.keys.size(); ++k) track.keys[k].flags = r.b();
  });
  eachTrack([&](Track& track) {
    for (int32_t k = 0; k < track.keys.size(); ++k)
      for (int32_t v = 0; v < track.componentCount; ++v) track.keys[k].values.push(r.f());
  });
}

}  // namespace

ProjectReadCounts loadProjectFrom(const ProjectStreams& streams, void (*textFontStep)(), const NodeFactory* factories) {
  Reader r{streams, streams};
  endTime = r.f();
  const int32_t nodeCount = r.s();
  // Stored as a short; -1 means no output node, and runFrame clears an index that is out of range.
  outputNode = r.s();

  DynArray<int8_t> typeCodes;
  for (int32_t n = 0; n < nodeCount; ++n) {
    const int8_t code = r.b();
    typeCodes.push(code);
    graph->nodes.push(factories[code]());
  }
  forEachNode(nodeCount, [&](int32_t, Node& node) { node.inputCount = r.s(); });
  forEachNode(nodeCount, [&](int32_t, Node& node) { node.outputCount = r.b(); });
  forEachNode(nodeCount, [&](int32_t, Node& node) {
    for (int32_t k = 0; k < node.inputCount; ++k) node.inputs[k].type = r.b();
  });
  forEachNode(nodeCount, [&](int32_t, Node& node) {
    for (int32_t k = 0; k < node.outputCount; ++k) node.outputs[k].type = r.b();
  });
  forEachNode(nodeCount, [&](int32_t, Node& node) {
    // Links are stored 1-based with 0 for none, so subtracting 1 gives the node index or -1.
    for (int32_t k = 0; k < node.inputCount; ++k) node.inputs[k].link = r.s() - 1;
  });
  forEachNode(nodeCount, [&](int32_t, Node& node) {
    for (int32_t k = 0; k < node.inputCount; ++k) {
      // One mirror entry is read for each input to keep the stream in step, but it is kept only
      // where an output with the same index exists.
      const int32_t mirror = r.s() - 1;
      if (k < node.outputCount) node.outputs[k].mirrorInput = mirror;
    }
  });
  forEachNode(nodeCount, [&](int32_t, Node& node) {
    for (int32_t k = 0; k < node.inputCount; ++k) {
      // Unlinked inputs that are not integers take their value from the float stream; linked or
      // integer inputs take it from the int stream.
      InputSlot& input = node.inputs[k];
      // The 4 bytes are kept as they are: a program index stored in F is
      // already an integer's bits.
      input.value.i = (input.type != slotInt && input.link == notLinked) ? r.fBits() : r.i();
    }
  });
  forEachNode(nodeCount, [&](int32_t n, Node& node) {
    if (holds(typeCodes, n, NodeData::clips)) readTimeline(r, static_cast<TimelineNode&>(node));
  });
  // Measured before any string is read, so the byte count is split into timeline bytes and string
  // bytes.
  const int32_t bBytes = static_cast<int32_t>(r.at.b - r.start.b);
  forEachNode(nodeCount, [&](int32_t n, Node& node) {
    if (holds(typeCodes, n, NodeData::file)) static_cast<ImageNode&>(node).fileName = r.string();
  });
  // Called, when given, after the file names and before the texts are read.
  if (textFontStep) textFontStep();
  forEachNode(nodeCount, [&](int32_t n, Node& node) {
    if (holds(typeCodes, n, NodeData::text)) static_cast<TextNode&>(node).text = r.string();
  });
  return ProjectReadCounts{static_cast<int32_t>(r.at.f - r.start.f), static_cast<int32_t>(r.at.s - r.start.s),
                           static_cast<int32_t>(r.at.i - r.start.i), bBytes,
                           static_cast<int32_t>(r.at.b - r.start.b) - bBytes};
}
