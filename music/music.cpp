// Decoding "music.ogg", choosing the device, and the clocks that stand in for
// it when the show runs without music.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "music/music.h"
#include "music/oggHeaders.h"
#include "music/playback.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/showFiles.h"

namespace {

const char* musicFile = defaultMusicFile;
// Over a quarter of an hour at Vorbis's highest quality; a larger file is
// refused before any of it is read.
constexpr size_t musicFileLimitMegabytes = 64;
constexpr int primeWaitMilliseconds = 3000;
constexpr int stopWaitMilliseconds = 10000;
// How long after the restart a sound device that has not opened is waited for.
constexpr int deviceReadyMilliseconds = 5000;

struct MusicState {
  MusicOptions options;
  // The clock in use: the one asked for, or the silent one that stands in for
  // it once the music cannot play (or has run out).
  MusicClockKind clock = MusicClockKind::Device;
  uint32_t startFrame = 0;
  int32_t framesToPlay = 0;  // what the device plays from the start frame on
  // The decoded track. The block is kept from start to start and only ever
  // grows, so that restarting the show (a loop, a storyboard's tiles, a soak)
  // decodes into the memory it already has instead of handing megabytes back
  // to the allocator and asking for them again each time.
  short* pcm = nullptr;
  size_t pcmCapacity = 0;  // in samples
  // The file's bytes, read into the same block at every start for the same reason.
  unsigned char* fileBytes = nullptr;
  size_t fileCapacity = 0;
  int channels = 0;
  int totalFrames = 0;
  bool playing = false;  // the playback thread was started
  bool restarted = false;
  std::chrono::steady_clock::time_point restartedAt;
  // Every clock counts from `base`, the track frame where the show started,
  // was last sought to or went on silently, through the loop if one is set
  // (trackFrameAfter): the device its played samples, the steady timer real
  // time from `silentFrom` on plus `timerSeconds` counted before a pause,
  // the frame-stepped clock the frames drawn unpaused.
  uint32_t base = 0;
  uint64_t framesDrawn = 0;
  double timerSeconds = 0;
  std::chrono::steady_clock::time_point silentFrom;
  bool paused = false;
  uint32_t loopFrom = 0, loopTo = 0;  // no loop when loopTo <= loopFrom
  // A reposition the playback thread has not carried out yet: the clock
  // stands at the new frame until it has.
  bool repositionPending = false;
  uint32_t repositionSerial = 0;
  bool deviceAbandoned = false;  // not ready in time; it closes unheard
};
MusicState music;

bool looping() { return music.loopTo > music.loopFrom; }

bool isDeviceClock(MusicClockKind clock) {
  return clock == MusicClockKind::Device || clock == MusicClockKind::OfflineDevice;
}

uint32_t onTimeline(uint64_t elapsed) { return trackFrameAfter(music.base, elapsed, music.loopFrom, music.loopTo); }

bool usesMusicFile() { return isDeviceClock(music.options.clock); }

// Samples that one drawn frame advances a stepped clock by; exact over any
// number of frames even where the rate does not divide 44,100.
uint32_t samplesForNextFrame() {
  const int fps = music.options.framesPerSecond;
  const uint64_t before = steppedFrameStart(music.framesDrawn, fps);
  ++music.framesDrawn;
  return static_cast<uint32_t>(steppedFrameStart(music.framesDrawn, fps) - before);
}

// The file that was opened, as found by the lookup of show files.
std::string musicPath = musicFile;

void reportNoMusic(const char* cause) {
  platform::say(platform::MessageLevel::Warning, "no music, the show plays silently: \"%s\" %s", musicPath.c_str(),
                cause);
}

// From here on the show runs on the clock that needs no sound: real time on
// the desktop, drawn frames offline (and in a screenshot run whose music
// never played), going on from `position` without a jump.
void goOnSilently(uint32_t position) {
  const auto now = std::chrono::steady_clock::now();
  if (music.options.clock == MusicClockKind::OfflineDevice ||
      (music.options.steppedWhenSilent && position == music.base)) {
    // The frames drawn since the base go on counting: offline, the device
    // had played exactly as many samples as they stand for.
    music.clock = MusicClockKind::FrameStepped;
  } else {
    music.clock = MusicClockKind::SteadyTimer;
    music.base = position;
    music.timerSeconds = 0;
    music.silentFrom = music.restarted && now > music.restartedAt ? now : music.restartedAt;
  }
}

WaveOutOpener deviceOpener() {
  if (music.options.clock == MusicClockKind::Device) return platform::openDeviceWaveOut;
  return [](const platform::WaveFormat& format, platform::MessageQueue& notices,
            std::string& error) -> std::unique_ptr<platform::WaveOut> {
    return platform::openOfflineWaveOut(format, notices, error);
  };
}

// Everything the decoder allocates for a track comes from one block of this
// size: stb_vorbis leaves allocations behind when a corrupt setup header fails
// it (up to 16 MB each), and asks for what the headers say before it checks
// them. The encoders' setups need about 200 KB. The block is made once and
// kept for the next track, since only the pages a decoder wrote are resident;
// after a failed decoding, which may have written all of it, it goes back.
constexpr int decoderMemoryBytes = 16 << 20;
std::unique_ptr<char[]> decoderMemory;

// Makes room for `samples` samples in music.pcm, keeping its contents; false
// when the heap has no room.
bool reservePcm(size_t samples) {
  if (samples <= music.pcmCapacity) return true;
  size_t capacity = music.pcmCapacity ? music.pcmCapacity : samples;
  while (capacity < samples) capacity *= 2;
  short* grown = static_cast<short*>(std::realloc(music.pcm, capacity * sizeof(short)));
  if (!grown) return false;
  music.pcm = grown;
  music.pcmCapacity = capacity;
  return true;
}

// The whole track as interleaved 16-bit samples, into music.pcm; the number
// of sample frames, or -1 when the bytes are no track.
int decodeTrack(const unsigned char* bytes, int size, int& channels) {
  if (!decoderMemory) decoderMemory.reset(new (std::nothrow) char[decoderMemoryBytes]);
  if (!decoderMemory) return -1;
  stb_vorbis_alloc alloc{decoderMemory.get(), decoderMemoryBytes};
  int error = 0;
  stb_vorbis* decoder = stb_vorbis_open_memory(bytes, size, &error, &alloc);
  if (!decoder) {
    decoderMemory.reset();
    return -1;
  }
  channels = stb_vorbis_get_info(decoder).channels;
  const size_t chunk = static_cast<size_t>(channels) * 4096;  // more than one packet's samples
  int frames = 0;
  for (;;) {
    const size_t used = static_cast<size_t>(frames) * channels;
    if (!reservePcm(used + chunk)) {
      frames = -1;
      break;
    }
    const int got = stb_vorbis_get_frame_short_interleaved(
        decoder, channels, music.pcm + used, static_cast<int>(std::min<size_t>(music.pcmCapacity - used, INT_MAX)));
    if (got == 0) break;
    frames += got;
  }
  stb_vorbis_close(decoder);
  return frames;
}

// Decodes the file's bytes; false (reported) when they are no track.
bool decodeMusicBytes(const unsigned char* bytes, size_t size, int& channels, int& totalFrames) {
  if (size > static_cast<size_t>(INT_MAX)) {
    reportNoMusic("is too large");
    return false;
  }
  if (const char* problem = oggHeadersProblem(bytes, size)) {
    reportNoMusic(problem);
    return false;
  }
  totalFrames = decodeTrack(bytes, static_cast<int>(size), channels);
  if (totalFrames < 0 || channels <= 0) {
    reportNoMusic("does not decode as Ogg Vorbis");
    return false;
  }
  return true;
}

// Forgets the previous track and clock, as every start begins.
void resetForStart() {
  stopMusic();
  music.clock = music.options.clock;
  music.base = music.startFrame;
  music.timerSeconds = 0;
  music.paused = false;
  music.loopFrom = musicFrameAtBeat(music.options.loopFromBeat);
  music.loopTo = musicFrameAtBeat(music.options.loopToBeat);
  music.repositionPending = false;
  music.deviceAbandoned = false;
  music.channels = 0;
  music.totalFrames = 0;
  music.restarted = false;
  music.framesDrawn = 0;
}

// Decodes the track and starts the playback thread on it; on bytes that are
// no track, the silent clock takes over.
bool startTrack(const unsigned char* bytes, size_t size) {
  int channels = 0;
  int totalFrames = 0;
  if (!decodeMusicBytes(bytes, size, channels, totalFrames)) {
    goOnSilently(music.startFrame);
    return false;
  }
  music.channels = channels;
  music.totalFrames = totalFrames;
  const int32_t firstFrame =
      music.startFrame < static_cast<uint32_t>(totalFrames) ? static_cast<int32_t>(music.startFrame) : totalFrames;
  music.framesToPlay = totalFrames - firstFrame;
  // A loop that reaches beyond the track plays silence there, from any start.
  startPlayback(music.pcm, channels, totalFrames,
                looping() ? static_cast<int32_t>(std::min<uint32_t>(music.startFrame, INT32_MAX)) : firstFrame,
                deviceOpener(), music.loopFrom, music.loopTo);
  music.playing = true;
  return true;
}

// The device's position while it plays; the silent clock once it cannot
// play, cannot get ready in time, or has played all of the track.
uint32_t devicePosition() {
  PlaybackState& state = playbackState();
  if (music.repositionPending) {
    if (static_cast<int32_t>(state.appliedSerial - music.repositionSerial) < 0 && state.phase != PlaybackPhase::Ended)
      return music.base;
    music.repositionPending = false;
  }
  platform::WaveOut* device = state.device;
  if (!device) {
    if (state.phase == PlaybackPhase::Ended) {
      goOnSilently(music.base);  // the playback thread said why
      return musicPosition();
    }
    const auto waited = std::chrono::steady_clock::now() - music.restartedAt;
    if (music.restarted && waited > std::chrono::milliseconds(deviceReadyMilliseconds)) {
      platform::say(platform::MessageLevel::Warning,
                    "no sound, the show plays silently: the sound device was not ready within %d s",
                    deviceReadyMilliseconds / 1000);
      state.stopRequest = 1;  // should it open after all, it closes again unheard
      music.deviceAbandoned = true;
      goOnSilently(music.base);
      return musicPosition();
    }
    return music.base;
  }
  const uint32_t played = device->position();
  // A loop never runs the device dry: beyond the track it plays silence.
  if (looping() || played < static_cast<uint32_t>(music.framesToPlay)) return onTimeline(played);
  const uint32_t end = music.base + played;
  const uint32_t trackEnd = static_cast<uint32_t>(music.totalFrames);
  if (music.base >= trackEnd)
    platform::say(platform::MessageLevel::Warning,
                  "\"%s\" ends at beat %.2f, before the start at beat %.2f; the show goes on silently",
                  musicPath.c_str(), musicBeats(trackEnd), musicBeats(music.base));
  else
    platform::say(platform::MessageLevel::Warning, "\"%s\" ends at beat %.2f; the show goes on silently",
                  musicPath.c_str(), musicBeats(end));
  goOnSilently(end);
  return musicPosition();
}

}  // namespace

