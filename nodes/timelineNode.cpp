// Keyframed clips that drive float outputs from a time in beats.
#include <cmath>

#include "nodes/nodeTypes.h"

namespace {

enum Interpolation {
  step = 0,
  linear = 1,
  catmullRom = 2,
  cosineBlend = 3,
  hermite = 4,
  hold = 5,
  ease = 6,
  linearClamped = 7
};
enum BlendMode { blendSet = 0, blendAdd = 1, blendMultiply = 2 };

// The four keys around local time u: V, R before it, P and Y from it on.
// Neighbours past either end repeat the end key at virtual times one beat on.
struct Segment {
  int32_t v, r, p, y;
  float tV, tR, tP, tY;
  int32_t realKeys;  // keys that are not repeats
};

Segment findSegment(const DynArray<Key>& keys, float u) {
  const int32_t n = keys.size();
  Segment s{};
  s.p = n - 1;
  for (int32_t k = 0; k < n; ++k)
    if (keys[k].time > u) {
      s.p = k;
      break;
    }
  s.tP = keys[s.p].time;
  s.realKeys = 1;
  s.r = s.p - 1;
  if (s.r < 0) {
    s.r = 0;
    s.tR = s.tP - 1;
  } else {
    s.tR = keys[s.r].time;
    ++s.realKeys;
  }
  s.v = s.r - 1;
  if (s.v < 0) {
    s.v = 0;
    s.tV = s.tR - 1;
  } else {
    s.tV = keys[s.v].time;
    ++s.realKeys;
  }
  s.y = s.p + 1;
  if (s.y > n - 1) {
    s.y = n - 1;
    s.tY = s.tP + 1;
  } else {
    s.tY = keys[s.y].time;
    ++s.realKeys;
  }
  return s;
}

// Component j of a key; a key that holds fewer values than the track claims reads 0.
double keyValue(const Key& key, int32_t j) { return j < key.values.size() ? key.values[j] : 0.0; }

// Tangent at the segment's start key from its flags: bit 1 brings in the
// slope of the preceding segment (alone, or averaged with this one's).
float startTangent(uint8_t flags, float segment, float previous) {
  if (!(flags & 2)) return segment;
  if (flags == 2) return previous;
  return static_cast<float>((static_cast<double>(previous) + segment) / 2);
}

// Tangent at the segment's end key: bit 0 brings in the following slope.
float endTangent(uint8_t flags, float segment, float next) {
  if (!(flags & 1)) return segment;
  if (flags == 1) return next;
  return static_cast<float>((static_cast<double>(segment) + next) / 2);
}

double notNanOrZero(double x) { return std::isnan(x) ? 0.0 : x; }

// Two keys at one time make a span of no length. Time has already crossed
// it, so the fraction along it is 1, and it has no slope: 0. Every other
// span divides as written.
double fractionOf(double elapsed, double span) { return span != 0 ? elapsed / span : 1.0; }
double slopeOf(double rise, double span) { return span != 0 ? rise / span : 0.0; }

double interpolate(int32_t mode, const DynArray<Key>& keys, const Segment& g, float u, float s, int32_t j) {
  const double vV = keyValue(keys[g.v], j), vR = keyValue(keys[g.r], j);
  const double vP = keyValue(keys[g.p], j), vY = keyValue(keys[g.y], j);
  const double line = (1.0 - s) * vR + s * vP;
  switch (mode) {
    case step: return g.tP <= u ? vP : vR;
    case linear: return line;
    case catmullRom: {
      const float a = static_cast<float>((vP - vV) / 2);
      const float b = static_cast<float>(vV - 2.5 * vR + 2 * vP - 0.5 * vY);
      const float c = static_cast<float>(-0.5 * vV + 1.5 * vR - 1.5 * vP + 0.5 * vY);
      const double s2 = static_cast<double>(s) * s;
      return notNanOrZero(vR) + notNanOrZero(a) * s + notNanOrZero(b) * s2 + notNanOrZero(c) * s2 * s;
    }
    case cosineBlend: {
      const float pi = 3.1415927f;
      const float w = static_cast<float>((1.0 - std::cos(static_cast<double>(pi) * s)) / 2);
      const float e = static_cast<float>(fractionOf(static_cast<double>(u) - g.tP, static_cast<double>(g.tY) - g.tP));
      const float f = static_cast<float>(fractionOf(static_cast<double>(u) - g.tV, static_cast<double>(g.tR) - g.tV));
      const double next = (1.0 - e) * vP + e * vY;
      const double previous = (1.0 - f) * vV + f * vR;
      return 0.5 * (w * next + line + (1.0 - w) * previous);
    }
    case hermite: {
      const float segment = static_cast<float>(slopeOf(vP - vR, static_cast<double>(g.tP) - g.tR));
      const float previous = static_cast<float>(slopeOf(vR - vV, static_cast<double>(g.tR) - g.tV));
      const float next = static_cast<float>(slopeOf(vY - vP, static_cast<double>(g.tY) - g.tP));
      const double d = static_cast<double>(g.tP) - g.tR;
      const double m0 = startTangent(static_cast<uint8_t>(keys[g.r].flags), segment, previous);
      const double m1 = endTangent(static_cast<uint8_t>(keys[g.p].flags), segment, next);
      const double s1 = s, s2 = s1 * s1, s3 = s2 * s1;
      return (2 * s3 - 3 * s2 + 1) * vR + (s3 - 2 * s2 + s1) * d * m0 + (-2 * s3 + 3 * s2) * vP + (s3 - s2) * d * m1;
    }
    default: return 0;
  }
}

// The modes that never leave the range of the two keys around the time: past
// either end they hold the end key's value, and between two keys they move
// from one to the other by a curve of their own, the second key's value
// reached only at its time. Two keys at one time make a step: the later one
// holds from that time on.
bool staysBetweenKeys(int32_t mode) { return mode == hold || mode == ease || mode == linearClamped; }

void evaluateBetweenKeys(const DynArray<Key>& keys, int32_t mode, float u, float* values, int32_t count) {
  const int32_t n = keys.size();
  int32_t later = n;  // the first key after u
  for (int32_t k = 0; k < n; ++k)
    if (keys[k].time > u) {
      later = k;
      break;
    }
  if (later == 0 || later == n || mode == hold) {
    const Key& held = keys[later == 0 ? 0 : later - 1];
    for (int32_t j = 0; j < count; ++j) values[j] = static_cast<float>(keyValue(held, j));
    return;
  }
  const Key& a = keys[later - 1];
  const Key& b = keys[later];
  // b is later than u and a is not, so the span is never empty and s lies in
  // [0, 1); only a key time that is not a number (the show check refuses
  // one) could make it NaN, and a then holds.
  double s = (static_cast<double>(u) - a.time) / (static_cast<double>(b.time) - a.time);
  if (!(s >= 0)) s = 0;
  const double w = mode == ease ? s * s * (3 - 2 * s) : s;
  for (int32_t j = 0; j < count; ++j) values[j] = static_cast<float>((1 - w) * keyValue(a, j) + w * keyValue(b, j));
}

}  // namespace

