// A save of the show file under --watch is read on a worker thread: the
// player's own frame loop, run in this process in a window on a private X
// display, goes on drawing while a 10 MB save is read, and counts its frames.
// Nothing here depends on how long the read takes: a read is never started
// and taken in the same frame, so the frames between them are the frames the
// loop drew while the save was in the worker's hands.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/shell.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "music/music.h"
#include "platform/platform.h"
#include "show/liveAuthoring.h"
#include "show/loadedShow.h"
#include "show/step.h"
#include "tests/support/playerRun.h"
#include "tests/support/virtualDisplay.h"

namespace {

namespace fs = std::filesystem;

std::string clearShow(const char* colour) {
  return std::string(R"({"brantivoShow": 1, "music": "none.ogg", "endTime": 100000, "output": "window",
    "nodes": [{"id": "window", "type": "ClearNode", "inputs": [)") +
         colour + R"(, {"type": "int", "value": 1}, {"type": "framebuffer", "link": -31337, "value": 0},
         {"type": "int", "value": 1920}, {"type": "int", "value": 810}],
         "outputs": [{"type": "framebuffer", "mirror": 4}, {"type": "int", "mirror": 5},
                     {"type": "int", "mirror": 6}]}]})";
}

// About 10 MB: the clear show followed by 250,000 value nodes, far more
// than a show may hold, so it is refused once it has been read whole.
void writeLargeShow(const fs::path& path) {
  std::string text = clearShow("1, 1, 0");
  text.resize(text.size() - 2);  // reopens the node list
  for (int k = 0; k < 250000; ++k) text += ",\n{\"type\": \"ValueNode\", \"inputs\": [0.5]}";
  text += "]}";
  ASSERT_GT(text.size(), 10000000u);
  std::ofstream(path, std::ios::binary) << text;
}

class ReloadWhileDrawing : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    setenv("DISPLAY", display.name().c_str(), 1);
    folder = freshFolder("reload-while-drawing");
    showPath = (folder / "show.json").string();
    std::ofstream(showPath) << clearShow("1, 0, 0");
    std::string error;
    ASSERT_TRUE(chooseShowFile(showPath, error)) << error;
    RunPlan plan;
    plan.windowed = true;
    plan.audioNone = true;
    plan.modeWidth = 160;
    plan.modeHeight = 90;
    plan.watch = true;
    plan.showPath = showPath;
    startPlayer(plan);
    MusicOptions options;
    options.clock = MusicClockKind::SteadyTimer;
    configureMusic(options);
    startMusic();
    restartMusic();
  }
  void TearDown() override {
    stopMusic();
    platform::closeWindow();
    unsetenv("DISPLAY");
    fs::remove_all(folder);
  }

  // Draws frames through the player's own loop until `done`; a loaded
  // machine gets five minutes. Returns the frames drawn.
  long framesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    long frames = 0;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      const int32_t before = frameCounter;
      frameLoop(1, false);
      frames += frameCounter - before;
    }
    return frames;
  }

  // The colour the next frame draws in the middle of the window.
  std::array<unsigned char, 4> nextFrameMiddle() {
    EXPECT_TRUE(stepFrame());
    std::array<unsigned char, 4> rgba{};
    glReadPixels(80, 45, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    platform::swapBuffers();
    musicFrameDrawn();
    return rgba;
  }

  VirtualDisplay display{640, 360};
  fs::path folder;
  std::string showPath;
};

TEST_F(ReloadWhileDrawing, TheShowKeepsDrawingWhileA10MegabyteSaveIsReadAndTheNextSaveLands) {
  framesUntil([] { return frameCounter >= 3; });
  const ReloadCounts before = reloadCounts();
  writeLargeShow(showPath);
  framesUntil([] { return showSaveBeingRead(); });
  ASSERT_TRUE(showSaveBeingRead()) << "the save was never read";
  // Two pictures read back while the save is read (ten megabytes take a
  // good part of a second, two frames of 160x90 a few milliseconds): the
  // frames go on, and they still draw the show before the save.
  for (int shot = 0; shot < 2; ++shot) {
    const int32_t frame = frameCounter;
    const auto middle = nextFrameMiddle();
    EXPECT_TRUE(showSaveBeingRead()) << "screenshot " << shot << " came after the read";
    EXPECT_EQ(frameCounter, frame + 1);
    EXPECT_GT(middle[0], 225) << "screenshot " << shot;
    EXPECT_LT(middle[2], 30) << "screenshot " << shot;
  }
  const long framesWhileReading = framesUntil([&] { return reloadCounts().faults > before.faults; });
  ASSERT_EQ(reloadCounts().faults, before.faults + 1) << "the 10 MB save was not refused";
  EXPECT_GE(framesWhileReading, 1) << "the frame that started the read waited for it";
  std::printf("frames drawn while the 10 MB save was read: %ld\n", framesWhileReading);

  std::ofstream(showPath) << clearShow("0, 0, 1");
  framesUntil([&] { return reloadCounts().reloads > before.reloads; });
  ASSERT_EQ(reloadCounts().reloads, before.reloads + 1) << "the good save after the large one did not land";
  const auto middle = nextFrameMiddle();
  EXPECT_LT(middle[0], 30);
  EXPECT_GT(middle[2], 225) << "the new show is not drawn";
}

// A save that comes while the one before is being read wins: the earlier
// result (here the large show's fault) is dropped, never said, and the
// worker still reading it does not hold up the process's end.
TEST_F(ReloadWhileDrawing, ANewerSaveWinsOverTheOneBeingRead) {
  framesUntil([] { return frameCounter >= 3; });
  const ReloadCounts before = reloadCounts();
  writeLargeShow(showPath);
  framesUntil([] { return showSaveBeingRead(); });
  ASSERT_TRUE(showSaveBeingRead());
  // No frame runs between the two saves, so the newer one is seen first,
  // whether or not the large one's read has ended meanwhile.
  std::ofstream(showPath) << clearShow("0, 1, 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  framesUntil([&] { return reloadCounts().reloads > before.reloads; });
  EXPECT_EQ(reloadCounts().reloads, before.reloads + 1) << "the newer save did not land";
  EXPECT_EQ(reloadCounts().faults, before.faults) << "the older save's result was not dropped";
  const auto middle = nextFrameMiddle();
  EXPECT_GT(middle[1], 225) << "the newer show is not drawn";
  EXPECT_LT(middle[0], 30);
}

}  // namespace
