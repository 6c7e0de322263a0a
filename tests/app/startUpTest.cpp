#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/playerRun.h"

namespace {

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

// Without --frames, only the music reaching the end time can end a headless
// run: 0.1 beat is three frames of the offline device. The timeout turns a
// loop that never ends into a failure instead of a hang.
TEST(FrameLoopTest, HeadlessShowEndsByItselfAtItsEndTime) {
  const auto png = std::filesystem::temp_directory_path() / "brantivo-end-time.png";
  std::filesystem::remove(png);
  const PlayerRun run =
      runPlayer("--headless --mode 64x36 --start 139.9 --screenshot " + png.string(), showRoot, "timeout 300");
  EXPECT_EQ(run.exitCode, 0) << "124 means it did not end by itself: " << run.output;
  EXPECT_TRUE(std::filesystem::exists(png)) << "frames were drawn before the end";
  EXPECT_EQ(run.output, "");
}

// Lines the player wrote; Mesa adds its own warnings about the overrides.
int playerLines(const std::string& output) {
  std::istringstream in(output);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.rfind("brantivo:", 0) == 0;
  return lines;
}

// A context that is too old, or lacks an extension behind the table's ARB
// names, stops start-up with one line and exit code 1. Mesa's overrides make
// llvmpipe pretend.
TEST(StartUpTest, UnsuitableContextStopsWithOneLineAndExitOne) {
  const struct {
    const char* environment;
    const char* saying;
  } cases[] = {
      {"MESA_GL_VERSION_OVERRIDE=4.2COMPAT", "4.3"},
      {"MESA_EXTENSION_OVERRIDE=-GL_ARB_robustness", "GL_ARB_robustness"},
      {"MESA_EXTENSION_OVERRIDE=-GL_ARB_debug_output", "GL_ARB_debug_output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const PlayerRun run =
        runPlayer("--headless --mode 64x36 --frames 1", showRoot, std::string("timeout 120 env ") + c.environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(playerLines(run.output), 1) << run.output;
    EXPECT_NE(run.output.find(c.saying), std::string::npos) << run.output;
  }
}

}  // namespace
