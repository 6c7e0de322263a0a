// The transport keys in the real player: a window on a private X display
// takes the keys from xdotool, the music plays through SDL into a private
// PulseAudio null sink, and parec records what reached it. The music is
// noise, unlike itself at any shift, so any piece of a recording tells which
// samples of the track it holds; a show whose red is its beat (0 at beat 0,
// 255 at beat 32) lets a pixel tell the beat drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/music/musicTestSupport.h"
#include "tests/support/playerRun.h"
#include "tests/support/privatePulse.h"
#include "tests/support/virtualDisplay.h"
#include "tests/support/windowedPlayer.h"

namespace {

namespace fs = std::filesystem;

constexpr double samplesPerBeat = 44100.0 * 60 / 127;

constexpr double showBeats = 32;
const char* const rampShow = R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 32, "output": "window", "nodes": [
  {"id": "time", "type": "MusicTimeNode", "outputs": ["float"]},
  {"id": "ramp", "type": "TimelineNode", "inputs": [{"link": {"node": "time", "output": 0}}, 0], "outputs": ["float"],
   "clips": [{"start": 0, "length": 32, "interpolation": "linear", "combine": "set", "tracks": [
     {"target": 0, "components": 1, "keys": [{"time": 0, "values": [0]}, {"time": 32, "values": [1]}]}]}]},
  {"id": "window", "type": "ClearNode",
   "inputs": [{"link": {"node": "ramp", "output": 0}}, 0, 0, {"type": "int", "value": 1},
              {"type": "framebuffer", "link": -31337, "value": 0},
              {"type": "int", "value": 1920}, {"type": "int", "value": 810}],
   "outputs": [{"type": "framebuffer", "mirror": 4}, {"type": "int", "mirror": 5}, {"type": "int", "mirror": 6}]}]})";

// The show's music file, and the left channel of what it decodes to.
struct Track {
  std::vector<unsigned char> ogg;
  std::vector<int16_t> left;
};

const Track& noiseTrack() {
  static const Track track = [] {
    Track t;
    const long frames = std::lround((showBeats + 1) * samplesPerBeat);
    t.ogg = encodeVorbis(musictest::testSignal(2, frames).data(), 2, frames, 44100, 0.4f);
    const musictest::Decoded decoded = musictest::decode(t.ogg);
    for (int i = 0; i < decoded.frames; ++i) t.left.push_back(decoded.pcm[2 * static_cast<size_t>(i)]);
    return t;
  }();
  return track;
}

const std::vector<int16_t>& track() { return noiseTrack().left; }

// The pieces compared: 20 ms.
constexpr long piece = 882;

// Normalised correlation of a piece at `a` with one at `b`; 0 where either
// is silent.
double similarity(const int16_t* a, const int16_t* b) {
  double dot = 0, energyA = 0, energyB = 0;
  for (long i = 0; i < piece; ++i) {
    dot += double(a[i]) * b[i];
    energyA += double(a[i]) * a[i];
    energyB += double(b[i]) * b[i];
  }
  return energyA > 0 && energyB > 0 ? dot / std::sqrt(energyA * energyB) : 0;
}

// The track frame whose 20 ms best match the recording's from `at` on,
// looked for within `reach` frames of `near`; -1 when none matches well.
long trackFrameOf(const std::vector<int16_t>& recording, long at, long near, long reach) {
  const std::vector<int16_t>& t = track();
  if (at < 0 || at + piece > static_cast<long>(recording.size())) return -1;
  long best = -1;
  double bestScore = 0.9;
  for (long frame = std::max(0L, near - reach); frame <= near + reach && frame + piece <= static_cast<long>(t.size());
       ++frame) {
    const double score = similarity(&recording[at], &t[frame]);
    if (score > bestScore) bestScore = score, best = frame;
  }
  return best;
}

// The longest run of samples that are exactly zero between the first sound
// and the last: the device played silence there, which decoded noise never
// is for long. [first, end) in frames.
std::pair<long, long> longestSilence(const std::vector<int16_t>& recording) {
  long lastSound = static_cast<long>(recording.size()) - 1;
  while (lastSound >= 0 && recording[lastSound] == 0) --lastSound;
  long i = 0;
  while (i < lastSound && recording[i] == 0) ++i;
  long first = i, end = i, runStart = i;
  for (; i <= lastSound; ++i) {
    if (recording[i] == 0) continue;
    if (i - runStart > end - first) first = runStart, end = i;
    runStart = i + 1;
  }
  return {first, end};
}

