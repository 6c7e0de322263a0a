// Sound really leaves the player: a PulseAudio daemon with a null sink runs
// for this test, the SDL device plays a known track into it, and a recording
// of the sink's monitor is lined up with the decoded samples.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "music/music.h"
#include "tests/music/musicTestSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int run(const std::string& command) { return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()); }

// A PulseAudio daemon of this test alone, with a null sink: its own runtime
// folder and socket, so parallel runs and other servers never meet it. This
// process and the children it starts talk to it through PULSE_SERVER.
class NullSinkServer {
 public:
  NullSinkServer()
      : folder(std::filesystem::temp_directory_path() / ("brantivo-pulse-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "runtime");
    const std::string socket = (folder / "native").string();
    const std::string dir = folder.string();
    const std::string runtime = (folder / "runtime").string();
    pid = fork();
    if (pid == 0) {
      setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      setenv("PULSE_STATE_PATH", dir.c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
      execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
             "--load=module-null-sink sink_name=nullsink", ("--load=" + native).c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) {
      problem = "cannot start pulseaudio";
      return;
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    for (int i = 0; i < 100 && !available; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      available = run("pactl list short sinks | grep -q nullsink") == 0;
      if (!available) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!available) problem = "pulseaudio did not start with a null sink";
  }
  ~NullSinkServer() {
    unsetenv("PULSE_SERVER");
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  bool available = false;
  std::string problem;

 private:
  std::filesystem::path folder;
  pid_t pid = -1;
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
                          "--channels=2", "--latency-msec=5", nullptr};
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

// Offset of `reference` in `recording[from, to)` with the best normalised
// correlation, and that correlation.
std::pair<long, double> bestMatch(const std::vector<int16_t>& recording, const std::vector<int16_t>& reference,
                                  long from = 0, long to = -1) {
  if (to < 0 || to > static_cast<long>(recording.size())) to = static_cast<long>(recording.size());
  from = std::max(0L, from);
  long best = -1;
  double bestScore = 0;
  double referenceEnergy = 0;
  for (int16_t r : reference) referenceEnergy += double(r) * r;
  for (long lag = from; lag + static_cast<long>(reference.size()) <= to; ++lag) {
    double dot = 0, energy = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      dot += double(recording[lag + i]) * reference[i];
      energy += double(recording[lag + i]) * recording[lag + i];
    }
    const double score = energy > 0 ? dot / std::sqrt(energy * referenceEnergy) : 0;
    if (score > bestScore) bestScore = score, best = lag;
  }
  return {best, bestScore};
}

std::vector<int16_t> leftWindow(const std::vector<int16_t>& stereo, size_t firstFrame, size_t frames) {
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = stereo[2 * (firstFrame + i)];
  return out;
}

// Where pieces of the track were found in the recording. The sound server
// may drop or insert a few frames under load; that moves later pieces by the
// same amount (the shift), which is the server's doing and only reported.
struct Alignment {
  long offset = -1;  // recording frame of track frame 0
  std::vector<std::pair<long, long>> shifts;  // track frame, shift from there on
  double worstScore = 1;

  long recordingFrameOf(long trackFrame) const { return offset + trackFrame + shiftAt(trackFrame); }
  long trackFrameOf(long recordingFrame) const {
    long shift = 0;
    for (const auto& [frame, s] : shifts)
      if (recordingFrame - offset - s >= frame) shift = s;
    return recordingFrame - offset - shift;
  }
  long shiftAt(long trackFrame) const {
    long shift = 0;
    for (const auto& [frame, s] : shifts)
      if (frame <= trackFrame) shift = s;
    return shift;
  }
  long largestShift() const {
    long largest = 0;
    for (const auto& [frame, s] : shifts) largest = std::max(largest, std::abs(s));
    return largest;
  }
};

// Finds the start, then a window every quarter second near where it should be.
Alignment align(const std::vector<int16_t>& recording, const musictest::Decoded& track) {
  constexpr long window = 4096;
  Alignment a;
  const auto [offset, score] = bestMatch(recording, leftWindow(track.pcm, 0, window));
  a.offset = offset;
  a.worstScore = score;
  if (offset < 0) return a;
  a.shifts.emplace_back(0, 0);
  for (long at = 11025; at + window <= track.frames; at += 11025) {
    const long expected = a.recordingFrameOf(at);
    const auto [found, s] = bestMatch(recording, leftWindow(track.pcm, at, window), expected - 2048, expected + 2048 + window);
    a.worstScore = std::min(a.worstScore, s);
    if (found >= 0) a.shifts.emplace_back(at, found - offset - at);
  }
  return a;
}

struct Sync {
  double meanMs = 0, lowMs = 0, highMs = 0;  // position minus what the sink played
  int samples = 0;
};

// For every chunk the recording received, how far the position reported at
// that moment was from the track frame the chunk ended with.
Sync measureSync(const MonitorRecording& recording, const Alignment& a,
                 const std::vector<std::pair<uint32_t, Clock::time_point>>& positions, long trackFrames) {
  std::vector<double> leads;
  for (const auto& [frames, when] : recording.arrivals) {
    const long trackFrame = a.trackFrameOf(static_cast<long>(frames));
    if (trackFrame < 4410 || trackFrame > trackFrames - 4410) continue;
    const auto reported = std::lower_bound(positions.begin(), positions.end(), when,
                                           [](const auto& p, Clock::time_point t) { return p.second < t; });
    if (reported == positions.end()) continue;
    leads.push_back((static_cast<double>(reported->first) - trackFrame) / 44.1);
  }
  Sync sync;
  sync.samples = static_cast<int>(leads.size());
  if (leads.empty()) return sync;
  std::sort(leads.begin(), leads.end());
  double sum = 0;
  for (double l : leads) sum += l;
  sync.meanMs = sum / leads.size();
  sync.lowMs = leads[leads.size() / 20];
  sync.highMs = leads[leads.size() - 1 - leads.size() / 20];
  return sync;
}

TEST(RealSound, TheSdlDevicePlaysTheTrackIntoANullSinkInSync) {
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
  const uint32_t underruns = musicUnderruns();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint32_t afterTheTrack = musicPosition();
  EXPECT_TRUE(stopMusic());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recording.stop();

  // What the player controls: no gap in what it fed, and a clock that ran to
  // the end of the track and on past it.
  EXPECT_EQ(underruns, 0u) << "the device ran dry before the end of the track";
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(positions.back().first, static_cast<uint32_t>(decoded.frames)) << "the clock stopped short";
  EXPECT_GT(afterTheTrack, static_cast<uint32_t>(decoded.frames) + 4410) << "the clock stopped at the end of the music";

  // The whole track reached the sink, in order: every quarter second of it is
  // found where it belongs, give or take what the server itself shifted.
  const Alignment a = align(recording.left, decoded);
  ASSERT_GE(a.offset, 0) << "the track was not found in " << recording.left.size() << " recorded frames";
  EXPECT_GT(a.worstScore, 0.95);
  EXPECT_EQ(a.shifts.size(), 8u) << "a piece of the track was not found near its place";
  long lastLoud = static_cast<long>(recording.left.size()) - 1;
  while (lastLoud > a.offset && std::abs(recording.left[lastLoud]) < 1000) --lastLoud;
  const long heard = lastLoud - a.offset + 1;
  EXPECT_NEAR(heard, decoded.frames, 0.02 * 44100 + a.largestShift());

  // The position is what has been heard, within one frame at 60 fps.
  const Sync sync = measureSync(recording, a, positions, decoded.frames);
  ASSERT_GT(sync.samples, 20);
  EXPECT_LT(std::abs(sync.meanMs), 1000.0 / 60) << "position minus what the sink played, on average";
  RecordProperty("positionMinusHeardMilliseconds", std::to_string(sync.meanMs));
  RecordProperty("serverShiftFrames", std::to_string(a.largestShift()));
  std::printf("position minus heard: mean %.1f ms, 5%%..95%% %.1f..%.1f ms (%d chunks); "
              "server shift up to %ld frames; heard %ld of %d frames\n",
              sync.meanMs, sync.lowMs, sync.highMs, sync.samples, a.largestShift(), heard, decoded.frames);
}

}  // namespace
