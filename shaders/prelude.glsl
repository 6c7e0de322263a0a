// Definitions shared by nearly every stage.
#define PI 3.14159265
#define TAU (2.0 * PI)
#define PHI (sqrt(5.0) * 0.5 + 0.5)
#define saturate(x) clamp(x, 0.0, 1.0)
#define INFINITY 99999999.0
// Rotates a 2-vector (or a swizzle pair) in place.
#define R(p, a) p = cos(a) * (p) + sin(a) * vec2((p).y, -(p).x)
#define R45(p) p = 0.7071 * (p) + 0.7071 * vec2((p).y, -(p).x)

bool isDegenerate(float x) { return isinf(x) || isnan(x); }
bool isDegenerate(vec2 x) { return any(isinf(x)) || any(isnan(x)); }
bool isDegenerate(vec3 x) { return any(isinf(x)) || any(isnan(x)); }
bool isDegenerate(vec4 x) { return any(isinf(x)) || any(isnan(x)); }

float sgn(float x) { return x < 0.0 ? -1.0 : 1.0; }
vec2 sgn(vec2 v) { return vec2(sgn(v.x), sgn(v.y)); }

float square(float x) { return x * x; }
vec2 square(vec2 x) { return x * x; }
vec3 square(vec3 x) { return x * x; }

float vmax(vec2 v) { return max(v.x, v.y); }
float vmax(vec3 v) { return max(max(v.x, v.y), v.z); }
float vmax(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }
float vmin(vec2 v) { return min(v.x, v.y); }
float vmin(vec3 v) { return min(min(v.x, v.y), v.z); }
float vmin(vec4 v) { return min(min(v.x, v.y), min(v.z, v.w)); }

float fLineSegment(vec3 p, vec3 a, vec3 b) {
  vec3 ab = b - a;
  float t = saturate(dot(p - a, ab) / dot(ab, ab));
  return length((a + t * ab) - p);
}

float fCapsule(vec3 p, vec3 a, vec3 b, float r) { return fLineSegment(p, a, b) - r; }

// A capsule along y with half-length c.
float fCapsule(vec3 p, float r, float c) {
  return mix(length(p.xz) - r, length(vec3(p.x, abs(p.y) - c, p.z)) - r, step(c, abs(p.y)));
}

// The four cubic B-spline weights for a fractional position.
vec4 cubicI(float v) {
  vec4 n = vec4(1.0, 2.0, 3.0, 4.0) - v;
  vec4 s = n * n * n;
  float x = s.x;
  float y = s.y - 4.0 * s.x;
  float z = s.z - 4.0 * s.y + 6.0 * s.x;
  float w = 6.0 - x - y - z;
  return vec4(x, y, z, w) * (1.0 / 6.0);
}

// Bicubic B-spline filtering with four bilinear taps: the tap coordinates
// (s0 = xz, s1 = yz, s2 = xw, s3 = yw) and the two blend weights.
struct BicubicTaps {
  vec4 o;
  float sx, sy;
};

BicubicTaps bicubicTaps(vec2 tc, vec2 size) {
  tc = saturate(tc) * size - 0.5;
  vec2 f = fract(tc);
  tc -= f;
  vec4 xw = cubicI(f.x);
  vec4 yw = cubicI(f.y);
  vec4 c = tc.xxyy + vec2(-0.5, 1.5).xyxy;
  vec4 s = vec4(xw.xz + xw.yw, yw.xz + yw.yw);
  BicubicTaps taps;
  taps.o = (c + vec4(xw.yw, yw.yw) / s) * (1.0 / size).xxyy;
  taps.sx = s.x / (s.x + s.y);
  taps.sy = s.z / (s.z + s.w);
  return taps;
}

vec4 textureBicubic(sampler2D tex, vec2 tc, float lod) {
  BicubicTaps t = bicubicTaps(tc, vec2(textureSize(tex, int(lod))));
  vec4 s0 = textureLod(tex, saturate(t.o.xz), lod);
  vec4 s1 = textureLod(tex, saturate(t.o.yz), lod);
  vec4 s2 = textureLod(tex, saturate(t.o.xw), lod);
  vec4 s3 = textureLod(tex, saturate(t.o.yw), lod);
  return mix(mix(s3, s2, t.sx), mix(s1, s0, t.sx), t.sy);
}

vec4 textureBicubic(sampler2D tex, vec2 tc) {
  BicubicTaps t = bicubicTaps(tc, vec2(textureSize(tex, 0)));
  vec4 s0 = texture(tex, saturate(t.o.xz));
  vec4 s1 = texture(tex, saturate(t.o.yz));
  vec4 s2 = texture(tex, saturate(t.o.xw));
  vec4 s3 = texture(tex, saturate(t.o.yw));
  return mix(mix(s3, s2, t.sx), mix(s1, s0, t.sx), t.sy);
}

const vec3 perceptionalLumaCoeff = vec3(0.2126, 0.7152, 0.0722);
