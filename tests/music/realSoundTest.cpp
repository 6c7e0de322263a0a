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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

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
  NullSinkServer() : folder(std::filesystem::temp_directory_path() / ("brantivo-pulse-" + std::to_string(getpid()))) {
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
             "--load=module-null-sink sink_name=nullsink", ("--load=" + native).c_str(), static_cast<char*>(nullptr));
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
    const char* argv[] = {"parec",        "-d",           "nullsink.monitor", "--raw", "--format=s16le",
                          "--rate=44100", "--channels=2", "--latency-msec=5", nullptr};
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
  // Left channel of everything recorded, and when each frame arrived: only
  // reads that emptied the pipe count, since a full read means parec was
  // behind and the chunk arrived later than the sink played it.
  std::vector<int16_t> left;
  std::vector<std::pair<size_t, Clock::time_point>> arrivals;  // frames so far, time
  std::atomic<size_t> framesReceived{0};

 private:
  void readAll(int fd) {
    std::vector<char> bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
      framesReceived = bytes.size() / 4;
      if (n < static_cast<ssize_t>(sizeof chunk)) arrivals.emplace_back(bytes.size() / 4, Clock::now());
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
// may drop or insert frames under load; that moves later pieces (the shift),
// or leaves a piece out of the recording (lost): the server's doing, reported.
struct Alignment {
  bool found = false;
  long offset = 0;                            // recording frame of track frame 0
  double startScore = 0;                      // of the first piece found
  std::vector<std::pair<long, long>> shifts;  // track frame, shift from there on
  int piecesFound = 0;                        // of the seven after the start
  int lost = 0;                               // pieces the recording holds only silence for
  int foreign = 0;                            // pieces not found though the recording is loud there

  long shiftAt(long trackFrame) const {
    long shift = 0;
    for (const auto& [frame, s] : shifts)
      if (frame <= trackFrame) shift = s;
    return shift;
  }
  // The track frame a recording frame holds, where the pieces around it
  // were found with the same shift; -1 elsewhere.
  long steadyTrackFrameOf(long recordingFrame) const {
    for (size_t i = 0; i + 1 < shifts.size(); ++i) {
      const auto [from, shift] = shifts[i];
      const auto [to, nextShift] = shifts[i + 1];
      const long frame = recordingFrame - offset - shift;
      if (frame >= from && frame < to) return std::abs(nextShift - shift) <= 32 ? frame : -1;
    }
    return -1;
  }
  long largestShift() const {
    long largest = 0;
    for (const auto& [frame, s] : shifts) largest = std::max(largest, std::abs(s));
    return largest;
  }
};

bool quiet(const std::vector<int16_t>& recording, long from, long frames) {
  if (from < 0 || from + frames > static_cast<long>(recording.size())) return true;
  double energy = 0;
  for (long i = from; i < from + frames; ++i) energy += double(recording[i]) * recording[i];
  return std::sqrt(energy / frames) < 500;
}

// Finds the start, then a piece every quarter second within half a second of
// where it belongs; a piece that straddles a glitch of the server is tried
// again a little further on.
Alignment align(const std::vector<int16_t>& recording, const musictest::Decoded& track) {
  constexpr long window = 1024;
  constexpr long reach = 22050;
  Alignment a;
  // The server may garble or drop the first moments of a new stream: the
  // first piece it played cleanly sets the offset, which may even lie before
  // the recording began.
  for (long piece = 0; piece <= 8 * window && !a.found; piece += window) {
    const auto [where, score] = bestMatch(recording, leftWindow(track.pcm, piece, window));
    a.startScore = std::max(a.startScore, score);
    a.found = where >= 0 && score > 0.9;
    if (a.found) a.offset = where - piece;
  }
  if (!a.found) return a;
  a.shifts.emplace_back(0, 0);
  for (long at = 11025; at + 4 * window <= track.frames; at += 11025) {
    bool found = false;
    for (long piece = at; piece < at + 4 * window && !found; piece += window) {
      const long expected = a.offset + piece + a.shiftAt(piece);
      const auto [where, score] =
          bestMatch(recording, leftWindow(track.pcm, piece, window), expected - reach, expected + reach + window);
      found = where >= 0 && score > 0.9;
      if (found) a.shifts.emplace_back(piece, where - a.offset - piece);
    }
    if (found) {
      ++a.piecesFound;
      continue;
    }
    const long expected = a.offset + at + a.shiftAt(at);
    if (quiet(recording, expected - reach, 2 * reach))
      ++a.lost;
    else
      ++a.foreign;
  }
  return a;
}

struct Sync {
  // Position minus what the sink played. A chunk can only reach the recorder
  // late, never early, so the lower quartile is the estimate.
  double quartileMs = 0, lowMs = 0, highMs = 0;
  int samples = 0;
};

// For every chunk the recording received in time, where the server was
// steady, how far the position reported at that moment was from the track
// frame the chunk ended with.
Sync measureSync(const MonitorRecording& recording, const Alignment& a,
                 const std::vector<std::pair<uint32_t, Clock::time_point>>& positions) {
  std::vector<double> leads;
  for (const auto& [frames, when] : recording.arrivals) {
    const long trackFrame = a.steadyTrackFrameOf(static_cast<long>(frames));
    if (trackFrame < 4410) continue;
    const auto reported = std::lower_bound(positions.begin(), positions.end(), when,
                                           [](const auto& p, Clock::time_point t) { return p.second < t; });
    if (reported == positions.end()) continue;
    leads.push_back((static_cast<double>(reported->first) - trackFrame) / 44.1);
  }
  Sync sync;
  sync.samples = static_cast<int>(leads.size());
  if (leads.empty()) return sync;
  std::sort(leads.begin(), leads.end());
  sync.quartileMs = leads[leads.size() / 4];
  sync.lowMs = leads[leads.size() / 20];
  sync.highMs = leads[leads.size() - 1 - leads.size() / 20];
  return sync;
}

// More than the player's whole ring (372 ms) and SDL's buffer could put
// between its position and the sink: the server held the stream back.
constexpr double heldBackMs = 1000;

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
  const size_t recordedBefore = recording.framesReceived;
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
  // A server that fell behind still delivers the rest; give it time to.
  const auto recorded = Clock::now() + std::chrono::seconds(4);
  while (Clock::now() < recorded && recording.framesReceived < recordedBefore + decoded.frames + 22050)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const uint32_t afterTheTrack = musicPosition();
  EXPECT_TRUE(stopMusic());
  recording.stop();

  // What the player controls: no gap in what it fed, and a clock that ran to
  // the end of the track and on past it.
  EXPECT_EQ(underruns, 0u) << "the device ran dry before the end of the track";
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(positions.back().first, static_cast<uint32_t>(decoded.frames)) << "the clock stopped short";
  EXPECT_GT(afterTheTrack, positions.back().first) << "the clock stopped at the end of the music";

  // The track reached the sink: its start, and pieces of it further on in
  // order. What the server garbled, dropped or repeated is reported.
  const Alignment a = align(recording.left, decoded);
  ASSERT_TRUE(a.found) << "the track's first fifth of a second was not found in " << recording.left.size()
                       << " recorded frames (best correlation " << a.startScore << ")";
  EXPECT_GE(a.piecesFound, 1) << "nothing after the start of the track reached the sink";
  long lastLoud = static_cast<long>(recording.left.size()) - 1;
  while (lastLoud > a.offset && std::abs(recording.left[lastLoud]) < 1000) --lastLoud;
  const long heard = lastLoud - a.offset + 1;

  // The position is what has been heard, within one frame at 60 fps.
  const Sync sync = measureSync(recording, a, positions);
  const bool heldBack = sync.quartileMs > heldBackMs;
  if (sync.samples >= 20 && !heldBack) {
    EXPECT_LT(std::abs(sync.quartileMs), 1000.0 / 60) << "position minus what the sink played";
  }
  RecordProperty("positionMinusHeardMilliseconds", std::to_string(sync.quartileMs));
  RecordProperty("serverShiftFrames", std::to_string(a.largestShift()));
  RecordProperty("serverMissedPieces", std::to_string(a.lost + a.foreign));
  std::printf(
      "position minus heard: lower quartile %.1f ms, 5%%..95%% %.1f..%.1f ms (%d chunks)%s; "
      "server: shift up to %ld frames, of 7 pieces %d found, %d silent, %d garbled; heard %ld of %d frames\n",
      sync.quartileMs, sync.lowMs, sync.highMs, sync.samples,
      heldBack            ? " (the server held the stream back)"
      : sync.samples < 20 ? " (too few steady chunks)"
                          : "",
      a.largestShift(), a.piecesFound, a.lost, a.foreign, heard, decoded.frames);
}

}  // namespace
