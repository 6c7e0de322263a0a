#version 430
#include "prelude.glsl"
#include "lib/matrices.glsl"
#include "lib/terrainPatch.glsl"
// Places a tessellated point on the height field, with its normal from
// central differences, and projects it.

layout(quads, fractional_odd_spacing, ccw) in;

in vec2 tcUv[];
out vec2 uv;
out vec3 worldPos;
out vec3 worldNormal;

void main() {
  vec2 t = gl_TessCoord.xy;
  uv = mix(mix(tcUv[0], tcUv[1], t.x), mix(tcUv[3], tcUv[2], t.x), t.y);
  worldPos = terrainPoint(uv);
  vec2 texel = 1.0 / vec2(textureSize(heightmap, 0));
  float dx = terrainHeight(uv + vec2(texel.x, 0.0)) - terrainHeight(uv - vec2(texel.x, 0.0));
  float dz = terrainHeight(uv + vec2(0.0, texel.y)) - terrainHeight(uv - vec2(0.0, texel.y));
  vec2 step = 2.0 * texel * meshSideLength;
  worldNormal = normalize(vec3(-dx / step.x, 1.0, -dz / step.y));
  vec2 resolution = terrainResolution();
  gl_Position = CreatePerspectiveMatrix(cam_fov, resolution.x / resolution.y, terrainNear, terrainFar) *
                buildModelviewMatrix(cam_dir, cam_up) * vec4(worldPos - cam_pos, 1.0);
}
