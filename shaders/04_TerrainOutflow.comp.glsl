#version 430
#include "prelude.glsl"
#include "lib/terrainGrid.glsl"
// Pipe-model flow: each cell pushes water towards lower neighbours, keeping
// part of last step's flow as momentum. Channels of `outflow`: -x, +x, -y, +y.

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(binding = 0) uniform sampler2D heightWaterSediment;  // the cells: (height, water, sediment, 1)
layout(binding = 1, rgba32f) uniform image2D outflow;  // read and written: flow towards -x, +x, -y, +y

layout(location = 101) uniform float frameno = 0.0;  // frame count; frame 0 clears the flows

float surface(vec4 cell) { return cell.x + cell.y; }

void main() {
  ivec2 size = textureSize(heightWaterSediment, 0);
  ivec2 cell = terrainCell();
  if (!insideGrid(cell, size)) return;
  if (frameno == 0.0) {
    imageStore(outflow, cell, vec4(0.0));
    return;
  }
  vec4 here = texelFetch(heightWaterSediment, cell, 0);
  float water = here.y;
  vec4 flow = imageLoad(outflow, cell);
  for (int i = 0; i < 4; ++i) {
    ivec2 next = cell + terrainNeighbours[i];
    if (!insideGrid(next, size)) {
      // Nothing flows off the grid.
      flow[i] = 0.0;
      continue;
    }
    float drop = surface(here) - surface(texelFetch(heightWaterSediment, next, 0));
    flow[i] += 0.5 * max(0.0, min(water, drop));
  }
  flow = max(flow, vec4(0.0));
  float total = flow.x + flow.y + flow.z + flow.w;
  // A cell cannot give away more water than it holds.
  if (total > water) flow *= water / total;
  imageStore(outflow, cell, flow);
}
