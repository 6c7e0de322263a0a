#version 430
#include "prelude.glsl"
#include "lib/color.glsl"
// One separable Gaussian pass of the bloom pyramid: pass 0 blurs along x
// from the level above, pass 1 along y within the level just written.

in vec2 texcoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D inColor;
layout(location = 750) uniform int level;
layout(location = 751) uniform int pass;
layout(location = 1000) uniform vec2 pixelSize;
// Set (and compiled in) by the node when the level read has the size of the
// level written: every tap then lies on a texel centre, where a fetch gives
// what the filtered lookup gives, for less.
layout(location = 752) uniform int tapsOnTexels = 0;

// The texel the sampler's mirrored-repeat wrap mode reads along one axis for
// an index beyond the edges (-1 reads 0, size reads size - 1), at any
// distance. Texel centres are half-integers, so the division never lands on
// a period boundary and the floor in mod() is exact.
int mirroredTexel(int texel, int size) {
  float period = float(2 * size);
  float u = mod(float(texel) + 0.5, period);
  return int((u < float(size) ? u : period - u) - 0.5);
}

void main() {
  int sampleLevel = max(0, level - (1 - pass));
  vec2 direction = pass == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
  float sigma = 8.0 * (0.15 + 0.15 * saturate(float(level)));
  vec3 sum = vec3(0.0);
  float weightSum = 0.0;
  ivec2 size = textureSize(inColor, sampleLevel);
  for (int i = -8; i <= 8; ++i) {
    float weight = exp(-float(i * i) / (2.0 * sigma * sigma));
    ivec2 tap = ivec2(gl_FragCoord.xy);
    if (pass == 0) tap.x = mirroredTexel(tap.x + i, size.x);
    else tap.y = mirroredTexel(tap.y + i, size.y);
    vec3 colour = tapsOnTexels != 0
                      ? texelFetch(inColor, tap, sampleLevel).rgb
                      : textureLod(inColor, texcoord + direction * float(i) * pixelSize, float(sampleLevel)).rgb;
    // Full-resolution samples are weighted down by their brightness so that
    // single hot pixels do not bloom into blobs.
    if (sampleLevel == 0) weight /= 1.0 + getLumaPerceptional(colour);
    sum += weight * colour;
    weightSum += weight;
  }
  outColor = vec4(sum / weightSum, 1.0);
}
