#version 430
#include "prelude.glsl"
#include "lib/terrainGrid.glsl"
#include "lib/terrainShapes.glsl"
// The water step of the terrain simulation: the first frames lay out the
// landscape, later ones add rain and the water source and move water along
// the flows of the outflow step. Cells are (height, water, sediment, 1).

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(binding = 0, rgba32f) uniform image2D heightWaterSediment;  // read and written: (height, water, sediment, 1) per cell
layout(binding = 1) uniform sampler2D outflow;  // the outflow step's flows: -x, +x, -y, +y
layout(binding = 3) uniform sampler2D planetHeightmap;  // start heights (red) and sediment (green), when chosen
layout(binding = 4) uniform sampler2D heightWaterSedimentSampler;  // the cells again, as a texture

layout(location = 99) uniform ivec2 GRIDSIZE = ivec2(1024, 1024);
layout(location = 101) uniform float frameno = 0.0;  // frame count; frames 0 and 1 lay out the landscape
layout(location = 203) uniform float space_terrain_rain = 1.0;  // water added to every cell each step, times 0.0001
layout(location = 204) uniform vec3 space_terrain_waterSource = vec3(0.0, 0.0, 0.0);  // world position of the water source (x and z used)
layout(location = 205) uniform float space_terrain_waterSourceAmount = 0.0;  // water the source adds each step, times 0.1
layout(location = 207) uniform float space_terrain_initMethod = 0.0;  // start landscape: 0 hills, 1 dunes, 2 basin, 3 river, 4 mountain
layout(location = 208) uniform float space_terrain_waterSourceSize = 1.0;  // radius of the source, in cells
layout(location = 620) uniform vec3 space_terrain_pos = vec3(0.0, 0.0, 0.0);  // world position of the grid's centre
layout(location = 621) uniform float space_terrain_scale = 1.0;  // world units per cell
layout(location = 622) uniform float space_terrain_useTexplanetHeightmap = 0.0;  // above 0: start from planetHeightmap

vec4 initialCell(ivec2 cell) {
  if (space_terrain_useTexplanetHeightmap > 0.0) {
    vec4 planet = textureLod(planetHeightmap, vec2(0.6, 1.0) * vec2(cell) / 1024.0, 0.0);
    return vec4(20.0 * planet.r, 0.0, planet.g, 1.0);
  }
  vec2 u = vec2(cell) * 1024.0 / vec2(GRIDSIZE);
  return vec4(terrainShape(int(space_terrain_initMethod), u), 0.0, 1.0);
}

// The source sits at a world position; the grid is centred on the terrain's
// position with `space_terrain_scale` world units per cell.
float sourceWater(ivec2 cell) {
  vec2 sourceCell = (space_terrain_waterSource.xz - space_terrain_pos.xz) / space_terrain_scale + vec2(GRIDSIZE) * 0.5;
  float d = distance(vec2(cell), sourceCell);
  // Falls smoothly from 1 at the source to 0 at the source's size; a zero size
  // would divide by zero and poison the grid with NaN.
  return 1.0 - smoothstep(0.0, max(space_terrain_waterSourceSize, 1e-6), d);
}

float inflow(ivec2 cell) {
  float water = 0.0;
  for (int i = 0; i < 4; ++i) {
    ivec2 next = cell + terrainNeighbours[i];
    if (!insideGrid(next, GRIDSIZE)) continue;
    // The neighbour at -x sends through its +x channel, and so on.
    water += texelFetch(outflow, next, 0)[i ^ 1];
  }
  return water;
}

void main() {
  ivec2 cell = terrainCell();
  if (!insideGrid(cell, GRIDSIZE)) return;
  if (frameno <= 1.0) {
    imageStore(heightWaterSediment, cell, initialCell(cell));
    return;
  }
  vec4 here = imageLoad(heightWaterSediment, cell);
  vec4 ownFlow = texelFetch(outflow, cell, 0);
  float water = max(here.y + 0.0001 * space_terrain_rain, 0.0);
  water += 0.1 * space_terrain_waterSourceAmount * sourceWater(cell);
  water += 0.95 * inflow(cell);
  water = max(0.0, water - 0.95 * (ownFlow.x + ownFlow.y + ownFlow.z + ownFlow.w));
  imageStore(heightWaterSediment, cell, vec4(here.x, water, here.z, 1.0));
}
