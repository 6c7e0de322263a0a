#version 430
#include "prelude.glsl"
#include "lib/matrices.glsl"
#include "lib/meshCamera.glsl"
#include "lib/meshSkin.glsl"
// Skins a mesh vertex and hands it to the geometry stage in world and view
// space; the geometry stage extrudes and projects.

out vec3 vsWorldPos;
out vec3 vsViewPos;
out vec3 vsNormal;
out vec2 vsUv;

void main() {
  mat4 toWorld = meshToWorld();
  vec4 world = toWorld * vec4(position, 1.0);
  vsWorldPos = world.xyz / world.w;
  vsViewPos = (buildModelviewMatrix(cam_dir, cam_up) * vec4(vsWorldPos - cam_pos, 1.0)).xyz;
  vsNormal = normalize(mat3(toWorld) * vertexNormal);
  vsUv = vertexUv;
  gl_Position = vec4(vsViewPos, 1.0);
}
