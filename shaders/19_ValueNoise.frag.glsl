#version 430
#include "prelude.glsl"
// Five octaves of smooth 2D value noise around mid grey.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 101) uniform float size = 8.0;  // noise cells across the height of the picture
layout(location = 102) uniform float contrast = 0.1;  // strength of the noise around mid grey
// A parameter of the node that the pattern does not use.
layout(location = 103) uniform float evolution = 10.0;  // no effect
layout(location = 104) uniform float X = 0.1;  // horizontal shift between octaves
layout(location = 105) uniform float Y = 0.1;  // vertical shift between octaves
layout(location = 1000) uniform vec2 pixelSize;

// The hash amplifies the last bit of its arithmetic, so it is kept free of
// fused multiply-adds: the pattern is then the same on every driver.
float lattice(vec2 p) {
  precise vec2 q = 40.5 * fract(p * 0.3183099 + vec2(0.51, 0.113));
  precise float h = q.x * q.y * (q.x + q.y);
  return -1.0 + 2.0 * fract(h);
}

float valueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(lattice(i), lattice(i + vec2(1.0, 0.0)), u.x),
             mix(lattice(i + vec2(0.0, 1.0)), lattice(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
  const mat2 m = mat2(1.6, 1.2, -1.2, 1.6);
  const float amplitude[5] = float[5](0.5, 0.25, 0.125, 0.0625, 0.0425);
  vec2 uv = texcoord * vec2(pixelSize.y / pixelSize.x, 1.0) * size;
  vec2 drift = vec2(X, Y);
  float f = 0.0;
  for (int octave = 0; octave < 5; ++octave) {
    if (octave > 0) uv = m * uv + ((octave & 1) == 1 ? drift : -drift);
    f += amplitude[octave] * contrast * valueNoise(uv);
  }
  out0 = vec4(vec3(0.5 + 0.5 * f), 1.0);
}
