// Wave-out through SDL2 audio (PulseAudio, PipeWire or ALSA underneath). The
// device runs from open; its callback copies queued buffers out and plays
// silence while paused or dry. The position is what has been heard: the
// frames the callback took, delayed by what the sound system buffers after it.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/audio.h"
#include "platform/waveQueue.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The blocks the callback took lately, so the position can follow them a
// latency later. Written by the callback, read by any thread.
class HeardClock {
 public:
  void configure(uint32_t samplesPerSecond, Clock::duration bufferedLatency) {
    rate = samplesPerSecond;
    latency = bufferedLatency;
  }
  void took(Clock::time_point at, uint32_t first, uint32_t frames) {
    std::lock_guard lock(mutex);
    takes[next % takes.size()] = {at, first, frames};
    ++next;
  }
  void clear() {
    std::lock_guard lock(mutex);
    next = 0;
  }
  // Frames heard by `now`: a block starts to be heard one latency after it
  // was taken, and is heard at the device's rate from then on.
  uint32_t heard(Clock::time_point now) {
    const Clock::time_point reached = now - latency;
    std::lock_guard lock(mutex);
    const size_t kept = std::min<size_t>(next, takes.size());
    if (kept == 0) return 0;
    for (size_t back = 1; back <= kept; ++back) {
      const Take& take = takes[(next - back) % takes.size()];
      if (take.at > reached) continue;
      const double seconds = std::chrono::duration<double>(reached - take.at).count();
      const double into = std::min<double>(take.frames, seconds * rate);
      return take.first + static_cast<uint32_t>(into);
    }
    return takes[(next - kept) % takes.size()].first;
  }

 private:
  struct Take {
    Clock::time_point at;
    uint32_t first = 0;
    uint32_t frames = 0;
  };
  std::mutex mutex;
  std::array<Take, 64> takes{};  // far more blocks than one latency spans
  size_t next = 0;
  uint32_t rate = 0;  // set by configure before the device starts
  Clock::duration latency{};
};

class SdlWaveOut final : public WaveOut {
 public:
  SdlWaveOut(const WaveFormat& format, MessageQueue& notices) : queue(format, notices) {}
  ~SdlWaveOut() override {
    closeDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(const WaveFormat& format, std::string& error) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSecond);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = 1024;
    wanted.callback = &SdlWaveOut::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the output needs.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
      error = std::string("cannot open the sound device: ") + SDL_GetError();
      return false;
    }
    // SDL asks the sound server to hold one device buffer beyond the block
    // the callback is filling, so a block taken now starts to be heard once
    // one buffer's worth has played.
    const double bufferSeconds = static_cast<double>(obtained.samples) / obtained.freq;
    clock.configure(static_cast<uint32_t>(obtained.freq),
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bufferSeconds)));
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  void reset() override {
    // The callback must not take a block between the queue's reset and the clock's.
    if (device != 0) SDL_LockAudioDevice(device);
    queue.reset();
    clock.clear();
    if (device != 0) SDL_UnlockAudioDevice(device);
  }
  void prepareHeader(WaveHeader& header) override { queue.prepare(header); }
  void write(WaveHeader& header) override { queue.write(header); }
  void pause() override { queue.pause(); }
  void restart() override { queue.restart(); }
  void close() override {
    closeDevice();
    queue.close();
  }
  uint32_t position() override { return clock.heard(Clock::now()); }
  uint32_t underruns() override { return queue.underruns(); }

 private:
  static void callback(void* self, Uint8* stream, int length) {
    SdlWaveOut& out = *static_cast<SdlWaveOut*>(self);
    WaveQueue& queue = out.queue;
    const Clock::time_point now = Clock::now();
    const uint32_t frames = static_cast<uint32_t>(length) / queue.blockAlign();
    const uint32_t first = queue.position();
    const uint32_t played = queue.play(reinterpret_cast<char*>(stream), frames);
    if (played < frames) queue.ranDry();
    out.clock.took(now, first, played);
    const size_t playedBytes = static_cast<size_t>(played) * queue.blockAlign();
    std::memset(stream + playedBytes, 0, static_cast<size_t>(length) - playedBytes);
  }

  // Waits for a running callback to return, so no buffer is touched afterwards.
  void closeDevice() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }

  WaveQueue queue;
  HeardClock clock;
  SDL_AudioDeviceID device = 0;
};

}  // namespace

std::unique_ptr<WaveOut> openSdlWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound system: ") + SDL_GetError();
    return nullptr;
  }
  auto device = std::make_unique<SdlWaveOut>(format, notices);
  if (!device->open(format, error)) return nullptr;
  notices.post({waveOutOpenMessage, nullptr});
  return device;
}

}  // namespace platform
