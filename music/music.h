// The music and the clock the show runs by: the number of samples played.
#pragma once

#include <cstdint>

// 44,100 samples per second at 127 beats per minute.
constexpr double samplesPerBeat = 20834.645669291338;
constexpr int musicSampleRate = 44100;

enum class MusicClockKind {
  Device,       // the sound device's played-samples position
  SteadyTimer,  // no device: real time since the restart
  FrameStepped, // no device: advances by one frame's samples per drawn frame
};

struct MusicOptions {
  MusicClockKind clock = MusicClockKind::Device;
  double startBeat = 0;     // the clock starts at this beat
  int framesPerSecond = 60; // FrameStepped only
};

// Chooses the clock before startMusic.
void configureMusic(const MusicOptions& options);

// Starts the music (or the clock that stands in for it); false when no music plays.
bool startMusic();
// Resumes the paused device: the moment the show begins.
void restartMusic();
// Samples played so far.
uint32_t musicPosition();
// Tells the clock that a frame was drawn and presented.
void musicFrameDrawn();
// Stops playback and waits for the playback thread.
void stopMusic();
