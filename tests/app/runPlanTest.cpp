/*
 * Each test turns an argument list into a run plan through parseCommandLine and then makeRunPlan,
 * with "brantivo" put in front as the program name. Refused lists are checked by a piece of the
 * error text. Accepted lists are checked by the fields the plan settles. The last test crosses
 * every row of optionTable with nine kinds of run: it expects exit code 0 where the row's run bits
 * include the run, and exit code 2 with a naming message where they do not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/options.h"
#include "app/runPlan.h"
#include "platform/messages.h"
#include "show/loadedShow.h"

namespace {

// args is taken by value, so putting the program name in front leaves the caller's list alone. The
// result is true only when the parse succeeds and makeRunPlan returns 0.
bool plan(std::vector<const char*> args, RunPlan& result, std::string& error) {
  args.insert(args.begin(), "brantivo");
  CommandLine options;
  return parseCommandLine(static_cast<int>(args.size()), args.data(), options, error) &&
         makeRunPlan(options, result, error) == 0;
}

// The exit code of the plan, 2 for a command line that does not parse.
int planStatus(const std::vector<std::string>& words, std::string& error) {
  // The pointers come from c_str of words, which the caller holds for the whole call, so they stay
  // valid through parsing.
  std::vector<const char*> args{"brantivo"};
  for (const std::string& word : words) args.push_back(word.c_str());
  CommandLine options;
  RunPlan result;
  // Parsing comes first; when it fails, no plan is made and -1 comes back instead of a plan's exit
  // code.
  if (!parseCommandLine(static_cast<int>(args.size()), args.data(), options, error)) return -1;
  return makeRunPlan(options, result, error);
}

// Options a run would not use are refused whatever their value: a value
// equal to the default is no longer taken for "not given".
TEST(RunPlanTest, RefusesOptionsTheRunDoesNotUse) {
  // Each case pairs an argument list with a piece of text that the refusal must contain, not the
  // whole message.
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--every", "8"}, "--every goes with --storyboard"},
      {{"--every", "4"}, "--every goes with --storyboard"},
      {{"--from", "0"}, "--from goes with --render or --storyboard"},
      {{"--to", "140"}, "--to goes with --render or --storyboard"},
      {{"--fps", "60"}, "--fps goes with --render or --storyboard"},
      {{"--quiet"}, "--quiet goes with --render or --storyboard"},
      {{"--quality", "18"}, "--quality goes with a video --render"},
      {{"--storyboard", "b.png", "--quality", "18"}, "--quality goes with a video --render"},
      {{"--render", "s.mp4", "--start", "0"}, "does not go with --start"},
      {{"--render", "s.mp4", "--every", "8"}, "--every goes with --storyboard"},
      {{"--storyboard", "b.png", "--frames", "1"}, "does not go with --frames"},
      {{"--render", "s.wav", "--scale", "1"}, "does not go with --scale"},
      {{"--render", "s.wav", "--mode", "640x360"}, "does not go with --mode"},
      {{"--windowed", "--headless"}, "do not go together"},
      {{"--export-show", "s.json", "--headless"}, "only --show goes with it"},
      {{"--segment", "1/2"}, "--segment goes with a video --render"},
      {{"--render", "s.png/", "--segment", "1/2"}, "--segment goes with a video --render"},
      {{"--render", "s.mp4", "--preroll", "10"}, "--preroll goes with --segment"},
      {{"--render", "s.mp4", "--fps", "1", "--to", "2", "--segment", "1/2"}, "the range has only 1 frames"},
      {{"--join", "o.mp4", "a.mp4", "--mode", "64x64"}, "only --show and --quiet go with it"},
      {{"--join", "o.mp4", "a.mp4", "--render", "x.mp4"}, "only --show and --quiet go with it"},
      {{"--join", "o.wav", "a.mp4"}, "--join writes a video"},
      {{"--join", "o.avi", "a.mp4"}, "--join writes a video; give a name ending in .mp4 or .mkv, not 'o.avi'"},
      {{"--join", "o-%d.mp4", "a.mp4"}, "--join writes a video; give a name ending in .mp4 or .mkv"},
      {{"--join", "o.mp4", "a.mp4", "--shaders", "."}, "only --show and --quiet go with it"},
      {{"--export-show", "s.json", "--segment", "1/2"}, "only --show goes with it"},
      {{"--join", "o.mp4", "o.mp4"}, "is one of the segments"},
      {{"--export-show", "s.json", "--shaders", "."}, "only --show goes with it"},
      {{"--export-shaders", "out", "--shaders", "."}, "nothing goes with it"},
      {{"--export-shaders", "out", "--headless"}, "nothing goes with it"},
      {{"--render", "s.wav", "--shaders", "."}, "does not go with --shaders"},
      {{"--shaders", "/nonexistent-shader-folder"}, "'/nonexistent-shader-folder' is not a folder"},
      {{"--watch"}, "--watch watches a --show file or a --shaders folder"},
      {{"--render", "s.mp4", "--watch", "--shaders", "."}, "does not go with --watch"},
      {{"--export-shaders", "out", "--watch"}, "nothing goes with it"},
      {{"--render", "s.mp4", "--controls"}, "does not go with --controls"},
      {{"--storyboard", "b.png", "--loop", "8:16"}, "does not go with --loop"},
      {{"--export-show", "s.json", "--loop", "8:16"}, "only --show goes with it"},
      {{"--join", "o.mp4", "a.mp4", "--controls"}, "only --show and --quiet go with it"},
      {{"--headless", "--controls"}, "a headless run takes no keys"},
      {{"--loop", "130:150"}, "--loop 130:150 lies outside the show's beats 0 to 140"},
      {{"--loop", "8:16", "--start", "16"}, "--start 16 lies outside --loop 8:16"},
      {{"--loop", "8:16", "--start", "4"}, "--start 4 lies outside --loop 8:16"},
  };
  // The trace names only the first argument, so cases that start alike, such as the several
  // --render lists, are told apart by the expected text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunPlan result;
    std::string error;
    EXPECT_FALSE(plan(c.args, result, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A fault of the output's name is said once, after the option that gave it.
  RunPlan result;
  std::string error;
  // rfind with position 0 succeeds only at the start, so this checks that the message begins with
  // the option's name and its fault, which means it was not already said earlier.
  EXPECT_FALSE(plan({"--render", "s.avi"}, result, error));
  EXPECT_EQ(error.rfind("--render: unknown kind of output 's.avi' (use .mp4,", 0), 0u) << error;
}

// p is reused for every plan, and each group of checks reads the fields that the latest plan
// settles.
TEST(RunPlanTest, SettlesWhatEachKindOfRunImplies) {
  // Render and storyboard outputs go under the system temp folder, which is removed at the end.
  const std::string folder = (std::filesystem::temp_directory_path() / "brantivo-runplan").string();
  const std::string video = folder + "/v.mp4", sound = folder + "/s.wav", board = folder + "/b.png";
  RunPlan p;
  std::string error;
  // With no arguments, the plan is a live run in a window with mode width 0, frame limit -1 and no
  // transport keys.
  ASSERT_TRUE(plan({}, p, error)) << error;
  EXPECT_EQ(p.kind, RunKind::Live);
  EXPECT_EQ(p.modeWidth, 0);
  EXPECT_EQ(p.frameLimit, -1);
  EXPECT_FALSE(p.headless);

  EXPECT_FALSE(p.controls);

  // The transport: --watch brings the keys; a loop starts at its start
  // unless --start says where in it.
  ASSERT_TRUE(plan({"--watch", "--shaders", "."}, p, error)) << error;
  EXPECT_TRUE(p.controls);
  // Without --start, a loop begins at its own start, so 48:64 gives start beat 48.
  ASSERT_TRUE(plan({"--loop", "48:64"}, p, error)) << error;
  EXPECT_FALSE(p.controls);
  EXPECT_DOUBLE_EQ(p.startBeat, 48);
  EXPECT_DOUBLE_EQ(p.loopTo, 64);
  ASSERT_TRUE(plan({"--loop", "48:64", "--start", "50", "--headless"}, p, error)) << error;
  EXPECT_DOUBLE_EQ(p.startBeat, 50);

  // A video render is headless and defaults to 1920x1080 at 60 fps, and --to sets its last beat.
  ASSERT_TRUE(plan({"--render", video.c_str(), "--to", "16"}, p, error)) << error;
  EXPECT_EQ(p.kind, RunKind::Render);
  EXPECT_TRUE(p.headless);
  EXPECT_EQ(p.render.format.kind, RenderKind::Video);
  EXPECT_EQ(p.render.format.width, 1920);
  EXPECT_EQ(p.render.format.height, 1080);
  EXPECT_EQ(p.render.format.fps, 60);
  EXPECT_DOUBLE_EQ(p.render.toBeat, 16);
  // Nothing else here creates the folder, so making the render plan has created the output's
  // folder.
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  ASSERT_TRUE(plan({"--render", sound.c_str()}, p, error)) << error;
  EXPECT_EQ(p.kind, RunKind::SoundOnly);
  // Without --to, a sound render runs to beat 140, the show's end, as the --loop case above
  // reports beats 0 to 140.
  EXPECT_DOUBLE_EQ(p.render.toBeat, 140);

  ASSERT_TRUE(plan({"--storyboard", board.c_str(), "--every", "16"}, p, error)) << error;
  EXPECT_EQ(p.kind, RunKind::Storyboard);
  EXPECT_EQ(p.modeWidth, 480);
  EXPECT_EQ(p.modeHeight, 202);
  EXPECT_DOUBLE_EQ(p.storyboard.everyBeats, 16);
  // Segment 3 of 12 puts ".segment-03-of-12" before the extension, with the index padded to two
  // digits. It gets 30 preroll frames by default and a 16-character show fingerprint.
  ASSERT_TRUE(plan({"--render", video.c_str(), "--segment", "3/12"}, p, error)) << error;
  EXPECT_EQ(p.render.format.path, folder + "/v.segment-03-of-12.mp4");
  EXPECT_EQ(p.render.segmentIndex, 3);
  EXPECT_EQ(p.render.prerollFrames, 30);
  EXPECT_EQ(p.render.showFingerprint.size(), 16u);
  const std::string show = p.render.showFingerprint;

  // --quiet sets process-wide state in platform, and the next plan without it clears it again. The
  // join's fingerprint must equal the segment render's, because both plan the same show.
  ASSERT_TRUE(plan({"--join", video.c_str(), "a.mp4", "b.mp4", "--quiet"}, p, error)) << error;
  EXPECT_TRUE(platform::quiet());
  EXPECT_EQ(p.kind, RunKind::Join);
  EXPECT_EQ(p.join.outputPath, video);
  EXPECT_EQ(p.join.segmentPaths, (std::vector<std::string>{"a.mp4", "b.mp4"}));
  EXPECT_EQ(p.join.showFingerprint, show);
  ASSERT_TRUE(plan({"--render", sound.c_str()}, p, error)) << error;
  EXPECT_FALSE(platform::quiet());
  std::filesystem::remove_all(folder);
}

// Every option against every kind of run, as the option table says: where
// the table leaves an option out the plan refuses it with exit code 2 and
// says why, naming the option (or, for a run that takes only a few, what
// goes with it); where the table takes it the plan is made. So a refusal
// dropped anywhere, or an option refused where it belongs, fails here.
TEST(RunPlanTest, TakesOrRefusesEachOptionInEachRunAsTheTableSays) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brantivo-runplan-table";
  // The folder is emptied first so that files from an earlier run cannot make a path sample
  // succeed.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string f = folder.string();
  std::string error;
  // The exported show is the file that every --show sample points at.
  ASSERT_TRUE(exportShow(f + "/show.json", error)) << error;
  // Join and the exports take only a few options and name those instead.
  const struct {
    // run is one bit of the runs mask that optionTable rows carry.
    Runs run;
    std::vector<std::string> words;
    // A takesFew kind may refuse an option by naming what goes with it rather than the option
    // itself.
    bool takesFew;
  } kinds[] = {
      {runs::live, {}, false},
      {runs::video, {"--render", f + "/v.mp4"}, false},
      {runs::segment, {"--render", f + "/v.mp4", "--segment", "1/2"}, false},
      {runs::pictures, {"--render", f + "/p/"}, false},
      {runs::sound, {"--render", f + "/s.wav"}, false},
      {runs::storyboard, {"--storyboard", f + "/b.png"}, false},
      {runs::join, {"--join", f + "/o.mp4", f + "/a.mp4"}, true},
      {runs::exportShow, {"--export-show", f + "/e.json"}, true},
      {runs::exportShaders, {"--export-shaders", f + "/shaders"}, true},
  };
  // A value that the option takes, by its form; the bounds come from the row.
  auto sample = [&](const OptionRow& row) -> std::vector<std::string> {
    // row.name + 2 skips the leading "--", so a row named "--screenshot" samples the path f +
    // "/screenshot".
    const std::string path = f + "/" + (row.name + 2);
    switch (row.form) {
      case ValueForm::Flag: return {};
      // The size is low times 64 on each side; for example, a row with low 2 gives "128x128".
      case ValueForm::Size: return {numberText(row.low * 64) + "x" + numberText(row.low * 64)};
      case ValueForm::Whole: return {numberText(row.low)};
      case ValueForm::Beat: return {"4"};
      // A bounded row uses its high value and an unbounded one uses low + 1, so the sample always
      // lies inside the row's range.
      case ValueForm::Decimal: return {numberText(row.high < unbounded ? row.high : row.low + 1)};
      case ValueForm::Word: return {row.value};
      case ValueForm::File: return {row.option == Option::Show ? f + "/show.json" : path};
      case ValueForm::Folder: return {row.option == Option::Shaders ? std::string(".") : path};
      // A part is the first of low + 1 pieces; for example, low 1 gives "1/2".
      case ValueForm::Part: return {"1/" + numberText(row.low + 1)};
      case ValueForm::BeatRange: return {"8:16"};
      case ValueForm::Files: return {path + "-out.mp4", path + "-a.mp4"};
    }
    return {};
  };
  for (const auto& kind : kinds) {
    const std::string chooser = kind.words.empty() ? "live" : kind.words[0];
    for (const OptionRow& row : optionTable) {
      // Rows that no run takes are skipped, and so are options the kind's own words already give,
      // such as --segment in the segment kind.
      if (row.runs == 0 || std::find(kind.words.begin(), kind.words.end(), row.name) != kind.words.end()) continue;
      // An option that chooses another run makes it that run: any chooser
      // in a live run, --segment in a video render.
      if ((row.does && kind.run == runs::live) || (row.option == Option::Segment && kind.run == runs::video)) continue;
      // Whether the row's run mask includes this kind decides if a plan or a refusal is expected.
      const bool takes = (row.runs & kind.run) != 0;
      std::vector<std::string> words = kind.words;
      words.push_back(row.name);
      for (const std::string& word : sample(row)) words.push_back(word);
      // --watch needs something to watch.
      if (takes && row.option == Option::Watch) words.insert(words.end(), {"--shaders", "."});
      SCOPED_TRACE(chooser + " with " + row.name);
      std::string error;
      const int status = planStatus(words, error);
      if (takes) {
        EXPECT_EQ(status, 0) << error;
        continue;
      }
      // A refusal must come as exit code 2, not as a parse failure (-1) or any other code.
      EXPECT_EQ(status, 2) << error;
      const bool namesIt = error.find(row.name) != std::string::npos;
      // For example, for --join the message must start with "--join" and contain " with it", as in
      // "only --show and --quiet go with it".
      const bool namesWhatGoes = error.rfind(chooser, 0) == 0 && error.find(" with it") != std::string::npos;
      EXPECT_TRUE(namesIt || (kind.takesFew && namesWhatGoes)) << error;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
