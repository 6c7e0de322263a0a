// The player with --show and --export-show: the exported embedded show plays
// the same frames, a show's tempo times its beats, a broken file stops the
// player before anything starts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// The built show folder with music.ogg and data/; the runs that take it as their working directory
// find the show's relative names there.
const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

TEST(ShowFileRun, ExportedShowDrawsTheSameFrameAsTheEmbeddedShow) {
  // Beside music.ogg and data/, which the show names relative to its folder.
  const std::string show = "exported-" + std::to_string(getpid()) + ".json";
  // The process id in each name keeps two runs of this test at once from writing over each other's
  // files.
  const fs::path embedded = fs::temp_directory_path() / ("brantivo-embedded-" + std::to_string(getpid()) + ".png");
  const fs::path fromFile = fs::temp_directory_path() / ("brantivo-fromfile-" + std::to_string(getpid()) + ".png");
  // The export writes the embedded show as `show` inside showRoot. It must succeed, because the
  // second run reads that file.
  const PlayerRun exported = runPlayer("--export-show " + show, showRoot);
  ASSERT_EQ(exported.exitCode, 0) << exported.output;
  // Both runs get the same options, so the only difference between them is where the show comes
  // from.
  const std::string frame = "--headless --mode 320x180 --start 50 --frames 2 --screenshot ";
  const PlayerRun a = runPlayer(frame + embedded.string(), showRoot);
  const PlayerRun b = runPlayer("--show " + show + " " + frame + fromFile.string(), showRoot);
  EXPECT_EQ(a.exitCode, 0) << a.output;
  EXPECT_EQ(b.exitCode, 0) << b.output;
  const std::string pictureA = fileText(embedded), pictureB = fileText(fromFile);
  EXPECT_FALSE(pictureA.empty());
  // This compares the two PNG files byte for byte, so any changed pixel makes it fail.
  EXPECT_TRUE(pictureA == pictureB) << "the frames differ: " << embedded << " and " << fromFile;
  EXPECT_EQ(a.output, b.output) << "the same messages, the same pictures read";
  // The exported show sits in the shared build folder, so it is removed along with the two
  // pictures.
  fs::remove(fs::path(showRoot) / show);
  fs::remove(embedded);
  fs::remove(fromFile);
}

TEST(ShowFileRun, TheShowsTempoTimesItsBeats) {
  const fs::path folder = fs::temp_directory_path() / ("brantivo-tempo-" + std::to_string(getpid()));
  // Any folder left by an earlier run with the same process id is cleared first, so copy_file does
  // not fail on an existing track.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The show names its music relative to its own folder, so the track is copied next to it.
  fs::copy_file(fs::path(showRoot) / "music.ogg", folder / "track.ogg");
  std::ofstream(folder / "show.json") << R"({"brantivoShow": 1, "music": "track.ogg", "beatsPerMinute": 120,
    "endTime": 8, "output": null, "nodes": []})";
  // Four beats at 120 per minute are two seconds: 88,200 stereo frames.
  const PlayerRun run = runPlayer("--show " + (folder / "show.json").string() + " --quiet --to 4 --render " +
                                  (folder / "four.wav").string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // A 44-byte header plus 88,200 frames of 4 bytes each (two 16-bit channels) gives 352,844 bytes.
  EXPECT_EQ(fs::file_size(folder / "four.wav"), 44u + 88200u * 4);
  fs::remove_all(folder);
}

// Beats on the command line are held to the end of the show being played,
// not the embedded show's 140.
TEST(ShowFileRun, BeatsAreCheckedAgainstTheChosenShowsEnd) {
  const fs::path folder = fs::temp_directory_path() / ("brantivo-long-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string show = (folder / "show.json").string();
  std::ofstream(show) << R"({"brantivoShow": 1, "music": "none.ogg", "beatsPerMinute": 120, "endTime": 200,
    "output": null, "nodes": []})";
  // Every render case writes the same late.wav, so the size checked after the loop is that of the
  // last render that succeeded, --from 190.
  const std::string wav = " --quiet --audio none --render " + (folder / "late.wav").string();
  const struct {
    std::string options;
    int exitCode;
    std::string output;
  } cases[] = {
      {"--from 150 --to 154" + wav, 0, ""},
      {"--from 190" + wav, 0, ""},
      {"--to 250" + wav, 2, "brantivo: --to 250 lies outside the show's beats 0 to 200\n"},
      {"--from 2e2" + wav, 2, "brantivo: the range 200 to 200 is empty\n"},
      {"--headless --frames 1 --start 200.5", 2, "brantivo: --start 200.5 lies outside the show's beats 0 to 200\n"},
  };
  for (const auto& c : cases) {
    // The cases run in order, so a later successful render overwrites the wave file of an earlier
    // one.
    const PlayerRun run = runPlayer("--show " + show + " " + c.options);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.options << "\n" << run.output;
    // Successful runs are quiet, so their text is not compared; a failing run must print exactly
    // its one line.
    if (c.exitCode != 0) {
      EXPECT_EQ(run.output, c.output) << c.options;
    }
  }
  // Beats 190 to 200 at 120 a minute: five seconds of 16-bit stereo.
  EXPECT_EQ(fs::file_size(folder / "late.wav"), 44u + 5u * 44100u * 4u);
  fs::remove_all(folder);
}

TEST(ShowFileRun, ABrokenShowStopsThePlayerWithOneLine) {
  const fs::path show = fs::temp_directory_path() / ("brantivo-broken-" + std::to_string(getpid()) + ".json");
  std::ofstream(show)
      << "{\"brantivoShow\": 1,\n  \"music\": \"../music.ogg\", \"endTime\": 1, \"output\": null, \"nodes\": []}";
  const PlayerRun run = runPlayer("--show " + show.string() + " --headless --frames 1");
  // A broken show file exits with 1, where the option errors above exit with 2.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "brantivo: " + show.string() + ":2:12: music: '../music.ogg' leaves the show's folder\n");
  fs::remove(show);
}

}  // namespace
