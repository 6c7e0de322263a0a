#version 430
#include "prelude.glsl"
#include "lib/color.glsl"
#include "lib/hammersley.glsl"
#include "lib/postReprojection.glsl"
// Temporal antialiasing: the history is reprojected by the camera motion,
// clipped to the colour range of the current neighbourhood and blended with
// it. Colours are filtered in a luma-compressed space (Karis) so that single
// bright pixels do not dominate.

in vec2 texcoord;
layout(location = 0) out vec4 outResult;
layout(location = 1) out vec4 outHistory;

layout(binding = 0) uniform sampler2D inColorDepth;  // this frame: colour, camera distance in alpha
layout(binding = 1) uniform sampler2D inHistory;  // the history target this pass wrote last frame
layout(location = 0) uniform int frameno;
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position this frame
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction this frame
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction this frame
layout(location = 10) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 11) uniform vec3 prevCam_pos = vec3(1.0, 1.0, 1.0);  // camera position the frame before
layout(location = 12) uniform vec3 prevCam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction the frame before
layout(location = 13) uniform vec3 prevCam_up = vec3(0.0, 1.0, 0.0);  // camera up direction the frame before
layout(location = 15) uniform float strengthTemporalAA = 1.0;  // 0 to 1: share of the history in the result
layout(location = 1000) uniform vec2 pixelSize;

vec3 karis(vec3 c) { return c / (1.0 + getLumaPerceptional(c)); }
vec3 inverseKaris(vec3 c) { return c / (1.0 - getLumaPerceptional(c)); }

// A weight that falls with the squared distance d, built from the bit pattern
// of an exponential; only the integer's value is used.
float filterWeight(float d) { return float(int(-2.217 * 12102203.0 * d + 1064866805.0)); }

// Entry parameter of the segment from `from` along `dir` into the box.
float clipToBox(vec3 from, vec3 dir, vec3 boxMin, vec3 boxMax) {
  // A zero component would give 0/0; a tiny step of either sign leaves that
  // axis unconstrained, as it is.
  dir = mix(dir, vec3(1e-20), lessThan(abs(dir), vec3(1e-20)));
  vec3 t0 = (boxMin - from) / dir;
  vec3 t1 = (boxMax - from) / dir;
  return clamp(vmax(min(t0, t1)), 0.0, 1.0);
}

// The history's previous coordinate for this pixel; sv is the screen motion.
vec2 reproject(vec2 tc, vec2 offset, float depth, vec2 res, out vec2 sv) {
  float tanHalfFov = tan(cam_fov * PI / 360.0);
  vec2 sc = ((tc + offset) * 2.0 - 1.0) * vec2(res.x / res.y, 1.0);
  mat3 basis = mat3(cross(cam_dir, cam_up), cam_up, -cam_dir);
  vec3 p = basis * (depth * normalize(vec3(sc * tanHalfFov, -1.0))) + cam_pos;
  mat3 prevBasis = mat3(cross(prevCam_dir, prevCam_up), prevCam_up, -prevCam_dir);
  vec3 q = transpose(prevBasis) * (p - prevCam_pos);
  vec2 psc = (q.xy / tanHalfFov) / -q.z;
  sv = sc - psc;
  return tc - 0.5 * sv * vec2(res.y / res.x, 1.0);
}

void main() {
  vec2 tc = texcoord;
  vec2 res = 1.0 / pixelSize;
  vec2 jitter = modifiedHammersley(uint(frameno), 64u) * strengthTemporalAA;

  vec2 offset;
  float depth = nearestDistance(inColorDepth, tc, pixelSize, offset);
  vec2 sv;
  vec2 unclamped = reproject(tc, offset, depth, res, sv);
  vec2 ptc = clamp(unclamped, 0.0, 1.0);
  bool offScreen = ptc != unclamped;
  float velocity = length(sv);
  float historyBlur = clamp(10.0 * (abs(sv.x) + abs(sv.y)), 0.0, 1.0);

  vec3 samples[9];
  vec3 filteredHigh = vec3(0.0);
  float weightSum = 0.0;
  vec3 lowAll = vec3(INFINITY), highAll = vec3(-INFINITY);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec2 o = vec2(x, y);
      vec3 s = karis(texelTap(inColorDepth, tc, pixelSize, ivec2(x, y)).rgb);
      samples[(y + 1) * 3 + x + 1] = s;
      vec2 jittered = (o + jitter) * 0.875;
      float weight = filterWeight(dot(jittered, jittered));
      filteredHigh += weight * s;
      weightSum += weight;
      lowAll = min(lowAll, s);
      highAll = max(highAll, s);
    }
  filteredHigh /= weightSum;
  vec3 centre = samples[4];
  vec3 lowPlus = min(min(min(centre, samples[1]), min(samples[7], samples[3])), samples[5]);
  vec3 highPlus = max(max(max(centre, samples[1]), max(samples[7], samples[3])), samples[5]);
  vec3 low = 0.5 * lowAll + 0.5 * lowPlus;
  vec3 high = 0.5 * highAll + 0.5 * highPlus;

  vec4 stored = textureLod(inHistory, ptc, 0.0);
  vec3 h = karis(stored.rgb);
  float lumaHistory = getLumaPerceptional(h);
  float lumaDelta = getLumaPerceptional(high) - getLumaPerceptional(low);
  h = mix(h, filteredHigh, clipToBox(h, filteredHigh - h, min(filteredHigh, low), max(filteredHigh, high)));

  filteredHigh = mix(filteredHigh, centre, clamp(0.5 * historyBlur + 1.0 / (1.0 + 128.0 * lumaDelta), 0.0, 1.0));

  float amount = 0.125 * historyBlur + 0.125;
  float factor = lumaHistory * amount * (1.0 + 8.0 * historyBlur * amount);
  // A black history in a flat neighbourhood gives 0/0; the clip above has
  // already moved such a history onto the neighbourhood, so none is needed.
  float denominator = lumaHistory + lumaDelta;
  float blendNew = denominator > 0.0 ? saturate(factor / denominator) : 0.0;
  blendNew = clamp(blendNew, 0.125 * abs(stored.a - velocity) / max(1.0, max(stored.a, velocity)), 0.5);

  vec4 history = vec4(mix(h, filteredHigh, blendNew), max(0.5 * stored.a, 2.0 * velocity));
  if (offScreen) history = vec4(filteredHigh, 0.0);
  if (isDegenerate(history)) history = vec4(0.0);

  vec3 result = inverseKaris(mix(centre, history.rgb, strengthTemporalAA));
  if (isDegenerate(result)) result = vec3(0.0);
  outResult = vec4(result, depth);
  outHistory = vec4(result, history.a);
}
