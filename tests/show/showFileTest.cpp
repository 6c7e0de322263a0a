/*
 * Tests the show-file format from several sides: reading a show back into the same project arrays
 * and text, the one-line message each fault gets with its line and column, the limits on sizes,
 * depth, tempo and paths, the file-system checks, and whether the format document still matches
 * the node traits table. Most cases edit one fixture show through `edit` and `replaced`, then read
 * it with `show::parseShowText` or `show::readShowFile`. Tests that touch disk derive from
 * `ShowFolder`, which gives each run a fresh temporary folder. The last test starts the player
 * itself through `runPlayer` and checks its exit code and output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"
#include "platform/messages.h"
#include "show/shippedProject.h"
#include "show/showFile.h"
#include "show/showNames.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// Copies `count` elements starting at `start` into a vector, so a raw embedded stream can be
// compared with `==` against a serialized array.
template <class T>
std::vector<T> elements(const T* start, std::size_t count) {
  return std::vector<T>(start, start + count);
}

// Round trip of the shipped show: written to text, parsed again, serialized, and then compared
// against the arrays embedded in the player.
TEST(ShowFile, ExportedShippedShowReadsBackToTheSameArraysAndText) {
  const std::string text = show::writeShowText(show::shippedShowDocument());
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(text, "shipped.json", read, error)) << error;
  EXPECT_EQ(read.title, "Brantivo");
  EXPECT_EQ(read.music, "music.ogg");
  EXPECT_EQ(read.beatsPerMinute, 127);

  // The parsed project is serialized again so it can be compared with the embedded streams one
  // stream at a time.
  const show::SerializedProject arrays = show::serialize(read.project);
  const ProjectStreams embedded = shippedProjectStreams();
  const ShippedProjectSizes& sizes = shippedProjectSizes;
  EXPECT_EQ(arrays.f.size(), sizes.f);
  EXPECT_EQ(arrays.s.size(), sizes.s);
  EXPECT_EQ(arrays.i.size(), sizes.i);
  // The `b` array carries the string bytes after the `b` stream, so its length is the sum of both
  // sizes. This is a hard assert because the `memcmp` and the comparisons below read that many
  // elements.
  ASSERT_EQ(arrays.b.size(), sizes.b + sizes.stringBytes);
  // Byte for byte, so that -0.0 and NaN payloads would count too.
  EXPECT_EQ(std::memcmp(arrays.f.data(), embedded.f, sizes.f * 4), 0);
  // `elements` turns each pointer and length into a vector, so a mismatch is reported element by
  // element.
  EXPECT_EQ(arrays.s, elements(embedded.s, sizes.s));
  EXPECT_EQ(arrays.i, elements(embedded.i, sizes.i));
  EXPECT_EQ(arrays.b, elements(embedded.b, sizes.b + sizes.stringBytes));

  read.title = "Brantivo";
  // Writing the document that was read must reproduce the exact text. If the writer or the parser
  // dropped or reordered a field, this would fail.
  EXPECT_EQ(show::writeShowText(read), text) << "writing what was read gives the same file";
}

TEST(ShowFile, TempoGivesTheSamplesPerBeat) {
  // The tempo maps to samples per beat as 44100 * 60 / bpm. At 127 that is 2646000 / 127 =
  // 20834.645669291338. This one case uses exact `EXPECT_EQ`, so the result must match to the last
  // bit.
  EXPECT_EQ(samplesPerBeatAt(127), 20834.645669291338);
  EXPECT_DOUBLE_EQ(samplesPerBeatAt(120), 22050);
  EXPECT_DOUBLE_EQ(samplesPerBeatAt(140), 44100.0 * 60 / 140);
}

// A small show that passes every check: a timeline animating a noise pass,
// a picture, a title drawn into the window, all blended into the window.
const char* const goodShow = R"({
  // what a person writes by hand
  "brantivoShow": 1,
  "title": "Fixture",
  "music": "music.ogg",
  "beatsPerMinute": 120,
  "endTime": 16,
  "output": "screen",
  "nodes": [
    {"id": "time", "type": "MusicTimeNode", "outputs": ["float"]},
    {"id": "timeline", "type": "TimelineNode",
     "inputs": [{"link": {"node": "time", "output": 0}}, 0],
     "outputs": ["float", "float", "float"],
     "clips": [
       {"start": 0, "length": 8, "interpolation": "linear", "combine": "set", "tracks": [
         {"target": 0, "components": 2, "keys": [
           {"time": 0, "values": [0, 1]},
           {"time": 8, "values": [1, 0], "flags": 3}
         ]}
       ]}
     ]},
    {"id": "noise", "type": "PassNode",
     "inputs": [{"type": "program", "value": "ValueNoise"}, {"type": "int", "value": 320},
                {"type": "int", "value": 180}, {"link": {"node": "timeline", "output": 1}}, 1, 2, 3, 4],
     "outputs": ["texture"]},
    {"id": "logo", "type": "ImageNode", "outputs": ["texture"], "file": "data/logo.png"},
    {"id": "window", "type": "ClearNode",
     "inputs": [0, 0, 0, {"type": "int", "value": 1}, {"type": "framebuffer", "link": -31337, "value": 0},
                {"type": "int", "value": 320}, {"type": "int", "value": 180}],
     "outputs": [{"type": "framebuffer", "mirror": 4}, {"type": "int", "mirror": 5}, {"type": "int", "mirror": 6}]},
    {"id": "title", "type": "TextNode",
     "inputs": [0, 0, 0.2, 1, 1, 1, 1, {"type": "framebuffer", "link": {"node": "window", "output": 0}},
                {"type": "int", "link": {"node": "window", "output": 1}},
                {"type": "int", "link": {"node": "window", "output": 2}}],
     "outputs": [{"type": "framebuffer", "mirror": 7}, {"type": "int", "mirror": 8}, {"type": "int", "mirror": 9}],
     "text": "Hello"},
    {"id": "screen", "type": "ScreenPassNode",
     "inputs": [{"type": "program", "value": "BlendModes"},
                {"type": "texture", "link": {"node": "noise", "output": 0}},
                {"type": "texture", "link": {"node": "logo", "output": 0}},
                0.5, 1,
                {"type": "framebuffer", "link": {"node": "title", "output": 0}},
                {"type": "int", "link": {"node": "title", "output": 1}},
                {"type": "int", "link": {"node": "title", "output": 2}}],
     "outputs": [{"type": "framebuffer", "mirror": 5}, {"type": "int", "mirror": 6}, {"type": "int", "mirror": 7}]}
  ]
}
)";

// Replaces only the first occurrence of `from`. If `from` is missing, a non-fatal failure is
// recorded and the text comes back unchanged, so a stale edit shows up as a failure and not as a
// silent pass.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "the fixture has no '" << from << "'";
  else
    text.replace(at, from.size(), to);
  return text;
}

// Joins `count` copies of `item` with `separator` placed only between them. A count of 0 gives an
// empty string, and an empty separator gives plain concatenation, as the nesting cases use.
std::string repeated(const std::string& item, int count, const char* separator = ", ") {
  std::string out;
  // The separator goes before every item except the first (`k` is 0 only for the first).
  for (int k = 0; k < count; ++k) out += (k ? separator : "") + item;
  return out;
}

// In the good show the nodes get indices by their order in the file: time 0, timeline 1, noise 2,
// logo 3, window 4, title 5, screen 6.
TEST(ShowFile, GoodShowLoadsIntoTheGraph) {
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(goodShow, "good.json", read, error)) << error;
  EXPECT_EQ(read.beatsPerMinute, 120);
  // The `"output": "screen"` name resolves to that node's index, 6.
  EXPECT_EQ(read.project.outputNode, 6);
  const show::SerializedProject arrays = show::serialize(read.project);
  // `loadProjectFrom` fills the global `graph` that `createGraph` makes. `destroyGraph` at the end
  // releases it again for the next test.
  createGraph();
  const ProjectReadCounts counts =
      loadProjectFrom({arrays.f.data(), arrays.s.data(), arrays.i.data(), arrays.b.data()}, nullptr);
  ASSERT_EQ(graph->nodes.size(), 7);
  // The loader must consume exactly as many floats as the serializer wrote, no more and no fewer.
  EXPECT_EQ(static_cast<std::size_t>(counts.f), arrays.f.size());
  // A link written as a bare number in the file passes through to the loaded input unchanged.
  EXPECT_EQ(graph->nodes[4]->inputs[4].link, -31337);
  // The screen node's `{"node": "noise"}` link becomes the index of "noise", which is 2.
  EXPECT_EQ(graph->nodes[6]->inputs[1].link, 2);
  EXPECT_EQ(graph->nodes[6]->outputs[0].mirrorInput, 5);
  EXPECT_STREQ(static_cast<ImageNode*>(graph->nodes[3])->fileName, "data/logo.png");
  EXPECT_STREQ(static_cast<TextNode*>(graph->nodes[5])->text, "Hello");
  // The second key of the timeline's only track. The test checks its second value (0) and its
  // flags (3) as written in the fixture.
  const auto& key = static_cast<TimelineNode*>(graph->nodes[1])->clips[0].tracks[0].keys[1];
  EXPECT_EQ(key.values[1], 0.0f);
  EXPECT_EQ(key.flags, 3);
  destroyGraph();
}

// One faulty show: a label for failure output, a function that builds the faulty text, and the
// exact one-line error it must produce.
struct BrokenShow {
  const char* fault;
  // The text is built when the test calls the function, so a failing `edit` of the fixture is
  // reported inside that test.
  std::function<std::string()> text;
  const char* message;
};

// Applies one edit to the good fixture; every row below starts from that show.
std::string edit(const std::string& from, const std::string& to) { return replaced(goodShow, from, to); }

// Each message starts with the file name, the line and the column of the fault. A path to the
// faulty part usually follows, such as `nodes[2] "noise" input 0 value`, and then the reason.
// Faults found before the show's structure is walked, such as JSON syntax, nesting depth, or a
// number beyond double range like 1e999, carry no path. 1e39 still fits a double, so it reaches
// the node check and fails there as too large for a 32-bit float.
const BrokenShow brokenShows[] = {
    {"cut off half-way, as a crashed editor leaves it", [] { return std::string(goodShow).substr(0, 700); },
     "s.json:22:19: not valid JSON: syntax error while parsing object - unexpected end of input; "
     "expected '}'"},
    {"a missing comma", [] { return edit("\"output\": \"screen\",", "\"output\": \"screen\""); },
     "s.json:9:9: not valid JSON: syntax error while parsing object - unexpected string literal; "
     "expected '}'"},
    {"empty", [] { return std::string(); },
     "s.json:1:1: not valid JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
     "literal"},
    {"not an object", [] { return std::string("[1, 2]"); },
     "s.json:1:1: the show: expected the show as an object { ... }"},
    {"nested without end",
     [] { return edit("\"title\": \"Fixture\"", "\"title\": " + repeated("[", 100, "") + repeated("]", 100, "")); },
     "s.json:4:43: values are nested more than 32 deep"},
    {"another version", [] { return edit("\"brantivoShow\": 1", "\"brantivoShow\": 2"); },
     "s.json:3:19: brantivoShow: this player reads version 1 of the show format"},
    {"a misspelt key", [] { return edit("\"length\": 8", "\"lenght\": 8"); },
     "s.json:15:31: nodes[1] \"timeline\" clip 0 lenght: unknown key 'lenght'"},
    {"a missing end time", [] { return edit("\"endTime\": 16,", ""); }, "s.json:1:1: the show: 'endTime' is missing"},
    {"a tempo of 0", [] { return edit("\"beatsPerMinute\": 120", "\"beatsPerMinute\": 0"); },
     "s.json:6:21: beatsPerMinute: the tempo must lie between 20 and 400 beats per minute"},
    {"an infinite number", [] { return edit("0.5, 1,", "0.5, 1e999,"); },
     "s.json:41:22: the number 1e999 is too large"},
    {"a float beyond 32 bits", [] { return edit("0.5, 1,", "0.5, 1e39,"); },
     "s.json:41:22: nodes[6] \"screen\" input 4: the number is too large for a 32-bit float"},
    {"an unknown node type", [] { return edit("\"PassNode\"", "\"PasNode\""); },
     "s.json:22:29: nodes[2] \"noise\" type: unknown node type 'PasNode'"},
    {"a node type number out of range", [] { return edit("\"PassNode\"", "18"); },
     "s.json:22:29: nodes[2] \"noise\" type: expected a node type (a name, or 0 to 17)"},
    {"an unknown program", [] { return edit("\"ValueNoise\"", "\"ValueNoize\""); },
     "s.json:23:46: nodes[2] \"noise\" input 0 value: unknown program 'ValueNoize' (did you mean 'ValueNoise'?)"},
    {"a program number out of range", [] { return edit("\"ValueNoise\"", "48"); },
     "s.json:23:46: nodes[2] \"noise\" input 0 value: expected a program (a name, or 0 to 47)"},
    {"two nodes of one name", [] { return edit("\"id\": \"logo\"", "\"id\": \"noise\""); },
     "s.json:26:12: nodes[3] id: the name \"noise\" is taken by nodes[2]"},
    {"more than 1024 inputs",
     [] { return edit("\"inputs\": [0, 0, 0,", "\"inputs\": [" + repeated("0", 1025) + ", 0, 0, 0,"); },
     "s.json:28:16: nodes[4] \"window\" inputs: a node has at most 1024 inputs, not 1032"},
    {"more than 127 outputs",
     [] {
       // The timeline's three outputs become 128, one more than the limit of 127.
       return edit("\"outputs\": [\"float\", \"float\", \"float\"]",
                   "\"outputs\": [" + repeated("\"float\"", 128) + "]");
     },
     "s.json:13:17: nodes[1] \"timeline\" outputs: a node has at most 127 outputs, not 128"},
    {"a link to a node that does not exist", [] { return edit("{\"node\": \"noise\"", "{\"node\": \"nois\""); },
     "s.json:39:54: nodes[6] \"screen\" input 1 link node: no node is named \"nois\""},
    {"a link to an output that does not exist",
     [] { return edit("{\"node\": \"noise\", \"output\": 0}", "{\"node\": \"noise\", \"output\": 1}"); },
     "s.json:39:73: nodes[6] \"screen\" input 1 link output: \"noise\" has no output 1 (it has 1)"},
    {"a link whose output type differs from the input's",
     [] {
       // The texture input is relinked to the float output of "time", so the types on the two ends
       // of the link differ.
       return edit("{\"type\": \"texture\", \"link\": {\"node\": \"logo\"",
                   "{\"type\": \"texture\", \"link\": {\"node\": \"time\"");
     },
     "s.json:40:45: nodes[6] \"screen\" input 2 link: output 0 of \"time\" is a float, the input a "
     "texture"},
    {"a linked input with a value too",
     [] {
       // A linked input that also has a value is refused, even though the link itself is valid.
       return edit("{\"link\": {\"node\": \"timeline\", \"output\": 1}}",
                   "{\"link\": {\"node\": \"timeline\", \"output\": 1}, \"value\": 2}");
     },
     "s.json:24:101: nodes[2] \"noise\" input 3 value: a linked input takes its value from the link; "
     "remove 'value'"},
    {"fewer float parameters than the program's uniforms", [] { return edit("1, 2, 3, 4]", "1, 2, 3]"); },
     "s.json:23:16: nodes[2] \"noise\" inputs: program ValueNoise takes 5 float and 0 texture, image or "
     "buffer parameters from input 3 on; the node gives 4 and 0"},
    {"a texture parameter too many",
     [] { return edit("\"BlendModes\"},", "\"BlendModes\"}, {\"type\": \"texture\", \"value\": 0},"); },
     "s.json:38:16: nodes[6] \"screen\" inputs: program BlendModes takes 2 float and 2 texture, image or "
     "buffer parameters from input 1 on; the node gives 2 and 3"},
    {"a program given by a link",
     [] {
       // Input 0 of a program-using node must be a literal program value, never a link.
       return edit("{\"type\": \"program\", \"value\": \"ValueNoise\"}",
                   "{\"type\": \"program\", \"link\": {\"node\": \"time\", \"output\": 0}}");
     },
     "s.json:23:17: nodes[2] \"noise\" input 0: a program-using node's input 0 is its program, given as "
     "{\"type\": \"program\", \"value\": NAME}"},
    {"a framebuffer triple out of order",
     [] {
       // The window's height input changes from an int to a float, which breaks the framebuffer,
       // int, int order at input 6.
       return edit(
           "{\"type\": \"int\", \"value\": 320}, {\"type\": \"int\", \"value\": 180}],\n     \"outputs\": [{\"type\": "
           "\"framebuffer\", \"mirror\": 4}",
           "{\"type\": \"int\", \"value\": 320}, {\"type\": \"float\", \"value\": 180}],\n     \"outputs\": "
           "[{\"type\": \"framebuffer\", \"mirror\": 4}");
     },
     "s.json:29:48: nodes[4] \"window\" input 6: the last three inputs of a ClearNode are a framebuffer, "
     "its width and its height (framebuffer, int, int); this one is a float"},
    {"a text node without its framebuffer", [] { return edit("[0, 0, 0.2, 1, 1, 1, 1, ", "[0, 0, 0.2, 1, 1, 1, "); },
     "s.json:32:16: nodes[5] \"title\" inputs: a TextNode has 10 inputs (x, y, size, red, green, blue, "
     "centred, framebuffer, width, height), not 9"},
    {"a mirror of an input that does not exist",
     [] { return edit("{\"type\": \"int\", \"mirror\": 9}", "{\"type\": \"int\", \"mirror\": 10}"); },
     "s.json:35:112: nodes[5] \"title\" output 2 mirror: input 10 does not exist; the node has 10 inputs"},
    {"a mirror of another type",
     [] { return edit("{\"type\": \"int\", \"mirror\": 5}", "{\"type\": \"int\", \"mirror\": 4}"); },
     "s.json:30:82: nodes[4] \"window\" output 1 mirror: the output is an int, input 4 a framebuffer"},
    {"a track past the node's outputs", [] { return edit("\"target\": 0", "\"target\": 2"); },
     "s.json:16:38: nodes[1] \"timeline\" clip 0 track 0 components: the track writes outputs 2 to 3, "
     "past the node's 3 outputs"},
    {"a track of a missing output", [] { return edit("\"target\": 0", "\"target\": 3"); },
     "s.json:16:21: nodes[1] \"timeline\" clip 0 track 0 target: output 3 does not exist; the node has 3 "
     "outputs"},
    {"a key with too few values", [] { return edit("[1, 0]", "[1]"); },
     "s.json:18:34: nodes[1] \"timeline\" clip 0 track 0 key 1 values: expected 2 values, one per "
     "component, not 1"},
    {"keys out of time order", [] { return edit("{\"time\": 8", "{\"time\": -1"); },
     "s.json:18:21: nodes[1] \"timeline\" clip 0 track 0 key 1 time: keys must be in ascending order of "
     "time, each later than the one before"},
    {"two keys at one time", [] { return edit("{\"time\": 8", "{\"time\": 0"); },
     "s.json:18:21: nodes[1] \"timeline\" clip 0 track 0 key 1 time: keys must be in ascending order of "
     "time, each later than the one before"},
    {"a negative clip length", [] { return edit("\"length\": 8", "\"length\": -8"); },
     "s.json:15:31: nodes[1] \"timeline\" clip 0 length: a clip's length is not negative"},
    {"an unknown interpolation", [] { return edit("\"linear\"", "\"smooth\""); },
     "s.json:15:51: nodes[1] \"timeline\" clip 0 interpolation: unknown interpolation (step, linear, "
     "catmullRom, cosine, hermite, hold, ease, linear-clamped; by number only 0 to 4)"},
    {"an unknown combine mode", [] { return edit("\"combine\": \"set\"", "\"combine\": 3"); },
     "s.json:15:72: nodes[1] \"timeline\" clip 0 combine: unknown combine mode (set, add, multiply)"},
    {"a picture above the show's folder", [] { return edit("\"data/logo.png\"", "\"../logo.png\""); },
     "s.json:26:73: nodes[3] \"logo\" file: '../logo.png' leaves the show's folder"},
    {"a picture leaving through a folder", [] { return edit("\"data/logo.png\"", "\"data/../../logo.png\""); },
     "s.json:26:73: nodes[3] \"logo\" file: 'data/../../logo.png' leaves the show's folder"},
    {"an absolute picture path", [] { return edit("\"data/logo.png\"", "\"/etc/passwd\""); },
     "s.json:26:73: nodes[3] \"logo\" file: '/etc/passwd' is absolute; paths are relative to the show's "
     "folder"},
    {"a Windows path", [] { return edit("\"music.ogg\"", "\"C:\\\\music.ogg\""); },
     "s.json:5:12: music: 'C:\\music.ogg': use '/' between folders; '\\' and ':' are not allowed"},
    {"a file name too long", [] { return edit("\"data/logo.png\"", "\"" + std::string(256, 'a') + "\""); },
     "s.json:26:73: nodes[3] \"logo\" file: a file name has at most 255 characters"},
    {"a text too long", [] { return edit("\"Hello\"", "\"" + std::string(1001, 'a') + "\""); },
     "s.json:36:14: nodes[5] \"title\" text: at most 1000 characters, not 1001"},
    {"a text with a control character", [] { return edit("\"Hello\"", "\"Hel\\u0000lo\""); },
     "s.json:36:14: nodes[5] \"title\" text: control characters are not allowed"},
    {"a render target of absurd size",
     [] {
       // The noise node's height changes to 100000. Input 2 is the render-target height, which
       // must lie in 1 to 8192.
       return edit(
           "{\"type\": \"int\", \"value\": 320},\n                {\"type\": \"int\", \"value\": 180}, {\"link\"",
           "{\"type\": \"int\", \"value\": 320},\n                {\"type\": \"int\", \"value\": 100000}, {\"link\"");
     },
     "s.json:24:17: nodes[2] \"noise\" input 2: a render target is 1 to 8192 pixels high, not 100000"},
    {"a misspelt key with a line break in it (found by fuzzing)",
     [] { return edit("\"endTime\": 16", "\"\\ndTime\": 16"); }, "s.json:7:14: \\x0adTime: unknown key '\\x0adTime'"},
    {"an output node that does not exist", [] { return edit("\"output\": \"screen\"", "\"output\": \"scren\""); },
     "s.json:8:13: output: no node is named \"scren\""},
};

// Each faulty show must fail to parse, produce exactly its expected message, and keep that message
// on a single line.
TEST(ShowFile, EveryFaultGetsOneLineWithItsPlace) {
  for (const BrokenShow& broken : brokenShows) {
    show::ShowDocument read;
    std::string error;
    EXPECT_FALSE(show::parseShowText(broken.text(), "s.json", read, error)) << broken.fault;
    EXPECT_EQ(error, broken.message) << broken.fault;
    // A line break in a message would split it. This is why a key containing a newline is printed
    // as `\x0a`.
    EXPECT_EQ(error.find('\n'), std::string::npos) << broken.fault;
  }
}

// Shows too big for the table: generated node lists.
std::string nodeList(const std::string& nodes) {
  // Wraps a node list in the smallest header that parses. Title and tempo are left out and
  // `output` is null, so only the nodes under test can fail.
  return R"({"brantivoShow": 1, "music": "m.ogg", "endTime": 1, "output": null, "nodes": [)" + nodes + "]}";
}

// Checks two limits: the number of nodes and the depth of link chains.
TEST(ShowFile, NodeCountAndLinkDepthAreBounded) {
  show::ShowDocument read;
  std::string error;
  std::string many;
  // `n` runs from 0 to `maxShowNodes` inclusive, so this builds one node more than the limit
  // (10001).
  for (int n = 0; n <= show::maxShowNodes; ++n)
    many += (n ? "," : "") + std::string("{\"id\": \"v") + std::to_string(n) + "\", \"type\": \"ValueNode\"}";
  EXPECT_FALSE(show::parseShowText(nodeList(many), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:78: nodes: a show has at most 10000 nodes, not 10001");

  // A chain of value nodes, each reading the one before.
  auto chain = [](int length) {
    // `v0` has no inputs, and every later `vN` links to output 0 of `v(N-1)`. A chain of `length`
    // nodes therefore ends at depth `length`.
    std::string nodes = R"({"id": "v0", "type": "ValueNode", "outputs": ["float"]})";
    for (int n = 1; n < length; ++n)
      nodes += ",{\"id\": \"v" + std::to_string(n) +
               "\", \"type\": \"ValueNode\", \"inputs\": [{\"link\": {\"node\": \"v" + std::to_string(n - 1) +
               "\", \"output\": 0}}], \"outputs\": [\"float\"]}";
    return nodeList(nodes);
  };
  // A chain exactly `maxLinkDepth` long (256) passes. One more node puts `nodes[256]` at depth
  // 257, which is refused.
  EXPECT_TRUE(show::parseShowText(chain(show::maxLinkDepth), "s.json", read, error)) << error;
  EXPECT_FALSE(show::parseShowText(chain(show::maxLinkDepth + 1), "s.json", read, error));
  EXPECT_NE(error.find("nodes[256] \"v256\": the links that lead to this node are 257 nodes deep; the evaluation "
                       "follows at most 256"),
            std::string::npos)
      << error;

  // A ring counts whole: the evaluation may enter it anywhere.
  std::string ring;
  // Node `v(n)` links to `v((n+1) % 300)`, so the last node links back to `v0` and all 300 nodes
  // form one cycle. The depth is reported as the whole ring.
  for (int n = 0; n < 300; ++n)
    ring += (n ? "," : "") + std::string("{\"id\": \"v") + std::to_string(n) +
            "\", \"type\": \"ValueNode\", \"inputs\": [{\"link\": {\"node\": \"v" + std::to_string((n + 1) % 300) +
            "\", \"output\": 0}}], \"outputs\": [\"float\"]}";
  EXPECT_FALSE(show::parseShowText(nodeList(ring), "s.json", read, error));
  EXPECT_NE(error.find("are 300 nodes deep"), std::string::npos) << error;
}

// A target node sizes its render target from inputs 0 and 1, where the pass
// nodes of the fixture use 1 and 2, and counts its colour textures too.
TEST(ShowFile, TargetNodesAreBoundedInTheirOwnInputs) {
  // Builds one TargetNode. Inputs 0 and 1 are width and height (90 fixed), input 2 is the colour
  // texture count, and input 3 is a fourth int.
  auto target = [](int width, int colours) {
    return nodeList(R"({"id": "t", "type": "TargetNode", "inputs": [{"type": "int", "value": )" +
                    std::to_string(width) + R"(}, {"type": "int", "value": 90}, {"type": "int", "value": )" +
                    std::to_string(colours) + R"(}, {"type": "int", "value": 0}]})");
  };
  show::ShowDocument read;
  std::string error;
  // 16 colour textures is the upper bound and still reads. A width of 0 and a count of 17 each
  // fail at their own input.
  EXPECT_TRUE(show::parseShowText(target(160, 16), "s.json", read, error)) << error;
  EXPECT_FALSE(show::parseShowText(target(0, 1), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:124: nodes[0] \"t\" input 0: a render target is 1 to 8192 pixels wide, not 0");
  EXPECT_FALSE(show::parseShowText(target(160, 17), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:185: nodes[0] \"t\" input 2: a target has 1 to 16 colour textures, not 17");
}

// Faults that only the file system shows.
class ShowFolder : public ::testing::Test {
 protected:
  // The folder name includes the process id, so separate test processes do not share or delete
  // each other's folder.
  fs::path folder = fs::temp_directory_path() / ("brantivo-show-" + std::to_string(::getpid()));
  // Leftovers from an earlier run are removed before `show/data` is created, so every test starts
  // from an empty tree.
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder / "show" / "data");
  }
  void TearDown() override { fs::remove_all(folder); }
  // Writes in binary mode, so the bytes land exactly as given with no newline translation. That
  // keeps the expected line and column numbers valid.
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

// Covers three file faults in order: the file does not exist yet, the path is a folder, and the
// file is one byte over `maxShowFileBytes`. The size is refused before anything is parsed.
TEST_F(ShowFolder, FileFaultsAreRefusedBeforeParsing) {
  show::ShowDocument read;
  std::string error;
  const std::string path = (folder / "show" / "show.json").string();
  EXPECT_FALSE(show::readShowFile(path, read, error));
  EXPECT_EQ(error, path + ": cannot be opened");
  EXPECT_FALSE(show::readShowFile((folder / "show").string(), read, error));
  EXPECT_EQ(error, (folder / "show").string() + ": is not a regular file");
  write(path, "");
  fs::resize_file(path, show::maxShowFileBytes + 1);  // sparse: nothing is written
  EXPECT_FALSE(show::readShowFile(path, read, error));
  EXPECT_EQ(error, path + ": 16777217 bytes; a show file has at most 16777216 bytes");

  write(path, goodShow);
  // The same path with the good show now reads. Its folder prefix is the show's folder with a
  // trailing `/`.
  EXPECT_TRUE(show::readShowFile(path, read, error)) << error;
  EXPECT_EQ(show::showFolderPrefix(path), (folder / "show").string() + "/");
}

// A picture path that stays inside the folder as text but resolves through a symlink to a file
// outside it is refused. The error points at the picture's name in the file.
TEST_F(ShowFolder, LinksOutOfTheShowsFolderAreRefused) {
  const std::string path = (folder / "show" / "show.json").string();
  write(path, goodShow);
  write(folder / "secret.png", "x");
  // An absolute link target outside `show/` makes `data/logo.png` escape the folder.
  fs::create_symlink(folder / "secret.png", folder / "show" / "data" / "logo.png");
  show::ShowDocument read;
  std::string error;
  EXPECT_FALSE(show::readShowFile(path, read, error));
  EXPECT_EQ(error,
            path + ":26:73: nodes[3] \"logo\" file: 'data/logo.png' leads out of the show's folder through a link");
  // A link that stays inside is fine.
  fs::remove(folder / "show" / "data" / "logo.png");
  write(folder / "show" / "logo.png", "x");
  // The relative target `../logo.png`, taken from `data/`, resolves to `show/logo.png`, which is
  // still inside. The show then reads.
  fs::create_symlink("../logo.png", folder / "show" / "data" / "logo.png");
  EXPECT_TRUE(show::readShowFile(path, read, error)) << error;
}

}  // namespace

namespace {

// The complete example of docs/show-format.md is a show that reads.
TEST(ShowFile, TheDocumentedExampleIsAGoodShow) {
  // `BRANTIVO_SOURCE_DIR` locates the format document in the source tree. The first `jsonc` fenced
  // block there is taken as a whole show.
  std::ifstream in(std::string(BRANTIVO_SOURCE_DIR) + "/docs/show-format.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 9 skipped characters are the length of the opening marker "```jsonc\n" itself.
  const std::size_t start = doc.find("```jsonc\n");
  ASSERT_NE(start, std::string::npos);
  // The search for the closing fence starts after the opening marker, so the block does not end at
  // its own opening fence.
  const std::size_t end = doc.find("```", start + 9);
  show::ShowDocument read;
  std::string error;
  EXPECT_TRUE(show::parseShowText(doc.substr(start + 9, end - start - 9), "show-format.md", read, error)) << error;
  // The documented example has 9 nodes, and the example folder's `show.json` must equal the block
  // byte for byte.
  EXPECT_EQ(read.project.nodes.size(), 9u);
  std::ifstream file(std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json");
  const std::string example((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(example, doc.substr(start + 9, end - start - 9)) << "examples/hello-tunnel/show.json is the same show";
}

}  // namespace

namespace {

// Reads the whole format document into a string. A file that fails to open gives an empty string.
std::string documentText() {
  std::ifstream in(std::string(BRANTIVO_SOURCE_DIR) + "/docs/show-format.md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rows of the document's node-type table, as the traits table gives them.
std::string nodeTypeRows() {
  // A negative input index stands for "none" and renders as an empty cell.
  auto input = [](int32_t k) { return k < 0 ? std::string() : std::to_string(k); };
  std::string rows;
  for (const NodeTraits& t : nodeTraitsTable) {
    std::string size;
    // The target size takes two consecutive inputs, so a node whose `targetSizeInput` is 0 prints
    // "0, 1".
    if (t.targetSizeInput >= 0) size = input(t.targetSizeInput) + ", " + input(t.targetSizeInput + 1);
    if (t.colourTextureCountInput >= 0) size += " (colour textures: " + input(t.colourTextureCountInput) + ")";
    const char* holds = show::nodeDataKey(t.data);
    std::string names;
    // The names cell lists the named inputs in order. For program-using nodes, `*parameters*` is
    // inserted where `firstParameterInput` falls. A node with no named inputs that takes no
    // parameters shows "none". A node whose names are not defined leaves the cell empty.
    if (t.inputNames.named()) {
      const int32_t first = t.usesProgram() ? t.firstParameterInput : t.inputNames.count;
      // The loop runs to `count` inclusive, so the parameters marker can still follow the last
      // named input. The `break` below stops before `names[count]` would be read.
      for (int32_t k = 0; k <= t.inputNames.count; ++k) {
        std::string name;
        if (k == first && t.usesProgram()) name = "*parameters*";
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
        if (k == t.inputNames.count) break;
        const InputName& n = t.inputNames.names[k];
        // A name that covers several inputs is suffixed with its count, for example `name[4]`.
        names += (names.empty() ? "" : ", ") + std::string(n.name) +
                 (n.count > 1 ? "[" + std::to_string(n.count) + "]" : "");
      }
      if (names.empty()) names = "none";
    }
    // The cells in table order: code, type, first parameter, framebuffer triple, target size,
    // fixed inputs, input names, data key. An empty cell renders as " |".
    const std::string cells[] = {std::to_string(typeCode(t.type)),
                                 std::string("`") + t.name + "`",
                                 input(t.firstParameterInput),
                                 t.takesFramebufferTriple ? "yes" : "",
                                 size,
                                 t.fixedInputs ? std::to_string(t.fixedInputCount()) + ": " + t.fixedInputs : "",
                                 names,
                                 holds ? std::string("`") + holds + "`" : ""};
    rows += "|";
    for (const std::string& cell : cells) rows += cell.empty() ? " |" : " " + cell + " |";
    rows += "\n";
  }
  return rows;
}

// The document names no type in its text; what it says of each is its table.
TEST(ShowFile, TheDocumentedNodeTypesAreThePlayers) {
  // Extracts every table row that follows the head row and compares the rows as one block with
  // what `nodeTypeRows` generates.
  const std::string doc = documentText();
  const std::string head = "| code | type |";
  const std::size_t table = doc.find(head);
  ASSERT_NE(table, std::string::npos) << "docs/show-format.md has no node-type table";
  // Skips two lines, the head row and the rule under it, to reach the first body row.
  std::size_t at = doc.find('\n', doc.find('\n', table) + 1) + 1;  // past the head and the rule under it
  std::string documented;
  // The table ends at the first line that does not start with `|`, or at the end of the text.
  while (at < doc.size() && doc[at] == '|') {
    // If the last row has no newline, `find` returns npos. The `min` then clamps to the final
    // character, and `+ 1` ends the row at `doc.size()`.
    const std::size_t next = std::min(doc.find('\n', at), doc.size() - 1) + 1;
    documented += doc.substr(at, next - at);
    at = next;
  }
  // On a mismatch the expected rows are printed in full, so they can be pasted into the document.
  EXPECT_EQ(documented, nodeTypeRows())
      << "docs/show-format.md's table of node types differs from graph/nodeTraits.h; its rows should be:\n"
      << nodeTypeRows();
}

}  // namespace

namespace {

// A row of the tables below: a show written to a file of the given name in
// the show folder and read as the player reads it. "FILE" in the message
// stands for the file's path as a message prints it.
struct ShowOnDisk {
  // A short label for the row, printed when an expectation fails.
  const char* fault;
  std::function<std::string()> text;
  const char* message;  // empty: the show reads
  // Most rows use `s.json`. A row can name another file to test how that name is printed.
  const char* name = "s.json";
};

// Prefixed to a show to check that the mark does not shift any line or column.
const std::string byteOrderMark = "\xEF\xBB\xBF";

// Adds reading shows from disk to `ShowFolder`, so messages carry the real path. That path is then
// swapped for FILE before comparison.
class ShowFileOnDisk : public ShowFolder {
 protected:
  // True when the show read; `error` holds the line, FILE put back in it.
  bool readRow(const ShowOnDisk& row, show::ShowDocument& read, std::string& error) {
    // The file is written under `show/`, read as the player reads it, and then deleted, so rows do
    // not affect each other.
    const fs::path path = folder / "show" / row.name;
    write(path, row.text());
    const bool ok = show::readShowFile(path.string(), read, error);
    // The path is matched as messages print it. The file name goes through `platform::printable`,
    // so an escaped name is still found and replaced.
    const std::string printed = (folder / "show").string() + "/" + platform::printable(row.name);
    // Every occurrence of the path is replaced, since one message may name the file more than
    // once.
    for (std::size_t at; (at = error.find(printed)) != std::string::npos;) error.replace(at, printed.size(), "FILE");
    fs::remove(path);
    return ok;
  }

  void expectRows(const std::vector<ShowOnDisk>& rows) {
    // The fixture's picture is created first, so a missing-picture warning does not hide behind a
    // row's real fault.
    write(folder / "show" / "data" / "logo.png", "x");
    for (const ShowOnDisk& row : rows) {
      show::ShowDocument read;
      std::string error;
      // A row with an empty message must read, and any other row must fail. In both cases `error`
      // must equal the message, so a row that reads leaves `error` empty.
      EXPECT_EQ(readRow(row, read, error), !*row.message) << row.fault << ": " << error;
      EXPECT_EQ(error, row.message) << row.fault;
    }
  }
};

// Every fault sits at the line and column where it is written, whatever
// comes before it: a byte-order mark, comments and strings that hold the
// same characters, or an earlier fault of another kind.
TEST_F(ShowFileOnDisk, FaultsArePlacedWhereTheyAreWritten) {
  // In the case on the mark's own line, `{"brantivoShow": ` is 17 characters, so the 2 is at
  // column 18. The 3 mark bytes are not counted.
  expectRows({
      {"a version fault after a byte-order mark",
       [] { return byteOrderMark + edit("\"brantivoShow\": 1", "\"brantivoShow\": 2"); },
       "FILE:3:19: brantivoShow: this player reads version 1 of the show format"},
      {"a syntax fault after a byte-order mark",
       [] { return byteOrderMark + edit("\"output\": \"screen\",", "\"output\": \"screen\""); },
       "FILE:9:9: not valid JSON: syntax error while parsing object - unexpected string literal; expected '}'"},
      {"a fault on the mark's own line", [] { return byteOrderMark + "{\"brantivoShow\": 2}"; },
       "FILE:1:18: brantivoShow: this player reads version 1 of the show format"},
      {"nesting too deep, at the bracket that goes too deep",
       [] { return edit("\"title\": \"Fixture\"", "\"title\": " + repeated("[", 100, "") + repeated("]", 100, "")); },
       "FILE:4:43: values are nested more than 32 deep"},
      {"a syntax fault before the nesting comes first",
       [] {
         const std::string deep = repeated("[", 100, "") + repeated("]", 100, "");
         return replaced(edit("\"output\": \"screen\",", "\"output\": \"screen\""), "\"Hello\"", deep);
       },
       "FILE:9:9: not valid JSON: syntax error while parsing object - unexpected string literal; expected '}'"},
      {"a key given twice, the wrong value first",
       [] { return edit("\"endTime\": 16,", "\"endTime\": 1e9, \"endTime\": 16,"); },
       "FILE:7:19: the key \"endTime\" is given twice in one object (first at 7:3)"},
      {"a key given twice in a node, once spelt with an escape",
       [] { return edit("\"type\": \"PassNode\"", "\"type\": \"PassNode\", \"typ\\u0065\": \"PassNode\""); },
       "FILE:22:41: the key \"type\" is given twice in one object (first at 22:21)"},
      {"an empty key", [] { return edit("\"title\": \"Fixture\"", "\"\": \"Fixture\""); },
       "FILE:4:7: \"\": unknown key ''"},
      {"a number too large, its digits in a comment and a string before it",
       [] {
         return replaced(edit("// what a person writes by hand", "// 1e999 beats would be too many"), "0.5, 1,",
                         "0.5, 1e999,");
       },
       "FILE:41:22: the number 1e999 is too large"},
      {"a file name with control characters", [] { return edit("\"brantivoShow\": 1", "\"brantivoShow\": 2"); },
       "FILE:3:19: brantivoShow: this player reads version 1 of the show format", "s\x1b[31m\n.json"},
  });
  // The escaped name is what the line holds, nothing raw.
  show::ShowDocument read;
  std::string error;
  const std::string name = "s\x1b[31m\n.json";
  write(folder / "show" / name, "[");
  EXPECT_FALSE(show::readShowFile((folder / "show" / name).string(), read, error));
  EXPECT_NE(error.find("/s\\x1b[31m\\x0a.json:1:2: not valid JSON"), std::string::npos) << error;
  // No raw escape byte or newline from the file name may reach the message.
  EXPECT_EQ(error.find_first_of("\x1b\n"), std::string::npos) << error;
}

// Where a node reads an int (the size of its render target, the width and
// height of its framebuffer), a bare whole number is that int, and nothing
// else passes for one: a float's bits read as an int would size a texture.
TEST_F(ShowFileOnDisk, IntInputsTakeWholeNumbersOnly) {
  // This fragment holds the noise node's width and height. `noise` replaces both with the given
  // texts and keeps the same line break, so the following lines do not shift.
  const std::string noiseSize =
      "{\"type\": \"int\", \"value\": 320},\n                {\"type\": \"int\", \"value\": 180}, {\"link\"";
  auto noise = [noiseSize](const std::string& width, const std::string& height) {
    return edit(noiseSize, width + ",\n                " + height + ", {\"link\"");
  };
  // This fragment holds the window's last input, the framebuffer height. `window` replaces only
  // that input.
  const std::string windowHeight =
      "{\"type\": \"int\", \"value\": 180}],\n     \"outputs\": [{\"type\": \"framebuffer\"";
  auto window = [windowHeight](const std::string& height) {
    return edit(windowHeight, height + "],\n     \"outputs\": [{\"type\": \"framebuffer\"");
  };
  // Builds one TargetNode with the given inputs. Width, height and colour texture count are inputs
  // 0, 1 and 2.
  auto target = [](const std::string& inputs) {
    return nodeList(R"({"id": "t", "type": "TargetNode", "inputs": [)" + inputs + "]}");
  };
  // Bare whole numbers read as ints. A fraction, a whole number written with `.0`, a typed float,
  // or a link to a float output are each refused with their own message.
  expectRows({
      {"bare whole numbers for a pass node's size", [=] { return noise("320", "180"); }, ""},
      {"a bare whole number for a framebuffer's height", [=] { return window("180"); }, ""},
      {"bare whole numbers for a target node", [=] { return target("160, 90, 2, {\"type\": \"int\", \"value\": 0}"); },
       ""},
      {"a fraction for a width", [=] { return noise("320.5", "180"); },
       "FILE:23:61: nodes[2] \"noise\" input 1: the width of a render target is an int; expected a whole number, not "
       "320.5"},
      {"a whole number written as a float", [=] { return noise("320", "180.0"); },
       "FILE:24:17: nodes[2] \"noise\" input 2: the height of a render target is an int; expected a whole number, not "
       "180.0"},
      {"a float input for a width", [=] { return noise("{\"type\": \"float\", \"value\": 320}", "180"); },
       "FILE:23:61: nodes[2] \"noise\" input 1: the width of a render target is an int, not a float"},
      {"a width linked to a float", [=] { return noise("{\"link\": {\"node\": \"time\", \"output\": 0}}", "180"); },
       "FILE:23:61: nodes[2] \"noise\" input 1: the width of a render target is an int, not a float"},
      {"a bare size out of range", [=] { return noise("320", "100000"); },
       "FILE:24:17: nodes[2] \"noise\" input 2: a render target is 1 to 8192 pixels high, not 100000"},
      {"a bare size beyond 32 bits", [=] { return noise("4294967616", "180"); },
       "FILE:23:61: nodes[2] \"noise\" input 1: expected a whole number"},
      {"a fraction for a framebuffer's height", [=] { return window("180.5"); },
       "FILE:29:48: nodes[4] \"window\" input 6: the height of a framebuffer is an int; expected a whole number, not "
       "180.5"},
      {"a float for a target's colour texture count",
       [=] { return target("160, 90, {\"type\": \"float\", \"value\": 1}, {\"type\": \"int\", \"value\": 0}"); },
       "FILE:1:133: nodes[0] \"t\" input 2: the number of colour textures of a render target is an int, not a float"},
      {"a bare colour texture count out of range",
       [=] { return target("160, 90, 17, {\"type\": \"int\", \"value\": 0}"); },
       "FILE:1:133: nodes[0] \"t\" input 2: a target has 1 to 16 colour textures, not 17"},
  });

  // Bare and typed, the show is the same: the same arrays, the same frames.
  show::ShowDocument typed, bare;
  std::string error;
  // Reads the fixture once as written, with typed ints, and once with the same sizes written as
  // bare numbers.
  ASSERT_TRUE(readRow({"typed", [] { return std::string(goodShow); }, ""}, typed, error)) << error;
  ASSERT_TRUE(readRow({"bare",
                       [=] {
                         // On the bare noise text the window height also becomes bare. The spacing
                         // changes here as well, which does not affect the arrays.
                         return replaced(noise("320", "180"), windowHeight,
                                         "180], \"outputs\": "
                                         "[{\"type\": \"framebuffer\"");
                       },
                       ""},
                      bare, error))
      << error;
  // All four serialized streams must be equal, so bare and typed ints produce the same project.
  const show::SerializedProject a = show::serialize(typed.project), b = show::serialize(bare.project);
  EXPECT_EQ(a.i, b.i);
  EXPECT_EQ(a.s, b.s);
  EXPECT_EQ(a.b, b.b);
  EXPECT_EQ(a.f, b.f);
}

// The music clock counts samples in 32 bits: the latest beat a show names
// follows from its tempo.
TEST_F(ShowFileOnDisk, BeatsStayWithinWhatTheClockReachesAtTheTempo) {
  // The latest beat the music clock reaches at a given tempo: 32460 at 20 bpm, 206124 at 127 bpm
  // and 649210 at 400 bpm.
  struct Limit {
    int tempo;
    double latest;
  };
  const Limit limits[] = {{20, 32460}, {127, 206124}, {400, 649210}};
  for (const Limit& limit : limits) EXPECT_EQ(show::latestBeat(limit.tempo), limit.latest) << limit.tempo;

  // Builds a show with one timeline, one clip, one track and one key. The end time, clip start,
  // clip length and key time are passed in as text.
  auto timed = [](int tempo, const std::string& end, const std::string& start, const std::string& length,
                  const std::string& time) {
    return "{\"brantivoShow\": 1, \"music\": \"m.ogg\", \"beatsPerMinute\": " + std::to_string(tempo) +
           ", \"endTime\": " + end +
           ", \"output\": null, \"nodes\": [{\"id\": \"t\", \"type\": \"TimelineNode\", \"outputs\": [\"float\"], "
           "\"clips\": [{\"start\": " +
           start + ", \"length\": " + length +
           ", \"interpolation\": \"step\", \"combine\": \"set\", \"tracks\": [{\"target\": 0, \"components\": 1, "
           "\"keys\": [{\"time\": " +
           time + ", \"values\": [1]}]}]}]}]}";
  };
  // Each tempo is tested right at its limit and just past it. The end time may be fractional and
  // must not exceed the latest beat. A clip's start must lie within that many beats of 0. A key's
  // time is measured from its clip's start and may be negative, so a key at -32460 in a clip at
  // 32460 still reads at 20 bpm.
  expectRows({
      {"20 bpm: everything at the latest beat", [=] { return timed(20, "32460", "32460", "32460", "-32460"); }, ""},
      {"20 bpm: the end just under it", [=] { return timed(20, "32459.5", "0", "1", "0"); }, ""},
      {"20 bpm: the end just over it", [=] { return timed(20, "32460.5", "0", "1", "0"); },
       "FILE:1:72: endTime: the end time must lie between 0 and 32460 beats, the latest the music clock reaches at 20 "
       "beats per minute"},
      {"20 bpm: a clip starting past it", [=] { return timed(20, "1", "-32461", "1", "0"); },
       "FILE:1:179: nodes[0] \"t\" clip 0 start: a clip starts within 32460 beats, the latest the music clock reaches "
       "at 20 beats per minute, of 0"},
      {"127 bpm: the end at the latest beat", [=] { return timed(127, "206124", "0", "206124", "0"); }, ""},
      {"127 bpm: the end just over it", [=] { return timed(127, "206125", "0", "1", "0"); },
       "FILE:1:73: endTime: the end time must lie between 0 and 206124 beats, the latest the music clock reaches at "
       "127 beats per minute"},
      {"127 bpm: a clip lasting past it", [=] { return timed(127, "1", "0", "206125", "0"); },
       "FILE:1:193: nodes[0] \"t\" clip 0 length: a clip lasts at most 206124 beats, the latest the music clock "
       "reaches at 127 beats per minute"},
      {"400 bpm: the end at the latest beat", [=] { return timed(400, "649210", "0", "1", "649210"); }, ""},
      {"400 bpm: the end just over it", [=] { return timed(400, "649211", "0", "1", "0"); },
       "FILE:1:73: endTime: the end time must lie between 0 and 649210 beats, the latest the music clock reaches at "
       "400 beats per minute"},
      {"400 bpm: a key past it", [=] { return timed(400, "1", "0", "1", "649211"); },
       "FILE:1:299: nodes[0] \"t\" clip 0 track 0 key 0 time: a key lies within 649210 beats, the latest the music "
       "clock reaches at 400 beats per minute, of its clip's start"},
  });
}

// A picture that does not exist is no fault of the show: it reads, and the
// line that says so points at the picture's name in the file.
TEST_F(ShowFileOnDisk, AMissingPictureIsWarnedAtItsPlace) {
  // A missing picture does not stop the show from reading. It produces exactly one warning with
  // the full path and the picture's position, and creating the file removes the warning.
  show::ShowDocument read;
  std::string error;
  // `readRow` is called directly because `expectRows` would first create the picture this test
  // needs to be missing.
  ASSERT_TRUE(readRow({"no logo", [] { return std::string(goodShow); }, ""}, read, error)) << error;
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_EQ(read.warnings[0], (folder / "show" / "s.json").string() +
                                  ":26:73: nodes[3] \"logo\" file: 'data/logo.png' does not exist; the picture stays "
                                  "black until it does");
  write(folder / "show" / "data" / "logo.png", "x");
  ASSERT_TRUE(readRow({"logo", [] { return std::string(goodShow); }, ""}, read, error)) << error;
  EXPECT_TRUE(read.warnings.empty());
}

}  // namespace

namespace {

// The player itself on show files: a beat on the command line lies within
// the show's end, which lies within what the clock reaches at its tempo; a
// missing picture is warned at its place, and the show plays.
TEST_F(ShowFolder, ThePlayerSaysBeatLimitsAndMissingPicturesInOneLine) {
  // The player is given the show with `--show`. Each line it prints starts with `brantivo: `.
  const fs::path path = folder / "show" / "slow.json";
  write(path, R"({"brantivoShow": 1, "music": "m.ogg", "beatsPerMinute": 20, "endTime": 300, "output": null,
"nodes": [{"id": "logo", "type": "ImageNode", "outputs": ["texture"], "file": "data/logo.png"}]})");
  const std::string show = " --show " + path.string();
  // `--to 40000` is within the clock's limit at 20 bpm (32460 is only the limit for end times and
  // beats in the show) but lies past this show's end at 300. The player prints the picture warning
  // and then that error, and exits with 2.
  PlayerRun run = runPlayer("--render " + (folder / "out.wav").string() + " --to 40000" + show, "", "timeout 120");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run.output, "brantivo: " + path.string() +
                            ":2:79: nodes[0] \"logo\" file: 'data/logo.png' does not exist; the picture stays black "
                            "until it does\nbrantivo: --to 40000 lies outside the show's beats 0 to 300\n");

  // An end time of 40000 beyond 32460 fails the show's own check, so reading fails and the player
  // exits with 1.
  write(path, R"({"brantivoShow": 1, "music": "m.ogg", "beatsPerMinute": 20, "endTime": 40000, "output": null,
"nodes": []})");
  run = runPlayer("--render " + (folder / "out.wav").string() + show, "", "timeout 120");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(run.output, "brantivo: " + path.string() +
                            ":1:72: endTime: the end time must lie between 0 and 32460 beats, the latest the music "
                            "clock reaches at 20 beats per minute\n");

  write(path, R"({"brantivoShow": 1, "music": "m.ogg", "beatsPerMinute": 20, "endTime": 300, "output": null,
"nodes": [{"id": "logo", "type": "ImageNode", "outputs": ["texture"], "file": "data/logo.png"}]})");
  // A short headless run with the missing picture still plays and exits with 0. The warning must
  // appear exactly once.
  run = runPlayer("--headless --frames 2 --mode 64x36 --audio none" + show, "", "timeout 120");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(occurrences(run.output, path.string() + ":2:79: nodes[0] \"logo\" file: 'data/logo.png' does not exist"),
            1u)
      << run.output;
}

}  // namespace
