// Private to music/: the playback thread and the state it shares with the
// main thread. The main thread reads only the device handle (restart and
// position), the phase, and writes the stop and restart requests; the thread
// owns the ring.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "platform/audio.h"

constexpr int playbackRingSize = 8;
constexpr int32_t playbackChunkFrames = 2048;

enum class PlaybackPhase : uint8_t { Idle, Opening, Primed, Ended };

// Posted to the playback thread's queue to wake it for a transport request.
constexpr uint32_t playbackTransportMessage = 0x7F01;

// The track frame that `elapsed` frames of playback from `base` reach when
// the range [loopFrom, loopTo) repeats (no loop when loopTo <= loopFrom):
// playback runs on from `base` and goes back to loopFrom whenever it reaches
// loopTo. The playback thread feeds the device in this order, and the clocks
// count in it.
inline uint32_t trackFrameAfter(uint32_t base, uint64_t elapsed, uint32_t loopFrom, uint32_t loopTo) {
  const uint64_t linear = base + elapsed;
  if (loopTo > loopFrom && base < loopTo && linear >= loopTo)
    return loopFrom + static_cast<uint32_t>((linear - loopTo) % (loopTo - loopFrom));
  return linear < 0xFFFFFFFFu ? static_cast<uint32_t>(linear) : 0xFFFFFFFFu;
}

// What the main thread asks of the playback thread while the show plays.
// With `reposition` the device drops what it holds and plays on from
// `frame` with the loop given; otherwise only `paused` changes.
struct TransportRequest {
  bool reposition = false;
  uint32_t frame = 0;
  uint32_t loopFrom = 0, loopTo = 0;
  bool paused = false;
};

using WaveOutOpener = std::function<std::unique_ptr<platform::WaveOut>(
    const platform::WaveFormat& format, platform::MessageQueue& notices, std::string& error)>;

struct PlaybackState {
  // Written before the thread starts, read-only afterwards.
  const int16_t* pcm = nullptr;
  int32_t channels = 0;
  int32_t totalFrames = 0;
  WaveOutOpener openDevice;

  // The playback thread's own.
  platform::WaveFormat format;
  std::array<platform::WaveHeader, playbackRingSize> headers{};
  int32_t headerIndex = 0;
  int32_t nextFrame = 0;  // the next frame handed to the device, in the loop's order
  uint32_t loopFrom = 0, loopTo = 0;
  int32_t inFlight = 0;          // buffers written whose done notice has not been taken
  int32_t staleNotices = 0;      // done notices still to come for buffers a reposition dropped
  std::vector<int16_t> silence;  // a loop's frames beyond the end of the track
  std::unique_ptr<platform::WaveOut> ownedDevice;
  platform::MessageQueue notices;

  // Shared.
  std::atomic<platform::WaveOut*> device{nullptr};  // null until opened
  std::atomic<uint8_t> stopRequest{0};
  std::atomic<bool> restartRequest{false};  // honoured whenever priming ends
  std::atomic<PlaybackPhase> phase{PlaybackPhase::Idle};
  // Transport: the newest request and its number; the thread says which
  // number it has taken (under the mutex) and which it has carried out.
  std::mutex requestMutex;
  TransportRequest request;
  std::atomic<uint32_t> requestSerial{0};
  uint32_t takenSerial = 0;
  std::atomic<uint32_t> appliedSerial{0};
  std::thread thread;
};

PlaybackState& playbackState();

// Starts the playback thread on `totalFrames` frames of interleaved PCM,
// beginning at `firstFrame`. The buffer must outlive the thread. Any
// previous thread must have been stopped.
// Told of every refill of the ring, on the music thread, with when it began
// and ended (the profiler's track); null, the default, reads no clock.
using RefillObserver = void (*)(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);
void setRefillObserver(RefillObserver observer);

void startPlayback(const int16_t* pcm, int32_t channels, int32_t totalFrames, int32_t firstFrame,
                   WaveOutOpener openDevice, uint32_t loopFrom = 0, uint32_t loopTo = 0);
// Hands a transport request to the playback thread and wakes it; returns its
// number. The thread carries it out within one wait (8 ms) once the device is
// primed; requests made before that are carried out then. A request that
// comes before the thread took the one before takes its place, keeping the
// reposition that one asked for.
uint32_t requestTransport(const TransportRequest& request);
// Waits at most `milliseconds` until the thread has carried out request
// `serial` (or ended); true when it did.
bool waitUntilApplied(uint32_t serial, int milliseconds);
// Waits at most `milliseconds` until the device is primed and paused, or the
// thread has ended; true when primed.
bool waitUntilPrimed(int milliseconds);
// Resumes the device once it is primed: now if it is, or else as soon as the
// playback thread has primed and paused it, however long opening takes.
void restartPlayback();
// Sets the stop request and waits up to `milliseconds` for the thread to end;
// true when it ended, and the closed device is then released. Does nothing
// and returns true when no thread runs.
bool stopPlayback(int milliseconds);
