#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "music/music.h"
#include "platform/audio.h"
#include "tests/music/musicTestSupport.h"

namespace {

// The offline device plays exactly as far as it is advanced, through
// several refills of the ring, and the samples a render takes for that span
// are the decoded track's from the start beat on.
TEST(OfflineDevice, PlaysTheFramesItIsAdvancedOver) {
  for (const double startBeat : {0.0, 1.5}) {
    SCOPED_TRACE(startBeat);
    const auto ogg = musictest::writeMusicFile(musictest::testSignal(2, 90000), 2);
    const musictest::Decoded decoded = musictest::decode(ogg);
    MusicOptions options;
    options.clock = MusicClockKind::OfflineDevice;
    options.startBeat = startBeat;
    configureMusic(options);
    ASSERT_TRUE(startMusic());
    restartMusic();
    constexpr int frames = 40;  // 29,400 samples: beyond the primed 16,384
    for (int i = 0; i < frames; ++i) musicFrameDrawn();
    const uint32_t first = static_cast<uint32_t>(std::lround(startBeat * samplesPerBeat));
    EXPECT_EQ(musicPosition(), first + frames * 735u);
    EXPECT_EQ(musicUnderruns(), 0u);
    std::vector<int16_t> taken(frames * 735u * 2);
    musicSamples(first, frames * 735u, taken.data());
    ASSERT_TRUE(stopMusic());
    size_t mismatches = 0;
    for (size_t i = 0; i < taken.size(); ++i) mismatches += taken[i] != decoded.pcm[first * 2 + i];
    EXPECT_EQ(mismatches, 0u);
  }
}

// A device that runs dry and is written again has played a gap; running dry
// at the end of what was written, or before anything played, is none.
TEST(OfflineDevice, CountsAGapOnlyWhenWrittenAgainAfterRunningDry) {
  platform::MessageQueue notices;
  std::atomic<bool> done{false};
  std::thread owner([&] {  // answers every notice, as the playback thread does
    platform::ThreadMessage message;
    while (!done) {
      if (notices.wait(5))
        while (notices.take(message)) {
        }
    }
  });
  std::string error;
  auto device = platform::openOfflineWaveOut(platform::pcm16Format(1, 44100), notices, error);
  ASSERT_TRUE(device);
  std::vector<int16_t> pcm(1000, 7);
  platform::WaveHeader first{reinterpret_cast<const char*>(pcm.data()), 2000, 0};
  platform::WaveHeader second = first;
  device->advance(100);  // nothing written yet
  device->prepareHeader(first);
  device->write(first);
  device->advance(1500);  // runs dry at the end of what was written
  EXPECT_EQ(device->underruns(), 0u);
  EXPECT_EQ(device->position(), 1000u);
  device->prepareHeader(second);
  device->write(second);  // more came after silence: that silence was a gap
  EXPECT_EQ(device->underruns(), 1u);
  device->reset();
  EXPECT_EQ(device->underruns(), 0u);
  done = true;
  owner.join();
}

}  // namespace
