#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PlayerRun {
  int exitCode;
  std::string output;
};

PlayerRun runPlayer(const std::string& arguments) {
  const std::string command = std::string(BRANTIVO_BINARY) + " " + arguments + " 2>&1";
  PlayerRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SmokeTest, HeadlessRunWritesAScreenshotOfTheChosenSize) {
  const auto png = std::filesystem::temp_directory_path() / "brantivo-smoke.png";
  std::filesystem::remove(png);
  const PlayerRun run = runPlayer("--headless --mode 640x360 --frames 3 --screenshot " + png.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int width = 0, height = 0, channels = 0;
  ASSERT_TRUE(stbi_info(png.string().c_str(), &width, &height, &channels)) << "no PNG written";
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
}

TEST(SmokeTest, OptionErrorsExitWithTwoAndOneLine) {
  const PlayerRun run = runPlayer("--frames nope");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  EXPECT_EQ(runPlayer("--version").exitCode, 0);
}

}  // namespace
