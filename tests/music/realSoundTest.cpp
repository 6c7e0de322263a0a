// Sound really leaves the player: a PulseAudio daemon with a null sink runs
// for this test, the SDL device plays a known track into it, and a recording
// of the sink's monitor is lined up with the decoded samples.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "music/music.h"
#include "tests/music/musicTestSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int run(const std::string& command) { return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()); }

// Starts a daemon with the null sink unless one already serves it; stops
// only a daemon it started.
class NullSinkServer {
 public:
  NullSinkServer() {
    if (run("pactl list short sinks | grep -q nullsink") == 0) {
      available = true;
      return;
    }
    if (run("pactl info") == 0) {
      problem = "a PulseAudio server without the null sink is already running";
      return;
    }
    started = run("pulseaudio --daemonize=yes --exit-idle-time=-1 -n "
                  "--load='module-null-sink sink_name=nullsink' --load=module-native-protocol-unix") == 0;
    for (int i = 0; started && !available && i < 50; ++i) {
      available = run("pactl list short sinks | grep -q nullsink") == 0;
      if (!available) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!available) problem = "pulseaudio did not start with a null sink";
  }
  ~NullSinkServer() {
    if (started) run("pulseaudio --kill");
  }
  bool available = false;
  std::string problem;

 private:
  bool started = false;
};

// parec on the sink's monitor; every chunk read is stamped with its arrival.
class MonitorRecording {
 public:
  bool start() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    const char* argv[] = {"parec", "-d", "nullsink.monitor", "--raw", "--format=s16le", "--rate=44100",
                          "--channels=2", "--latency-msec=10", nullptr};
    const bool spawned = posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (!spawned) return false;
    reader = std::thread([this, fd = ends[0]] { readAll(fd); });
    return true;
  }
  void stop() {
    kill(pid, SIGINT);
    waitpid(pid, nullptr, 0);
    reader.join();
  }
  // Left channel of everything recorded, and when each frame arrived.
  std::vector<int16_t> left;
  std::vector<std::pair<size_t, Clock::time_point>> arrivals;  // frames so far, time

 private:
  void readAll(int fd) {
    std::vector<char> bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
      arrivals.emplace_back(bytes.size() / 4, Clock::now());
    }
    close(fd);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      int16_t sample;
      std::memcpy(&sample, bytes.data() + i, 2);
      left.push_back(sample);
    }
  }
  pid_t pid = 0;
  std::thread reader;
};

// Offset of `reference` in `recording` with the best normalised correlation.
std::pair<long, double> bestMatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& reference) {
  long best = -1;
  double bestScore = 0;
  double referenceEnergy = 0;
  for (int16_t r : reference) referenceEnergy += double(r) * r;
  for (size_t lag = 0; lag + reference.size() <= recording.size(); ++lag) {
    double dot = 0, energy = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      dot += double(recording[lag + i]) * reference[i];
      energy += double(recording[lag + i]) * recording[lag + i];
    }
    const double score = energy > 0 ? dot / std::sqrt(energy * referenceEnergy) : 0;
    if (score > bestScore) bestScore = score, best = static_cast<long>(lag);
  }
  return {best, bestScore};
}

std::vector<int16_t> leftWindow(const std::vector<int16_t>& stereo, size_t firstFrame, size_t frames) {
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = stereo[2 * (firstFrame + i)];
  return out;
}

TEST(RealSound, TheSdlDevicePlaysTheTrackIntoANullSink) {
  NullSinkServer server;
  if (!server.available) GTEST_SKIP() << "no sound server for this test: " << server.problem;

  musictest::ScratchDirectory dir("sound");
  const musictest::Decoded decoded = musictest::decode(musictest::writeMusicFile(musictest::testSignal(2, 88200), 2));
  MonitorRecording recording;
  ASSERT_TRUE(recording.start()) << "parec did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));

  MusicOptions options;
  options.clock = MusicClockKind::Device;
  configureMusic(options);
  ASSERT_TRUE(startMusic());
  restartMusic();
  std::vector<std::pair<uint32_t, Clock::time_point>> positions;
  // The sound server may hold a new stream back for a second before it runs.
  const auto until = Clock::now() + std::chrono::seconds(8);
  while (Clock::now() < until && (positions.empty() || positions.back().first < uint32_t(decoded.frames))) {
    positions.emplace_back(musicPosition(), Clock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint32_t finalPosition = musicPosition();
  EXPECT_TRUE(stopMusic());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recording.stop();

  // The start and a window one second in line up with the same offset.
  const auto [offset, score] = bestMatch(recording.left, leftWindow(decoded.pcm, 0, 4096));
  ASSERT_GE(offset, 0) << "the track was not found in " << recording.left.size() << " recorded frames";
  EXPECT_GT(score, 0.95);
  std::vector<int16_t> later(recording.left.begin() + offset + 40000, recording.left.begin() + offset + 52000);
  const auto [laterOffset, laterScore] = bestMatch(later, leftWindow(decoded.pcm, 44100, 4096));
  EXPECT_EQ(laterOffset, 4100);
  EXPECT_GT(laterScore, 0.95);

  // The position ran to the total, and as far as the sink heard it.
  long lastLoud = static_cast<long>(recording.left.size()) - 1;
  while (lastLoud > offset && std::abs(recording.left[lastLoud]) < 1000) --lastLoud;
  const long heard = lastLoud - offset + 1;
  EXPECT_EQ(finalPosition, static_cast<uint32_t>(decoded.frames));
  EXPECT_NEAR(heard, static_cast<double>(finalPosition), 0.02 * 44100);

  // How far the reported position runs ahead of what reaches the sink.
  double lagSum = 0;
  int lagCount = 0;
  for (const auto& [frames, when] : recording.arrivals) {
    const long heardFrame = static_cast<long>(frames) - offset;
    if (heardFrame < 4410 || heardFrame > 80000) continue;
    for (const auto& [position, at] : positions)
      if (at >= when) {
        lagSum += static_cast<double>(position) - heardFrame;
        ++lagCount;
        break;
      }
  }
  if (lagCount > 0)
    RecordProperty("positionLeadMilliseconds", std::to_string(lagSum / lagCount / 44.1));
  std::printf("position leads the recording by %.1f ms on average (%d samples)\n",
              lagCount ? lagSum / lagCount / 44.1 : 0.0, lagCount);
}

}  // namespace
