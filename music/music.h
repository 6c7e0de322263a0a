// The music and the clock the show runs by: the number of samples played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int musicSampleRate = 44100;
constexpr const char* defaultMusicFile = "music.ogg";  // the embedded show's music
constexpr double defaultBeatsPerMinute = 127;          // the embedded show's, and a show file's that names none

// Samples per beat at a tempo.
constexpr double samplesPerBeatAt(double beatsPerMinute) { return musicSampleRate * 60.0 / beatsPerMinute; }

// 44,100 samples per second at the show's tempo. Every beat the player
// computes divides by it; setMusicTempo is the one place that changes it.
extern double samplesPerBeat;

// The tempo of the show being played (the loaded show gives it when it is chosen).
void setMusicTempo(double beatsPerMinute);

// The frame rate of a stepped clock, and of a render, unless one is given.
constexpr int defaultFramesPerSecond = 60;

enum class MusicClockKind {
  Device,         // "music.ogg" plays on the sound device; its position is the clock
  OfflineDevice,  // "music.ogg" plays on the offline device, one frame's samples per drawn frame
  SteadyTimer,    // no music: real time since the restart
  FrameStepped,   // no music: one frame's samples per drawn frame
};

struct MusicOptions {
  MusicClockKind clock = MusicClockKind::Device;
  double startBeat = 0;                          // playback and the clock start at this beat
  int framesPerSecond = defaultFramesPerSecond;  // OfflineDevice and FrameStepped
  // Device: when the music cannot play from the start, the clock that stands
  // in steps with drawn frames instead of real time (runs that keep a
  // screenshot, so that the picture does not depend on how long start-up took).
  bool steppedWhenSilent = false;
  // The range played over and over from the start on; none while the end
  // is not after the start.
  double loopFromBeat = 0, loopToBeat = 0;
};

// The track's sample frame at a beat, where a clock that starts there begins.
inline uint32_t musicFrameAtBeat(double beat) {
  const double frame = beat * samplesPerBeat + 0.5;
  return frame < 4294967295.0 ? static_cast<uint32_t>(frame) : 4294967295u;
}

// The music file startMusic reads ("music.ogg" unless set); the text must
// outlive the playback.
void setMusicFile(const char* path);

// Why the music file at `path` would not play as the show's track (the end
// of a sentence that starts with its name: "does not exist", "does not
// decode as Ogg Vorbis", "is sampled at 48000 Hz; ..."), or empty when it
// would. Reads the file and its headers only, touching nothing that plays.
std::string musicFileProblem(const std::string& path);

// Chooses the clock before startMusic.
void configureMusic(const MusicOptions& options);

// The clock of offline output, set up and started at `beat`: the music on the
// offline device when `audible`, else the silent frame-stepped clock; each
// musicFrameDrawn moves it on by one frame at `framesPerSecond`.
void startSteppedMusic(double beat, int framesPerSecond, bool audible);

// Decodes "music.ogg" from the current directory and starts the playback
// thread, which opens the device, queues the first buffers and pauses. False
// (with one line on stderr naming the cause) when no music will play: the show
// then runs silently on the steady timer (desktop) or the frame-stepped clock
// (offline), as without music. The same happens, with one line, when the
// device does not open or is not ready within 5 s of the restart; once the
// track has played to its end (a file that decoded only partly, or a start
// beyond it), the clock goes on silently from there. The clocks without music
// need no file.
bool startMusic();
// startMusic on bytes given in place of the file's: the same decoding, checks
// and start. The bytes are not kept.
bool startMusicFromBytes(const unsigned char* bytes, std::size_t size);
// The moment the show begins: resumes the device once the playback thread
// has primed and paused it, waiting a few seconds at most here; a device that
// gets ready later still starts then.
void restartMusic();
// Samples heard so far, counted from the start of the track.
uint32_t musicPosition();
// Gaps the sound device played so far (see platform::WaveOut::underruns).
uint32_t musicUnderruns();
// Tells the clock that a frame was drawn and presented.
void musicFrameDrawn();
// Sample frame at which stepped frame k starts, counted from the start beat:
// round(k * 44,100 / fps), so rates that do not divide 44,100 never drift.
uint64_t steppedFrameStart(uint64_t frame, int framesPerSecond);
// The sound of stepped frame k: the sample frames from its start to the next
// frame's, so that consecutive frames cover the track without gap or overlap.
struct SampleSpan {
  uint64_t first = 0;
  uint32_t count = 0;
};
SampleSpan steppedFrameSound(uint64_t frame, int framesPerSecond);
// Copies `count` stereo sample frames of the decoded track, from track frame
// `first`, into `out` (interleaved, 2 x count values). Where the track has no
// samples (before its start, past its end, or no track at all) it gives silence.
void musicSamples(uint64_t first, uint32_t count, int16_t* out);
// Transport, while the show plays; every clock follows it. The sound of the
// device clocks does within one wait of the playback thread (8 ms).
// Pausing stops the clock and the sound where they are, and resuming goes
// on from that very sample.
void pauseMusic(bool paused);
bool musicPaused();
// The clock jumps to track frame `frame` and the sound goes on from there
// (paused if paused). A seek out of the loop ends the loop.
void seekMusic(uint32_t frame);
// Plays [from, to) over and over: from the current position if it lies in
// the range, else from `from`; to <= from ends the loop where the clock is.
// Either way the sound is queued again from that position.
void loopMusic(uint32_t from, uint32_t to);
// The loop in track frames; false when none is set.
bool musicLoop(uint32_t& from, uint32_t& to);

// Asks the playback thread to close the device and waits for it (10 s at
// most); false when it did not end in time.
bool stopMusic();

// Beats at a position, as every reader of the clock computes them: the
// position as a 32-bit float, divided in double precision.
inline double musicBeats(uint32_t position) { return static_cast<float>(position) / samplesPerBeat; }

// True once the show must end: the beats are no longer below `endBeat` (the project's end time).
inline bool musicHasReachedEnd(float endBeat, uint32_t position) { return !(endBeat > musicBeats(position)); }
