// The example show examples/prism, drawn with programs of its own, run as a
// person runs it: live headless and rendered to a video by the player, and
// under --watch, where a save of a file its programs include (not named in
// the show file itself) rebuilds them: a broken save is said with the
// included file's line, and a good one reloads the show.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/golden/frameComparison.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string exampleFolder = std::string(BRANTIVO_SOURCE_DIR) + "/examples/prism";

// The distinct colours of a picture: a picture of the show has hundreds, a
// black or single-colour one a handful.
std::size_t distinctColours(const RgbImage& image) {
  std::set<int> colours;
  for (std::size_t k = 0; k + 2 < image.rgb.size(); k += 3)
    colours.insert(image.rgb[k] << 16 | image.rgb[k + 1] << 8 | image.rgb[k + 2]);
  return colours.size();
}

TEST(PrismExample, PlaysLiveHeadlessWithoutAWordAndRendersAVideo) {
  const fs::path folder = freshFolder("prism-example");
  const std::string show = exampleFolder + "/show.json";

  const PlayerRun live = runPlayer("--show " + show + " --headless --mode 320x135 --start 5 --frames 3 --screenshot " +
                                       (folder / "live.png").string(),
                                   folder.string(), "timeout 300");
  EXPECT_EQ(live.exitCode, 0) << live.output;
  EXPECT_EQ(live.output, "") << "the example plays with its music and says nothing";
  RgbImage picture;
  ASSERT_TRUE(picture.readPng((folder / "live.png").string()));
  EXPECT_GT(distinctColours(picture), 500u) << "the rings and the title are not on screen";

  const fs::path video = folder / "prism.mp4";
  const PlayerRun render = runPlayer(
      "--show " + show + " --render " + video.string() + " --mode 320x136 --from 12 --to 12.5 --fps 12 --quiet",
      folder.string(), "timeout 300");
  ASSERT_EQ(render.exitCode, 0) << render.output;
  const PlayerRun probe = runCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames -of "
      "csv=p=0 " +
      video.string());
  ASSERT_EQ(probe.exitCode, 0) << probe.output;
  EXPECT_EQ(probe.output, "320,136,3\n")
      << "half a beat at 127 beats a minute and 12 frames a second: 0.236 s, 3 frames";
  fs::remove_all(folder);
}

// The player in the background, headless, on a copy of the example; ended
// by its process id when the test is done with it.
class WatchedPrism : public testing::Test {
 protected:
  void SetUp() override {
    folder = freshFolder("prism-watch");
    for (const auto& entry : fs::directory_iterator(exampleFolder))
      if (entry.path().extension() == ".json" || entry.path().extension() == ".glsl")
        fs::copy_file(entry.path(), folder / entry.path().filename());
    const std::string command = "cd '" + folder.string() +
                                "' && { sh -c 'echo $$ > pid; exec \"" BRANTIVO_BINARY
                                "\" --show show.json --headless --mode 160x68 --audio none --watch --loop 0:32'"
                                " > log 2>&1; echo $? > status; } &";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  void TearDown() override {
    const std::string pid = fileText(folder / "pid");
    if (!pid.empty() && !fs::exists(folder / "status")) kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return fs::exists(folder / "status"); })) << "the player did not end";
    fs::remove_all(folder);
  }

  std::string log() const { return fileText(folder / "log"); }

  // Polls for at most two minutes: a busy machine builds slowly.
  template <typename Check>
  static bool waitFor(Check check) {
    for (int k = 0; k < 1200; ++k) {
      if (check()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  bool waitForLog(const std::string& part, std::size_t count) const {
    return waitFor([&] { return occurrences(log(), part) >= count || fs::exists(folder / "status"); }) &&
           occurrences(log(), part) >= count;
  }

  fs::path folder;
};

TEST_F(WatchedPrism, ASavedEditOfAnIncludedFileRebuildsTheShowsPrograms) {
  ASSERT_TRUE(waitForLog("watching show.json for changes", 1)) << log();
  const fs::path palette = folder / "palette.glsl";
  const std::string original = fileText(palette);
  const std::string known = "return 0.5 + 0.5 * cos";
  ASSERT_NE(original.find(known), std::string::npos);

  std::string broken = original;
  broken.replace(broken.find(known), known.size(), "return 0.5 + 0.5 * undeclaredThing * cos");
  std::ofstream(palette, std::ios::binary) << broken;
  ASSERT_TRUE(waitForLog("does not compile", 1)) << log();
  EXPECT_NE(log().find("palette.glsl:5: program Rings: the fragment stage rings.frag.glsl does not compile"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("palette.glsl:5:"), std::string::npos) << "the fault names the included file's line";

  std::string brighter = original;
  brighter.replace(brighter.find(known), known.size(), "return 0.6 + 0.4 * cos");
  std::ofstream(palette, std::ios::binary) << brighter;
  EXPECT_TRUE(waitForLog("reloaded show.json", 1)) << log();
  EXPECT_EQ(occurrences(log(), "does not compile"), 1u) << "a fault is said once:\n" << log();
}

}  // namespace