double samplesPerBeat = samplesPerBeatAt(defaultBeatsPerMinute);

void setMusicTempo(double beatsPerMinute) { samplesPerBeat = samplesPerBeatAt(beatsPerMinute); }

void setMusicFile(const char* path) { musicFile = path; }

void configureMusic(const MusicOptions& options) {
  stopMusic();
  music.options = options;
  if (music.options.framesPerSecond <= 0) music.options.framesPerSecond = defaultFramesPerSecond;
  music.clock = music.options.clock;
  music.startFrame = musicFrameAtBeat(options.startBeat);
  music.base = music.startFrame;
}

bool startMusic() {
  resetForStart();
  if (!usesMusicFile()) return true;
  size_t size = 0;
  musicPath = platform::findShowFile(musicFile);
  const platform::FileStatus status = platform::rereadWholeFile(musicPath.c_str(), musicFileLimitMegabytes << 20,
                                                                music.fileBytes, music.fileCapacity, size);
  if (status == platform::FileStatus::TooLarge) {
    reportNoMusic(("is larger than the " + std::to_string(musicFileLimitMegabytes) + " MB the player reads").c_str());
    goOnSilently(music.startFrame);
    return false;
  }
  if (status != platform::FileStatus::Ok) {
    std::string cause = platform::describe(status);
    if (status == platform::FileStatus::Missing) cause += " (looked in " + platform::showFoldersSearched() + ")";
    reportNoMusic(cause.c_str());
    goOnSilently(music.startFrame);
    return false;
  }
  return startTrack(music.fileBytes, size);
}

