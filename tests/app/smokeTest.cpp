/*
 * Runs the player binary through runPlayer and checks two things. A headless run writes a PNG
 * whose header has the requested mode size, and a bad option value exits 2 with one line while
 * --version exits 0.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>

#include "tests/support/playerRun.h"

namespace {

TEST(SmokeTest, HeadlessRunWritesAScreenshotOfTheChosenSize) {
  const auto png = std::filesystem::temp_directory_path() / "brantivo-smoke.png";
  std::filesystem::remove(png);
  const PlayerRun run = runPlayer("--headless --mode 640x360 --frames 3 --screenshot " + png.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int width = 0, height = 0, channels = 0;
  // stbi_info reads only the header, which is enough for the size check.
  ASSERT_TRUE(stbi_info(png.string().c_str(), &width, &height, &channels)) << "no PNG written";
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
}

TEST(SmokeTest, OptionErrorsExitWithTwoAndOneLine) {
  const PlayerRun run = runPlayer("--frames nope");
  EXPECT_EQ(run.exitCode, 2);
  // The first newline is also the last character, so the output is exactly one line.
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  EXPECT_EQ(runPlayer("--version").exitCode, 0);
}

}  // namespace
