#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"
#include "show/shippedProject.h"
#include "show/showFile.h"
#include "show/showNames.h"

namespace {

namespace fs = std::filesystem;

template <class T>
std::vector<T> elements(const T* start, std::size_t count) {
  return std::vector<T>(start, start + count);
}

TEST(ShowFile, ExportedShippedShowReadsBackToTheSameArraysAndText) {
  const std::string text = show::writeShowText(show::shippedShowDocument());
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(text, "shipped.json", read, error)) << error;
  EXPECT_EQ(read.title, "Brantivo");
  EXPECT_EQ(read.music, "music.ogg");
  EXPECT_EQ(read.beatsPerMinute, 127);

  const show::SerializedProject arrays = show::serialize(read.project);
  const ProjectStreams embedded = shippedProjectStreams();
  const ShippedProjectSizes& sizes = shippedProjectSizes;
  EXPECT_EQ(arrays.f.size(), sizes.f);
  EXPECT_EQ(arrays.s.size(), sizes.s);
  EXPECT_EQ(arrays.i.size(), sizes.i);
  ASSERT_EQ(arrays.b.size(), sizes.b + sizes.stringBytes);
  // Byte for byte, so that -0.0 and NaN payloads would count too.
  EXPECT_EQ(std::memcmp(arrays.f.data(), embedded.f, sizes.f * 4), 0);
  EXPECT_EQ(arrays.s, elements(embedded.s, sizes.s));
  EXPECT_EQ(arrays.i, elements(embedded.i, sizes.i));
  EXPECT_EQ(arrays.b, elements(embedded.b, sizes.b + sizes.stringBytes));

  read.title = "Brantivo";
  EXPECT_EQ(show::writeShowText(read), text) << "writing what was read gives the same file";
}

TEST(ShowFile, TempoGivesTheSamplesPerBeat) {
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

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "the fixture has no '" << from << "'";
  else
    text.replace(at, from.size(), to);
  return text;
}

std::string repeated(const std::string& item, int count, const char* separator = ", ") {
  std::string out;
  for (int k = 0; k < count; ++k) out += (k ? separator : "") + item;
  return out;
}

TEST(ShowFile, GoodShowLoadsIntoTheGraph) {
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(goodShow, "good.json", read, error)) << error;
  EXPECT_EQ(read.beatsPerMinute, 120);
  EXPECT_EQ(read.project.outputNode, 6);
  const show::SerializedProject arrays = show::serialize(read.project);
  createGraph();
  const ProjectReadCounts counts =
      loadProjectFrom({arrays.f.data(), arrays.s.data(), arrays.i.data(), arrays.b.data()}, nullptr);
  ASSERT_EQ(graph->nodes.size(), 7);
  EXPECT_EQ(static_cast<std::size_t>(counts.f), arrays.f.size());
  EXPECT_EQ(graph->nodes[4]->inputs[4].link, -31337);
  EXPECT_EQ(graph->nodes[6]->inputs[1].link, 2);
  EXPECT_EQ(graph->nodes[6]->outputs[0].mirrorInput, 5);
  EXPECT_STREQ(static_cast<ImageNode*>(graph->nodes[3])->fileName, "data/logo.png");
  EXPECT_STREQ(static_cast<TextNode*>(graph->nodes[5])->text, "Hello");
  const auto& key = static_cast<TimelineNode*>(graph->nodes[1])->clips[0].tracks[0].keys[1];
  EXPECT_EQ(key.values[1], 0.0f);
  EXPECT_EQ(key.flags, 3);
  destroyGraph();
}

struct BrokenShow {
  const char* fault;
  std::function<std::string()> text;
  const char* message;
};

