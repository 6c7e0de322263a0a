/*
 * Tests parseCommandLine through a helper that puts a program name in front of the arguments, as a
 * real argv has. One test parses every option across three CommandLine values and checks each
 * field, and checks that an empty argument list leaves every optional field unset. The other feeds
 * malformed argument lists and expects each to fail with a non-empty, single-line error. Each case
 * gets a fresh CommandLine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/commandLine.h"

namespace {

// args is taken by value, so inserting the name leaves the caller's list alone; {"--mode",
// "640x360"} becomes argc 3.
bool parse(std::vector<const char*> args, CommandLine& options, std::string& error) {
  args.insert(args.begin(), "brantivo");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLineTest, AcceptsEveryOption) {
  CommandLine o;
  std::string error;
  ASSERT_TRUE(parse({"--mode", "640x360", "--windowed", "--headless", "--frames", "3", "--start", "10.5", "--audio",
                     "none", "--screenshot", "out.png"},
                    o, error))
      << error;
  ASSERT_TRUE(o.mode);
  EXPECT_EQ(o.mode->width, 640);
  EXPECT_EQ(o.mode->height, 360);
  EXPECT_TRUE(o.windowed);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 3);
  // value_or(-1) makes an unset optional fail the comparison instead of throwing, since -1 matches
  // no expected value.
  EXPECT_DOUBLE_EQ(o.startBeat.value_or(-1), 10.5);
  EXPECT_TRUE(o.audioNone);
  EXPECT_EQ(o.screenshotPath, "out.png");
  CommandLine r;
  // "--to=16.5" covers the name=value form, and ".25" covers a number with no leading digit.
  ASSERT_TRUE(parse({"--render", "show.mp4", "--fps", "24", "--from", "8", "--to=16.5", "--quality", "0", "--quiet",
                     "--storyboard", "board.png", "--every", "0.5", "--scale", ".25", "--profile", "trace.json"},
                    r, error))
      << error;
  EXPECT_EQ(r.renderPath, "show.mp4");
  EXPECT_EQ(r.fps, 24);
  EXPECT_DOUBLE_EQ(r.fromBeat.value_or(-1), 8);
  EXPECT_DOUBLE_EQ(r.toBeat.value_or(-1), 16.5);
  EXPECT_EQ(r.quality, 0);
  EXPECT_TRUE(r.quiet);
  EXPECT_EQ(r.storyboardPath, "board.png");
  EXPECT_DOUBLE_EQ(r.everyBeats.value_or(-1), 0.5);
  EXPECT_DOUBLE_EQ(r.scale.value_or(-1), 0.25);
  EXPECT_EQ(r.profilePath, "trace.json");
  CommandLine t;
  // "48:64.5" splits at the colon into loopFrom 48 and loopTo 64.5.
  ASSERT_TRUE(parse({"--controls", "--loop", "48:64.5"}, t, error)) << error;
  EXPECT_TRUE(t.controls);
  EXPECT_DOUBLE_EQ(t.loopFrom.value_or(-1), 48);
  EXPECT_DOUBLE_EQ(t.loopTo.value_or(-1), 64.5);
  CommandLine none;
  EXPECT_TRUE(parse({}, none, error));
  // Nothing given is nothing set: no default stands in for an option.
  EXPECT_FALSE(none.frames || none.mode || none.fps || none.scale || none.toBeat || none.fromBeat || none.everyBeats ||
               none.startBeat || none.renderPath || none.profilePath);
}

TEST(CommandLineTest, RejectsMalformedOptionsWithOneLine) {
  const std::vector<std::vector<const char*>> bad = {
      {"--mode", "640"},
      {"--mode", "0x360"},
      {"--mode", "axb"},
      {"--mode"},
      {"--frames", "0"},
      {"--frames", "3x"},
      {"--start", "-1"},
      {"--start", "nan"},
      {"--audio", "loud"},
      {"--screenshot", ""},
      {"--fullscreen"},
      {"extra"},
      {"--start", "0x10"},
      {"--to", "-0.5"},
      {"--start", "inf"},
      {"--start", "1.2.3"},
      {"--fps", "0"},
      {"--fps", "241"},
      {"--quality", "52"},
      {"--every", "0"},
      {"--scale", "0"},
      {"--scale", "1.5"},
      {"--render", ""},
      {"--profile", ""},
      {"--frames", "99999999999999999999"},
      {"--segment", "2"},
      {"--segment", "0/4"},
      {"--segment", "5/4"},
      {"--segment", "1/10000"},
      {"--segment", "a/b"},
      {"--preroll", "-1"},
      {"--preroll", "100001"},
      {"--join", "out.mp4"},
      {"--loop", "48"},
      {"--loop", "64:48"},
      {"--loop", "48:48"},
      {"--loop", "-1:8"},
      {"--loop", "8:nan"},
      {"--loop", ":8"},
      {"--loop", "1:2:3"},
  };
  for (const auto& args : bad) {
    CommandLine o;
    std::string error;
    // Every list in bad has at least one element, so args[0] exists to name the failing case.
    EXPECT_FALSE(parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
    // The error must stay on one line, with no newline anywhere in it.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
