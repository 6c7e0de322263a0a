#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Presses a key in the player's dialog on a private X display; returns the
// player's exit code, or -1 when the dialog could not be driven.
int pressInDialog(const std::string& key, const std::filesystem::path& screenshot, std::string& said) {
  const std::string command = std::string(BRANTIVO_SOURCE_DIR) + "/tests/text/dialogUnderXvfb.sh " + BRANTIVO_BINARY +
                              " " + key + " " + screenshot.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[512];
  std::string last;
  while (fgets(line, sizeof line, pipe)) {
    said += line;
    last = line;
  }
  pclose(pipe);
  try {
    return std::stoi(last);
  } catch (...) {
    return -1;
  }
}

// Each test has a file of its own: ctest runs them in parallel processes.
std::filesystem::path screenshotFor(const char* test) {
  return std::filesystem::temp_directory_path() /
         ("brantivo-dialog-" + std::string(test) + "-" + std::to_string(getpid()) + ".png");
}

TEST(DisplayModeDialogTest, EnterConfirmsThePreselectedMode) {
  const std::filesystem::path screenshot = screenshotFor("enter");
  std::filesystem::remove(screenshot);
  std::string said;
  ASSERT_EQ(pressInDialog("Return", screenshot, said), 0) << said;
  EXPECT_EQ(said.find("cannot ask for a display mode"), std::string::npos) << said;
  int width = 0, height = 0, channels = 0;
  ASSERT_TRUE(stbi_info(screenshot.c_str(), &width, &height, &channels)) << said;
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  std::filesystem::remove(screenshot);
}

TEST(DisplayModeDialogTest, EscapeEndsThePlayerWithExitCodeZero) {
  const std::filesystem::path screenshot = screenshotFor("escape");
  std::filesystem::remove(screenshot);
  std::string said;
  ASSERT_EQ(pressInDialog("Escape", screenshot, said), 0) << said;
  EXPECT_FALSE(std::filesystem::exists(screenshot)) << "the show never started";
}

}  // namespace
