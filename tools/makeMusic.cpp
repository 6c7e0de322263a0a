// Synthesises a show's track and writes it as Ogg Vorbis: 44,100 Hz stereo, a
// kick on every beat and a new phrase at each of the show's cuts, fading in
// from silence over the first two beats. Each song is an arrangement and a
// tempo: "quorvelin" (the embedded show's, 127 beats per minute, the default)
// and "afterglow" (examples/afterglow, 100 beats per minute).
//
// Usage: makeMusic OUTPUT.ogg [SONG]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/toolMessages.h"
#include "tools/vorbisWriter.h"

namespace {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

enum Layer : unsigned {
  pad = 1,
  bass = 2,
  hats = 4,
  clap = 8,
  arp = 16,
  lead = 32,
  roll = 64,
  riser = 128,
};

struct Chord {
  std::array<int, 3> notes;  // MIDI, the pad's voicing
  int root;                  // MIDI, the bass note
};
constexpr Chord am{{57, 60, 64}, 45}, fMajor{{57, 60, 65}, 41}, cMajor{{55, 60, 64}, 48}, gMajor{{55, 59, 62}, 43},
    dm{{57, 62, 65}, 38}, eMajor{{56, 59, 64}, 40}, bbMajor{{58, 62, 65}, 46}, gm{{55, 58, 62}, 43},
    aMajor{{57, 61, 64}, 45}, ebMajor{{58, 63, 67}, 39};

// One phrase: from its first beat to the next phrase's, with its chords
// changing every `beatsPerChord` beats and the instruments it uses.
struct Phrase {
  int firstBeat;
  unsigned layers;
  double beatsPerChord;
  std::vector<Chord> chords;
};

// A whole track: its tempo, its length, the last beat with a kick, where its
// fade out starts, and its phrases in order.
struct Song {
  const char* name;
  double beatsPerMinute;
  int trackBeats;
  int firstKickBeat;
  int lastKickBeat;
  int fadeOutBeat;
  std::vector<Phrase> phrases;
};

const Song quorvelin = {"quorvelin",
                        127,
                        144,
                        0,
                        139,
                        131,
                        {
                            {0, pad, 17, {am}},
                            {17, pad | bass | hats, 4, {am, fMajor, cMajor, gMajor}},
                            {31, pad | bass | hats | clap | arp, 4, {dm, am, eMajor, am}},
                            {47, riser, 1, {eMajor}},
                            {48, pad | roll, 4, {eMajor}},
                            {52, pad | bass | hats | clap | arp, 6, {am, fMajor, cMajor, gMajor, dm, eMajor}},
                            {88, pad, 7, {fMajor}},
                            {95, pad | bass | hats | lead, 4, {am, gMajor, fMajor, eMajor}},
                            {113, roll, 2, {eMajor}},
                            {115, pad | bass | hats | clap | arp | lead, 4, {am, fMajor, cMajor, gMajor}},
                            {131, pad, 13, {am}},
                        }};

// Slower and in D minor: a drift in, the tunnel, the scene, a pattern section
// with a lifted key, and a long fade.
const Song afterglow = {"afterglow",
                        100,
                        116,
                        8,
                        107,
                        100,
                        {
                            {0, pad, 8, {dm, bbMajor}},
                            {16, pad | bass | hats, 4, {dm, bbMajor, fMajor, cMajor}},
                            {32, pad | bass | hats | clap | arp, 4, {dm, bbMajor, fMajor, aMajor}},
                            {47, riser, 1, {aMajor}},
                            {48, pad | bass | hats | arp | lead, 4, {gm, ebMajor, bbMajor, fMajor}},
                            {76, roll, 2, {aMajor}},
                            {80, pad | bass | hats | clap | arp | lead, 4, {dm, bbMajor, gm, aMajor}},
                            {100, pad, 16, {dm}},
                        }};

const Song* const songs[] = {&quorvelin, &afterglow};

// The song being made: its tempo sets the length of a beat everywhere.
const Song* song = &quorvelin;
double framesPerBeat = 0;  // from the song, in main

double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

struct Track {
  std::vector<float> left, right;
  uint32_t noise = 0x1234567;

