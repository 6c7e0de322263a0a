/*
 * Holds the wave headers that the owner thread writes and the device side plays, all under one
 * mutex. write appends prepared headers; play copies whole sample frames from the front header,
 * and finishFront pops each emptied header, marks it done and posts its notice in write order.
 * ranDry marks the queue dry, and the next write counts that as a gap.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cstring>

#include "platform/waveQueue.h"

namespace platform {

WaveFormat pcm16Format(int channels, uint32_t samplesPerSecond) {
  WaveFormat format;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSecond = samplesPerSecond;
  format.bitsPerSample = 16;
  // Two bytes per sample per channel: at stereo and 44100 Hz, blockAlign is 4 and
  // averageBytesPerSecond is 176400.
  format.blockAlign = static_cast<uint16_t>(2 * channels);
  format.averageBytesPerSecond = format.blockAlign * samplesPerSecond;
  return format;
}

WaveQueue::WaveQueue(const WaveFormat& format, MessageQueue& notices) : format(format), notices(notices) {}

void WaveQueue::prepare(WaveHeader& header) {
  std::lock_guard lock(mutex);
  header.flags |= waveHeaderPrepared;
}

void WaveQueue::write(WaveHeader& header) {
  std::lock_guard lock(mutex);
  // Headers that were never prepared, and any write after close, are dropped without a notice.
  if (closed || !(header.flags & waveHeaderPrepared)) return;
  header.flags = (header.flags & ~waveHeaderDone) | waveHeaderInQueue;
  queued.push_back(&header);
  // A write that follows a dry spell is the moment a gap becomes audible, so it is counted here.
  if (dry) ++gaps;
  dry = false;
}

// The caller holds the mutex and the queue is not empty; frontOffset goes back to 0 so the next
// header is read from its first byte.
void WaveQueue::finishFront() {
  WaveHeader* header = queued.front();
  queued.pop_front();
  frontOffset = 0;
  header->flags = (header->flags & ~waveHeaderInQueue) | waveHeaderDone;
  notices.post({waveOutDoneMessage, header});
}

void WaveQueue::reset() {
  std::lock_guard lock(mutex);
  while (!queued.empty()) finishFront();
  played = 0;
  gaps = 0;
  dry = false;
  paused = false;
}

void WaveQueue::pause() {
  std::lock_guard lock(mutex);
  paused = true;
}

void WaveQueue::restart() {
  std::lock_guard lock(mutex);
  paused = false;
}

void WaveQueue::close() {
  std::lock_guard lock(mutex);
  if (closed) return;
  closed = true;
  notices.post({waveOutCloseMessage, nullptr});
}

uint32_t WaveQueue::position() {
  std::lock_guard lock(mutex);
  return played;
}

uint32_t WaveQueue::underruns() {
  std::lock_guard lock(mutex);
  return gaps;
}

void WaveQueue::ranDry() {
  std::lock_guard lock(mutex);
  // Before the first sample there is nothing to interrupt: a device that runs
  // from open finds the queue empty until the owner primes it.
  if (!paused && !closed && played > 0) dry = true;
}

uint32_t WaveQueue::play(char* out, uint32_t frames) {
  std::lock_guard lock(mutex);
  // Returns no frames, so position stands still while paused or after close.
  if (paused || closed) return 0;
  uint32_t copied = 0;
  while (copied < frames && !queued.empty()) {
    const WaveHeader& front = *queued.front();
    // Counts whole blocks only, so a partial frame is never copied.
    const uint32_t available = (front.bufferLength - frontOffset) / format.blockAlign;
    const uint32_t take = std::min(available, frames - copied);
    std::memcpy(out + static_cast<size_t>(copied) * format.blockAlign, front.data + frontOffset,
                static_cast<size_t>(take) * format.blockAlign);
    copied += take;
    frontOffset += take * format.blockAlign;
    // Finishes the header once less than one block remains: with bufferLength 10 and blockAlign 4,
    // two frames are taken, the offset reaches 8, and 8+4 > 10.
    if (frontOffset + format.blockAlign > front.bufferLength) finishFront();
  }
  played += copied;
  return copied;
}

}  // namespace platform
