// --watch with a real window on a private X display and real files: edits to
// the show file and to shader files, saved in place or through a rename, are
// on screen in the next frames, paused or not; a broken save keeps the last
// good version and draws its fault over the picture; the next good save
// clears it. A shader folder removed and made again is watched again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/playerRun.h"
#include "tests/support/virtualDisplay.h"
#include "tests/support/windowedPlayer.h"

namespace {

namespace fs = std::filesystem;

// A show that clears the window to one colour, for a long time.
std::string clearShow(const char* colour, const char* output = "window") {
  return std::string(R"({"brantivoShow": 1, "music": "none.ogg", "endTime": 100000, "output": ")") + output +
         R"(", "nodes": [{"id": "window", "type": "ClearNode", "inputs": [)" + colour +
         R"(, {"type": "int", "value": 1}, {"type": "framebuffer", "link": -31337, "value": 0},
         {"type": "int", "value": 1920}, {"type": "int", "value": 810}],
         "outputs": [{"type": "framebuffer", "mirror": 4}, {"type": "int", "mirror": 5},
                     {"type": "int", "mirror": 6}]}]})";
}

// A show whose window is drawn red by program SolidColor, from inputs that
// never change.
std::string solidColourShow() {
  return R"({"brantivoShow": 1, "music": "none.ogg", "endTime": 100000, "output": "window", "nodes": [
    {"id": "window", "type": "ScreenPassNode",
     "inputs": [{"type": "program", "value": "SolidColor"}, 1, 0, 0, 1,
                {"type": "framebuffer", "link": -31337, "value": 0},
                {"type": "int", "value": 1920}, {"type": "int", "value": 810}],
     "outputs": [{"type": "framebuffer", "mirror": 5}, {"type": "int", "mirror": 6}, {"type": "int", "mirror": 7}]}]})";
}

// SolidColor's stage, drawing its colour's channels in another order.
std::string solidColourStage(const char* channels) {
  return std::string(
             "#version 430\n#include \"prelude.glsl\"\nlayout(location = 0) out vec4 out0;\n"
             "layout(location = 200) uniform vec4 color = vec4(1.0, 0.0, 1.0, 1.0);\nvoid main() {\n  out0 = color.") +
         channels + ";\n}\n";
}

struct Rgb {
  int r, g, b;
};

