#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "music/music.h"
#include "music/playback.h"
#include "tests/music/musicTestSupport.h"

namespace {

TEST(MusicClock, TheShowEndsOnceThePositionReachesTheEndTime) {
  EXPECT_FALSE(musicHasReachedEnd(140.0f, 2916850));
  EXPECT_TRUE(musicHasReachedEnd(140.0f, 2916851));
  EXPECT_FALSE(musicHasReachedEnd(140.0f, 0));
  EXPECT_TRUE(musicHasReachedEnd(0.0f, 0)) << "the end is reached at equality";
  const double beats = musicBeats(20834645);
  EXPECT_GE(beats, 999.99);
  EXPECT_LE(beats, 1000.01);
  EXPECT_EQ(musicBeats(0), 0.0);
}

struct Stepping {
  int framesPerSecond;
  int frames;
  uint32_t position;
};

// A frame-stepped clock is exact however many frames are drawn, and starts
// at the requested beat.
TEST(MusicClock, FrameSteppedClockCountsDrawnFrames) {
  for (const Stepping s : {Stepping{60, 3, 2205}, Stepping{7, 7, 44100}, Stepping{7, 3, 18900}}) {
    SCOPED_TRACE(s.framesPerSecond);
    MusicOptions options;
    options.clock = MusicClockKind::FrameStepped;
    options.framesPerSecond = s.framesPerSecond;
    configureMusic(options);
    ASSERT_TRUE(startMusic());
    musicFrameDrawn();
    EXPECT_EQ(musicPosition(), 0u) << "nothing moves before the restart";
    restartMusic();
    for (int i = 0; i < s.frames; ++i) musicFrameDrawn();
    EXPECT_EQ(musicPosition(), s.position);
    stopMusic();
  }
  MusicOptions options;
  options.clock = MusicClockKind::FrameStepped;
  options.startBeat = 10;
  configureMusic(options);
  ASSERT_TRUE(startMusic());
  EXPECT_EQ(musicPosition(), static_cast<uint32_t>(std::lround(10 * samplesPerBeat)));
  stopMusic();
}

// The offline device: silent and still before the restart, one frame's
// samples per drawn frame afterwards, and once the music has run out the
// clock goes on silently at the same pace, so the show still ends by itself.
TEST(MusicClock, OfflineDevicePositionFollowsDrawnFramesPastTheMusic) {
  musictest::ScratchDirectory dir("offline");
  const std::vector<unsigned char> ogg = musictest::writeMusicFile(musictest::testSignal(2, 20000), 2);
  const int32_t total = musictest::decode(ogg).frames;
  MusicOptions options;
  options.clock = MusicClockKind::OfflineDevice;
  configureMusic(options);
  ASSERT_TRUE(startMusic());
  ASSERT_TRUE(waitUntilPrimed(5000));
  static_cast<platform::OfflineWaveOut*>(playbackState().device.load())->advance(735);
  EXPECT_EQ(musicPosition(), 0u);
  restartMusic();
  for (int i = 0; i < 10; ++i) musicFrameDrawn();
  EXPECT_EQ(musicPosition(), 7350u);
  testing::internal::CaptureStderr();
  ASSERT_EQ(total, 20000);
  for (int i = 0; i < 17; ++i) musicFrameDrawn();
  EXPECT_EQ(musicPosition(), 27u * 735u);
  musicFrameDrawn();  // runs out within this frame
  EXPECT_EQ(musicPosition(), 28u * 735u);
  for (int i = 0; i < 100; ++i) musicFrameDrawn();
  EXPECT_EQ(musicPosition(), 128u * 735u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ends at beat 0.96; the show goes on silently"), std::string::npos) << said;
  EXPECT_TRUE(musicHasReachedEnd(4.0f, musicPosition()));
  EXPECT_EQ(musicUnderruns(), 0u) << "running out at the end is no gap";
  EXPECT_TRUE(stopMusic());
}

// Where no device opens, the show goes on silently on the steady clock.
TEST(MusicClock, NoDeviceFallsBackToASilentClock) {
  musictest::ScratchDirectory dir("nodevice");
  musictest::writeMusicFile(musictest::testSignal(2, 5000), 2);
  MusicOptions options;
  options.startBeat = 2;
  configureMusic(options);
  const char* previous = std::getenv("SDL_AUDIODRIVER");
  const std::string kept = previous ? previous : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(startMusic());
  restartMusic();
  const uint32_t start = static_cast<uint32_t>(std::lround(2 * samplesPerBeat));
  const uint32_t first = musicPosition();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(first, start);
  EXPECT_GT(musicPosition(), first);
  const std::string said = testing::internal::GetCapturedStderr();
  if (previous)
    setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_NE(said.find("no sound, the show plays silently"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_TRUE(stopMusic());
}

// A run that keeps a screenshot and finds no music steps its silent clock
// with drawn frames, so that its picture does not depend on how long the
// start-up took; any other run without music keeps real time.
TEST(MusicClock, ScreenshotRunWithoutMusicStepsWithDrawnFrames) {
  musictest::ScratchDirectory dir("screenshot");
  for (const bool screenshot : {true, false}) {
    SCOPED_TRACE(screenshot ? "screenshot run" : "live run");
    MusicOptions options;
    options.clock = MusicClockKind::Device;
    options.startBeat = 10;
    options.steppedWhenSilent = screenshot;
    configureMusic(options);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic()) << "there is no music.ogg";
    testing::internal::GetCapturedStderr();
    restartMusic();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t start = static_cast<uint32_t>(std::lround(10 * samplesPerBeat));
    if (screenshot) {
      EXPECT_EQ(musicPosition(), start) << "a slow start moved the clock";
      musicFrameDrawn();
      EXPECT_EQ(musicPosition(), start + 735u);
    } else {
      EXPECT_GE(musicPosition(), start + 44100u / 10) << "real time stood still";
    }
    stopMusic();
  }
}

// Pause, seek and loop move the clocks that step with drawn frames exactly:
// paused, drawn frames do not count; a seek counts afresh from its frame; a
// loop goes back to its start on reaching its end. Offline, the device plays
// what the clock says: it was reset at the seek and advanced since.
TEST(MusicTransport, SteppedClocksPauseSeekAndLoop) {
  musictest::ScratchDirectory dir("transport");
  musictest::writeMusicFile(musictest::testSignal(2, 200000), 2);
  for (const MusicClockKind clock : {MusicClockKind::FrameStepped, MusicClockKind::OfflineDevice}) {
    SCOPED_TRACE(clock == MusicClockKind::FrameStepped ? "frame-stepped" : "offline device");
    MusicOptions options;
    options.clock = clock;
    configureMusic(options);
    ASSERT_TRUE(startMusic());
    restartMusic();
    auto draw = [](int frames) {
      for (int i = 0; i < frames; ++i) musicFrameDrawn();
      return musicPosition();
    };
    EXPECT_EQ(draw(10), 7350u);
    pauseMusic(true);
    EXPECT_TRUE(musicPaused());
    EXPECT_EQ(draw(5), 7350u) << "paused, the clock moved";
    pauseMusic(false);
    EXPECT_EQ(draw(1), 8085u);
    seekMusic(100000);
    EXPECT_EQ(musicPosition(), 100000u);
    EXPECT_EQ(draw(2), 101470u);
    if (clock == MusicClockKind::OfflineDevice) {
      EXPECT_EQ(playbackState().device.load()->position(), 1470u);
    }
    loopMusic(100000, 102000);
    uint32_t from = 0, to = 0;
    EXPECT_TRUE(musicLoop(from, to));
    EXPECT_EQ(draw(3), 100000u + (101470u + 2205u - 102000u)) << "the loop did not wrap";
    EXPECT_EQ(draw(8), 100000u + (101675u + 8 * 735u - 102000u) % 2000u);
    pauseMusic(true);
    seekMusic(100500);
    EXPECT_EQ(draw(4), 100500u) << "a seek while paused plays";
    EXPECT_TRUE(musicLoop(from, to)) << "a seek inside the loop keeps it";
    pauseMusic(false);
    seekMusic(5000);
    EXPECT_FALSE(musicLoop(from, to)) << "a seek out of the loop ends it";
    EXPECT_EQ(draw(1), 5735u);
    loopMusic(10000, 12000);
    EXPECT_EQ(musicPosition(), 10000u) << "a loop set elsewhere starts at its start";
    loopMusic(0, 0);
    EXPECT_EQ(draw(4), 12940u) << "an ended loop plays on";
    EXPECT_TRUE(stopMusic());
  }
}

// Offline, a device that played to the end of the track takes the clock back
// when the show seeks into the track again.
TEST(MusicTransport, ASeekBackIntoTheTrackPlaysTheMusicAgain) {
  musictest::ScratchDirectory dir("revive");
  musictest::writeMusicFile(musictest::testSignal(2, 20000), 2);
  MusicOptions options;
  options.clock = MusicClockKind::OfflineDevice;
  configureMusic(options);
  ASSERT_TRUE(startMusic());
  restartMusic();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 40; ++i) musicFrameDrawn();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(musicPosition(), 40u * 735u);
  seekMusic(1000);
  for (int i = 0; i < 10; ++i) musicFrameDrawn();
  EXPECT_EQ(musicPosition(), 8350u);
  EXPECT_EQ(playbackState().device.load()->position(), 7350u) << "the device did not play again";
  EXPECT_TRUE(stopMusic());
}

// The steady timer stands still while paused, and real time moves it on
// from a seek; inside a loop it stays there however long it runs.
TEST(MusicTransport, TheSteadyTimerPausesSeeksAndLoops) {
  MusicOptions options;
  options.clock = MusicClockKind::SteadyTimer;
  configureMusic(options);
  ASSERT_TRUE(startMusic());
  restartMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  pauseMusic(true);
  const uint32_t held = musicPosition();
  EXPECT_GT(held, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(musicPosition(), held);
  pauseMusic(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GT(musicPosition(), held);
  seekMusic(441000);
  const uint32_t sought = musicPosition();
  EXPECT_GE(sought, 441000u);
  EXPECT_LT(sought, 441000u + 44100u) << "the seek did not land";
  loopMusic(441000, 441000 + 2205);
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t p = musicPosition();
    EXPECT_GE(p, 441000u);
    EXPECT_LT(p, 441000u + 2205u);
  }
  EXPECT_TRUE(stopMusic());
}

}  // namespace
