// The lines the player writes for the person running it: how a line looks,
// what happens to text too long for it, lines from two threads at once, and
// what --quiet leaves out of a real render.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// Everything written to the standard error stream while it lives lands in a
// file, read back by text().
class CapturedErrors {
 public:
  explicit CapturedErrors(const std::string& name) : path(freshFolder("messages-" + name) / "stderr.txt") {
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    std::FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~CapturedErrors() { restore(); }

  std::string text() {
    restore();
    return fileText(path);
  }

 private:
  void restore() {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    saved = -1;
  }

  fs::path path;
  int saved = -1;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(MessagesTest, EachLineHasThePrefixAndEndsWithLongTextCutAndDetailsWhole) {
  const std::string longText(5000, 'x');
  const std::string log = "0:12(3): error: `undeclared' undeclared\n" + std::string(6000, 'L');
  CapturedErrors captured("lines");
  platform::say(platform::MessageLevel::Note, "wrote %s: %d frames", "out.wav", 24);
  platform::say(platform::MessageLevel::Warning, "%s", longText.c_str());
  platform::sayWithDetails(platform::MessageLevel::Warning, log.c_str(), "program %d: does not compile:", 7);
  platform::setQuiet(true);
  platform::sayProgress("brantivo: frame 1/2\n");
  platform::say(platform::MessageLevel::Error, "after");
  platform::setQuiet(false);
  const std::vector<std::string> lines = linesOf(captured.text());

  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "brantivo: wrote out.wav: 24 frames");
  // Cut to the buffer, its newline kept: the next message starts a line.
  EXPECT_EQ(lines[1].rfind("brantivo: xxx", 0), 0u) << lines[1].substr(0, 40);
  EXPECT_LT(lines[1].size(), 2048u);
  EXPECT_GT(lines[1].size(), 1000u);
  EXPECT_EQ(lines[1].find_first_not_of('x', 10), std::string::npos);
  // A log after its line is never cut.
  EXPECT_EQ(lines[2], "brantivo: program 7: does not compile:");
  EXPECT_EQ(lines[3] + "\n" + lines[4], log);
  // --quiet leaves out the progress line alone.
  EXPECT_EQ(lines[5], "brantivo: after");
}

// Two threads say lines, and a third draws progress lines, all at once:
// every line arrives whole.
TEST(MessagesTest, LinesFromThreadsAtOnceNeverMixWithinALine) {
  constexpr int linesEach = 3000;
  const std::string bodies[2] = {std::string(300, 'a'), std::string(300, 'b')};
  CapturedErrors captured("threads");
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < linesEach; ++i)
          platform::say(platform::MessageLevel::Note, "thread %d line %d %s", t, i, bodies[t].c_str());
      });
    threads.emplace_back([] {
      for (int i = 0; i < linesEach; ++i) platform::sayProgress("brantivo: frame " + std::to_string(i) + "/9\n");
    });
    for (std::thread& thread : threads) thread.join();
  }
  const std::vector<std::string> lines = linesOf(captured.text());

  ASSERT_EQ(lines.size(), 3u * linesEach);
  int next[2] = {0, 0}, frames = 0;
  for (const std::string& line : lines) {
    int t = -1, i = -1, end = 0;
    if (std::sscanf(line.c_str(), "brantivo: thread %d line %d %n", &t, &i, &end) == 2 && (t == 0 || t == 1)) {
      ASSERT_EQ(line.substr(end), bodies[t]) << line;
      ASSERT_EQ(i, next[t]++) << line;
    } else {
      ASSERT_EQ(line, "brantivo: frame " + std::to_string(frames++) + "/9");
    }
  }
  EXPECT_EQ(next[0], linesEach);
  EXPECT_EQ(next[1], linesEach);
}

// A render drawn by the real player: its progress lines unless --quiet, and
// the line of what it wrote either way.
TEST(MessagesTest, QuietRenderDrawsNoProgressButSaysWhatItWrote) {
  const fs::path folder = freshFolder("messages-quiet");
  const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "progress shown");
    const fs::path wav = folder / (quiet ? "quiet.wav" : "loud.wav");
    const PlayerRun run =
        runPlayer("--render " + wav.string() + " --to 1" + (quiet ? " --quiet" : ""), showRoot, "timeout 300");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(occurrences(run.output, "brantivo: wrote " + wav.string()), 1u) << run.output;
    if (quiet)
      EXPECT_EQ(occurrences(run.output, "brantivo: frame "), 0u) << run.output;
    else
      EXPECT_GE(occurrences(run.output, "brantivo: frame "), 2u) << run.output;
  }
}

}  // namespace
