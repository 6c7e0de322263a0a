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
  if (previous) setenv("SDL_AUDIODRIVER", kept.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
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

}  // namespace
