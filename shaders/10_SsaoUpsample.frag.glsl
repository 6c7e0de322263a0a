#version 430
#include "prelude.glsl"
// Depth- and normal-aware smoothing of a half-resolution occlusion texture.
// Drawn into a target of the occlusion texture's size; the colour-depth and
// normal textures are at twice that resolution.

layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D ssao;  // occlusion at half resolution, in red
layout(binding = 1) uniform sampler2D colors;  // colour and distance (alpha) at full resolution
layout(binding = 2) uniform sampler2D normals;  // normals at full resolution
layout(location = 13) uniform float main_shading_ssao_Strength = 1.0;  // 0 or less: draws nothing

void main() {
  if (main_shading_ssao_Strength <= 0.0) discard;
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const ivec2 halfMax = textureSize(ssao, 0) - 1;
  const ivec2 fullMax = textureSize(normals, 0) - 1;
  const vec3 normal = texelFetch(normals, min(2 * p, fullMax), 0).rgb;
  if (dot(normal, normal) < 0.2) {
    out0 = vec4(1.0);
    return;
  }
  const float depth = texelFetch(colors, min(2 * p, fullMax), 0).a;
  float weightSum = 0.0;
  float occlusionSum = 0.0;
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      const ivec2 q = clamp(p + ivec2(x, y), ivec2(0), halfMax);
      const ivec2 full = min(2 * q, fullMax);
      const vec3 n = texelFetch(normals, full, 0).rgb;
      if (dot(n, n) <= 0.001) continue;
      const float d = texelFetch(colors, full, 0).a;
      // Depths are compared relative to the centre's; at a centre depth of 0
      // only depth 0 is alike, where the division would give 0/0.
      const float alike = depth != 0.0 ? 1.0 / (1.0 + 50.0 * abs(d - depth) / depth) : (d == 0.0 ? 1.0 : 0.0);
      const float weight = 1.0 / (1.0 + 5.0 * length(normal - n)) * alike;
      weightSum += weight;
      occlusionSum += weight * texelFetch(ssao, q, 0).r;
    }
  }
  out0 = vec4(vec3(occlusionSum / weightSum), 1.0);
}
