// brantivo --check: every fault of a show, one line each, without playing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be written fails the test and names its path.
void write(const fs::path& path, const std::string& text) { ASSERT_TRUE(writeFileText(path, text)) << path; }

std::string showWith(const std::string& nodes, const std::string& extra = "") {
  return "{\"brantivoShow\": 1, \"music\": \"music.ogg\", \"endTime\": 8, \"output\": null," + extra +
         " \"nodes\": [\n" + nodes + "\n]}";
}

TEST(CheckRun, TheExamplesHaveNoFaults) {
  // Each example must check with exit code 0 and a "no faults" summary.
  for (const char* example : {"hello-tunnel", "afterglow", "prism"}) {
    SCOPED_TRACE(example);
    const PlayerRun run =
        runPlayer(std::string("--check --show ") + BRANTIVO_SOURCE_DIR + "/examples/" + example + "/show.json");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("show.json: no faults ("), std::string::npos) << run.output;
  }
  // The programs of a show's own, as their builds found them: textures
  // first with their units, then floats, each with its initial value.
  const PlayerRun prism = runPlayer(std::string("--check --show ") + BRANTIVO_SOURCE_DIR + "/examples/prism/show.json");
  EXPECT_NE(prism.output.find("3 programs of its own"), std::string::npos) << prism.output;
  EXPECT_NE(prism.output.find("program Glow: 7 parameters\n  image       texture  unit 0\n"), std::string::npos)
      << prism.output;
  EXPECT_NE(prism.output.find("  tint        vec3     1, 1, 1\n"), std::string::npos) << prism.output;
}

TEST(CheckRun, EveryFaultIsSaidOnALineOfItsOwn) {
  const fs::path folder = freshFolder("check-faults");
  struct Case {
    const char* name;
    std::string show;
    // Alternating file names and their texts, written next to show.json.
    std::vector<std::string> files;  // name, text, name, text ...
    // Fragments that must each appear somewhere in the output, not whole lines.
    std::vector<std::string> said;
    int exitCode;
  } cases[] = {
      {"a fault in each of three nodes",
       showWith(
           R"({"id": "a", "type": "PassNode", "inputs": {"program": "ValueNoise", "widht": 8, "height": 8}, "outputs": []},
{"id": "b", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 8.5, "height": 8}, "outputs": []},
{"id": "c", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 8, "height": 8}, "parameters": {"sise": 3}, "outputs": []})"),
       {},
       {"show.json:2:", "(did you mean 'width'?)", "show.json:3:", "expected a whole number, not 8.5",
        "show.json:4:", "(did you mean 'size'?)", "show.json: 3 faults (3 nodes, 0 programs of its own, 0 pictures)"},
       1},
      {"a stage that does not compile",
       showWith(
           R"({"id": "a", "type": "PassNode", "inputs": {"program": "Mine", "width": 8, "height": 8}, "outputs": []})",
           R"( "programs": [{"name": "Mine", "fragment": "mine.frag.glsl"}],)"),
       {"mine.frag.glsl", "#version 430\nlayout(location = 0) out vec4 out0;\nvoid main() {\n  out0 = nope;\n}\n"},
       {"mine.frag.glsl:4:", "(program Mine)", "1 fault (1 node, 1 program of its own, 0 pictures)"},
       1},
      {"a picture that is no picture and music that is no music",
       showWith(R"({"id": "p", "type": "ImageNode", "outputs": ["texture"], "file": "p.png"})"),
       {"p.png", "not a picture at all", "music.ogg", "not music either"},
       {"p.png: ", "music.ogg: does not decode as Ogg Vorbis", "2 faults (1 node, 0 programs of its own, 1 picture)"},
       1},
      {"missing files are warnings",
       showWith(R"({"id": "p", "type": "ImageNode", "outputs": ["texture"], "file": "gone.png"})"),
       {},
       {"gone.png' does not exist", "music.ogg: cannot be opened; the show would play silently",
        "show.json: no faults"},
       0},
  };
  // Each case starts in an emptied folder, so no case sees another's files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    write(folder / "show.json", c.show);
    // Stepping two at a time with k + 1 as the bound ignores a trailing name that has no text.
    for (std::size_t k = 0; k + 1 < c.files.size(); k += 2) write(folder / c.files[k], c.files[k + 1]);
    const PlayerRun run = runPlayer("--check --show show.json", folder.string());
    // A missing picture and unopenable music are only warnings: the last case expects exit code 0
    // and "no faults".
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    for (const std::string& part : c.said)
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
}

TEST(CheckRun, PlaysNothingAndTakesNoOptionOfAPlayingRun) {
  // Each option belongs to a run that plays the show, so pairing it with --check must end with
  // exit code 2.
  for (const char* options :
       {"--check --headless", "--check --render out.mp4", "--check --frames 3", "--check --watch"}) {
    SCOPED_TRACE(options);
    const PlayerRun run = runPlayer(options);
    EXPECT_EQ(run.exitCode, 2) << run.output;
  }
}

}  // namespace
