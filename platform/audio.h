// Wave-out: a sound device fed with buffers of 16-bit PCM that reports each
// finished buffer, in the order written, to its owner's message queue.
//
// Supported by every backend: open with a format, reset, prepare and write a
// header, pause, restart, close, the played-samples position and a count of
// the gaps the device played.
// Backends: SDL2 audio (sdl/), an offline device that plays only when told
// and can keep what it played as a WAV file (headless/).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// Completion notices, numbered as the wave-out messages they stand for.
constexpr uint32_t waveOutOpenMessage = 955;
constexpr uint32_t waveOutCloseMessage = 956;
constexpr uint32_t waveOutDoneMessage = 957;

constexpr uint16_t waveFormatPcm = 1;

struct WaveFormat {
  uint16_t formatTag = waveFormatPcm;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// 16-bit PCM at the given rate; block alignment and byte rate follow from it.
WaveFormat pcm16Format(int channels, uint32_t samplesPerSecond);

// Header flags, as the device sets them.
constexpr uint32_t waveHeaderDone = 0x1;
constexpr uint32_t waveHeaderPrepared = 0x2;
constexpr uint32_t waveHeaderInQueue = 0x10;

// One buffer handed to the device. It points into memory the caller keeps
// alive and unchanged until the buffer's done notice arrives.
struct WaveHeader {
  const char* data = nullptr;
  uint32_t bufferLength = 0;  // bytes, a whole number of blocks
  uint32_t flags = 0;
};

struct ThreadMessage {
  uint32_t message = 0;
  WaveHeader* header = nullptr;  // the finished buffer, for done notices
};

// A thread's own message queue: any thread posts, the owning thread takes.
// On Windows it is the owning thread's Win32 queue, where the wave-out
// device's notices arrive; other messages found there are dispatched.
class MessageQueue {
 public:
  void post(const ThreadMessage& message);
  // Waits at most `milliseconds` for a message; true when one is waiting.
  bool wait(int milliseconds);
  // Removes the oldest message; false when none is waiting. Taking the next
  // message (or finding none) means the owner has finished with the previous one.
  bool take(ThreadMessage& message);
  // Waits at most `milliseconds` until every posted message has been taken
  // and handled; true when that happened.
  bool waitUntilHandled(int milliseconds);

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ThreadMessage> messages;
  bool handling = false;
  uint32_t ownerThread = 0;  // the thread that waits and takes, in the system queue (0: none)
};

// An open device: the handle. Writes come from the owning thread; restart
// and position may come from any thread. After close, every operation but
// position does nothing, and the object stays valid until it is destroyed.
class WaveOut {
 public:
  virtual ~WaveOut() = default;
  // Stops playback, returns every queued buffer with a done notice in order,
  // and sets the position back to 0.
  virtual void reset() = 0;
  virtual void prepareHeader(WaveHeader& header) = 0;
  // Queues a prepared buffer; playback runs unless the device is paused.
  virtual void write(WaveHeader& header) = 0;
  virtual void pause() = 0;
  virtual void restart() = 0;
  // Posts the close notice; queued buffers must have been returned by reset.
  virtual void close() = 0;
  // Sample frames played since open or the last reset: what has been heard,
  // not what has been handed on to the sound system. Stands still while
  // paused and stops at what was written once the queue runs dry.
  virtual uint32_t position() = 0;
  // Gaps since open or the last reset: times the device ran out of data while
  // playing and was written again afterwards, so silence went out between two
  // samples of the stream. Running dry at the end of the stream is no gap.
  virtual uint32_t underruns() = 0;
};

// Opens the system's sound device (SDL2 audio on Linux, wave-out device 0 on
// Windows), notices going to the calling thread's queue. On failure returns
// null and a one-line reason.
std::unique_ptr<WaveOut> openDeviceWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error);

// Opens the default output device; the open notice is posted before it
// returns. On failure returns null and a one-line reason.
std::unique_ptr<WaveOut> openSdlWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error);

// The offline device plays only when told to, so runs without a sound card
// are deterministic.
class OfflineWaveOut : public WaveOut {
 public:
  // Plays up to `frames` sample frames of the queued buffers. Where the queue
  // runs dry while done notices are still being handled, it waits (at most a
  // few seconds) for the owner's refills first, so a fast caller never
  // overtakes the thread that feeds the device.
  virtual void advance(uint32_t frames) = 0;
};

// An offline device: it plays only as far as it is advanced.
std::unique_ptr<OfflineWaveOut> openOfflineWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error);

}  // namespace platform