  explicit Track(size_t frames) : left(frames), right(frames) {}

  float white() {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
  }

  // Mixes `seconds` of `voice(t)` starting at `beat`, panned from -1 to 1.
  template <typename Voice>
  void add(double beat, double seconds, float pan, Voice voice) {
    const size_t first = static_cast<size_t>(beat * framesPerBeat);
    const size_t count = static_cast<size_t>(seconds * rate);
    const float gainLeft = std::sqrt(0.5f * (1 - pan)), gainRight = std::sqrt(0.5f * (1 + pan));
    for (size_t i = 0; i < count && first + i < left.size(); ++i) {
      const float sample = voice(static_cast<double>(i) / rate);
      left[first + i] += gainLeft * sample;
      right[first + i] += gainRight * sample;
    }
  }
};

void kick(Track& track, double beat) {
  double phase = 0;
  track.add(beat, 0.4, 0, [&phase](double t) {
    phase += 2 * pi * (45 + 120 * std::exp(-t * 28)) / rate;
    return static_cast<float>(0.9 * std::sin(phase) * std::exp(-t * 7) + 0.2 * std::exp(-t * 400));
  });
}

void noiseHit(Track& track, double beat, double seconds, float decay, float level, float pan, float bright) {
  float previous = 0;
  track.add(beat, seconds, pan, [&](double t) {
    const float white = track.white();
    const float edge = white - bright * previous;  // more of the top end as bright nears 1
    previous = white;
    return static_cast<float>(level * edge * std::exp(-t * decay));
  });
}

void snare(Track& track, double beat, float level) {
  noiseHit(track, beat, 0.2, 22, 0.35f * level, 0.1f, 0.3f);
  track.add(beat, 0.12, 0, [level](double t) {
    return static_cast<float>(0.25 * level * std::sin(2 * pi * 185 * t) * std::exp(-t * 30));
  });
}

// A filtered saw or square note with a plucked or swelling envelope.
void tone(Track& track, double beat, double beats, double midi, float level, float pan, double attack, double cutoffHz,
          bool square) {
  const double hz = noteHz(midi), seconds = beats * 60.0 / song->beatsPerMinute;
  const double smoothing = 1 - std::exp(-2 * pi * cutoffHz / rate);
  double filtered = 0;
  track.add(beat, seconds + 0.15, pan, [=, &filtered](double t) {
    const double cycle = std::fmod(t * hz, 1.0);
    const double raw = square ? (cycle < 0.5 ? 1.0 : -1.0) : 2 * cycle - 1;
    filtered += smoothing * (raw - filtered);
    const double rise = std::min(1.0, t / attack);
    const double fall = t < seconds ? 1.0 : std::exp(-(t - seconds) * 30);
    return static_cast<float>(level * filtered * rise * fall);
  });
}

const Chord& chordAt(const Phrase& phrase, double beat) {
  const auto index = static_cast<size_t>((beat - phrase.firstBeat) / phrase.beatsPerChord);
  return phrase.chords[index % phrase.chords.size()];
}

void playBeat(Track& track, const Phrase& phrase, int beat, int lastBeat) {
  const Chord& chord = chordAt(phrase, beat);
  const int inPhrase = beat - phrase.firstBeat;
  if (phrase.layers & bass) {
    tone(track, beat + 0.5, 0.4, chord.root, 0.32f, 0, 0.005, 700, false);
    if (phrase.layers & lead) tone(track, beat + 0.75, 0.2, chord.root + 12, 0.2f, 0, 0.005, 900, false);
  }
  if (phrase.layers & hats) {
    noiseHit(track, beat + 0.5, 0.15, 30, 0.16f, 0.3f, 0.95f);
    for (double sixteenth : {0.25, 0.75}) noiseHit(track, beat + sixteenth, 0.05, 90, 0.07f, -0.3f, 0.95f);
  }
  if ((phrase.layers & clap) && inPhrase % 2 == 1) snare(track, beat, 1.0f);
  if (phrase.layers & arp)
    for (int step = 0; step < 4; ++step)
      tone(track, beat + step * 0.25, 0.2, chord.notes[(inPhrase * 4 + step) % 3] + 12, 0.07f, step % 2 ? 0.5f : -0.5f,
           0.002, 3000, true);
  if (phrase.layers & lead) tone(track, beat, 0.7, chord.notes[inPhrase % 3] + 12, 0.09f, -0.2f, 0.01, 2200, false);
  if (phrase.layers & roll)
    for (int step = 0; step < 4; ++step)
      snare(track, beat + step * 0.25, 0.3f + 0.7f * (inPhrase * 4 + step) / (4.0f * (lastBeat - phrase.firstBeat)));
  if ((phrase.layers & riser) && inPhrase == 0)
    track.add(beat, 60.0 / song->beatsPerMinute, 0, [&track](double t) {
      return static_cast<float>(0.3 * track.white() * (t * song->beatsPerMinute / 60.0));
    });
}

// The pad holds each chord of a phrase for its whole length.
void playPad(Track& track, const Phrase& phrase, int lastBeat) {
  for (double beat = phrase.firstBeat; beat < lastBeat; beat += phrase.beatsPerChord) {
    const double beats = std::min(phrase.beatsPerChord, lastBeat - beat);
    for (int note : chordAt(phrase, beat).notes)
      for (double detune : {-0.08, 0.08})
        tone(track, beat, beats, note + detune, 0.045f, detune > 0 ? 0.6f : -0.6f, 0.25, 1400, false);
  }
}

// Silence fading in over the first two beats, the last phrase fading out to
// the end of the track, and a soft limit on the peaks.
void master(Track& track, std::vector<int16_t>& pcm) {
  const size_t frames = track.left.size();
  const double fadeOutStart = song->fadeOutBeat * framesPerBeat;
  for (size_t i = 0; i < frames; ++i) {
    double gain = std::min(1.0, i / (2 * framesPerBeat));
    if (i > fadeOutStart) gain *= std::max(0.0, 1 - (i - fadeOutStart) / (frames - fadeOutStart));
    pcm[2 * i] = static_cast<int16_t>(std::lround(32000 * std::tanh(gain * track.left[i])));
    pcm[2 * i + 1] = static_cast<int16_t>(std::lround(32000 * std::tanh(gain * track.right[i])));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    song = nullptr;
    for (const Song* candidate : songs)
      if (std::strcmp(argv[2], candidate->name) == 0) song = candidate;
  }
  if ((argc != 2 && argc != 3) || !song) {
    toolSay("usage", "makeMusic OUTPUT.ogg [quorvelin|afterglow]");
    return 2;
  }
  framesPerBeat = rate * 60.0 / song->beatsPerMinute;
  const std::vector<Phrase>& phrases = song->phrases;
  const int lastKickBeat = song->lastKickBeat, trackBeats = song->trackBeats;
  const auto frames = static_cast<size_t>(std::ceil(trackBeats * framesPerBeat));
  Track track(frames);
  for (int beat = song->firstKickBeat; beat <= lastKickBeat; ++beat) kick(track, beat);
  for (size_t p = 0; p < phrases.size(); ++p) {
    const int lastBeat = p + 1 < phrases.size() ? phrases[p + 1].firstBeat : trackBeats;
    if (phrases[p].layers & pad) playPad(track, phrases[p], lastBeat);
    for (int beat = phrases[p].firstBeat; beat < std::min(lastBeat, lastKickBeat + 1); ++beat)
      playBeat(track, phrases[p], beat, lastBeat);
  }
  std::vector<int16_t> pcm(2 * frames);
  master(track, pcm);
  const std::vector<unsigned char> ogg = encodeVorbis(pcm.data(), 2, static_cast<long>(frames), rate, 0.3f);
  std::FILE* file = ogg.empty() ? nullptr : std::fopen(argv[1], "wb");
  if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size() || std::fclose(file) != 0) {
    toolSay("makeMusic", "cannot write '%s'", argv[1]);
    return 1;
  }
  return 0;
}
