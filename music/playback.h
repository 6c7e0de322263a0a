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
#include <string>
#include <thread>

#include "platform/audio.h"

constexpr int playbackRingSize = 8;
constexpr int32_t playbackChunkFrames = 2048;

enum class PlaybackPhase : uint8_t { Idle, Opening, Primed, Ended };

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
  int32_t nextFrame = 0;
  std::unique_ptr<platform::WaveOut> ownedDevice;
  platform::MessageQueue notices;

  // Shared.
  std::atomic<platform::WaveOut*> device{nullptr};  // null until opened
  std::atomic<uint8_t> stopRequest{0};
  std::atomic<bool> restartRequest{false};  // honoured whenever priming ends
  std::atomic<PlaybackPhase> phase{PlaybackPhase::Idle};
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
                   WaveOutOpener openDevice);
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
