// The show clock until a sound device plays the music: real time on the
// desktop, or a fixed step per drawn frame for deterministic headless runs.
#include <chrono>

#include "music/music.h"

namespace {

// startSamples is the start beat in samples; steppedSamples is what drawn frames have added since
// startMusic.
struct ClockState {
  MusicOptions options;
  uint32_t startSamples = 0;
  uint32_t steppedSamples = 0;
  bool running = false;
  std::chrono::steady_clock::time_point restartedAt;
};
ClockState showClock;

}  // namespace

void configureMusic(const MusicOptions& options) {
  // Begins from a fresh state, so a running clock stops.
  showClock = ClockState{};
  showClock.options = options;
  // Rounds to the nearest sample: 2.25 beats at 22,050 samples a beat gives 49,613.
  showClock.startSamples = static_cast<uint32_t>(options.startBeat * samplesPerBeat + 0.5);
}

bool startMusic() {
  showClock.steppedSamples = 0;
  return true;
}

void restartMusic() {
  showClock.running = true;
  showClock.restartedAt = std::chrono::steady_clock::now();
}

uint32_t musicPosition() {
  if (!showClock.running) return showClock.startSamples;
  switch (showClock.options.clock) {
    case MusicClockKind::FrameStepped:
      return showClock.startSamples + showClock.steppedSamples;
    case MusicClockKind::SteadyTimer:
    case MusicClockKind::Device: {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - showClock.restartedAt).count();
      // Device is timed like SteadyTimer here: real time since restartMusic.
      return showClock.startSamples + static_cast<uint32_t>(seconds * musicSampleRate);
    }
  }
  return showClock.startSamples;
}

void musicFrameDrawn() {
  // Frames drawn before restartMusic or after stopMusic add nothing.
  if (showClock.options.clock == MusicClockKind::FrameStepped && showClock.running)
    showClock.steppedSamples += musicSampleRate / showClock.options.framesPerSecond;
}

// Stopping returns the reading to the start position, not where the clock had got to.
void stopMusic() { showClock.running = false; }
