#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "music/playback.h"

namespace {

// What the playback thread gave the device: which ring slot, which frames.
struct Written {
  int slot;
  int32_t firstFrame;
  int32_t frames;
};

// A written buffer's first frame when it holds no frame of the track.
constexpr int32_t silence = -1;

// A device that plays nothing by itself: it records every call, and the test
// finishes buffers explicitly.
class FakeWaveOut final : public platform::WaveOut {
 public:
  FakeWaveOut(platform::MessageQueue& notices, const int16_t* pcm, int channels, size_t samples = SIZE_MAX)
      : notices(notices), pcm(pcm), channels(channels), samples(samples) {}

  void reset() override {
    std::lock_guard lock(mutex);
    calls += "reset ";
    while (!queued.empty()) finishOldest();
  }
  void prepareHeader(platform::WaveHeader& header) override {
    std::lock_guard lock(mutex);
    header.flags |= platform::waveHeaderPrepared;
  }
  void write(platform::WaveHeader& header) override {
    std::lock_guard lock(mutex);
    if (closed) return;
    calls += "write ";
    const auto offset = reinterpret_cast<const int16_t*>(header.data) - pcm;
    const int slot = static_cast<int>(&header - playbackState().headers.data());
    const bool fromTrack = offset >= 0 && static_cast<size_t>(offset) < samples;
    written.push_back({slot, fromTrack ? static_cast<int32_t>(offset / channels) : silence,
                       static_cast<int32_t>(header.bufferLength / (2 * channels))});
    queued.push_back(&header);
  }
  // A held device keeps the thread in pause() until released.
  void pause() override {
    record("pause ");
    std::unique_lock lock(gateMutex);
    gate.wait(lock, [this] { return !held; });
  }
  void hold() {
    std::lock_guard lock(gateMutex);
    held = true;
  }
  void release() {
    {
      std::lock_guard lock(gateMutex);
      held = false;
    }
    gate.notify_all();
  }
  void restart() override { record("restart "); }
  void close() override {
    std::lock_guard lock(mutex);
    calls += "close ";
    closed = true;
    notices.post({platform::waveOutCloseMessage, nullptr});
  }
  uint32_t position() override { return 0; }
  uint32_t underruns() override { return 0; }

  // Finishes the oldest `count` buffers and waits until the thread has answered.
  void finish(int count) {
    {
      std::lock_guard lock(mutex);
      for (int i = 0; i < count && !queued.empty(); ++i) finishOldest();
    }
    ASSERT_TRUE(notices.waitUntilHandled(5000));
  }
  std::vector<Written> writes() {
    std::lock_guard lock(mutex);
    return written;
  }
  std::string log() {
    std::lock_guard lock(mutex);
    return calls;
  }

 private:
  void record(const char* call) {
    std::lock_guard lock(mutex);
    calls += call;
  }
  void finishOldest() {
    notices.post({platform::waveOutDoneMessage, queued.front()});
    queued.pop_front();
  }

  platform::MessageQueue& notices;
  const int16_t* pcm;
  int channels;
  size_t samples;
  std::mutex mutex;
  std::deque<platform::WaveHeader*> queued;
  std::vector<Written> written;
  std::string calls;
  bool closed = false;
  std::mutex gateMutex;
  std::condition_variable gate;
  bool held = false;
};

// The playback thread releases its device once it ends; the test keeps the
// fake's records for longer.
class KeptDevice final : public platform::WaveOut {
 public:
  explicit KeptDevice(FakeWaveOut& fake) : fake(fake) {}
  void reset() override { fake.reset(); }
  void prepareHeader(platform::WaveHeader& header) override { fake.prepareHeader(header); }
  void write(platform::WaveHeader& header) override { fake.write(header); }
  void pause() override { fake.pause(); }
  void restart() override { fake.restart(); }
  void close() override { fake.close(); }
  uint32_t position() override { return fake.position(); }
  uint32_t underruns() override { return fake.underruns(); }

 private:
  FakeWaveOut& fake;
};

class PlaybackRing : public testing::Test {
 protected:
  // Starts the thread on a track of `total` frames and waits for the priming.
  void play(int32_t total, int channels = 2, int32_t firstFrame = 0, uint32_t loopFrom = 0, uint32_t loopTo = 0) {
    pcm.assign(static_cast<size_t>(total) * channels + 1, 0);
    const size_t samples = static_cast<size_t>(total) * channels;
    startPlayback(
        pcm.data(), channels, total, firstFrame,
        [this, channels, samples](const platform::WaveFormat&, platform::MessageQueue& notices,
                                  std::string&) -> std::unique_ptr<platform::WaveOut> {
          fakes.push_back(std::make_unique<FakeWaveOut>(notices, pcm.data(), channels, samples));
          fake = fakes.back().get();
          notices.post({platform::waveOutOpenMessage, nullptr});
          return std::make_unique<KeptDevice>(*fake);
        },
        loopFrom, loopTo);
    ASSERT_TRUE(waitUntilPrimed(5000));
  }
  // Hands the request over and waits until the thread carried it out.
  void transport(const TransportRequest& request) { ASSERT_TRUE(waitUntilApplied(requestTransport(request), 5000)); }
  void TearDown() override { EXPECT_TRUE(stopPlayback(10000)); }

