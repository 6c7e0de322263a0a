// The --profile recorder against the graph's own run flags, and its trace
// file read back as JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "nodes/nodeTypes.h"
#include "profile/profiler.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/headlessGl.h"
#include "tests/support/playerRun.h"

namespace {

using nlohmann::json;

json readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return json::parse(in);  // throws, failing the test, on anything that is not JSON
}

// Names of the complete ("X") events on one track.
std::multiset<std::string> spanNames(const json& trace, int track) {
  std::multiset<std::string> names;
  for (const json& event : trace.at("traceEvents"))
    if (event.at("ph") == "X" && event.at("tid") == track) names.insert(event.at("name").get<std::string>());
  return names;
}

TEST(Profile, FinishBracketsOnlyOnMesasCpuRenderers) {
  EXPECT_EQ(gpuTimingFor("llvmpipe (LLVM 15.0.6, 256 bits)"), GpuTiming::FinishBrackets);
  EXPECT_EQ(gpuTimingFor("softpipe"), GpuTiming::FinishBrackets);
  EXPECT_EQ(gpuTimingFor("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"), GpuTiming::TimerQueries);
}

// A clock value feeds a pass; a constant feeds the output pass beside it.
// The frame after the first changes nothing, the third moves only the clock,
// which its pass sees one frame later (a node compares an input before its
// source has run).
TEST(Profile, RunsAgreeWithTheGraphsRunFlagsAndTheTraceIsJson) {
  ASSERT_TRUE(useHeadlessGl());
  GraphScope scope;
  ValueNode* clock = scope.add<ValueNode>({floatInput(1)}, {slotFloat});
  scope.add<PassNode>({intInput(-1), intInput(8), intInput(8), linked(0, 0, slotFloat)}, {slotTexture});
  scope.add<ValueNode>({floatInput(2)}, {slotFloat});
  scope.add<PassNode>({intInput(-1), intInput(4), intInput(4), linked(1, 0, slotTexture), linked(2, 0, slotFloat)},
                      {slotTexture});
  outputNode = 3;
  startProfiling();

  const std::set<int32_t> expected[4] = {{0, 1, 2, 3}, {}, {0}, {1, 3}};
  for (int32_t frame = 0; frame < 4; ++frame) {
    if (frame == 2) clock->inputs[0].value.f = 1.5f;
    runFrame();
    std::set<int32_t> ran;
    for (int32_t i = 0; i < graph->nodes.size(); ++i) {
      EXPECT_EQ(profileNodeRan(frame, i), graph->nodes[i]->lastRunFrame == frame) << "frame " << frame << " node " << i;
      if (profileNodeRan(frame, i)) ran.insert(i);
    }
    EXPECT_EQ(ran, expected[frame]) << "frame " << frame;
  }
  EXPECT_EQ(profiledFrameCount(), 4);

  const auto path = std::filesystem::temp_directory_path() / "brantivo-profile-test.json";
  std::string error;
  ASSERT_TRUE(writeProfile(path.string(), error)) << error;
  const json trace = readJson(path);
  std::filesystem::remove(path);
  const std::multiset<std::string> nodes = spanNames(trace, 1);
  EXPECT_EQ(nodes.count("0 ValueNode"), 2u);
  EXPECT_EQ(nodes.count("frame 3"), 1u);
  EXPECT_EQ(nodes.count("1 PassNode (program -1)"), 2u);
  EXPECT_EQ(nodes.count("2 ValueNode"), 1u);
  // The output node runs twice in the first frame: once as a dirty node, then
  // pulled as the output after its texture source ran.
  EXPECT_EQ(nodes.count("3 PassNode (program -1)"), 3u);
  const std::multiset<std::string> gpu = spanNames(trace, 2);
  EXPECT_EQ(gpu.size(), 5u) << "only the passes have GPU spans";
  EXPECT_EQ(gpu.count("1 PassNode (program -1)"), 2u);
}

// The player with --profile over three headless frames of the shipped show,
// at a small scale so the frames are quick.
TEST(Profile, PlayerWritesATraceNamingEveryNodeThatRan) {
  const auto path = std::filesystem::temp_directory_path() / "brantivo-profile-player.json";
  std::filesystem::remove(path);
  const PlayerRun run =
      runPlayer("--headless --mode 64x36 --scale 0.0625 --start 10 --frames 3 --profile " + path.string(),
                std::string(BRANTIVO_BUILD_DIR) + "/show-root");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("5 PassNode (program 44)"), std::string::npos) << "the table:\n" << run.output;
  const json trace = readJson(path);
  std::filesystem::remove(path);
  const std::multiset<std::string> nodes = spanNames(trace, 1);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(nodes.count("frame " + std::to_string(frame)), 1u);
  // Every node of the shipped graph runs in the first frame.
  for (const char* name : {"0 TargetNode", "5 PassNode (program 44)", "19 MusicTimeNode", "20 ScopesNode (program 0)",
                           "28 ImageNode", "43 TimelineNode"})
    EXPECT_GE(nodes.count(name), 1u) << name;
  // The clear, text, delay and timeline nodes rerun themselves every frame.
  EXPECT_EQ(nodes.count("43 TimelineNode"), 3u);
  EXPECT_EQ(nodes.count("13 ValueNode"), 1u) << "value nodes run once";
  EXPECT_EQ(spanNames(trace, 2).count("2 ScreenPassNode (program 44)"), 3u);
  EXPECT_FALSE(spanNames(trace, 3).empty()) << "the music thread's refills";
}

}  // namespace
