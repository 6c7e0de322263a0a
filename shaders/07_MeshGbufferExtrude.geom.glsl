#version 430
#include "prelude.glsl"
#include "lib/matrices.glsl"
#include "lib/meshCamera.glsl"
// Moves every face along its own normal by `mesh_moveAlongNormal`, so that
// the faces of a mesh drift apart, and projects the result.

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in vec3 vsWorldPos[];
in vec3 vsViewPos[];
in vec3 vsNormal[];
in vec2 vsUv[];

out vec3 worldPos;
out vec3 normal;
out vec2 uv;

layout(location = 99) uniform float mesh_flatNormals = 0.0;  // above 0.5: every face lit with its own normal
layout(location = 199) uniform float mesh_moveAlongNormal = 0.0;  // how far each face moves out along its normal

void main() {
  vec3 face = normalize(cross(vsWorldPos[1] - vsWorldPos[0], vsWorldPos[2] - vsWorldPos[0]));
  vec3 viewFace = normalize(cross(vsViewPos[1] - vsViewPos[0], vsViewPos[2] - vsViewPos[0]));
  if (isDegenerate(face) || isDegenerate(viewFace)) return;
  mat4 projection = CreatePerspectiveMatrix(cam_fov, meshAspect(), meshNear, meshFar);
  for (int i = 0; i < 3; ++i) {
    worldPos = vsWorldPos[i] + face * mesh_moveAlongNormal;
    normal = mesh_flatNormals > 0.5 ? face : vsNormal[i];
    uv = vsUv[i];
    gl_Position = projection * vec4(vsViewPos[i] + viewFace * mesh_moveAlongNormal, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
