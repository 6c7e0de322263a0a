#version 430
#include "prelude.glsl"
#include "lib/color.glsl"
#include "lib/texelTaps.glsl"
// One separable Gaussian pass of the bloom pyramid: pass 0 blurs along x
// from the level above, pass 1 along y within the level just written.

in vec2 texcoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D inColor;  // the picture and the pyramid's levels, as mipmaps
layout(location = 750) uniform int level;
layout(location = 751) uniform int pass;
layout(location = 1000) uniform vec2 pixelSize;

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
