// Wave-out through SDL2 audio (PulseAudio, PipeWire or ALSA underneath). The
// device runs from open; its callback copies queued buffers out and plays
// silence while paused or dry, so the position counts only what it consumed.
#include <SDL.h>

#include <cstring>

#include "platform/audio.h"
#include "platform/waveQueue.h"

namespace platform {
namespace {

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
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  void reset() override { queue.reset(); }
  void prepareHeader(WaveHeader& header) override { queue.prepare(header); }
  void write(WaveHeader& header) override { queue.write(header); }
  void pause() override { queue.pause(); }
  void restart() override { queue.restart(); }
  void close() override {
    closeDevice();
    queue.close();
  }
  uint32_t position() override { return queue.position(); }

 private:
  static void callback(void* self, Uint8* stream, int length) {
    WaveQueue& queue = static_cast<SdlWaveOut*>(self)->queue;
    const uint32_t frames = static_cast<uint32_t>(length) / queue.blockAlign();
    const uint32_t played = queue.play(reinterpret_cast<char*>(stream), frames);
    const size_t playedBytes = static_cast<size_t>(played) * queue.blockAlign();
    std::memset(stream + playedBytes, 0, static_cast<size_t>(length) - playedBytes);
  }

  // Waits for a running callback to return, so no buffer is touched afterwards.
  void closeDevice() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }

  WaveQueue queue;
  SDL_AudioDeviceID device = 0;
};

}  // namespace

std::unique_ptr<WaveOut> openSdlWaveOut(const WaveFormat& format, MessageQueue& notices,
                                        std::string& error) {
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