  std::vector<int16_t> pcm;
  std::vector<std::unique_ptr<FakeWaveOut>> fakes;
  FakeWaveOut* fake = nullptr;
};

TEST_F(PlaybackRing, PrimesEightChunksInOrderThenPausesAndRefillsSlotZero) {
  play(100000);
  std::vector<Written> w = fake->writes();
  ASSERT_EQ(w.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(w[i].slot, i);
    EXPECT_EQ(w[i].firstFrame, 2048 * i);
    EXPECT_EQ(w[i].frames, 2048);
  }
  EXPECT_EQ(fake->log(), "reset write write write write write write write write pause ");
  fake->finish(1);
  w = fake->writes();
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[8].slot, 0);
  EXPECT_EQ(w[8].firstFrame, 16384);
  EXPECT_EQ(w[8].frames, 2048);
  fake->finish(1);
  EXPECT_EQ(fake->writes()[9].slot, 1);
}

struct Ending {
  int32_t total;
  size_t chunks;      // buffers written over the whole track
  int32_t lastChunk;  // frames in the last one
};

// Whole track played: the chunks cover every frame once, in order, and end
// with a short chunk only where the total asks for one.
TEST_F(PlaybackRing, ChunksCoverTheTrackExactlyOnce) {
  const std::vector<Ending> endings = {
      {16384 + 2048 * 3 + 700, 12, 700},  // a remainder ends in one short chunk
      {16384 + 2048 * 3, 11, 2048},       // whole chunks end with a full one
      {16384 + 1, 9, 1},
      {5000, 3, 904},  // shorter than the ring: primed without reading past the end
      {2048, 1, 2048},
      {0, 0, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.total);
    play(e.total, 1);
    for (int round = 0; round < 40; ++round) fake->finish(8);
    const std::vector<Written> w = fake->writes();
    ASSERT_EQ(w.size(), e.chunks);
    int32_t next = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(w[i].slot, static_cast<int>(i % 8));
      EXPECT_EQ(w[i].firstFrame, next);
      next += w[i].frames;
    }
    EXPECT_EQ(next, e.total);
    if (!w.empty()) {
      EXPECT_EQ(w.back().frames, e.lastChunk);
    }
    EXPECT_TRUE(stopPlayback(10000));
  }
}

TEST_F(PlaybackRing, StartsFromTheRequestedFrame) {
  play(30000, 2, 25000);
  const std::vector<Written> w = fake->writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].firstFrame, 25000);
  EXPECT_EQ(w[2].firstFrame + w[2].frames, 30000);
}

// Stop while paused or while playing: the device is reset and closed, the
// notices the reset produced refill nothing, and the thread ends in time.
TEST_F(PlaybackRing, StopClosesTheDeviceAndEndsTheThread) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "paused");
    play(100000);
    if (playing) {
      fake->restart();
      fake->finish(3);
    }
    const size_t writesBefore = fake->writes().size();
    EXPECT_TRUE(stopPlayback(10000));
    EXPECT_EQ(playbackState().phase, PlaybackPhase::Ended);
    EXPECT_EQ(playbackState().stopRequest, 0);
    const std::string log = fake->log();
    EXPECT_EQ(log.substr(log.size() - 12), "reset close ") << log;
    EXPECT_EQ(fake->writes().size(), writesBefore);
  }
}

// A device that takes longer to open than the main thread waits: the restart
// asked for meanwhile is not lost, it resumes the device right after priming.
TEST_F(PlaybackRing, ARestartAskedForWhileOpeningStartsTheDeviceOncePrimed) {
  pcm.assign(100000 * 2, 0);
  std::promise<void> opened;
  std::shared_future<void> mayOpen = opened.get_future().share();
  startPlayback(pcm.data(), 2, 100000, 0,
                [this, mayOpen](const platform::WaveFormat&, platform::MessageQueue& notices,
                                std::string&) -> std::unique_ptr<platform::WaveOut> {
                  mayOpen.wait();
                  fakes.push_back(std::make_unique<FakeWaveOut>(notices, pcm.data(), 2));
                  fake = fakes.back().get();
                  return std::make_unique<KeptDevice>(*fake);
                });
  EXPECT_FALSE(waitUntilPrimed(50)) << "still opening";
  restartPlayback();
  opened.set_value();
  ASSERT_TRUE(waitUntilPrimed(5000));
  const std::string log = fake->log();
  EXPECT_EQ(log.substr(log.size() - 14), "pause restart ") << log;
}

