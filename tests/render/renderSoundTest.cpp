// Renders that need no drawing: the sound of a range alone, and the options
// and outputs a render refuses before it draws anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

// Interleaved stereo samples of a 16-bit WAV as this player writes it.
std::vector<int16_t> readWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return {};
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// The kick's onset near `expected`: the first sample where the low-passed
// level passes a third of its peak within 10 ms either side.
long kickOnset(const std::vector<int16_t>& stereo, long expected) {
  const long from = std::max(0L, expected - 441), to = std::min<long>(stereo.size() / 2, expected + 441);
  std::vector<double> level;
  double lowPassed = 0;
  const double smoothing = 1 - std::exp(-2 * M_PI * 300.0 / 44100);
  for (long i = from; i < to; ++i) {
    lowPassed += smoothing * ((stereo[2 * i] + stereo[2 * i + 1]) / 2.0 - lowPassed);
    level.push_back(std::fabs(lowPassed));
  }
  double peak = 0;
  for (double v : level) peak = std::max(peak, v);
  for (size_t i = 0; i < level.size(); ++i)
    if (level[i] > peak / 3) return from + static_cast<long>(i);
  return -1;
}

TEST(RenderSoundTest, KicksFallOnTheirBeatsAtEveryRate) {
  const fs::path folder = freshFolder("sync");
  const double from = 20.25, to = 30;
  for (int fps : {24, 30, 60}) {
    SCOPED_TRACE(fps);
    const fs::path wav = folder / ("sound-" + std::to_string(fps) + ".wav");
    const PlayerRun run = runPlayer(
        "--render " + wav.string() + " --fps " + std::to_string(fps) + " --from 20.25 --to 30 --quiet", showRoot);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<int16_t> sound = readWav(wav);
    // Exactly the span of the frames drawn, starting at the sample of --from.
    const long frames = static_cast<long>(std::ceil((to - from) * samplesPerBeat * fps / 44100 - 1e-9));
    EXPECT_EQ(static_cast<uint64_t>(sound.size() / 2), steppedFrameStart(frames, fps));
    const long first = musicFrameAtBeat(from);
    for (int beat = 21; beat < to; ++beat) {
      const long expected = static_cast<long>(beat * samplesPerBeat) - first;
      const long onset = kickOnset(sound, expected);
      EXPECT_NEAR(onset, expected, 44) << "beat " << beat;
    }
  }
}

// Refused before anything is drawn: exit 2, one line, nothing written.
TEST(RenderSoundTest, BadOptionsExitWithTwoAndWriteNothing) {
  const fs::path folder = freshFolder("bad");
  std::ofstream(folder / "plain-file") << "x";
  const std::string out = (folder / "out").string();
  const struct {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--render " + out + ".avi", "unknown kind of output"},
      {"--render " + out + ".mp4 --from 10 --to 10", "is empty"},
      {"--render " + out + ".mp4 --from 20 --to 12", "is empty"},
      {"--render " + out + ".mp4 --to 150", "outside the show"},
      {"--render " + (folder / "plain-file" / "sub" / "out.mp4").string(), "cannot create the folder"},
      {"--render " + out + ".mp4 --headless", "does not go with --headless"},
      {"--render " + out + ".mp4 --frames 3", "does not go with --frames"},
      {"--render " + out + ".mp4 --storyboard " + out + ".png", "separate runs"},
      {"--render " + out + ".mp4 --mode 321x180", "even width and height"},
      {"--render " + out + "-%d-%s.png", "picture pattern"},
      {"--render " + out + ".wav --quality 20", "--quality goes with a video"},
      {"--storyboard " + out + ".jpg", "writes a PNG"},
      {"--from 4", "--from goes with --render or --storyboard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const PlayerRun run = runPlayer(c.arguments, showRoot);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  }
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "plain-file") << "written: " << entry.path();
}

// A write that fails (a full disk here) ends with exit 1 and one line naming
// the file and the reason; nothing claims to be done.
TEST(RenderSoundTest, FullDiskExitsWithOneAndNamesTheFile) {
  const fs::path folder = freshFolder("full");
  const fs::path wav = folder / "full.wav";
  // Files limited to 40 blocks of 512 bytes, the limit's signal ignored: a
  // write past it fails as on a full disk.
  const PlayerRun run =
      runPlayer("--render " + wav.string() + " --from 10 --to 12 --quiet", showRoot, "trap '' XFSZ; ulimit -f 40;");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(wav.string() + "': File too large"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_EQ(run.output.find("wrote"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

}  // namespace
