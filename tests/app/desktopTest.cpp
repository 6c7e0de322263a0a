#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <string>
#include <thread>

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
  const std::string window = display.waitForWindow("Brantivo", 20000);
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

}  // namespace
