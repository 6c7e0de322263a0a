#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/virtualDisplay.h"

namespace {

// The player in a window on a private X display: other keys are swallowed,
// Escape ends the show with exit code 0.
TEST(DesktopTest, EscapeEndsTheShowOtherKeysDoNot) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const std::string status = std::string(BRANTIVO_BUILD_DIR) + "/desktop-test.status";
  std::remove(status.c_str());
  const std::string player = std::string("(timeout 150 ") + BRANTIVO_BINARY +
                             " --mode 320x180 --windowed --audio none; echo $? > " + status + ") &";
  ASSERT_EQ(display.run(player), 0);
  // A loaded machine can take long to start the player; the wait ends as
  // soon as the window is there.
  const std::string window = display.waitForWindow("Brantivo", 120000);
  ASSERT_FALSE(window.empty()) << "no window titled Brantivo appeared";
  auto exitCode = [&] {
    int code = -1;
    std::ifstream in(status);
    return in >> code ? code : -1;
  };
  // Keys other than Escape are swallowed, during loading and during the show.
  for (int k = 0; k < 10; ++k) {
    display.run("xdotool windowfocus --sync " + window + " key a key space key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_EQ(exitCode(), -1) << "a key other than Escape ended the show";
  // An Escape that arrives while the programs are still building is taken by
  // the loading screen's pump without effect, so keep pressing until the show
  // is running and ends.
  for (int k = 0; k < 240 && exitCode() < 0; ++k) {
    display.run("xdotool windowfocus --sync " + window + " key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(exitCode(), 0);
}

// A full-screen window switches the display mode and closing it gives the
// mode back; a window in a window switches nothing.
TEST(DesktopTest, ClosingTheWindowGivesTheDisplayModeBack) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  setenv("DISPLAY", display.name().c_str(), 1);
  for (const bool windowed : {false, true}) {
    platform::WindowRequest request;
    request.width = 320;
    request.height = 180;
    request.windowed = windowed;
    std::string error;
    ASSERT_TRUE(platform::openWindow(request, error)) << error;
    EXPECT_EQ(platform::displayModeSwitched(), !windowed);
    platform::closeWindow();
    EXPECT_FALSE(platform::displayModeSwitched()) << "windowed " << windowed;
    platform::closeWindow();  // a second call finds nothing to close
  }
  unsetenv("DISPLAY");
}

// After a swap, a software-rendered X window's front buffer reads black: the
// screenshot is the frame as drawn, before its swap.
TEST(DesktopTest, WindowedScreenshotHoldsTheDrawnFrame) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const std::string png = std::string(BRANTIVO_BUILD_DIR) + "/desktop-test-screenshot.png";
  std::remove(png.c_str());
  ASSERT_EQ(display.run(std::string("cd ") + BRANTIVO_BUILD_DIR + "/show-root && timeout 300 " + BRANTIVO_BINARY +
                        " --mode 320x180 --windowed --audio none --start 40 --frames 2 --screenshot " + png),
            0);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no PNG written";
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  long lit = 0;
  for (int i = 0; i < width * height * 3; ++i) lit += pixels[i] > 16;
  stbi_image_free(pixels);
  EXPECT_GT(lit, width * height / 4) << "the picture is black";
}

}  // namespace