// Where in `recording` the track's 20 ms from `trackFrame` on are heard
// (normalised correlation above 0.9), at most `limit` places; places closer
// than the piece's length count once.
std::vector<long> heardAt(const std::vector<int16_t>& recording, long trackFrame, size_t limit = 8) {
  const std::vector<int16_t>& t = track();
  std::vector<long> found;
  if (trackFrame < 0 || trackFrame + piece > static_cast<long>(t.size())) return found;
  for (long lag = 0; lag + piece <= static_cast<long>(recording.size()) && found.size() < limit; ++lag) {
    if (similarity(&recording[lag], &t[trackFrame]) > 0.9) {
      found.push_back(lag);
      lag += piece;
    }
  }
  return found;
}

class TransportKeys : public testing::Test {
 protected:
  void SetUp() override {
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    if (!pulse.ok) GTEST_SKIP() << "pulseaudio did not start with a null sink";
    ASSERT_GT(track().size(), showBeats * samplesPerBeat) << "the test's track did not decode";
    folder = freshFolder("transport-keys");
    std::ofstream(folder / "show.json") << rampShow;
    musictest::writeBytes(folder / "music.ogg", noiseTrack().ogg);
    player = std::make_unique<WindowedPlayer>(display, folder);
  }
  void TearDown() override {
    if (!folder.empty()) {
      stop();
      fs::remove_all(folder);
    }
  }

