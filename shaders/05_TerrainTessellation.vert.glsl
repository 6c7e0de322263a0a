#version 430
#include "prelude.glsl"
#include "lib/terrainPatch.glsl"
// Lays out the terrain's quad patches from the vertex index alone: four
// vertices per quad, quads row by row. Draw 4 * meshSideLength^2 vertices as
// patches of 4.

out vec2 vsUv;

void main() {
  int side = max(int(meshSideLength), 1);
  int quad = gl_VertexID / 4;
  int corner = gl_VertexID % 4;
  ivec2 cell = ivec2(quad % side, quad / side) + ivec2(corner == 1 || corner == 2, corner >= 2);
  vsUv = vec2(cell) / float(side);
  gl_Position = vec4(terrainPoint(vsUv), 1.0);
}
