// Decoding "music.ogg", choosing the device, and the clocks that stand in for
// it when the show runs without music.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "music/music.h"
#include "music/playback.h"
#include "platform/files.h"

namespace {

constexpr const char* musicFile = "music.ogg";
constexpr int primeWaitMilliseconds = 3000;
constexpr int stopWaitMilliseconds = 10000;

struct MusicState {
  MusicOptions options;
  uint32_t startFrame = 0;
  short* pcm = nullptr;  // from the decoder, kept until the next start
  bool playing = false;  // the playback thread was started
  bool restarted = false;
  std::chrono::steady_clock::time_point restartedAt;
  uint64_t framesDrawn = 0;
};
MusicState music;

bool usesMusicFile() {
  return music.options.clock == MusicClockKind::Device ||
         music.options.clock == MusicClockKind::OfflineDevice;
}

// Samples that one drawn frame advances a stepped clock by; exact over any
// number of frames even where the rate does not divide 44,100.
uint32_t samplesForNextFrame() {
  const uint64_t fps = static_cast<uint64_t>(music.options.framesPerSecond);
  const uint64_t before = music.framesDrawn * musicSampleRate / fps;
  ++music.framesDrawn;
  return static_cast<uint32_t>(music.framesDrawn * musicSampleRate / fps - before);
}

void reportNoMusic(const char* cause) {
  std::fprintf(stderr, "brantivo: no music, the show stays at its start until Escape: \"%s\" %s\n",
               musicFile, cause);
}

WaveOutOpener deviceOpener() {
  if (music.options.clock == MusicClockKind::Device) return platform::openDeviceWaveOut;
  const std::string wavPath = music.options.wavPath;
  return [wavPath](const platform::WaveFormat& format, platform::MessageQueue& notices,
                   std::string& error) -> std::unique_ptr<platform::WaveOut> {
    return platform::openOfflineWaveOut(format, notices, wavPath, error);
  };
}

// Reads and decodes the whole file; false (reported) when it cannot.
bool decodeMusicFile(int& channels, int& totalFrames) {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  const platform::FileStatus status = platform::readWholeFile(musicFile, bytes, size);
  if (status != platform::FileStatus::Ok) {
    reportNoMusic(platform::describe(status));
    return false;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    platform::releaseFile(bytes);
    reportNoMusic("is too large");
    return false;
  }
  int sampleRate = 0;
  totalFrames = stb_vorbis_decode_memory(bytes, static_cast<int>(size), &channels, &sampleRate,
                                         &music.pcm);
  platform::releaseFile(bytes);
  if (totalFrames < 0 || channels <= 0) {
    reportNoMusic("does not decode as Ogg Vorbis");
    std::free(music.pcm);
    music.pcm = nullptr;
    return false;
  }
  return true;
}

}  // namespace

void configureMusic(const MusicOptions& options) {
  stopMusic();
  music.options = options;
  if (music.options.framesPerSecond <= 0) music.options.framesPerSecond = 60;
  const double start = options.startBeat * samplesPerBeat + 0.5;
  music.startFrame = start < static_cast<double>(UINT32_MAX) ? static_cast<uint32_t>(start) : UINT32_MAX;
}

bool startMusic() {
  stopMusic();
  std::free(music.pcm);
  music.pcm = nullptr;
  music.restarted = false;
  music.framesDrawn = 0;
  if (!usesMusicFile()) return true;
  int channels = 0;
  int totalFrames = 0;
  if (!decodeMusicFile(channels, totalFrames)) return false;
  const int32_t firstFrame =
      music.startFrame < static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(music.startFrame) : INT32_MAX;
  startPlayback(music.pcm, channels, totalFrames, firstFrame, deviceOpener());
  music.playing = true;
  return true;
}

void restartMusic() {
  music.restarted = true;
  music.restartedAt = std::chrono::steady_clock::now();
  if (!music.playing || !waitUntilPrimed(primeWaitMilliseconds)) return;
  if (platform::WaveOut* device = playbackState().device) device->restart();
}

uint32_t musicPosition() {
  switch (music.options.clock) {
    case MusicClockKind::Device:
    case MusicClockKind::OfflineDevice: {
      platform::WaveOut* device = music.playing ? playbackState().device.load() : nullptr;
      return device ? music.startFrame + device->position() : music.startFrame;
    }
    case MusicClockKind::SteadyTimer: {
      if (!music.restarted) return music.startFrame;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - music.restartedAt).count();
      return music.startFrame + static_cast<uint32_t>(seconds * musicSampleRate);
    }
    case MusicClockKind::FrameStepped:
      return music.startFrame +
             static_cast<uint32_t>(music.framesDrawn * musicSampleRate / music.options.framesPerSecond);
  }
  return music.startFrame;
}

void musicFrameDrawn() {
  if (!music.restarted) return;
  const uint32_t frames = samplesForNextFrame();
  if (music.options.clock != MusicClockKind::OfflineDevice || !music.playing) return;
  if (platform::WaveOut* device = playbackState().device)
    static_cast<platform::OfflineWaveOut*>(device)->advance(frames);
}

bool stopMusic() {
  if (!music.playing) return true;
  music.playing = false;
  return stopPlayback(stopWaitMilliseconds);
}
