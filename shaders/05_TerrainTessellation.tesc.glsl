#version 430
#include "prelude.glsl"
#include "lib/matrices.glsl"
#include "lib/terrainPatch.glsl"
// Tessellates each patch edge by its length on screen: about one segment per
// eight pixels, between 1 and 128. Edges behind the camera get 1.

layout(vertices = 4) out;

in vec2 vsUv[];
out vec2 tcUv[];

const float pixelsPerSegment = 8.0;

vec3 toScreen(mat4 viewProjection, vec3 p) {
  vec4 clip = viewProjection * vec4(p - cam_pos, 1.0);
  return vec3(clip.xy / max(clip.w, 1e-4), clip.w);
}

float edgeLevel(mat4 viewProjection, vec3 a, vec3 b) {
  vec3 sa = toScreen(viewProjection, a);
  vec3 sb = toScreen(viewProjection, b);
  if (sa.z <= terrainNear && sb.z <= terrainNear) return 1.0;
  float pixels = length((sa.xy - sb.xy) * 0.5 * terrainResolution());
  return clamp(pixels / pixelsPerSegment, 1.0, 128.0);
}

void main() {
  tcUv[gl_InvocationID] = vsUv[gl_InvocationID];
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID != 0) return;
  vec2 resolution = terrainResolution();
  mat4 viewProjection = CreatePerspectiveMatrix(cam_fov, resolution.x / resolution.y, terrainNear, terrainFar) *
                        buildModelviewMatrix(cam_dir, cam_up);
  vec3 p0 = gl_in[0].gl_Position.xyz, p1 = gl_in[1].gl_Position.xyz;
  vec3 p2 = gl_in[2].gl_Position.xyz, p3 = gl_in[3].gl_Position.xyz;
  // Corners run (0,0), (1,0), (1,1), (0,1); outer levels 0..3 are the edges
  // at u = 0, v = 0, u = 1, v = 1.
  gl_TessLevelOuter[0] = edgeLevel(viewProjection, p0, p3);
  gl_TessLevelOuter[1] = edgeLevel(viewProjection, p0, p1);
  gl_TessLevelOuter[2] = edgeLevel(viewProjection, p1, p2);
  gl_TessLevelOuter[3] = edgeLevel(viewProjection, p3, p2);
  gl_TessLevelInner[0] = max(gl_TessLevelOuter[1], gl_TessLevelOuter[3]);
  gl_TessLevelInner[1] = max(gl_TessLevelOuter[0], gl_TessLevelOuter[2]);
}
