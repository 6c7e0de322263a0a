#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "music/music.h"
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

}  // namespace
