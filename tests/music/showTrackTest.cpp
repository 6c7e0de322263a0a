#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "music/music.h"
#include "tests/music/musicTestSupport.h"

namespace {

// Energy of the left channel, low-passed so the kick dominates, over
// `seconds` from `frame` on.
double lowEnergy(const std::vector<int16_t>& pcm, long frame, double seconds) {
  double smooth = 0, energy = 0;
  const long count = static_cast<long>(seconds * musicSampleRate);
  for (long i = std::max(0L, frame - 200); i < frame + count; ++i) {
    smooth += 0.02 * (pcm[2 * i] - smooth);  // about 140 Hz
    if (i >= frame) energy += smooth * smooth;
  }
  return energy / count;
}

// The track the build writes: long enough for the show, in the show's tempo
// with a kick on every beat, rising out of silence.
TEST(ShowTrack, KicksOnEveryBeatAfterAFadeIn) {
  std::ifstream in(BRANTIVO_BUILD_DIR "/show-root/music.ogg", std::ios::binary);
  const musictest::Decoded track = musictest::decode({std::istreambuf_iterator<char>(in), {}});
  ASSERT_EQ(track.channels, 2);
  ASSERT_GE(track.frames / samplesPerBeat, 142.0);
  EXPECT_LE(std::abs(track.pcm[0]), 16) << "starts from silence";
  for (int beat = 2; beat < 140; ++beat) {
    const long at = std::lround(beat * samplesPerBeat);
    const double kick = lowEnergy(track.pcm, at, 0.08);
    const double between = lowEnergy(track.pcm, at + std::lround(0.5 * samplesPerBeat), 0.08);
    EXPECT_GT(kick, 4 * between) << "beat " << beat;
  }
  EXPECT_LT(lowEnergy(track.pcm, 0, 0.08) * 4, lowEnergy(track.pcm, std::lround(2 * samplesPerBeat), 0.08))
      << "the first beat is still fading in";
}

}  // namespace
