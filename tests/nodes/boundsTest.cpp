// Shows whose links feed a node a size, a count or an index that GL cannot
// take (the checker bounds only constants): each loads, draws its frames, and
// says its one line once, naming the node, however many frames it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "nodes/bounds.h"
#include "nodes/nodeTypes.h"
#include "nodes/renderTarget.h"
#include "programs/programTable.h"
#include "programs/programs.h"
#include "show/loadedShow.h"
#include "show/showFile.h"
#include "tests/support/headlessGl.h"
#include "tests/support/playerRun.h"

// The expected messages below spell the size bound as 1 to 8192; this ties the run-time clamp to
// the show checker's own limit, so both always agree.
static_assert(maxRenderTargetSize == show::maxTargetSize, "the run-time bound is the checker's");

namespace {

// A value node giving one value of the given slot type: "int" or "float".
std::string valueNode(const std::string& id, const std::string& type, const std::string& value) {
  // An int slot needs a typed object, while a float slot takes the bare number. For example,
  // valueNode("big", "float", "1e9") puts 1e9 in the inputs, and an int 0 becomes {"type": "int",
  // "value": 0}.
  const std::string input = type == "int" ? "{\"type\": \"int\", \"value\": " + value + "}" : value;
  return "{\"id\": \"" + id + "\", \"type\": \"ValueNode\", \"inputs\": [" + input + "], \"outputs\": [\"" + type +
         "\"]}";
}

// Gives an input that reads output `output` of node `id`. The type defaults to int, which is what
// every width, height and count slot under test takes.
std::string linkTo(const std::string& id, int output, const std::string& type = "int") {
  return "{\"type\": \"" + type + "\", \"link\": {\"node\": \"" + id + "\", \"output\": " + std::to_string(output) +
         "}}";
}

// A constant int input, used for the slots that each case leaves in range.
std::string intValue(int value) { return "{\"type\": \"int\", \"value\": " + std::to_string(value) + "}"; }

// 1e9 as a float, turned into the int 1000000000 by a float-to-int node.
const std::string billion = valueNode("big", "float", "1e9") +
                            ",\n{\"id\": \"v\", \"type\": \"FloatToIntNode\", \"inputs\": [" +
                            linkTo("big", 0, "float") + "], \"outputs\": [\"int\"]}";

// An orbit camera at an infinite distance looks along NaN, which a float-to-int node turns into an int.
const std::string notANumber =
    "{\"id\": \"camera\", \"type\": \"OrbitCameraNode\", \"inputs\": [" + intValue(1) +
    ", 0, 0, -3e38, 0, 0, 3e38, 0, 0, 0, 1, 0, 0, 0, 1], \"outputs\": [\"float\", \"float\", \"float\", \"float\", "
    "\"float\", \"float\", \"float\", \"float\", \"float\", \"float\"]},\n"
    "{\"id\": \"v\", \"type\": \"FloatToIntNode\", \"inputs\": [" +
    linkTo("camera", 3, "float") + "], \"outputs\": [\"int\"]}";

// Each bad value comes from a node called "v": here directly, and in billion and notANumber
// through a float-to-int node of that name.
std::string source(int value) { return valueNode("v", "int", std::to_string(value)); }

// Builds node "n" from a program, a width, a height and raw parameters. The parameters are
// appended as they are, so they must begin with ", ". `outputs` counts its texture outputs; the
// feedback case asks for two.
std::string passNode(const std::string& type, const std::string& program, const std::string& width,
                     const std::string& height, const std::string& parameters, int outputs = 1) {
  std::string outputList = "\"texture\"";
  for (int k = 1; k < outputs; ++k) outputList += ", \"texture\"";
  return "{\"id\": \"n\", \"type\": \"" + type + "\", \"inputs\": [{\"type\": \"program\", \"value\": \"" + program +
         "\"}, " + width + ", " + height + parameters + "], \"outputs\": [" + outputList + "]}";
}

// The third input is the colour texture count; the fourth is always int 0.
std::string targetNode(const std::string& id, const std::string& width, const std::string& height,
                       const std::string& count) {
  return "{\"id\": \"" + id + "\", \"type\": \"TargetNode\", \"inputs\": [" + width + ", " + height + ", " + count +
         ", " + intValue(0) + "], \"outputs\": [\"framebuffer\", \"int\", \"int\"]}";
}

// A node that ends with a framebuffer triple: the target's framebuffer, then the given width and height.
std::string triple(const std::string& width, const std::string& height) {
  // Links to output 0 of a node that must be called "target", so any case using this also declares
  // targetNode("target", ...).
  return linkTo("target", 0, "framebuffer") + ", " + width + ", " + height;
}

// The width and height given here become the viewport that the clear is checked against.
std::string clearNode(const std::string& width, const std::string& height) {
  return "{\"id\": \"n\", \"type\": \"ClearNode\", \"inputs\": [0, 0, 0, " + intValue(0) + ", " +
         triple(width, height) + "], \"outputs\": [\"framebuffer\", \"int\", \"int\"]}";
}

// Every case names "n" as the output, so the node under test is the one the frames draw.
std::string showText(const std::string& nodes, const std::string& output) {
  return "{\"brantivoShow\": 1, \"music\": \"music.ogg\", \"endTime\": 16, \"output\": \"" + output +
         "\", \"nodes\": [\n" + nodes + "\n]}";
}

struct Case {
  const char* name;
  std::string nodes;
  std::string said;  // what the one line says after "node N (TYPE): "
  // The width of the target actually built after clamping; a negative value skips that check for
  // nodes that make no target.
  int32_t width;     // of the render target drawn, where the node makes one; 0 where none is made
};

struct Bounds : ::testing::Test {
  static void SetUpTestSuite() {
    // One small headless context serves every case in the suite, since SetUpTestSuite runs only
    // once.
    ASSERT_TRUE(useHeadlessGl(64, 64));
    // The scopes draw their points only with their program.
    uint32_t cursor = firstStage(0);
    buildProgram(0, cursor);
    glUseProgram(0);
  }
};

Node* nodeNamed(int32_t index) { return index >= 0 && index < graph->nodes.size() ? graph->nodes[index] : nullptr; }

// Returns 0 when the node holds no target and -1 for any other node type. A pyramid reports the
// width of its first level.
int32_t targetWidthOf(Node* node) {
  if (auto* pass = dynamic_cast<PassNode*>(node)) return pass->target ? pass->target->width : 0;
  if (auto* pyramid = dynamic_cast<PyramidPassNode*>(node)) return pyramid->targets[0] ? pyramid->targets[0]->width : 0;
  if (auto* feedback = dynamic_cast<FeedbackPassNode*>(node)) return feedback->target ? feedback->target->width : 0;
  if (auto* target = dynamic_cast<TargetNode*>(node)) return target->target ? target->target->width : 0;
  return -1;
}

TEST_F(Bounds, LinkedValuesBeyondWhatGlTakesAreHeldOrRefusedWithOneLine) {
  GLint drawBuffers = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
  GLint attachments = 0;
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
  // The colour count clamps to the smallest of GL's draw-buffer limit, its attachment limit and
  // maxColorAttachments, so a request of 16 expects that minimum.
  const int32_t colourLimit = std::min({drawBuffers, attachments, maxColorAttachments});
  GLint viewport[2] = {};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // The viewport limit is the smaller of GL's two maximum dimensions, kept as text so it can be
  // spliced into the expected lines.
  const std::string viewportLimit = std::to_string(std::min(viewport[0], viewport[1]));
  // Every case routes its out-of-range value through this one link into the slot it tests.
  const std::string w = linkTo("v", 0);
  const std::string scopesParameters = ", " + w + ", {\"type\": \"texture\", \"value\": 0}, 1";

  // For example, in "pass height NaN" the NaN becomes the int 0, which lies below 1, so 1 is used;
  // the width stays 4 because it is a constant.
  const Case cases[] = {
      {"pass width 0", source(0) + ",\n" + passNode("PassNode", "Checkerboard", w, intValue(4), ", 12, 5"),
       "render target width 0 lies outside 1 to 8192; 1 is used", 1},
      {"pass width -1", source(-1) + ",\n" + passNode("PassNode", "Checkerboard", w, intValue(4), ", 12, 5"),
       "render target width -1 lies outside 1 to 8192; 1 is used", 1},
      {"pass width 1e9", billion + ",\n" + passNode("PassNode", "Checkerboard", w, intValue(4), ", 12, 5"),
       "render target width 1000000000 lies outside 1 to 8192; 8192 is used", 8192},
      {"pass height NaN", notANumber + ",\n" + passNode("PassNode", "Checkerboard", intValue(4), w, ", 12, 5"),
       "render target height 0 lies outside 1 to 8192; 1 is used", 4},
      {"pyramid width 1e9",
       billion + ",\n" +
           passNode("PyramidPassNode", "BloomPyramid", w, intValue(4), ", {\"type\": \"texture\", \"value\": 0}"),
       "render target width 1000000000 lies outside 1 to 8192; 8192 is used", 8192},
      {"feedback width -1",
       source(-1) + ",\n" +
           passNode("FeedbackPassNode", "MirrorHorizontal", w, intValue(4), ", {\"type\": \"texture\", \"value\": 0}",
                    2),
       "render target width -1 lies outside 1 to 8192; 1 is used", 1},
      {"target width 1e9", billion + ",\n" + targetNode("n", w, intValue(4), intValue(1)),
       "render target width 1000000000 lies outside 1 to 8192; no framebuffer is made (output -1)", 0},
      {"target width 0", source(0) + ",\n" + targetNode("n", w, intValue(4), intValue(1)),
       "render target width 0 lies outside 1 to 8192; no framebuffer is made (output -1)", 0},
      {"target colour count 16", source(16) + ",\n" + targetNode("n", intValue(4), intValue(4), w),
       "colour texture count 16 lies outside 1 to " + std::to_string(colourLimit) + "; " + std::to_string(colourLimit) +
           " is used",
       4},
      {"scopes point count 2e9",
       source(2000000000) + ",\n" + passNode("ScopesNode", "Scopes", intValue(8), intValue(4), scopesParameters),
       "point count 2000000000 lies outside 0 to 236544; 236544 is used", -1},
      {"scopes point count -1",
       source(-1) + ",\n" + passNode("ScopesNode", "Scopes", intValue(8), intValue(4), scopesParameters),
       "point count -1 lies outside 0 to 236544; 0 is used", -1},
      {"clear viewport -5",
       source(-5) + ",\n" + targetNode("target", intValue(4), intValue(4), intValue(1)) + ",\n" +
           clearNode(w, intValue(4)),
       "viewport width -5 lies outside 0 to " + viewportLimit + "; 0 is used", -1},
      {"clear viewport 1e9",
       billion + ",\n" + targetNode("target", intValue(4), intValue(4), intValue(1)) + ",\n" +
           clearNode(intValue(4), w),
       "viewport height 1000000000 lies outside 0 to " + viewportLimit + "; " + viewportLimit + " is used", -1},
  };

  // One folder serves every case; each case overwrites show.json before loading it.
  const std::filesystem::path folder = freshFolder("bounds");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder / "show.json";
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      const std::string text = showText(c.nodes, "n");
      std::fputs(text.c_str(), file);
      std::fclose(file);
    }
    std::string error;
    // Loading must succeed, because the checker bounds only constants and every bad value here
    // arrives through a link.
    ASSERT_TRUE(chooseShowFile(path.string(), error)) << error;
    // Capturing runs from the load through all three frames, so a line said on any run of the node
    // is counted.
    testing::internal::CaptureStderr();
    loadShow();
    for (int frame = 0; frame < 3; ++frame) {
      // Every node runs again, as after a seek, with the same values.
      for (int32_t i = 0; i < graph->nodes.size(); ++i) graph->nodes[i]->dirty = true;
      runFrame();
    }
    // Finishes pending GL work before the captured output is read and the target widths are
    // checked.
    glFinish();
    const std::string said = testing::internal::GetCapturedStderr();
    // Each case lists its node under test last, so its index is the node count minus one, and the
    // line must name that index.
    const int32_t index = graph->nodes.size() - 1;
    Node* node = nodeNamed(index);
    ASSERT_NE(node, nullptr);
    // Exactly one newline over three frames proves the line was said once and nothing else was
    // printed.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("node " + std::to_string(index) + " ("), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.width >= 0) {
      EXPECT_EQ(targetWidthOf(node), c.width);
    }
    // Drops the graph and drains any GL errors, so nothing from one case carries into the next.
    destroyGraph();
    while (glGetError() != GL_NO_ERROR) continue;
  }
}

}  // namespace