struct Screen {
  std::vector<unsigned char> pixels;
  int width = 0, height = 0;
  Rgb at(int x, int y) const {
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Pixels of the fault's text (light red) in the window's top band.
  int faultTextPixels(int left, int top) const {
    int count = 0;
    for (int y = top; y < top + 24; ++y)
      for (int x = left; x < left + 320; ++x) {
        const Rgb c = at(x, y);
        count += c.r > 170 && c.g > 40 && c.g < 150 && c.b > 40 && c.b < 150;
      }
    return count;
  }
};

class LiveReload : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    folder = freshFolder("live-reload");
    ASSERT_EQ(runPlayer("--export-shaders " + (folder / "shaders").string()).exitCode, 0);
  }

  // Starts the player on `show` with the exported shader folder, watching both.
  void start(const std::string& show) {
    std::ofstream(folder / "show.json") << show;
    player = std::make_unique<WindowedPlayer>(display, folder);
    ASSERT_TRUE(player->start("--mode 320x180 --windowed --audio none --show show.json --shaders shaders --watch"));
    // A busy machine can take long to open a window, so the log says when
    // the show runs.
    ASSERT_TRUE(waitForLog("for changes", 1)) << log();
    ASSERT_TRUE(player->waitForWindow(30000)) << "no window titled Brantivo appeared";
    left = player->left;
    top = player->top;
  }

  void TearDown() override {
    if (player) {
      EXPECT_EQ(player->end(), 0) << log();
    }
    fs::remove_all(folder);
  }

  std::string log() const { return player->log(); }
  bool waitForLog(const std::string& part, std::size_t count) const { return player->waitForLog(part, count); }
  Screen capture() const {
    Screen screen;
    screen.pixels = player->capture(0, 0, 640, 360);
    if (!screen.pixels.empty()) screen.width = 640, screen.height = 360;
    return screen;
  }
  // Captures until the screen passes the check, for a few seconds at most.
  Screen waitForScreen(const std::function<bool(const Screen&)>& check) const {
    Screen screen;
    for (int k = 0; k < 40; ++k) {
      screen = capture();
      if (!screen.pixels.empty() && check(screen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return screen;
  }
  Rgb lowerMiddle(const Screen& s) const { return s.at(left + 160, top + 150); }

  VirtualDisplay display{640, 360};
  fs::path folder;
  std::unique_ptr<WindowedPlayer> player;
  int left = 0, top = 0;
};

bool near(Rgb c, int r, int g, int b) {
  return std::abs(c.r - r) < 30 && std::abs(c.g - g) < 30 && std::abs(c.b - b) < 30;
}

TEST_F(LiveReload, ShowEditsAppearABrokenSaveKeepsTheLastShowAndShowsItsFault) {
  ASSERT_NO_FATAL_FAILURE(start(clearShow("1, 0, 0")));
  Screen s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 255, 0, 0); });
  ASSERT_TRUE(near(lowerMiddle(s), 255, 0, 0)) << "the first show is not on screen";
  EXPECT_EQ(s.faultTextPixels(left, top), 0);

  std::ofstream(folder / "show.json") << clearShow("0, 0, 1");  // saved in place
  ASSERT_TRUE(waitForLog("reloaded show.json", 1)) << log();
  s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 0, 0, 255); });
  EXPECT_TRUE(near(lowerMiddle(s), 0, 0, 255)) << "the edit is not on screen";

  std::ofstream(folder / "show.json") << clearShow("0, 1, 0", "windo");
  ASSERT_TRUE(waitForLog("no node is named \"windo\"", 1)) << log();
  s = waitForScreen([&](const Screen& s) { return s.faultTextPixels(left, top) > 20; });
  EXPECT_GT(s.faultTextPixels(left, top), 20) << "the fault is not drawn over the picture";
  EXPECT_TRUE(near(lowerMiddle(s), 0, 0, 255)) << "the last good show does not play on";
  EXPECT_NE(log().find("show.json:1:"), std::string::npos) << log();

  // Saved as editors do: a temporary file renamed over the show.
  std::ofstream(folder / ".show.json.tmp") << clearShow("0, 1, 0");
  fs::rename(folder / ".show.json.tmp", folder / "show.json");
  ASSERT_TRUE(waitForLog("reloaded show.json", 2)) << log();
  s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 0, 255, 0) && !s.faultTextPixels(left, top); });
  EXPECT_TRUE(near(lowerMiddle(s), 0, 255, 0));
  EXPECT_EQ(s.faultTextPixels(left, top), 0) << "the fault stays after a good save";
  EXPECT_EQ(occurrences(log(), "no node is named"), 1u) << "a fault is printed once";
}

TEST_F(LiveReload, ShaderEditsRebuildOnlyTheirProgramsAndAFaultNamesTheIncludedFile) {
  ASSERT_NO_FATAL_FAILURE(start(clearShow("1, 0, 0")));
  std::ofstream(folder / "shaders" / "45_SolidColor.frag.glsl", std::ios::app) << "// edited\n";
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 1)) << log();

  const fs::path library = folder / "shaders" / "lib" / "filterInputs.glsl";
  const std::string original = fileText(library);
  const auto secondLineEnd = original.find('\n', original.find('\n') + 1);
  std::ofstream(library, std::ios::binary)
      << original.substr(0, secondLineEnd + 1) << "float brokenLine = undeclaredThing;\n"
      << original.substr(secondLineEnd + 1);
  ASSERT_TRUE(waitForLog("lib/filterInputs.glsl:3:", 2)) << log();
  Screen s = waitForScreen([&](const Screen& s) { return s.faultTextPixels(left, top) > 20; });
  EXPECT_GT(s.faultTextPixels(left, top), 20) << "the fault is not drawn over the picture";
  EXPECT_EQ(occurrences(log(), "does not compile"), 1u) << log();
  EXPECT_TRUE(near(lowerMiddle(s), 255, 0, 0)) << "the show stops playing";
  // A good save of another file leaves the broken program's fault standing.
  std::ofstream(folder / "shaders" / "45_SolidColor.frag.glsl", std::ios::app) << "// again\n";
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 2)) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(capture().faultTextPixels(left, top), 20) << "an unrelated save cleared the fault";

  std::ofstream(library, std::ios::binary) << original;
  ASSERT_TRUE(waitForLog("reloaded lib/filterInputs.glsl", 1)) << log();
  s = waitForScreen([&](const Screen& s) { return s.faultTextPixels(left, top) == 0; });
  EXPECT_EQ(s.faultTextPixels(left, top), 0) << "the fault stays after a good save";
}