// A seek while playing: the device drops its queue and is primed again from
// the new frame, the done notices of the dropped buffers refill nothing, and
// it plays on; a seek while paused leaves it paused.
TEST_F(PlaybackRing, ARepositionPrimesTheRingAgainFromTheNewFrame) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    play(100000, 1);
    restartPlayback();
    fake->finish(3);
    ASSERT_EQ(fake->writes().size(), 11u);
    TransportRequest seek;
    seek.reposition = true;
    seek.frame = 50000;
    seek.paused = paused;
    transport(seek);
    std::vector<Written> w = fake->writes();
    ASSERT_EQ(w.size(), 19u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(w[11 + i].slot, i);
      EXPECT_EQ(w[11 + i].firstFrame, 50000 + 2048 * i);
    }
    const std::string log = fake->log();
    const std::string tail = paused ? "write pause " : "write restart ";
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_NE(log.find("pause reset pause write"), std::string::npos) << log;
    fake->finish(1);
    w = fake->writes();
    ASSERT_EQ(w.size(), 20u) << "the dropped buffers' notices refilled the ring";
    EXPECT_EQ(w[19].slot, 0);
    EXPECT_EQ(w[19].firstFrame, 50000 + 16384);
    EXPECT_TRUE(stopPlayback(10000));
  }
}

struct LoopCase {
  const char* name;
  int32_t total, start;
  uint32_t from, to;
};

// A loop is fed without a gap: the chunks run from the start to the loop's
// end, end exactly there, and go on from the loop's start, round after round;
// where the loop reaches past the track, silence fills it.
TEST_F(PlaybackRing, ALoopIsFedRoundAfterRound) {
  const LoopCase cases[] = {
      {"inside the track", 100000, 21000, 20000, 25000},
      {"shorter than a chunk", 100000, 40000, 40000, 40500},
      {"past the track's end", 5000, 3000, 3000, 9000},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    play(c.total, 1, c.start, c.from, c.to);
    for (int round = 0; round < 10; ++round) fake->finish(8);
    const std::vector<Written> w = fake->writes();
    ASSERT_EQ(w.size(), 88u) << "the loop ran dry";
    int64_t next = c.start;
    int rounds = 0;
    for (const Written& chunk : w) {
      if (next == c.to) next = c.from, ++rounds;
      if (next < c.total) {
        ASSERT_EQ(chunk.firstFrame, next);
      } else {
        ASSERT_EQ(chunk.firstFrame, silence) << "frame " << next;
      }
      EXPECT_LE(next + chunk.frames, next < c.total ? c.total : int64_t{c.to}) << "a chunk crosses an end";
      next += chunk.frames;
    }
    EXPECT_GE(rounds, 3);
    EXPECT_TRUE(stopPlayback(10000));
  }
}

// Pause and resume touch only the device's state, never the queue.
TEST_F(PlaybackRing, PauseAndResumeKeepTheQueue) {
  play(100000, 1);
  restartPlayback();
  TransportRequest request;
  request.paused = true;
  transport(request);
  request.paused = false;
  transport(request);
  EXPECT_EQ(fake->writes().size(), 8u);
  const std::string log = fake->log();
  EXPECT_EQ(log.substr(log.size() - 22), "restart pause restart ") << log;
}

// A pause asked for right after a seek, while the thread is still busy with
// an earlier request, takes the seek's place without losing it.
TEST_F(PlaybackRing, APauseRightAfterASeekKeepsTheSeek) {
  play(100000, 1);
  restartPlayback();
  fake->hold();
  TransportRequest busy;
  busy.reposition = true;
  busy.frame = 30000;
  requestTransport(busy);
  for (int k = 0; k < 5000 && fake->log().substr(fake->log().size() - 14) != "restart pause "; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(fake->log().substr(fake->log().size() - 14), "restart pause ") << "the thread did not take the request";
  TransportRequest seek;
  seek.reposition = true;
  seek.frame = 60000;
  requestTransport(seek);
  TransportRequest pause;
  pause.paused = true;
  const uint32_t last = requestTransport(pause);
  fake->release();
  ASSERT_TRUE(waitUntilApplied(last, 5000));
  const std::vector<Written> w = fake->writes();
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[w.size() - 8].firstFrame, 60000) << "the seek was lost";
  const std::string log = fake->log();
  EXPECT_EQ(log.substr(log.size() - 12), "write pause ") << log;
}

}  // namespace