void evaluateTrack(const Track& track, int32_t mode, float u, float* values, int32_t count) {
  const DynArray<Key>& keys = track.keys;
  if (keys.size() == 0) {
    for (int32_t j = 0; j < count; ++j) values[j] = 0;
    return;
  }
  if (staysBetweenKeys(mode)) {
    evaluateBetweenKeys(keys, mode, u, values, count);
    return;
  }
  Segment g = findSegment(keys, u);
  if (g.realKeys == 1) {
    mode = step;
  } else if (g.realKeys == 2 && mode >= linear) {
    // Two keys: a line through them, also before the first one.
    mode = linear;
    if (g.p != g.y) {
      g.r = g.p;
      g.tR = g.tP;
      g.p = g.y;
      g.tP = g.tY;
    }
  }
  // Not clamped: past the last key each of these modes carries its last segment on.
  const float s = static_cast<float>(fractionOf(static_cast<double>(u) - g.tR, static_cast<double>(g.tP) - g.tR));
  for (int32_t j = 0; j < count; ++j) values[j] = static_cast<float>(interpolate(mode, keys, g, u, s, j));
}

void TimelineNode::evaluate() {
  dirty = true;  // runs every frame
  float t = inputValue(0).f;
  const float loopLength = inputValue(1).f;
  if (loopLength > 0) {
    const double q = static_cast<double>(t) / loopLength;
    t = static_cast<float>((q - std::floor(static_cast<float>(q))) * loopLength);
  }
  for (int32_t c = 0; c < clips.size(); ++c) {
    const Clip& clip = clips[c];
    if (!(clip.start <= t && static_cast<double>(t) < static_cast<double>(clip.start) + clip.length)) continue;
    const float u = t - clip.start;
    for (int32_t k = 0; k < clip.tracks.size(); ++k) applyTrack(clip, clip.tracks[k], u);
  }
}

// Writes one track's values into its outputs as the clip's blend mode says.
// Outputs outside the node's slots are left out.
void TimelineNode::applyTrack(const Clip& clip, const Track& track, float u) {
  const int32_t first = track.target < 0 ? -track.target : 0;
  int32_t count = track.componentCount;
  if (count > maxSlots - track.target) count = maxSlots - track.target;
  if (count <= first) return;
  float values[maxSlots];
  evaluateTrack(track, clip.interpolation, u, values, count);
  for (int32_t j = first; j < count; ++j) {
    Cell& o = outputs[track.target + j].value;
    switch (clip.blendMode) {
      case blendSet: o.f = values[j]; break;
      case blendAdd: o.f = o.f + values[j]; break;
      case blendMultiply: o.f = o.f * values[j]; break;
      default: break;
    }
  }
}
