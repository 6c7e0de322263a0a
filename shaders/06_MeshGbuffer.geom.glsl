#version 430
// Passes triangles on; with flat normals on, every corner takes the face's
// normal so that the facets show.

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in vec3 vsWorldPos[];
in vec3 vsNormal[];
in vec2 vsUv[];

out vec3 worldPos;
out vec3 normal;
out vec2 uv;

layout(location = 99) uniform float mesh_flatNormals = 0.0;  // above 0.5: every face lit with its own normal

void main() {
  vec3 face = normalize(cross(vsWorldPos[1] - vsWorldPos[0], vsWorldPos[2] - vsWorldPos[0]));
  for (int i = 0; i < 3; ++i) {
    worldPos = vsWorldPos[i];
    normal = mesh_flatNormals > 0.5 ? face : vsNormal[i];
    uv = vsUv[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