bool startMusicFromBytes(const unsigned char* bytes, size_t size) {
  resetForStart();
  if (!usesMusicFile()) return true;
  return startTrack(bytes, size);
}

void restartMusic() {
  music.restarted = true;
  music.restartedAt = std::chrono::steady_clock::now();
  music.silentFrom = music.restartedAt;
  if (!music.playing || !isDeviceClock(music.clock)) return;
  // The offline device opens at once; waiting for it keeps offline runs
  // deterministic. A sound device that takes longer still starts whenever it
  // is ready, or gives way to the steady clock (see devicePosition).
  waitUntilPrimed(primeWaitMilliseconds);
  restartPlayback();
}

uint32_t musicPosition() {
  switch (music.clock) {
    case MusicClockKind::Device:
    case MusicClockKind::OfflineDevice: return devicePosition();
    case MusicClockKind::SteadyTimer: {
      double seconds = music.timerSeconds;
      const auto now = std::chrono::steady_clock::now();
      if (music.restarted && !music.paused && now > music.silentFrom)
        seconds += std::chrono::duration<double>(now - music.silentFrom).count();
      return onTimeline(static_cast<uint64_t>(seconds * musicSampleRate));
    }
    case MusicClockKind::FrameStepped:
      return onTimeline(steppedFrameStart(music.framesDrawn, music.options.framesPerSecond));
  }
  return music.base;
}

