/*
 * Checks the shipped show end to end. A headless player run must write a screenshot at beat 10
 * that is not a single colour. An in-process run of three frame-stepped frames must raise no GL
 * error after any node, must give every pass-like node a target and must load every listed image
 * node. The CPU-only nodes must allocate nothing over twenty frames after one warm-up frame. Each
 * in-process test holds a GraphScope for the graph it loads and steps the music clock with
 * musicFrameDrawn after each frame.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/loader.h"
#include "music/music.h"
#include "nodes/renderTarget.h"
#include "programs/programs.h"
#include "show/loadedShow.h"
#include "show/shippedProject.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/allocationCounter.h"
#include "tests/support/headlessGl.h"
#include "tests/support/playerRun.h"

namespace {

// The player runs from this root, and the in-process GL test switches the working directory to it.
const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

PlayerRun runPlayer(const std::string& arguments) { return ::runPlayer(arguments, showRoot); }

TEST(ShippedGraph, ScreenshotAtBeatTenIsAPicture) {
  const auto png = std::filesystem::temp_directory_path() / "brantivo-nodes-shipped.png";
  // Removing the file first means a picture left by an earlier run cannot pass if the player
  // writes none.
  std::filesystem::remove(png);
  const PlayerRun run = runPlayer("--headless --mode 640x360 --start 10 --frames 3 --screenshot " + png.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int w = 0, h = 0, channels = 0;
  // Three channels are requested whatever the file holds, so the scan below steps three bytes per
  // pixel.
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  bool oneColour = true;
  // Each pixel after the first is compared with the first, and the loop stops at the first
  // difference; a one-pixel image stays one colour.
  for (int i = 3; i < w * h * 3 && oneColour; i += 3)
    oneColour = pixels[i] == pixels[0] && pixels[i + 1] == pixels[1] && pixels[i + 2] == pixels[2];
  stbi_image_free(pixels);
  EXPECT_FALSE(oneColour);
}

// runFrame's steps, with a GL error check after each node it starts from.
void frameCheckingErrors(int frame) {
  resetFrameFlags();
  for (int32_t i = 0; i < graph->nodes.size(); ++i) {
    Node* node = graph->nodes[i];
    // This skips nodes already pulled in by an earlier node's evaluation this frame, so each check
    // covers that node and everything it pulled.
    if (!node || node->evaluated || !node->dirty) continue;
    evaluateNode(i);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame << ", node " << i;
  }
  evaluateNode(outputNode);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame << ", output node";
  ++frameCounter;
}

TEST(ShippedGraph, RunsWithoutGlErrorsAndEveryPassHasATarget) {
  ASSERT_TRUE(useHeadlessGl(64, 64));
  setDisplayMode(640, 360);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(showRoot);  // the images are named relative to it
  {
    GraphScope scope;
    loadShow();
    buildAllPrograms();
    MusicOptions options;
    options.clock = MusicClockKind::FrameStepped;
    options.startBeat = 10;
    configureMusic(options);
    startMusic();
    restartMusic();
    // Errors left by setup are drained so that the per-node checks see only errors raised during
    // the frames.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int frame = 0; frame < 3; ++frame) {
      frameCheckingErrors(frame);
      musicFrameDrawn();
    }
    stopMusic();
    for (int32_t i = 0; i < graph->nodes.size(); ++i) {
      Node* node = graph->nodes[i];
      if (auto* pass = dynamic_cast<PassNode*>(node)) {
        EXPECT_NE(pass->target, nullptr) << i;
      }
      if (auto* pyramid = dynamic_cast<PyramidPassNode*>(node)) {
        EXPECT_NE(pyramid->targets[1], nullptr) << i;
      }
      if (auto* feedback = dynamic_cast<FeedbackPassNode*>(node)) {
        EXPECT_NE(feedback->target, nullptr) << i;
      }
      if (auto* scopes = dynamic_cast<ScopesNode*>(node)) {
        EXPECT_NE(scopes->target, nullptr) << i;
      }
    }
    // These are the shipped graph's image node slots; the static_cast relies on each one holding
    // an ImageNode.
    for (int32_t i : {28, 32, 33, 34, 36, 37, 38, 39, 40})
      EXPECT_TRUE(static_cast<ImageNode*>(graph->nodes[i])->loaded) << "image node " << i;
  }
  std::filesystem::current_path(before);
}

// The CPU-only part of the shipped graph (music time, timeline, cameras,
// delay, image index) allocates nothing per frame once it has run once.
TEST(ShippedGraph, CpuNodesAllocateNothingPerFrame) {
  GraphScope scope;
  loadProjectFrom(shippedProjectStreams(), nullptr);
  MusicOptions options;
  options.clock = MusicClockKind::FrameStepped;
  options.startBeat = 40;
  configureMusic(options);
  startMusic();
  restartMusic();
  // Each frame resets the flags, pulls nodes 18, 17 and 42, and then advances both the frame
  // counter and the music clock.
  auto frame = [] {
    resetFrameFlags();
    for (int32_t i : {18, 17, 42}) evaluateNode(i);  // pulls 26, 43 and 19
    ++frameCounter;
    musicFrameDrawn();
  };
  // The first frame runs before counting starts, so its one-time allocations are not counted.
  frame();
  allocationCounter::start();
  for (int k = 0; k < 20; ++k) frame();
  EXPECT_EQ(allocationCounter::stop(), 0u);
  stopMusic();
  // Node 43 having a non-zero lastRunFrame shows that the counted frames reached it.
  EXPECT_NE(graph->nodes[43]->lastRunFrame, 0) << "the timeline ran in the counted frames";
}

}  // namespace
