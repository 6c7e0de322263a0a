// The music's way from the bytes of "music.ogg" to a started clock: decoding
// and its checks, then, for bytes that decode, the playback thread started on
// the offline device as in a headless run, a few frames played and read back,
// and the stop. Whatever the bytes, the show gets a clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "music/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MusicOptions options;
  options.clock = MusicClockKind::OfflineDevice;
  configureMusic(options);
  const bool started = startMusicFromBytes(data, size);
  restartMusic();
  uint32_t before = musicPosition();
  int16_t samples[2 * 1024];
  for (int frame = 0; frame < 3; ++frame) {
    musicFrameDrawn();
    const uint32_t position = musicPosition();
    // The clock only moves on, by at most a frame's samples plus the rounding.
    if (position < before || position - before > 736) std::abort();
    musicSamples(position > 512 ? position - 512 : 0, 1024, samples);
    before = position;
  }
  if (!started) {
    // Bytes that are no track leave the silent clock, one frame per frame.
    if (before != 3 * 735) std::abort();
  }
  if (!stopMusic()) std::abort();
  return 0;
}
