#version 430
#include "prelude.glsl"
#include "lib/sky.glsl"
// Fills the empty pixels of a G-buffer with the sky: a pixel whose stored
// distance is exactly 1 (the clear value of an untouched target) gets the sky
// radiance in its emissive target; everything else passes through.

in vec2 vp;

layout(location = 0) out vec4 out_colorDepth;
layout(location = 1) out vec4 out_normalMetallic;
layout(location = 2) out vec4 out_emissiveRoughness;

layout(binding = 0) uniform sampler2D gbuffer_colorDepth;  // G-buffer colour and distance; distance 1 marks an empty pixel
layout(binding = 1) uniform sampler2D gbuffer_normalMetallic;  // G-buffer normal and metalness, passed through
layout(binding = 2) uniform sampler2D gbuffer_emissiveRoughness;  // G-buffer emission and roughness; the sky goes into emission

layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 11) uniform float drawDistance = 1000.0;  // no effect

vec3 viewDirection(vec2 resolution) {
  vec2 sc = vp * vec2(resolution.x / resolution.y, 1.0);
  vec3 u = cross(cam_dir, cam_up);
  vec3 v = cam_up;
  vec3 w = -cam_dir;
  vec3 c = normalize(vec3(sc, -1.0 / tan(cam_fov * PI / 360.0)));
  return normalize(u * c.x + v * c.y + w * c.z);
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  out_colorDepth = texelFetch(gbuffer_colorDepth, pixel, 0);
  out_normalMetallic = texelFetch(gbuffer_normalMetallic, pixel, 0);
  out_emissiveRoughness = texelFetch(gbuffer_emissiveRoughness, pixel, 0);
  if (out_colorDepth.a == 1.0) {
    currentSunDir = normalize(computeSunDir());
    // The inputs line up with the target, so their size is the target's.
    out_emissiveRoughness.rgb = renderSkyWithClouds(viewDirection(vec2(textureSize(gbuffer_colorDepth, 0))));
  }
  if (isDegenerate(out_colorDepth) || any(lessThan(out_colorDepth, vec4(0.0)))) out_colorDepth = vec4(0.0);
}
