#version 430
#include "prelude.glsl"
#include "lib/matrices.glsl"
#include "lib/meshCamera.glsl"
#include "lib/meshSkin.glsl"
// Skins and projects a mesh vertex.

out vec3 vsWorldPos;
out vec3 vsNormal;
out vec2 vsUv;

void main() {
  mat4 toWorld = meshToWorld();
  vec4 world = toWorld * vec4(position, 1.0);
  vsWorldPos = world.xyz / world.w;
  vsNormal = normalize(mat3(toWorld) * vertexNormal);
  vsUv = vertexUv;
  mat4 view = buildModelviewMatrix(cam_dir, cam_up);
  mat4 projection = CreatePerspectiveMatrix(cam_fov, meshAspect(), meshNear, meshFar);
  gl_Position = projection * view * vec4(vsWorldPos - cam_pos, 1.0);
}