void musicFrameDrawn() {
  if (!music.restarted || music.paused) return;
  const uint32_t frames = samplesForNextFrame();
  if (music.clock != MusicClockKind::OfflineDevice || !music.playing) return;
  if (platform::WaveOut* device = playbackState().device)
    static_cast<platform::OfflineWaveOut*>(device)->advance(frames);
}

uint32_t musicUnderruns() {
  platform::WaveOut* device = music.playing ? playbackState().device.load() : nullptr;
  return device ? device->underruns() : 0;
}

uint64_t steppedFrameStart(uint64_t frame, int framesPerSecond) {
  const uint64_t fps = static_cast<uint64_t>(framesPerSecond);
  return (2 * frame * musicSampleRate + fps) / (2 * fps);
}

SampleSpan steppedFrameSound(uint64_t frame, int framesPerSecond) {
  const uint64_t first = steppedFrameStart(frame, framesPerSecond);
  return {first, static_cast<uint32_t>(steppedFrameStart(frame + 1, framesPerSecond) - first)};
}

void musicSamples(uint64_t first, uint32_t count, int16_t* out) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t frame = first + i;
    if (frame >= static_cast<uint64_t>(music.totalFrames)) {
      out[2 * i] = out[2 * i + 1] = 0;
      continue;
    }
    const short* in = music.pcm + frame * music.channels;
    out[2 * i] = in[0];
    out[2 * i + 1] = music.channels > 1 ? in[1] : in[0];
  }
}

bool stopMusic() {
  if (!music.playing) return true;
  music.playing = false;
  return stopPlayback(stopWaitMilliseconds);
}

