#include "music/playback.h"

#include <cassert>
#include <chrono>
#include <algorithm>

#include "music/music.h"
#include "platform/messages.h"

namespace {

PlaybackState playback;
std::atomic<RefillObserver> refillObserver{nullptr};

// Hands the next chunk of the track to the ring's next slot. The device
// finishes buffers in the order written, so that slot is the one just done.
// A chunk ends at the loop's end, where the next one starts again from the
// loop's start, and at the track's end, beyond which a loop plays silence.
void refill(platform::WaveOut& device) {
  PlaybackState& s = playback;
  const bool looping = s.loopTo > s.loopFrom;
  // Chunks stop at the loop's end, so reaching it is landing on it; playback
  // that started beyond the loop plays on, as trackFrameAfter counts it.
  if (looping && static_cast<uint32_t>(s.nextFrame) == s.loopTo) s.nextFrame = static_cast<int32_t>(s.loopFrom);
  const int64_t end = looping && static_cast<uint32_t>(s.nextFrame) < s.loopTo ? s.loopTo : s.totalFrames;
  if (s.nextFrame >= end) return;
  const RefillObserver observer = refillObserver.load(std::memory_order_relaxed);
  const auto start = observer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  platform::WaveHeader& header = s.headers[s.headerIndex];
  int64_t frames = std::min<int64_t>(playbackChunkFrames, end - s.nextFrame);
  if (s.nextFrame < s.totalFrames) {
    header.data = reinterpret_cast<const char*>(s.pcm + static_cast<size_t>(s.nextFrame) * s.channels);
    frames = std::min<int64_t>(frames, s.totalFrames - s.nextFrame);
  } else {
    s.silence.resize(static_cast<size_t>(playbackChunkFrames) * s.channels);
    header.data = reinterpret_cast<const char*>(s.silence.data());
  }
  header.bufferLength = static_cast<uint32_t>(frames) * static_cast<uint32_t>(s.channels) * 2;
  s.nextFrame += static_cast<int32_t>(frames);
  device.prepareHeader(header);
  device.write(header);
  ++s.inFlight;
  s.headerIndex = (s.headerIndex + 1) % playbackRingSize;
  if (observer) observer(start, std::chrono::steady_clock::now());
}

// Carries out the newest transport request. A reposition drops every queued
// buffer (their done notices, still to come, refill nothing) and primes the
// ring again from the new frame, so the sound goes on from there at once.
void applyTransport(platform::WaveOut& device) {
  PlaybackState& s = playback;
  TransportRequest request;
  uint32_t serial = 0;
  {
    std::lock_guard lock(s.requestMutex);
    request = s.request;
    serial = s.requestSerial;
    s.takenSerial = serial;
  }
  if (request.reposition) {
    device.pause();
    device.reset();
    device.pause();
    s.staleNotices += s.inFlight;
    s.inFlight = 0;
    s.loopFrom = request.loopFrom;
    s.loopTo = request.loopTo;
    s.nextFrame = static_cast<int32_t>(std::min<uint32_t>(request.frame, 0x7FFFFFFF));
    s.headerIndex = 0;
    for (int slot = 0; slot < playbackRingSize; ++slot) refill(device);
  }
  if (request.paused || !s.restartRequest)
    device.pause();
  else
    device.restart();
  s.appliedSerial = serial;
}

// Takes every waiting notice; true once the close notice was among them.
bool handleNotices(platform::WaveOut& device) {
  bool closed = false;
  platform::ThreadMessage message;
  while (playback.notices.take(message)) {
    if (message.message == platform::waveOutCloseMessage) closed = true;
    if (message.message != platform::waveOutDoneMessage) continue;
    if (playback.staleNotices > 0) {
      --playback.staleNotices;
      continue;
    }
    --playback.inFlight;
    refill(device);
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
    if (!s.stopRequest)
      platform::say(platform::MessageLevel::Warning, "no sound, the show plays silently: %s", error.c_str());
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
  bool closed = false;
  while (!exit) {
    if (s.stopRequest) {
      device.reset();
      device.close();
      s.stopRequest = 0;
      closed = true;
    }
    if (!closed && s.appliedSerial != s.requestSerial) applyTransport(device);
    if (s.notices.wait(8)) exit = handleNotices(device);
  }
  s.phase = PlaybackPhase::Ended;
}

}  // namespace

void setRefillObserver(RefillObserver observer) { refillObserver = observer; }

PlaybackState& playbackState() { return playback; }

void startPlayback(const int16_t* pcm, int32_t channels, int32_t totalFrames, int32_t firstFrame,
                   WaveOutOpener openDevice, uint32_t loopFrom, uint32_t loopTo) {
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
  s.nextFrame = firstFrame;
  s.loopFrom = loopFrom;
  s.loopTo = loopTo;
  s.inFlight = 0;
  s.staleNotices = 0;
  s.appliedSerial = s.requestSerial.load();
  s.takenSerial = s.requestSerial;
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

uint32_t requestTransport(const TransportRequest& request) {
  PlaybackState& s = playback;
  uint32_t serial = 0;
  {
    std::lock_guard lock(s.requestMutex);
    const bool untaken = s.takenSerial != s.requestSerial;
    const TransportRequest earlier = s.request;
    s.request = request;
    // A pause right after a seek must not lose the seek.
    if (untaken && earlier.reposition && !request.reposition) {
      s.request.reposition = true;
      s.request.frame = earlier.frame;
      s.request.loopFrom = earlier.loopFrom;
      s.request.loopTo = earlier.loopTo;
    }
    serial = s.requestSerial + 1;
    s.requestSerial = serial;
  }
  s.notices.post({playbackTransportMessage, nullptr});
  return serial;
}

bool waitUntilApplied(uint32_t serial, int milliseconds) {
  return pollFor(milliseconds,
                 [serial] {
                   return static_cast<int32_t>(playback.appliedSerial - serial) >= 0 ||
                          playback.phase == PlaybackPhase::Ended;
                 }) &&
         playback.phase != PlaybackPhase::Ended;
}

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
