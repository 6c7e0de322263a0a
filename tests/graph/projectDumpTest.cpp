// The whole decoded shipped project against a readable listing of every
// node, input, link, mirror, value, clip, track and key, so that any change
// to the embedded data shows up as a changed line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"
#include "show/shippedProject.h"

namespace {

// The type code of a node, found by comparing with what each factory makes.
int typeCodeOf(const Node& n) {
  for (int code = 0; code < nodeTypeCount; ++code) {
    Node* probe = nodeFactories[code]();
    const bool same = typeid(*probe) == typeid(n);
    delete probe;
    if (same) return code;
  }
  return -1;
}

const char* slotName(int32_t type) {
  switch (type) {
    case slotInt: return "int";
    case slotFloat: return "float";
    case slotTexture: return "texture";
    case slotImage: return "image";
    case slotBuffer: return "buffer";
    case slotProgram: return "program";
    case slotFramebuffer: return "framebuffer";
  }
  return "type?";
}

// The shortest decimal that reads back as the same float.
std::string number(float v) {
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

// A float slot's own value as a float; every other kind as its integer bits.
std::string ownValue(int32_t type, Cell value) { return type == slotFloat ? number(value.f) : std::to_string(value.i); }

void listTimeline(std::ostream& out, const TimelineNode& timeline) {
  for (int32_t c = 0; c < timeline.clips.size(); ++c) {
    const Clip& clip = timeline.clips[c];
    out << "  clip " << c << ": start " << number(clip.start) << ", length " << number(clip.length)
        << ", interpolation " << clip.interpolation << ", blend " << clip.blendMode << "\n";
    for (int32_t t = 0; t < clip.tracks.size(); ++t) {
      const Track& track = clip.tracks[t];
      out << "    track " << t << ": outputs " << track.target << ".." << track.target + track.componentCount - 1
          << "\n";
      for (int32_t k = 0; k < track.keys.size(); ++k) {
        const Key& key = track.keys[k];
        out << "      key at " << number(key.time) << ", flags " << int(static_cast<uint8_t>(key.flags)) << ":";
        for (int32_t v = 0; v < key.values.size(); ++v) out << " " << number(key.values[v]);
        out << "\n";
      }
    }
  }
}

void listNode(std::ostream& out, int32_t index, const Node& n) {
  const int code = typeCodeOf(n);
  out << "node " << index << ": " << (code >= 0 ? nodeTraitsTable[code].name : "unknown") << ", " << n.inputCount
      << " inputs, " << n.outputCount << " outputs\n";
  for (int32_t i = 0; i < n.inputCount; ++i) {
    const InputSlot& in = n.inputs[i];
    out << "  input " << i << " " << slotName(in.type);
    if (in.link >= 0)
      out << " <- node " << in.link << " output " << in.value.i << "\n";
    else
      out << (in.link == notLinked ? "" : " link " + std::to_string(in.link)) << " = " << ownValue(in.type, in.value)
          << "\n";
  }
  for (int32_t j = 0; j < n.outputCount; ++j) {
    const OutputSlot& o = n.outputs[j];
    out << "  output " << j << " " << slotName(o.type);
    if (o.mirrorInput != -1) out << " mirrors input " << o.mirrorInput;
    if (o.value.i != 0) out << " = " << ownValue(o.type, o.value);
    out << "\n";
  }
  if (code == 8) out << "  text \"" << static_cast<const TextNode&>(n).text << "\"\n";
  if (code == 16) out << "  file \"" << static_cast<const ImageNode&>(n).fileName << "\"\n";
  if (code == 17) listTimeline(out, static_cast<const TimelineNode&>(n));
}

std::string listShippedProject() {
  std::ostringstream out;
  out << "end time " << number(endTime) << "\noutput node " << outputNode << "\n";
  for (int32_t i = 0; i < graph->nodes.size(); ++i) listNode(out, i, *graph->nodes[i]);
  return out.str();
}

// The listing was generated once from the loaded show and reviewed against
// the show's tables. After a deliberate change to the show, review the new
// listing written beside the test output and copy it over the fixture.
TEST(ShippedProjectListing, DecodedProjectMatchesTheReviewedListing) {
  createGraph();
  loadProjectFrom(shippedProjectStreams(), nullptr);
  const std::string actual = listShippedProject();
  destroyGraph();
  const std::string fixture = std::string(BRANTIVO_SOURCE_DIR) + "/tests/graph/data/shippedProject.txt";
  std::ifstream in(fixture);
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return;
  const std::string written = std::string(BRANTIVO_BUILD_DIR) + "/tests/shippedProject.actual.txt";
  std::ofstream(written) << actual;
  std::istringstream a(actual), e(expected.str());
  std::string lineA, lineE;
  int line = 1;
  while (std::getline(a, lineA) && std::getline(e, lineE) && lineA == lineE) ++line;
  ADD_FAILURE() << "the decoded project differs from " << fixture << " from line " << line << ":\n  expected: " << lineE
                << "\n  actual:   " << lineA << "\nthe whole listing is in " << written;
}

}  // namespace