namespace {

// The playback thread plays on from this start; a device that ran out of
// track and gave way to the steady timer takes the clock back.
bool deviceCanPlay() {
  const PlaybackState& state = playbackState();
  return music.playing && !music.deviceAbandoned && state.device && !state.stopRequest &&
         state.phase == PlaybackPhase::Primed;
}

// Every clock counts afresh from `frame`; the device drops what it holds
// and plays on from there.
void rebase(uint32_t frame) {
  music.base = frame;
  music.framesDrawn = 0;
  music.timerSeconds = 0;
  music.silentFrom = std::chrono::steady_clock::now();
  if (!isDeviceClock(music.clock) && isDeviceClock(music.options.clock) && deviceCanPlay())
    music.clock = music.options.clock;
  if (!isDeviceClock(music.clock) || !music.playing) return;
  const uint32_t trackEnd = static_cast<uint32_t>(music.totalFrames);
  music.framesToPlay = frame < trackEnd ? static_cast<int32_t>(trackEnd - frame) : 0;
  TransportRequest request;
  request.reposition = true;
  request.frame = frame;
  request.loopFrom = music.loopFrom;
  request.loopTo = music.loopTo;
  request.paused = music.paused;
  music.repositionSerial = requestTransport(request);
  music.repositionPending = true;
  // The offline device plays only as far as frames are drawn: the next frame
  // must find the new start queued.
  if (music.clock == MusicClockKind::OfflineDevice) waitUntilApplied(music.repositionSerial, primeWaitMilliseconds);
}

}  // namespace

void pauseMusic(bool paused) {
  if (paused == music.paused) return;
  if (music.clock == MusicClockKind::SteadyTimer) {
    const auto now = std::chrono::steady_clock::now();
    if (paused && music.restarted && now > music.silentFrom)
      music.timerSeconds += std::chrono::duration<double>(now - music.silentFrom).count();
    music.silentFrom = now;
  }
  music.paused = paused;
  if (!isDeviceClock(music.clock) || !music.playing) return;
  TransportRequest request;
  request.paused = paused;
  const uint32_t serial = requestTransport(request);
  if (music.clock == MusicClockKind::OfflineDevice) waitUntilApplied(serial, primeWaitMilliseconds);
}

bool musicPaused() { return music.paused; }

void seekMusic(uint32_t frame) {
  if (looping() && (frame < music.loopFrom || frame >= music.loopTo)) music.loopFrom = music.loopTo = 0;
  rebase(frame);
}

void loopMusic(uint32_t from, uint32_t to) {
  uint32_t position = musicPosition();
  music.loopFrom = to > from ? from : 0;
  music.loopTo = to > from ? to : 0;
  if (looping() && (position < from || position >= to)) position = from;
  rebase(position);
}

bool musicLoop(uint32_t& from, uint32_t& to) {
  from = music.loopFrom;
  to = music.loopTo;
  return looping();
}

void startSteppedMusic(double beat, int framesPerSecond, bool audible) {
  MusicOptions options;
  options.clock = audible ? MusicClockKind::OfflineDevice : MusicClockKind::FrameStepped;
  options.startBeat = beat;
  options.framesPerSecond = framesPerSecond;
  configureMusic(options);
  startMusic();
  restartMusic();
}

std::string musicFileProblem(const std::string& path) {
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  const platform::FileStatus status = platform::readWholeFile(path.c_str(), musicFileLimitMegabytes << 20, bytes, size);
  if (status == platform::FileStatus::TooLarge)
    return "is larger than the " + std::to_string(musicFileLimitMegabytes) + " MB the player reads";
  if (status != platform::FileStatus::Ok) return platform::describe(status);
  std::string problem;
  if (const char* header = oggHeadersProblem(bytes, size)) {
    problem = header;
  } else {
    // The headers are all a look needs: the decoder opens on them alone.
    std::unique_ptr<char[]> memory(new (std::nothrow) char[decoderMemoryBytes]);
    stb_vorbis_alloc alloc{memory.get(), decoderMemoryBytes};
    int error = 0;
    stb_vorbis* decoder =
        memory ? stb_vorbis_open_memory(bytes, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), &error, &alloc)
               : nullptr;
    if (!decoder) {
      problem = memory ? "does not decode as Ogg Vorbis" : "cannot be decoded: out of memory";
    } else {
      const stb_vorbis_info info = stb_vorbis_get_info(decoder);
      // The clock counts 44,100 samples a second: another rate would play
      // out of time with the pictures.
      if (info.sample_rate != static_cast<unsigned>(musicSampleRate))
        problem = "is sampled at " + std::to_string(info.sample_rate) + " Hz; the player plays " +
                  std::to_string(static_cast<int>(musicSampleRate)) + " Hz";
      stb_vorbis_close(decoder);
    }
  }
  platform::releaseFile(bytes);
  return problem;
}