// A rebuilt program draws again at once, though the show is paused and its
// node's inputs never change.
TEST_F(LiveReload, AShaderEditRedrawsAPausedShow) {
  ASSERT_NO_FATAL_FAILURE(start(solidColourShow()));
  Screen s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 255, 0, 0); });
  ASSERT_TRUE(near(lowerMiddle(s), 255, 0, 0)) << "the show is not on screen";
  player->key("space");
  ASSERT_TRUE(waitForLog("paused at beat", 1)) << log();

  std::ofstream(folder / "shaders" / "45_SolidColor.frag.glsl") << solidColourStage("brga");
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 1)) << log();
  s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 0, 255, 0); });
  EXPECT_TRUE(near(lowerMiddle(s), 0, 255, 0)) << "the paused picture did not change";
}

// A program broken at start-up that the show does not draw with is left
// unbuilt; a save that draws with it says so once, and fixing the program's
// file builds it and draws it.
TEST_F(LiveReload, AShowSavedToDrawWithAProgramThatDidNotBuildSaysSo) {
  const fs::path stage = folder / "shaders" / "45_SolidColor.frag.glsl";
  std::ofstream(stage) << solidColourStage("nonsense");
  ASSERT_NO_FATAL_FAILURE(start(clearShow("0, 0, 1")));
  EXPECT_NE(log().find("the show does not use it and plays on"), std::string::npos) << log();
  std::ofstream(folder / "show.json") << solidColourShow();
  ASSERT_TRUE(waitForLog("the show now draws with program 45, which did not build", 1)) << log();
  std::ofstream(stage) << solidColourStage("rgba");
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 1)) << log();
  const Screen s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 255, 0, 0); });
  EXPECT_TRUE(near(lowerMiddle(s), 255, 0, 0)) << "the fixed program does not draw";
  EXPECT_EQ(occurrences(log(), "which did not build"), 1u) << log();
}

// The shader folder removed is said once (not once more for lib/), the show
// plays on; made again, it is watched again and what differs is rebuilt,
// and later edits are seen as before. A folder moved away is removed too.
TEST_F(LiveReload, AShaderFolderRemovedAndMadeAgainIsWatchedAgain) {
  ASSERT_NO_FATAL_FAILURE(start(solidColourShow()));
  ASSERT_TRUE(waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 255, 0, 0); }).width);
  const fs::path shaders = folder / "shaders";
  fs::remove_all(shaders);
  ASSERT_TRUE(waitForLog("watched folder shaders was removed", 1)) << log();
  EXPECT_TRUE(near(lowerMiddle(capture()), 255, 0, 0)) << "the show stopped with its folder";

  fs::create_directory(shaders);
  std::ofstream(shaders / "45_SolidColor.frag.glsl") << solidColourStage("gbra");
  ASSERT_TRUE(waitForLog("watching shaders again", 1)) << log();
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 1)) << log();
  Screen s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 0, 0, 255); });
  EXPECT_TRUE(near(lowerMiddle(s), 0, 0, 255)) << "the folder's new file is not drawn";

  std::ofstream(shaders / "45_SolidColor.frag.glsl") << solidColourStage("brga");
  ASSERT_TRUE(waitForLog("reloaded 45_SolidColor.frag.glsl (1 program)", 2)) << log();
  s = waitForScreen([&](const Screen& s) { return near(lowerMiddle(s), 0, 255, 0); });
  EXPECT_TRUE(near(lowerMiddle(s), 0, 255, 0)) << "an edit in the folder made again is not seen";

  fs::rename(shaders, folder / "moved-shaders");
  ASSERT_TRUE(waitForLog("watched folder shaders was removed", 2)) << log();
  fs::rename(folder / "moved-shaders", shaders);
  ASSERT_TRUE(waitForLog("watching shaders again", 2)) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(occurrences(log(), "was removed"), 2u) << log();
  EXPECT_EQ(occurrences(log(), "reloaded"), 2u) << "a folder back unchanged was rebuilt:\n" << log();
}

// The process ends at once and cleanly while a large save is still being
// read on the worker.
TEST_F(LiveReload, EscapeWhileALargeSaveIsReadEndsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(start(clearShow("1, 0, 0")));
  std::string text = clearShow("1, 1, 0");
  text.resize(text.size() - 2);
  for (int k = 0; k < 250000; ++k) text += ",\n{\"type\": \"ValueNode\", \"inputs\": [0.5]}";
  std::ofstream(folder / "show.json", std::ios::binary) << text << "]}";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(player->end(), 0) << log();
}

}  // namespace
