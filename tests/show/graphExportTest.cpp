// The show's graph as Graphviz reads it: each show's exported graph is drawn
// by the real `dot`, with a box for each node and an arrow for each link to
// a node; names of every kind come back as they were; a graph that cannot
// be written, or is asked for with options it does not use, is one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graph/nodeType.h"
#include "show/graphExport.h"
#include "show/showFile.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string sourceDir = BRANTIVO_SOURCE_DIR;

// The lines of `dot -Tplain` that start with `kind` ("node", "edge").
std::vector<std::string> plainLines(const std::string& plain, const std::string& kind) {
  std::vector<std::string> lines;
  std::istringstream in(plain);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kind + " ", 0) == 0) lines.push_back(line);
  return lines;
}

int linksToNodes(const show::ProjectSpec& project) {
  int links = 0;
  for (const show::NodeSpec& node : project.nodes)
    for (const show::InputSpec& in : node.inputs) links += in.link >= 0;
  return links;
}

bool hasLinkToNoNode(const show::ProjectSpec& project) {
  for (const show::NodeSpec& node : project.nodes)
    for (const show::InputSpec& in : node.inputs)
      if (in.link < notLinked) return true;
  return false;
}

TEST(GraphExport, EachShowsGraphIsDrawnWithABoxForEachNodeAndAnArrowForEachLink) {
  const fs::path folder = freshFolder("graph-export");
  const struct {
    const char* name;
    std::string showFile;  // empty: the embedded show
  } shows[] = {
      {"embedded", ""},
      {"afterglow", sourceDir + "/examples/afterglow/show.json"},
      {"hello-tunnel", sourceDir + "/examples/hello-tunnel/show.json"},
  };
  for (const auto& s : shows) {
    SCOPED_TRACE(s.name);
    show::ShowDocument document = show::shippedShowDocument();
    std::string error;
    if (!s.showFile.empty()) {
      ASSERT_TRUE(show::readShowFile(s.showFile, document, error)) << error;
    }
    const fs::path dot = folder / (std::string(s.name) + ".dot");
    const fs::path png = folder / (std::string(s.name) + ".png");
    const PlayerRun run =
        runPlayer("--export-graph '" + dot.string() + "'" + (s.showFile.empty() ? "" : " --show " + s.showFile));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    const std::string text = fileText(dot);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 0x7F; })) << "not plain ASCII";

    const PlayerRun plain = runCommand("dot -Tplain '" + dot.string() + "'");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(plainLines(plain.output, "node").size(), document.project.nodes.size());
    EXPECT_EQ(plainLines(plain.output, "edge").size(), static_cast<size_t>(linksToNodes(document.project)));
    // The arrow in the labels was an entity in the file; Graphviz gives it back.
    if (linksToNodes(document.project) > 0) {
      EXPECT_NE(plain.output.find("\"output 0 \u2192 "), std::string::npos) << plain.output;
    }

    const PlayerRun picture = runCommand("dot -Tpng '" + dot.string() + "' -o '" + png.string() + "'");
    ASSERT_EQ(picture.exitCode, 0) << picture.output;
    EXPECT_EQ(fileText(png).rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    EXPECT_GT(fs::file_size(png), 1000u);
  }
  // The window's framebuffer is fed to the embedded show through a link to
  // no node, which the arrows' count above leaves out.
  EXPECT_TRUE(hasLinkToNoNode(show::shippedShowDocument().project));
  fs::remove_all(folder);
}

// The embedded show's nodes have the names its show file gives them, with
// their type and, for those that run one, their program.
TEST(GraphExport, NodesAreNamedAsTheShowFileNamesThem) {
  const std::string text = show::writeGraphText(show::shippedShowDocument());
  show::ShowDocument exported;
  std::string error;
  ASSERT_TRUE(show::parseShowText(show::writeShowText(show::shippedShowDocument()), "s.json", exported, error))
      << error;
  for (std::size_t n = 0; n < exported.nodeIds.size(); ++n) {
    const std::string id = exported.nodeIds[n];
    EXPECT_NE(text.find("\n  n" + std::to_string(n) + " [label=\"" + id + "\\n"), std::string::npos) << id;
  }
  EXPECT_NE(text.find("[label=\"scopes\\nScopesNode\\nScopes\", peripheries=2]"), std::string::npos) << text;
}

