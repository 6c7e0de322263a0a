// Private to platform/: the buffer queue and played-samples count that every
// wave-out backend shares. Thread-safe: the owner writes, the backend's audio
// side plays, and anyone may ask for the position.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio.h"

namespace platform {

class WaveQueue {
 public:
  WaveQueue(const WaveFormat& format, MessageQueue& notices);

  void prepare(WaveHeader& header);
  void write(WaveHeader& header);
  void reset();
  void pause();
  void restart();
  // Posts the close notice once; later writes are ignored.
  void close();
  uint32_t position();
  uint32_t underruns();
  // Copies up to `frames` sample frames of queued data to `out` unless paused
  // or closed, posting a done notice for every buffer it finishes, and counts
  // them as played. Returns the frames copied.
  uint32_t play(char* out, uint32_t frames);
  // The backend's audio side found too little to play and let silence out
  // instead; if the owner writes again, that silence was a gap.
  void ranDry();
  uint32_t blockAlign() const { return format.blockAlign; }

 private:
  void finishFront();

  const WaveFormat format;
  MessageQueue& notices;
  std::mutex mutex;
  std::deque<WaveHeader*> queued;
  uint32_t frontOffset = 0;  // bytes of the first queued buffer already played
  uint32_t played = 0;
  uint32_t gaps = 0;
  bool dry = false;  // ran out of data while playing; a later write makes it a gap
  bool paused = false;
  bool closed = false;
};

}  // namespace platform
