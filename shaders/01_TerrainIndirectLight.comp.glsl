#version 430
#include "prelude.glsl"
// Indirect light of the terrain: every texel looks along nine directions
// through the height pyramid, gathers the radiance of the slopes that rise
// above its running horizon and records how much of the sky they hide.
// Result: (irradiance, visibility).

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(binding = 0, rgba16f) uniform writeonly image2D target;  // written: (irradiance, sky visibility) per texel
layout(binding = 0) uniform sampler2D heightPyramid;  // terrain heights, with mipmaps for the far steps
layout(binding = 1) uniform sampler2D radiancePyramid;  // light leaving the terrain, mipmapped like the heights

layout(location = 99) uniform ivec2 GRIDSIZE = ivec2(1024, 1024);
layout(location = 101) uniform float frameno = 1.0;  // frame count; picks the quadrant when interleaved
layout(location = 200) uniform float space_terrain_calcIndirectLighting = 0.0;  // above 0: light every frame, else only frame 0
layout(location = 201) uniform float space_terrain_interleave = 1.0;  // above 0: one quadrant every two frames

const int directionCount = 9;
const int stepCount = 20;

float heightAt(ivec2 texel) { return texelFetch(heightPyramid, clamp(texel, ivec2(0), GRIDSIZE - 1), 0).r; }

vec3 surfaceNormal(ivec2 texel) {
  float dx = heightAt(texel + ivec2(1, 0)) - heightAt(texel - ivec2(1, 0));
  float dz = heightAt(texel + ivec2(0, 1)) - heightAt(texel - ivec2(0, 1));
  return normalize(vec3(-dx, 2.0, -dz));
}

// Which texel this invocation lights; interleaving spreads the grid over
// eight frames, one quadrant every two frames.
bool pickTexel(out ivec2 texel) {
  texel = ivec2(gl_GlobalInvocationID.xy);
  if (space_terrain_interleave <= 0.0) return all(lessThan(texel, GRIDSIZE));
  ivec2 quadrantSize = GRIDSIZE / 2;
  int quadrant = (int(frameno) / 2) % 4;
  if (any(greaterThanEqual(texel, quadrantSize))) return false;
  texel += ivec2(quadrant & 1, quadrant >> 1) * quadrantSize;
  return true;
}

void main() {
  if (space_terrain_calcIndirectLighting <= 0.0 && frameno >= 1.0) return;
  ivec2 texel;
  if (!pickTexel(texel)) return;
  float height = heightAt(texel);
  vec3 n = surfaceNormal(texel);
  vec3 irradiance = vec3(0.0);
  float occlusion = 0.0;
  for (int k = 0; k < directionCount; ++k) {
    float angle = (float(k) + 0.5) * TAU / float(directionCount);
    vec2 dir = vec2(cos(angle), sin(angle));
    // The horizon starts at the tangent plane: nothing below it is seen.
    float horizon = atan(-dot(n.xz, dir), n.y);
    for (int i = 0; i < stepCount; ++i) {
      float t = 2.0 * float(i) + pow(1.5, float(i));
      vec2 position = vec2(texel) + dir * t;
      if (any(lessThan(position, vec2(0.0))) || any(greaterThanEqual(position, vec2(GRIDSIZE)))) break;
      vec2 uv = (position + 0.5) / vec2(GRIDSIZE);
      float level = min(log2(t + 1.0), 8.0) - 0.5;
      float elevation = atan(textureLod(heightPyramid, uv, level).r - height, t);
      if (elevation <= horizon) continue;
      float gained = elevation - horizon;
      vec3 toSample = vec3(dir.x * cos(elevation), sin(elevation), dir.y * cos(elevation));
      // Receiver cosine times the projected width of the horizon slice.
      float cosines = saturate(dot(n, toSample)) * cos(elevation);
      irradiance += textureLod(radiancePyramid, uv, level).rgb * cosines * gained;
      occlusion += gained * sqrt(float(stepCount - i) / float(stepCount));
      horizon = elevation;
    }
  }
  irradiance /= float(directionCount);
  occlusion /= float(directionCount);
  imageStore(target, texel, vec4(max(irradiance, vec3(0.0)), saturate(1.0 - occlusion)));
}