TEST(GraphExport, NamesAreEscapedAndGraphvizReadsThemBack) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"plain_id-1.x", "plain_id-1.x"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5", "caf&#233; &#8594; \xf0\x9f\x8e\xb5"},
      {"&amp; &#65;", "&amp;amp; &amp;#65;"},
      {"line\nbreak\x7f", "line\\\\x0abreak\\\\x7f"},
      {"\xff", "&#65533;"},                          // no sequence starts so
      {"\xfe", "&#65533;"},                          // the same as the one before, and still a node of its own
      {"\xe2\x86", "&#65533;&#65533;"},              // cut short
      {"\xc0\xaf", "&#65533;&#65533;"},              // overlong
      {"\xed\xa0\x80", "&#65533;&#65533;&#65533;"},  // a surrogate
      {"\xf4\x90\x80\x80", "&#65533;&#65533;&#65533;&#65533;"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(show::dotEscaped(c.text), c.escaped) << c.text;

  // A graph whose names hold all of them is read by dot as it was named.
  show::ShowDocument document;
  document.title = "a \"title\" \\ caf\xc3\xa9";
  document.project.endTime = 8;
  document.project.outputNode = 1;
  for (const auto& c : cases) {
    show::NodeSpec node{typeCode(NodeType::value), {}, {show::OutputSpec{}}, {}, {}, {}, false};
    if (!document.project.nodes.empty()) node.inputs.push_back(show::InputSpec{slotFloat, 0, Cell{.i = 0}});
    node.inputs.push_back(show::InputSpec{slotFramebuffer, -31337, Cell{.i = 0}});
    document.project.nodes.push_back(node);
    document.nodeIds.push_back(c.text);
  }
  const fs::path folder = freshFolder("graph-names");
  std::ofstream(folder / "names.dot") << show::writeGraphText(document);
  const PlayerRun plain = runCommand("dot -Tplain '" + (folder / "names.dot").string() + "'");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  const std::vector<std::string> nodes = plainLines(plain.output, "node");
  EXPECT_EQ(nodes.size(), std::size(cases));
  EXPECT_EQ(plainLines(plain.output, "edge").size(), std::size(cases) - 1);
  // Graphviz writes a label in the plain output with its quotes escaped.
  for (const char* label : {"say \\\"hi\\\"\\nValueNode", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb5\\nValueNode",
                            "&amp; &#65;\\nValueNode", "\xef\xbf\xbd\\nValueNode"})
    EXPECT_NE(plain.output.find(label), std::string::npos) << label << "\n" << plain.output;
  fs::remove_all(folder);
}

TEST(GraphExport, AGraphThatCannotBeWrittenOrIsAskedForWithOtherOptionsIsOneLine) {
  const fs::path folder = freshFolder("graph-refusals");
  fs::create_directory(folder / "taken.dot");
  const std::string graph = (folder / "g.dot").string();
  const struct {
    std::string arguments;
    int exitCode;
    std::string said;
  } cases[] = {
      {"--export-graph /nonexistent-brantivo-folder/g.dot", 1,
       "--export-graph: cannot write '/nonexistent-brantivo-folder/g.dot': No such file or directory"},
      {"--export-graph " + (folder / "taken.dot").string(), 1,
       "--export-graph: cannot write '" + (folder / "taken.dot").string() + "': it is a folder"},
      {"--export-graph " + graph + " --headless", 2,
       "--export-graph writes the show's graph and exits; only --show goes with it"},
      {"--export-graph " + graph + " --loop 8:16", 2,
       "--export-graph writes the show's graph and exits; only --show goes with it"},
      {"--export-graph " + graph + " --shaders .", 2,
       "--export-graph writes the show's graph and exits; only --show goes with it"},
      {"--export-graph " + graph + " --export-show " + (folder / "s.json").string(), 2,
       "--export-show writes the show and exits; only --show goes with it"},
      {"--render " + (folder / "v.mp4").string() + " --export-graph " + graph, 2,
       "--export-graph writes the show's graph and exits; only --show goes with it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const PlayerRun run = runPlayer(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, "brantivo: " + c.said + "\n");
  }
  // Nothing was written by any of them.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"taken.dot"});
  fs::remove_all(folder);
}

}  // namespace
