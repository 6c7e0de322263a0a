#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "music/music.h"
#include "platform/audio.h"
#include "tests/music/musicTestSupport.h"

namespace {

uint32_t littleEndian(const std::vector<unsigned char>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// The WAV holds exactly the decoded frames the device was advanced over,
// from the start beat on, through several refills of the ring.
TEST(OfflineDevice, WavHoldsTheDecodedSamplesItPlayed) {
  for (const double startBeat : {0.0, 1.5}) {
    SCOPED_TRACE(startBeat);
    musictest::ScratchDirectory dir("wav");
    const auto ogg = musictest::writeMusicFile(musictest::testSignal(2, 90000), 2);
    const musictest::Decoded decoded = musictest::decode(ogg);
    MusicOptions options;
    options.clock = MusicClockKind::OfflineDevice;
    options.startBeat = startBeat;
    options.wavPath = dir.file("played.wav").string();
    configureMusic(options);
    ASSERT_TRUE(startMusic());
    restartMusic();
    constexpr int frames = 40;  // 29,400 samples: beyond the primed 16,384
    for (int i = 0; i < frames; ++i) musicFrameDrawn();
    const uint32_t first = static_cast<uint32_t>(std::lround(startBeat * samplesPerBeat));
    EXPECT_EQ(musicPosition(), first + frames * 735u);
    ASSERT_TRUE(stopMusic());

    std::ifstream in(options.wavPath, std::ios::binary);
    const std::vector<unsigned char> wav((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(wav.size(), 44u + frames * 735u * 4);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(littleEndian(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(littleEndian(wav, 22, 2), 2u);
    EXPECT_EQ(littleEndian(wav, 24, 4), 44100u);
    EXPECT_EQ(littleEndian(wav, 32, 2), 4u);
    EXPECT_EQ(littleEndian(wav, 40, 4), wav.size() - 44);
    size_t mismatches = 0;
    for (size_t i = 0; i < frames * 735u * 2; ++i) {
      const auto sample = static_cast<int16_t>(littleEndian(wav, 44 + 2 * i, 2));
      mismatches += sample != decoded.pcm[first * 2 + i];
    }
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
      if (notices.wait(5)) while (notices.take(message)) {}
    }
  });
  std::string error;
  auto device = platform::openOfflineWaveOut(platform::pcm16Format(1, 44100), notices, "", error);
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