std::string edit(const std::string& from, const std::string& to) { return replaced(goodShow, from, to); }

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
     "s.json: values are nested more than 32 deep"},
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
     "s.json:23:46: nodes[2] \"noise\" input 0 value: unknown program 'ValueNoize'"},
    {"a program number out of range", [] { return edit("\"ValueNoise\"", "48"); },
     "s.json:23:46: nodes[2] \"noise\" input 0 value: expected a program (a name, or 0 to 47)"},
    {"two nodes of one name", [] { return edit("\"id\": \"logo\"", "\"id\": \"noise\""); },
     "s.json:26:12: nodes[3] id: the name \"noise\" is taken by nodes[2]"},
    {"more than 1024 inputs",
     [] { return edit("\"inputs\": [0, 0, 0,", "\"inputs\": [" + repeated("0", 1025) + ", 0, 0, 0,"); },
     "s.json:28:16: nodes[4] \"window\" inputs: a node has at most 1024 inputs, not 1032"},
    {"more than 127 outputs",
     [] {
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
       return edit("{\"type\": \"texture\", \"link\": {\"node\": \"logo\"",
                   "{\"type\": \"texture\", \"link\": {\"node\": \"time\"");
     },
     "s.json:40:45: nodes[6] \"screen\" input 2 link: output 0 of \"time\" is a float, the input a "
     "texture"},
    {"a linked input with a value too",
     [] {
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
       return edit("{\"type\": \"program\", \"value\": \"ValueNoise\"}",
                   "{\"type\": \"program\", \"link\": {\"node\": \"time\", \"output\": 0}}");
     },
     "s.json:23:17: nodes[2] \"noise\" input 0: a program-using node's input 0 is its program, given as "
     "{\"type\": \"program\", \"value\": NAME}"},
    {"a framebuffer triple out of order",
     [] {
       return edit(
           "{\"type\": \"int\", \"value\": 320}, {\"type\": \"int\", \"value\": 180}],\n     \"outputs\": [{\"type\": "
           "\"framebuffer\", \"mirror\": 4}",
           "{\"type\": \"int\", \"value\": 320}, 180],\n     \"outputs\": [{\"type\": \"framebuffer\", \"mirror\": 4}");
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
     "catmullRom, cosine, hermite)"},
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
       return edit(
           "{\"type\": \"int\", \"value\": 320},\n                {\"type\": \"int\", \"value\": 180}, {\"link\"",
           "{\"type\": \"int\", \"value\": 320},\n                {\"type\": \"int\", \"value\": 100000}, {\"link\"");
     },
     "s.json:24:17: nodes[2] \"noise\" input 2: a render target is 1 to 8192 pixels high, not 100000"},
    {"a misspelt key with a line break in it (found by fuzzing)",
     [] { return edit("\"endTime\": 16", "\"\\ndTime\": 16"); }, "s.json:7:14: ?dTime: unknown key '?dTime'"},
    {"an output node that does not exist", [] { return edit("\"output\": \"screen\"", "\"output\": \"scren\""); },
     "s.json:8:13: output: no node is named \"scren\""},
};

TEST(ShowFile, EveryFaultGetsOneLineWithItsPlace) {
  for (const BrokenShow& broken : brokenShows) {
    show::ShowDocument read;
    std::string error;
    EXPECT_FALSE(show::parseShowText(broken.text(), "s.json", read, error)) << broken.fault;
    EXPECT_EQ(error, broken.message) << broken.fault;
    EXPECT_EQ(error.find('\n'), std::string::npos) << broken.fault;
  }
}

// Shows too big for the table: generated node lists.
std::string nodeList(const std::string& nodes) {
  return R"({"brantivoShow": 1, "music": "m.ogg", "endTime": 1, "output": null, "nodes": [)" + nodes + "]}";
}

