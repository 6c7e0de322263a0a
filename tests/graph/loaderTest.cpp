/*
 * Checks the loader's read order by writing small projects into four typed streams and loading
 * them with loadProjectFrom. The streams hold floats, int16s, int32s and int8s, and the strings
 * are stored inside the byte stream. Each case checks the decoded graph, and also that the
 * returned read counts equal every stream's length, so both a missing read and an extra one fail.
 * The shipped project is then loaded to check its counts against shippedProjectSizes and to
 * spot-check values of its 44 nodes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeType.h"
#include "nodes/nodeTypes.h"
#include "show/shippedProject.h"

namespace {

// Hand-made project streams, written in the loader's read order.
struct Streams {
  // F: end time, clip times and the input values that are read as floats.
  std::vector<float> f;
  // S: node count, output node, input counts, links, mirrors and clip and track counts.
  std::vector<int16_t> s;
  // I: int input values, the values of links below -1, and source output indices of linked inputs.
  std::vector<int32_t> i;
  // B: type codes, output counts, slot types, timeline bytes and then the strings.
  std::vector<int8_t> b;
  // String bytes held in b, terminators included, so a test can split b's length into plain bytes
  // and string bytes.
  int32_t stringBytes = 0;

  // Stores an int's bit pattern as a float, for inputs whose int value the loader takes from the
  // bits of an F entry.
  void fBits(int32_t bits) {
    float v;
    std::memcpy(&v, &bits, 4);
    f.push_back(v);
  }
  void string(const char* text) {
    for (const char* p = text; *p; ++p) b.push_back(*p);
    b.push_back(0);
    // Each string counts its length plus the terminator, so "a.png" counts 6.
    stringBytes += static_cast<int32_t>(std::strlen(text)) + 1;
  }
};

struct LoaderCase {
  const char* name;
  std::function<void(Streams&)> write;
  std::function<void()> check;
};

// Updated by recordTextFontStep, which is passed to the loader as its font step; the counter is
// reset for each case and the names are cleared on each call.
int textFontSteps = 0;
std::vector<std::string> namesSeenAtTextFontStep;

void recordTextFontStep() {
  ++textFontSteps;
  namesSeenAtTextFontStep.clear();
  for (int32_t n = 0; n < graph->nodes.size(); ++n) {
    // A still-null name lists as "" for an image and "(none)" for a text, so the list shows which
    // strings had been read when the step ran.
    if (auto* image = dynamic_cast<ImageNode*>(graph->nodes[n]))
      namesSeenAtTextFontStep.push_back(image->fileName ? image->fileName : "");
    if (auto* text = dynamic_cast<TextNode*>(graph->nodes[n]))
      namesSeenAtTextFontStep.push_back(text->text ? text->text : "(none)");
  }
}

Node& node(int32_t index) { return *graph->nodes[index]; }

// Header for one node of the given type with its counts and slot types.
void oneNode(Streams& st, NodeType type, std::vector<int8_t> inputTypes, std::vector<int8_t> outputTypes) {
  st.f.push_back(10.0f);  // end time
  st.s.push_back(1);      // node count
  st.s.push_back(0);      // output node
  // Per node follow its type code in B, its input count in S and its output count in B, then in B
  // all input types and after them all output types; the caller writes links, mirrors and values.
  st.b.push_back(static_cast<int8_t>(typeCode(type)));
  st.s.push_back(static_cast<int16_t>(inputTypes.size()));
  st.b.push_back(static_cast<int8_t>(outputTypes.size()));
  st.b.insert(st.b.end(), inputTypes.begin(), inputTypes.end());
  st.b.insert(st.b.end(), outputTypes.begin(), outputTypes.end());
}

const LoaderCase loaderCases[] = {
    {"unlinked float from F, link below -1 from I, int from I, program index as F's bits",
     [](Streams& st) {
       oneNode(st, NodeType::value, {slotFloat, slotFloat, slotInt, slotProgram, slotTexture}, {slotFloat});
       st.s.insert(st.s.end(), {0, -31336, 0, 0, 0});  // links: -1, -31337, -1, -1, -1
       st.s.insert(st.s.end(), {0, 0, 0, 0, 0});       // mirrors
       // Unlinked values follow in input order, each from the stream its kind picks: float and
       // texture from F, int and a link below -1 from I, program as the int bits of an F entry.
       st.f.push_back(2.5f);                           // input 0
       st.i.push_back(77);                             // input 1 (link -31337)
       st.i.push_back(-5);                             // input 2 (int)
       st.fBits(44);                                   // input 3 (program)
       st.f.push_back(0.0f);                           // input 4 (texture)
     },
     [] {
       Node& n = node(0);
       EXPECT_EQ(endTime, 10.0f);
       EXPECT_EQ(outputNode, 0);
       EXPECT_EQ(n.inputs[0].link, -1);
       EXPECT_EQ(n.inputs[0].value.f, 2.5f);
       EXPECT_EQ(n.inputs[1].link, -31337);
       EXPECT_EQ(n.inputs[1].value.i, 77);
       EXPECT_EQ(n.inputs[2].value.i, -5);
       EXPECT_EQ(n.inputs[3].value.i, 44);
       // The texture's float 0 reads back as int 0.
       EXPECT_EQ(n.inputs[4].value.i, 0);
       // A loaded node starts dirty, so the first frame runs it.
       EXPECT_TRUE(n.dirty);
     }},
    {"linked input holds the source output index from I",
     [](Streams& st) {
       st.f.push_back(1.0f);
       // Two nodes with output node 1, both of type code 2.
       st.s.insert(st.s.end(), {2, 1});
       st.b.insert(st.b.end(), {2, 2});
       // Input counts 0 and 1 in S, then output counts 3 and 1 in B.
       st.s.insert(st.s.end(), {0, 1});
       st.b.insert(st.b.end(), {3, 1});
       st.b.insert(st.b.end(), {slotFloat});                                   // node 1 input type
       st.b.insert(st.b.end(), {slotFloat, slotFloat, slotFloat, slotFloat});  // output types
       st.s.push_back(1);                                                      // node 1 input 0 <- node 0
       st.s.push_back(0);
       st.i.push_back(2);  // output 2
     },
     [] {
       // Stored link 1 became node 0, and the int value holds the output index taken from I.
       EXPECT_EQ(node(1).inputs[0].link, 0);
       EXPECT_EQ(node(1).inputs[0].value.i, 2);
       EXPECT_EQ(node(0).inputCount, 0);
       EXPECT_EQ(node(0).outputCount, 3);
     }},
    {"mirror entries: one per input, beyond the output count they have no effect",
     [](Streams& st) {
       st.f.push_back(1.0f);
       st.s.insert(st.s.end(), {2, 1});
       st.b.insert(st.b.end(), {2, 2});
       st.s.insert(st.s.end(), {2, 3});           // input counts
       st.b.insert(st.b.end(), {20, 1});          // output counts
       st.b.insert(st.b.end(), {1, 1, 1, 1, 1});  // input types
       st.b.insert(st.b.end(), 21, int8_t{1});    // output types
       st.s.insert(st.s.end(), {0, 0, 0, 0, 0});  // links
       st.s.insert(st.s.end(), {2, 1, 3, 3, 3});  // mirrors: node 0 out 0 = in 1, out 1 = in 0; node 1 out 0 = in 2
       st.f.insert(st.f.end(), {1, 2, 3, 4, 5});
     },
     [] {
       // Entry k of a node's mirror list makes output k mirror input entry minus one; node 1's
       // entries at positions 1 and 2 fall past its single output.
       EXPECT_EQ(node(0).outputs[0].mirrorInput, 1);
       EXPECT_EQ(node(0).outputs[1].mirrorInput, 0);
       // Outputs past the node's mirror list keep -1.
       for (int j = 2; j < 20; ++j) EXPECT_EQ(node(0).outputs[j].mirrorInput, -1);
       EXPECT_EQ(node(1).outputs[0].mirrorInput, 2);
       EXPECT_EQ(node(1).outputs[1].mirrorInput, -1);
       EXPECT_EQ(node(1).outputs[2].mirrorInput, -1);
       // With every input unlinked, the five floats are read in input order across both nodes, so
       // node 1's last input gets 5.
       EXPECT_EQ(node(1).inputs[2].value.f, 5.0f);
     }},
    {"timeline: componentCount 3 takes values, componentCount 0 only times and flags",
     [](Streams& st) {
       // With no inputs, no links, mirrors or values come before the timeline's clip data.
       oneNode(st, NodeType::timeline, {}, {1, 1, 1});
       // With one clip: S clip count; F start and length; B interpolation and blend; S track
       // count; B targets, component counts and key counts; F key times; B flags; F values.
       st.s.push_back(1);                            // clips
       st.f.insert(st.f.end(), {4, 2});              // start, length
       st.b.insert(st.b.end(), {1, 0});              // interpolation, blend
       st.s.push_back(2);                            // tracks
       st.b.insert(st.b.end(), {0, 2});              // targets
       st.b.insert(st.b.end(), {3, 0});              // component counts
       st.b.insert(st.b.end(), {2, 2});              // key counts
       st.f.insert(st.f.end(), {0, 1, 0.5f, 1.5f});  // times
       st.b.insert(st.b.end(), {0, -92, 7, 8});      // flags (164 as a raw byte)
       st.f.insert(st.f.end(), {1, 2, 3, 4, 5, 6});  // values of track 0 only
     },
     [] {
       auto& t = static_cast<TimelineNode&>(node(0));
       ASSERT_EQ(t.clips.size(), 1);
       const Clip& clip = t.clips[0];
       EXPECT_EQ(clip.start, 4);
       EXPECT_EQ(clip.length, 2);
       EXPECT_EQ(clip.interpolation, 1);
       ASSERT_EQ(clip.tracks.size(), 2);
       // Track 0 holds six values, three for each of its two keys, and key 1's third value is the
       // last of them, 6.
       EXPECT_EQ(clip.tracks[0].keys[1].values[2], 6);
       // The flag byte -92 keeps its raw bits and reads as 164 when unsigned.
       EXPECT_EQ(static_cast<uint8_t>(clip.tracks[0].keys[1].flags), 164);
       EXPECT_EQ(clip.tracks[1].keys[1].time, 1.5f);
       // A track with component count 0 gets keys with times and flags but no values.
       EXPECT_EQ(clip.tracks[1].keys[0].values.size(), 0);
     }},
    {"strings: image names in node order, the font step, then texts in node order",
     [](Streams& st) {
       st.f.push_back(1.0f);
       // Four nodes with output node 0; per the check, nodes 0 and 2 are text nodes and nodes 1
       // and 3 image nodes.
       st.s.insert(st.s.end(), {4, 0});
       st.b.insert(st.b.end(), {8, 16, 8, 16});
       // No inputs; nodes 1 and 3 have one texture output each.
       st.s.insert(st.s.end(), {0, 0, 0, 0});
       st.b.insert(st.b.end(), {0, 1, 0, 1});
       st.b.insert(st.b.end(), {slotTexture, slotTexture});
       // The strings follow the other bytes in B: image file names first, then texts.
       st.string("a.png");
       st.string("b.png");
       st.string("first");
       st.string("second");
     },
     [] {
       EXPECT_STREQ(static_cast<ImageNode&>(node(1)).fileName, "a.png");
       EXPECT_STREQ(static_cast<ImageNode&>(node(3)).fileName, "b.png");
       EXPECT_STREQ(static_cast<TextNode&>(node(0)).text, "first");
       EXPECT_STREQ(static_cast<TextNode&>(node(2)).text, "second");
       EXPECT_EQ(textFontSteps, 1);
       // At the font step both images already have names while both texts are still null.
       EXPECT_EQ(namesSeenAtTextFontStep, (std::vector<std::string>{"(none)", "a.png", "(none)", "b.png"}));
     }},
    {"no nodes: nothing loaded, the stored output node kept for the driver to reject",
     [](Streams& st) {
       st.f.push_back(3.0f);
       // A node count of 0 with a stored output node of 5.
       st.s.insert(st.s.end(), {0, 5});
     },
     [] {
       EXPECT_EQ(graph->nodes.size(), 0);
       EXPECT_EQ(outputNode, 5);
       runFrame();
       // runFrame rejects the out-of-range output node and sets it to -1.
       EXPECT_EQ(outputNode, -1);
     }},
};

TEST(LoaderTest, ReadOrderRules) {
  for (const LoaderCase& c : loaderCases) {
    // Failures carry the case's name.
    SCOPED_TRACE(c.name);
    Streams st;
    c.write(st);
    // Each case loads into a fresh graph that is destroyed at the end of the iteration.
    createGraph();
    textFontSteps = 0;
    const ProjectReadCounts read =
        loadProjectFrom(ProjectStreams{st.f.data(), st.s.data(), st.i.data(), st.b.data()}, recordTextFontStep);
    EXPECT_EQ(read.f, static_cast<int32_t>(st.f.size()));
    EXPECT_EQ(read.s, static_cast<int32_t>(st.s.size()));
    EXPECT_EQ(read.i, static_cast<int32_t>(st.i.size()));
    // Strings sit inside B, so the plain byte reads and the string bytes together make up its
    // length.
    EXPECT_EQ(read.b + read.stringBytes, static_cast<int32_t>(st.b.size()));
    EXPECT_EQ(read.stringBytes, st.stringBytes);
    c.check();
    destroyGraph();
  }
}

struct ShippedProjectTest : ::testing::Test {
  ProjectReadCounts read{};
  void SetUp() override {
    createGraph();
    // The shipped project is loaded with no font step callback.
    read = loadProjectFrom(shippedProjectStreams(), nullptr);
  }
  void TearDown() override { destroyGraph(); }
};

TEST_F(ShippedProjectTest, ReadsExactlyTheSerializedElements) {
  // The read counts must match the embedded stream sizes for each stream, so the loader consumes
  // all of the shipped data and nothing past it.
  EXPECT_EQ(read.f, 848);
  EXPECT_EQ(read.s, 1150);
  EXPECT_EQ(read.i, 220);
  EXPECT_EQ(read.b, 1192);
  EXPECT_EQ(read.stringBytes, 204);
  EXPECT_EQ(shippedProjectSizes.f, 848u);
  EXPECT_EQ(shippedProjectSizes.s, 1150u);
  EXPECT_EQ(shippedProjectSizes.i, 220u);
  EXPECT_EQ(shippedProjectSizes.b, 1192u);
  EXPECT_EQ(shippedProjectSizes.stringBytes, 204u);
}

TEST_F(ShippedProjectTest, DecodesTheShowsGraph) {
  ASSERT_EQ(graph->nodes.size(), 44);
  EXPECT_EQ(outputNode, 20);
  EXPECT_EQ(endTime, 140.0f);
  // An input linked at -31337 keeps its own value, here 0 on a framebuffer input.
  EXPECT_EQ(node(6).inputs[4].link, -31337);
  EXPECT_EQ(node(6).inputs[4].type, slotFramebuffer);
  EXPECT_EQ(node(6).inputs[4].value.i, 0);
  auto* timeline = dynamic_cast<TimelineNode*>(graph->nodes[43]);
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->clips.size(), 17);
  EXPECT_EQ(timeline->outputCount, 20);
  EXPECT_EQ(timeline->clips[16].tracks[2].keys[7].values[0], 0.146753f);
  EXPECT_EQ(static_cast<uint8_t>(timeline->clips[6].tracks[0].keys[3].flags), 231);
  EXPECT_EQ(node(10).inputs[4].link, 10) << "the feedback pass reads its own history output";
  // Its int value names its own output 1.
  EXPECT_EQ(node(10).inputs[4].value.i, 1);
  EXPECT_EQ(node(2).inputCount, 128);
  EXPECT_EQ(node(2).inputs[0].value.i, 44);
  // Node 2's output 0 mirrors input 125 of its 128.
  EXPECT_EQ(node(2).outputs[0].mirrorInput, 125);
  EXPECT_EQ(node(5).inputCount, 127);
  // A program input gets its value from an F entry's bits, as in the first loader case, here 36.
  EXPECT_EQ(node(30).inputs[0].type, slotProgram);
  EXPECT_EQ(node(30).inputs[0].value.i, 36);
  EXPECT_NE(dynamic_cast<SwitchNode*>(graph->nodes[31]), nullptr);
  EXPECT_NE(dynamic_cast<ScopesNode*>(graph->nodes[20]), nullptr);

  const char* images[] = {"data/quorvelin1.png",  "data/quorvelin2.png",  "data/quorvelin3a.png",
                          "data/quorvelin3b.png", "data/quorvelin3c.png", "data/quorvelin3d.png",
                          "data/quorvelin3e.png", "data/quorvelin3f.png", "data/quorvelin3g.png"};
  const int imageNodes[] = {28, 32, 33, 34, 36, 37, 38, 39, 40};
  // The nine image nodes get their file names in node order.
  for (int k = 0; k < 9; ++k) EXPECT_STREQ(static_cast<ImageNode&>(node(imageNodes[k])).fileName, images[k]);
  EXPECT_STREQ(static_cast<TextNode&>(node(24)).text, "QVN");
  EXPECT_STREQ(static_cast<TextNode&>(node(27)).text, "VESK & TORAN");
}

}  // namespace