  // Starts the recording, then the player, and waits until it plays.
  void start(const std::string& options) {
    ASSERT_EQ(display.run("cd " + folder.string() + " && { env " + pulse.environment +
                          " parec -d nullsink.monitor --raw --format=s16le --rate=44100 --channels=2 "
                          "--latency-msec=20 >sink.raw 2>/dev/null & echo $! >parec.pid; }"),
              0);
    ASSERT_TRUE(player->start("--mode 160x90 --windowed --show show.json " + options, pulse.environment));
    ASSERT_TRUE(player->waitForWindow(120000)) << "no window titled Brantivo appeared: " << log();
    // Playing: the red rises.
    const int first = red();
    for (int k = 0; k < 100 && red() <= first; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Ends the player and the recording; the left channel of what the sink played.
  std::vector<int16_t> stop() {
    exitCode = player->end();
    display.run("kill -INT $(cat " + (folder / "parec.pid").string() + ") 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<int16_t> left;
    std::ifstream in(folder / "sink.raw", std::ios::binary);
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    return left;
  }

  void key(const std::string& name) const { player->key(name); }
  // The red of the window's middle: its beat times 255 / 32.
  int red() const {
    const std::vector<unsigned char> pixels = player->capture(player->left + 76, player->top + 41, 8, 8);
    return pixels.empty() ? -1 : pixels[0];
  }
  std::string log() const { return player->log(); }
  // Waits for the n-th line with `part` and returns the beat it names.
  double waitForBeat(const std::string& part, std::size_t n) const {
    if (!player->waitForLog(part, n)) {
      ADD_FAILURE() << "no line '" << part << "' number " << n << " in: " << log();
      return -1;
    }
    const std::string text = log();
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) at = text.find(part, i ? at + 1 : 0);
    return std::atof(text.c_str() + at + part.size());
  }
  static int redAt(double beat) { return static_cast<int>(std::lround(beat / showBeats * 255)); }

  VirtualDisplay display{640, 360};
  PrivatePulse pulse;
  fs::path folder;
  std::unique_ptr<WindowedPlayer> player;
  int exitCode = -1;
};

// Space holds the picture and the sound and resumes both at the same sample;
// Page Down and Home move picture and sound to their beats.
TEST_F(TransportKeys, PauseHoldsPictureAndSoundAndSeeksMoveBoth) {
  start("--controls --start 4");
  key("space");
  const double paused = waitForBeat("paused at beat ", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int held = red();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(red(), held) << "the picture moved while paused";
  key("space");
  // The beat said at the key press is the clock's then: the sound the
  // device had taken already is still heard, and the clock, which counts
  // what is heard, comes to rest a few hundredths of a beat later.
  const double resumed = waitForBeat("playing at beat ", 1);
  EXPECT_GE(resumed, paused);
  EXPECT_LT(resumed, paused + 0.25) << "the clock ran on after the pause";
  EXPECT_NEAR(held, redAt(resumed), 2) << "the picture held is not the beat the clock held";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));

  key("Next");
  const double sought = waitForBeat("playing at beat ", 2);
  EXPECT_EQ(std::fmod(sought, 8.0), 0.0) << "Page Down lands on a multiple of 8 beats";
  EXPECT_GT(sought, paused);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  key("Home");
  EXPECT_EQ(waitForBeat("playing at beat ", 3), 0.0);
  key("space");
  const double pausedAgain = waitForBeat("paused at beat ", 2);
  EXPECT_LT(pausedAgain, 4.0) << "Home did not go back to the start";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NEAR(red(), redAt(pausedAgain), redAt(0.25)) << "the picture is not at the beat the clock is";
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::vector<int16_t> heard = stop();
  EXPECT_EQ(exitCode, 0) << log();

  // The first pause is the longest silence; the 20 ms before it and after
  // it are consecutive samples of the track.
  const auto [silent, sounding] = longestSilence(heard);
  EXPECT_GT((sounding - silent) / 44100.0, 1.2) << "the sound went on while paused";
  const long near = std::lround(paused * samplesPerBeat);
  const long before = trackFrameOf(heard, silent - 882, near, 22050);
  const long after = trackFrameOf(heard, sounding, near, 22050);
  ASSERT_GE(before, 0) << "the music before the pause is not the track's at beat " << paused;
  ASSERT_GE(after, 0) << "the music after the pause is not the track's at beat " << paused;
  EXPECT_NEAR(after, before + 882, 2) << "the music did not resume at the sample it paused at";
  EXPECT_FALSE(heardAt(heard, std::lround(sought * samplesPerBeat) + 4410).empty())
      << "the music did not go to beat " << sought;
  EXPECT_FALSE(heardAt(heard, 4410).empty()) << "the music did not go back to the start";
}

// A --loop goes round in picture and sound; without --controls the keys do
// nothing but Escape.
TEST_F(TransportKeys, ALoopGoesRoundAndKeysWithoutControlsDoNothing) {
  start("--loop 8:10");
  for (const char* k : {"space", "Right", "Next", "Home", "l", "Tab", "Left", "Prior"}) {
    key(k);
    const int r = red();
    EXPECT_GE(r, redAt(8) - 2) << "after " << k;
    EXPECT_LE(r, redAt(10) + 2) << "after " << k;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const int later = red();
  EXPECT_GE(later, redAt(8) - 2);
  EXPECT_LE(later, redAt(10) + 2);
  const std::vector<int16_t> heard = stop();
  EXPECT_EQ(exitCode, 0) << log();
  EXPECT_EQ(log().find("at beat"), std::string::npos) << "a key did something: " << log();
  EXPECT_EQ(log().find("keys:"), std::string::npos) << log();

  // Round after round: the same piece of the loop is heard two beats apart,
  // and the keys stopped the sound at no point. A loaded sound server may
  // hold back a moment of the stream now and then, lengthening one round in
  // the recording; a player that lost or added samples at the wrap would
  // shift every round, so the middle spacing is the player's.
  const std::vector<long> rounds = heardAt(heard, std::lround(8.5 * samplesPerBeat));
  ASSERT_GE(rounds.size(), 3u) << "the loop did not go round";
  std::vector<long> spacings;
  for (size_t i = 1; i < rounds.size(); ++i) spacings.push_back(rounds[i] - rounds[i - 1]);
  std::sort(spacings.begin(), spacings.end());
  EXPECT_NEAR(static_cast<double>(spacings[spacings.size() / 2]), 2 * samplesPerBeat, 441);
  EXPECT_GT(static_cast<double>(spacings.front()), 2 * samplesPerBeat - 441) << "a round was cut short";
  EXPECT_TRUE(heardAt(heard, std::lround(10.5 * samplesPerBeat)).empty()) << "the music played past the loop";
  // A key that paused the music would hold it silent until the end; a loaded
  // sound server may let a few tens of milliseconds of silence out.
  const auto [silent, sounding] = longestSilence(heard);
  EXPECT_LT((sounding - silent) / 44100.0, 0.5) << "a key paused the music";
}

}  // namespace