TEST(ShowFile, NodeCountAndLinkDepthAreBounded) {
  show::ShowDocument read;
  std::string error;
  std::string many;
  for (int n = 0; n <= show::maxShowNodes; ++n)
    many += (n ? "," : "") + std::string("{\"id\": \"v") + std::to_string(n) + "\", \"type\": \"ValueNode\"}";
  EXPECT_FALSE(show::parseShowText(nodeList(many), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:78: nodes: a show has at most 10000 nodes, not 10001");

  // A chain of value nodes, each reading the one before.
  auto chain = [](int length) {
    std::string nodes = R"({"id": "v0", "type": "ValueNode", "outputs": ["float"]})";
    for (int n = 1; n < length; ++n)
      nodes += ",{\"id\": \"v" + std::to_string(n) +
               "\", \"type\": \"ValueNode\", \"inputs\": [{\"link\": {\"node\": \"v" + std::to_string(n - 1) +
               "\", \"output\": 0}}], \"outputs\": [\"float\"]}";
    return nodeList(nodes);
  };
  EXPECT_TRUE(show::parseShowText(chain(show::maxLinkDepth), "s.json", read, error)) << error;
  EXPECT_FALSE(show::parseShowText(chain(show::maxLinkDepth + 1), "s.json", read, error));
  EXPECT_NE(error.find("nodes[256] \"v256\": the links that lead to this node are 257 nodes deep; the evaluation "
                       "follows at most 256"),
            std::string::npos)
      << error;

  // A ring counts whole: the evaluation may enter it anywhere.
  std::string ring;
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
  auto target = [](int width, int colours) {
    return nodeList(R"({"id": "t", "type": "TargetNode", "inputs": [{"type": "int", "value": )" +
                    std::to_string(width) + R"(}, {"type": "int", "value": 90}, {"type": "int", "value": )" +
                    std::to_string(colours) + R"(}, {"type": "int", "value": 0}]})");
  };
  show::ShowDocument read;
  std::string error;
  EXPECT_TRUE(show::parseShowText(target(160, 16), "s.json", read, error)) << error;
  EXPECT_FALSE(show::parseShowText(target(0, 1), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:124: nodes[0] \"t\" input 0: a render target is 1 to 8192 pixels wide, not 0");
  EXPECT_FALSE(show::parseShowText(target(160, 17), "s.json", read, error));
  EXPECT_EQ(error, "s.json:1:185: nodes[0] \"t\" input 2: a target has 1 to 16 colour textures, not 17");
}

// Faults that only the file system shows.
class ShowFolder : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("brantivo-show-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder / "show" / "data");
  }
  void TearDown() override { fs::remove_all(folder); }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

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
  EXPECT_TRUE(show::readShowFile(path, read, error)) << error;
  EXPECT_EQ(show::showFolderPrefix(path), (folder / "show").string() + "/");
}

TEST_F(ShowFolder, LinksOutOfTheShowsFolderAreRefused) {
  const std::string path = (folder / "show" / "show.json").string();
  write(path, goodShow);
  write(folder / "secret.png", "x");
  fs::create_symlink(folder / "secret.png", folder / "show" / "data" / "logo.png");
  show::ShowDocument read;
  std::string error;
  EXPECT_FALSE(show::readShowFile(path, read, error));
  EXPECT_EQ(error,
            path + ":26:73: nodes[3] \"logo\" file: 'data/logo.png' leads out of the show's folder through a link");
  // A link that stays inside is fine.
  fs::remove(folder / "show" / "data" / "logo.png");
  write(folder / "show" / "logo.png", "x");
  fs::create_symlink("../logo.png", folder / "show" / "data" / "logo.png");
  EXPECT_TRUE(show::readShowFile(path, read, error)) << error;
}

}  // namespace

namespace {

// The complete example of docs/show-format.md is a show that reads.
TEST(ShowFile, TheDocumentedExampleIsAGoodShow) {
  std::ifstream in(std::string(BRANTIVO_SOURCE_DIR) + "/docs/show-format.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = doc.find("```jsonc\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = doc.find("```", start + 9);
  show::ShowDocument read;
  std::string error;
  EXPECT_TRUE(show::parseShowText(doc.substr(start + 9, end - start - 9), "show-format.md", read, error)) << error;
  EXPECT_EQ(read.project.nodes.size(), 9u);
  std::ifstream file(std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json");
  const std::string example((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(example, doc.substr(start + 9, end - start - 9)) << "examples/hello-tunnel/show.json is the same show";
}

}  // namespace

namespace {

std::string documentText() {
  std::ifstream in(std::string(BRANTIVO_SOURCE_DIR) + "/docs/show-format.md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rows of the document's node-type table, as the traits table gives them.
std::string nodeTypeRows() {
  auto input = [](int32_t k) { return k < 0 ? std::string() : std::to_string(k); };
  std::string rows;
  for (const NodeTraits& t : nodeTraitsTable) {
    std::string size;
    if (t.targetSizeInput >= 0) size = input(t.targetSizeInput) + ", " + input(t.targetSizeInput + 1);
    if (t.colourTextureCountInput >= 0) size += " (colour textures: " + input(t.colourTextureCountInput) + ")";
    const char* holds = show::nodeDataKey(t.data);
    const std::string cells[] = {std::to_string(typeCode(t.type)),
                                 std::string("`") + t.name + "`",
                                 input(t.firstParameterInput),
                                 t.takesFramebufferTriple ? "yes" : "",
                                 size,
                                 t.fixedInputs ? std::to_string(t.fixedInputCount()) + ": " + t.fixedInputs : "",
                                 holds ? std::string("`") + holds + "`" : ""};
    rows += "|";
    for (const std::string& cell : cells) rows += cell.empty() ? " |" : " " + cell + " |";
    rows += "\n";
  }
  return rows;
}

// The document names no type in its text; what it says of each is its table.
TEST(ShowFile, TheDocumentedNodeTypesAreThePlayers) {
  const std::string doc = documentText();
  const std::string head = "| code | type |";
  const std::size_t table = doc.find(head);
  ASSERT_NE(table, std::string::npos) << "docs/show-format.md has no node-type table";
  std::size_t at = doc.find('\n', doc.find('\n', table) + 1) + 1;  // past the head and the rule under it
  std::string documented;
  while (at < doc.size() && doc[at] == '|') {
    const std::size_t next = std::min(doc.find('\n', at), doc.size() - 1) + 1;
    documented += doc.substr(at, next - at);
    at = next;
  }
  EXPECT_EQ(documented, nodeTypeRows())
      << "docs/show-format.md's table of node types differs from graph/nodeTraits.h; its rows should be:\n"
      << nodeTypeRows();
}

}  // namespace
