#include "show/transport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "show/overlay.h"
#include "graph/evaluation.h"
#include "graph/loader.h"
#include "music/music.h"
#include "nodes/renderTarget.h"
#include "platform/messages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double beatsPerBar = 4;
constexpr double loopBeats = 16;  // L loops four bars

struct Transport {
  bool keys = false;
  bool readout = false;
  uint32_t lastPosition = 0;
  // The frame time shown: a running mean, so the figure can be read.
  Clock::time_point lastFrame{};
  double frameMilliseconds = 0;
};

Transport transport;

// The last track frame before the end time, where the show holds.
uint32_t lastFrameBeforeEnd() {
  uint32_t frame = musicFrameAtBeat(endTime);
  while (frame > 0 && musicHasReachedEnd(endTime, frame)) --frame;
  return frame;
}

// What a show started at this point would draw from: nothing of before, and
// frame 0 (the antialiasing's jitter and some programs' noise follow the
// frame count).
void startPictureAfresh() {
  forgetHistories();
  clearEveryTarget();
}

double currentBeat() { return musicBeats(musicPosition()); }

// Each key's effect is said on stderr, where the person at the keys (or a
// test) can follow it.
void sayAtBeat(const char* what) {
  platform::say(platform::MessageLevel::Note, "%s at beat %.2f", what, currentBeat());
}

void seekToBeat(double beat) {
  const uint32_t frame = std::min(musicFrameAtBeat(std::max(0.0, beat)), lastFrameBeforeEnd());
  seekMusic(frame);
  transport.lastPosition = frame;
  startPictureAfresh();
  sayAtBeat(musicPaused() ? "paused" : "playing");
}

void togglePause() {
  pauseMusic(!musicPaused());
  sayAtBeat(musicPaused() ? "paused" : "playing");
}

// A step of `step` beats back or forth to the grid of that step: from 52.3,
// one beat back is 52 and one on is 53. A position just past a grid line (a
// key pressed again at once, while the music plays) counts as on it.
double steppedBeat(double beat, double step, int direction) {
  constexpr double onTheLine = 1.0 / 64;
  const double cell = beat / step;
  if (direction < 0) return (std::ceil(cell - onTheLine / step) - 1) * step;
  return (std::floor(cell + onTheLine / step) + 1) * step;
}

void toggleLoop() {
  uint32_t from = 0, to = 0;
  if (musicLoop(from, to)) {
    loopMusic(0, 0);
    sayAtBeat("loop ended");
    return;
  }
  const double start = std::floor(currentBeat() / loopBeats) * loopBeats;
  const uint32_t first = musicFrameAtBeat(start);
  const uint32_t end = std::min(musicFrameAtBeat(start + loopBeats), lastFrameBeforeEnd() + 1);
  if (end <= first) return;
  loopMusic(first, end);
  platform::say(platform::MessageLevel::Note, "looping beats %g to %g", start, std::round(musicBeats(end) * 100) / 100);
}

std::string readoutText() {
  const double beat = currentBeat();
  char text[160];
  std::snprintf(text, sizeof text, "beat %.2f   bar %d   %.1f ms", beat,
                static_cast<int>(std::floor(beat / beatsPerBar)) + 1, transport.frameMilliseconds);
  std::string shown = text;
  std::string states;
  if (musicPaused()) states = "paused";
  uint32_t from = 0, to = 0;
  if (musicLoop(from, to)) {
    // An en dash in the font's Western code page.
    std::snprintf(text, sizeof text, "looping %g\x96%g", std::round(musicBeats(from) * 100) / 100,
                  std::round(musicBeats(to) * 100) / 100);
    states += (states.empty() ? "" : "   ") + std::string(text);
  }
  return states.empty() ? shown : shown + "\n" + states;
}

}  // namespace

void startTransport(bool keys) {
  transport = Transport{};
  transport.keys = keys;
  if (transport.keys)
    platform::say(platform::MessageLevel::Note,
                  "keys: Space pause, Left/Right a beat, Page Up/Down 8 beats, Home the start, "
                  "L loop 16 beats, Tab readout, Escape quit");
}

bool transportKeysOn() { return transport.keys; }

bool handleTransportKey(const platform::Message& message) {
  if (!transport.keys) return false;
  const double beat = currentBeat();
  switch (message.key) {
    case platform::keySpace:
      if (!message.repeat) togglePause();
      return true;
    case platform::keyLeft: seekToBeat(steppedBeat(beat, 1, -1)); return true;
    case platform::keyRight: seekToBeat(steppedBeat(beat, 1, +1)); return true;
    case platform::keyPageUp: seekToBeat(steppedBeat(beat, 8, -1)); return true;
    case platform::keyPageDown: seekToBeat(steppedBeat(beat, 8, +1)); return true;
    case platform::keyHome: seekToBeat(0); return true;
    case platform::keyL:
      if (!message.repeat) toggleLoop();
      return true;
    case platform::keyTab:
      if (!message.repeat) transport.readout = !transport.readout;
      return true;
    default: return false;
  }
}

bool transportBeforeFrame(uint32_t position) {
  // A loop going round starts the picture afresh, so every round draws the
  // same. Going round is a step back of more than half the loop, which no
  // wobble of a sound device's clock comes near.
  uint32_t from = 0, to = 0;
  if (musicLoop(from, to) && position < transport.lastPosition && transport.lastPosition - position > (to - from) / 2)
    startPictureAfresh();
  transport.lastPosition = position;
  if (!musicHasReachedEnd(endTime, position)) return true;
  if (!transport.keys) return false;
  pauseMusic(true);
  seekMusic(lastFrameBeforeEnd());
  transport.lastPosition = musicPosition();
  sayAtBeat("the end: paused");
  return true;
}

void transportAfterFrame() {
  if (!transport.keys) return;
  const Clock::time_point now = Clock::now();
  if (transport.lastFrame != Clock::time_point{}) {
    const double ms = std::chrono::duration<double, std::milli>(now - transport.lastFrame).count();
    transport.frameMilliseconds = transport.frameMilliseconds == 0 ? ms : transport.frameMilliseconds * 0.9 + ms * 0.1;
  }
  transport.lastFrame = now;
  if (transport.readout)
    drawOverlay(readoutText(), OverlayPlace::BottomLeft, {{0.0f, 0.0f, 0.0f, 0.6f}, {0.9f, 0.9f, 0.9f, 1.0f}});
}
