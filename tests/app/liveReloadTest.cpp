// --watch with a real window on a private X display and real files: edits to
// the show file and to shader files, saved in place or through a rename, are
// on screen in the next frames; a broken save keeps the last good version and
// draws its fault over the picture; the next good save clears it.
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
    std::ofstream(folder / "show.json") << clearShow("1, 0, 0");
    ASSERT_EQ(runPlayer("--export-shaders " + (folder / "shaders").string()).exitCode, 0);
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

}  // namespace
