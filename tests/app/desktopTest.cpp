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
  const std::string player = std::string("(timeout 60 ") + BRANTIVO_BINARY +
                             " --mode 320x180 --windowed --audio none; echo $? > " + status + ") &";
  ASSERT_EQ(display.run(player), 0);
  const std::string window = display.waitForWindow("Brantivo", 20000);
  ASSERT_FALSE(window.empty()) << "no window titled Brantivo appeared";
  display.run("xdotool windowfocus --sync " + window + " key a key space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(std::ifstream(status).good()) << "a key other than Escape ended the show";
  display.run("xdotool windowfocus --sync " + window + " key Escape");
  int exitCode = -1;
  for (int k = 0; k < 100 && exitCode < 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(status);
    if (in >> exitCode) break;
    exitCode = -1;
  }
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
