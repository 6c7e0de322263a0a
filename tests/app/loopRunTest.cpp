// A loop going round forgets what the show drew before: two runs that reach
// the same sample after the wrap, one after a long first round and one after
// a short one, draw the same frames from there on, feedback, delays and
// render targets included. Headless and without sound both count time in
// drawn frames, so they are exact.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "music/music.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

std::vector<unsigned char> pixels(const fs::path& png) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  std::vector<unsigned char> out;
  if (data) out.assign(data, data + static_cast<size_t>(w) * h * 3);
  stbi_image_free(data);
  return out;
}

TEST(LoopRunTest, AfterAWrapTheFramesOweNothingToTheFirstRound) {
  const fs::path folder = freshFolder("loop-run");
  // The loop 24 to 25 from its start wraps while frame 29 is drawn (735
  // samples a frame at 60 fps). A start 10 frames before the loop's end that
  // lands on the same sample gives a first round of 10 frames.
  constexpr uint32_t longRound = 29, shortRound = 10, framesAfter = 5;
  const uint32_t from = musicFrameAtBeat(24), to = musicFrameAtBeat(25);
  const uint32_t landed = from + longRound * 735 - (to - from);
  char shortStart[64];
  std::snprintf(shortStart, sizeof shortStart, "%.12f", (to + (landed - from) - shortRound * 735) / samplesPerBeat);
  const std::string common = "--headless --audio none --mode 192x108 --scale 0.1 --loop 24:25 ";
  const PlayerRun first = runPlayer(common + "--frames " + std::to_string(longRound + framesAfter) + " --screenshot " +
                                        (folder / "long.png").string(),
                                    showRoot, "timeout 600");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const PlayerRun second =
      runPlayer(common + "--start " + shortStart + " --frames " + std::to_string(shortRound + framesAfter) +
                    " --screenshot " + (folder / "short.png").string(),
                showRoot, "timeout 600");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::vector<unsigned char> a = pixels(folder / "long.png"), b = pixels(folder / "short.png");
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_EQ(differing, 0u) << "the frames after the wrap still show the first round";
  fs::remove_all(folder);
}

}  // namespace
