#include "music/playback.h"

#include <cassert>
#include <chrono>
#include <cstdio>

#include "music/music.h"

namespace {

PlaybackState playback;
std::atomic<RefillObserver> refillObserver{nullptr};

// Hands the next chunk of the track to the ring's next slot. The device
// finishes buffers in the order written, so that slot is the one just done.
void refill(platform::WaveOut& device) {
  PlaybackState& s = playback;
  if (s.nextFrame >= s.totalFrames) return;
  const RefillObserver observer = refillObserver.load(std::memory_order_relaxed);
  const auto start = observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  platform::WaveHeader& header = s.headers[s.headerIndex];
  header.data = reinterpret_cast<const char*>(s.pcm + static_cast<size_t>(s.nextFrame) * s.channels);
  const int32_t frames = s.nextFrame + playbackChunkFrames < s.totalFrames
                             ? playbackChunkFrames
                             : s.totalFrames - s.nextFrame;
  header.bufferLength = static_cast<uint32_t>(frames) * static_cast<uint32_t>(s.channels) * 2;
  s.nextFrame += frames;
  device.prepareHeader(header);
  device.write(header);
  s.headerIndex = (s.headerIndex + 1) % playbackRingSize;
  if (observer) observer(start, std::chrono::steady_clock::now());
}

// Takes every waiting notice; true once the close notice was among them.
bool handleNotices(platform::WaveOut& device) {
  bool closed = false;
  platform::ThreadMessage message;
  while (playback.notices.take(message)) {
    if (message.message == platform::waveOutCloseMessage) closed = true;
    if (message.message == platform::waveOutDoneMessage) refill(device);
  }
  return closed;
}

void playbackThread() {
  PlaybackState& s = playback;
  s.format = platform::pcm16Format(s.channels, musicSampleRate);
  std::string error;
  s.ownedDevice = s.openDevice(s.format, s.notices, error);
  if (!s.ownedDevice) {
    // After a stop request the main thread has already gone on without it.
    if (!s.stopRequest) std::fprintf(stderr, "brantivo: no sound, the show plays silently: %s\n", error.c_str());
    s.phase = PlaybackPhase::Ended;
    return;
  }
  platform::WaveOut& device = *s.ownedDevice;
  s.device = &device;
  device.reset();
  // Priming follows the refill rule, so a track shorter than the ring gets a
  // short last chunk and no header beyond its end.
  for (int slot = 0; slot < playbackRingSize; ++slot) refill(device);
  device.pause();
  // A restart asked for while the device was still opening would otherwise
  // be lost before this pause and hold the device paused for good; one asked
  // for from now on finds the phase primed and restarts the device itself.
  s.phase = PlaybackPhase::Primed;
  if (s.restartRequest && !s.stopRequest) device.restart();

  bool exit = false;
  while (!exit) {
    if (s.stopRequest) {
      device.reset();
      device.close();
      s.stopRequest = 0;
    }
    if (s.notices.wait(8)) exit = handleNotices(device);
  }
  s.phase = PlaybackPhase::Ended;
}

}  // namespace

void setRefillObserver(RefillObserver observer) { refillObserver = observer; }

PlaybackState& playbackState() { return playback; }

void startPlayback(const int16_t* pcm, int32_t channels, int32_t totalFrames, int32_t firstFrame,
                   WaveOutOpener openDevice) {
  PlaybackState& s = playback;
  assert(!s.thread.joinable() && "stop the previous playback first");
  s.device = nullptr;
  s.ownedDevice.reset();
  platform::ThreadMessage stale;
  while (s.notices.take(stale)) {
  }
  s.pcm = pcm;
  s.channels = channels;
  s.totalFrames = totalFrames;
  s.openDevice = std::move(openDevice);
  s.headers = {};
  s.headerIndex = 0;
  s.nextFrame = firstFrame < totalFrames ? firstFrame : totalFrames;
  s.stopRequest = 0;
  s.restartRequest = false;
  s.phase = PlaybackPhase::Opening;
  s.thread = std::thread(playbackThread);
}

namespace {

template <typename Done>
bool pollFor(int milliseconds, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

bool waitUntilPrimed(int milliseconds) {
  pollFor(milliseconds, [] { return playback.phase != PlaybackPhase::Opening; });
  return playback.phase == PlaybackPhase::Primed;
}

void restartPlayback() {
  playback.restartRequest = true;
  if (playback.phase != PlaybackPhase::Primed) return;
  if (platform::WaveOut* device = playback.device) device->restart();
}

bool stopPlayback(int milliseconds) {
  PlaybackState& s = playback;
  if (!s.thread.joinable()) return true;
  s.stopRequest = 1;
  const bool ended = pollFor(milliseconds, [&s] { return s.phase == PlaybackPhase::Ended; });
  if (!ended) {
    // A thread that never ends must not take the process down with it.
    s.thread.detach();
    return false;
  }
  s.thread.join();
  s.device = nullptr;
  s.ownedDevice.reset();
  return true;
}
