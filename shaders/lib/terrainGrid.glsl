// Cell addressing of the terrain simulation: every work group of 32x32
// invocations walks one row of 1024 cells, so a dispatch of 32x32 groups
// covers a 1024 x 1024 grid.
const int terrainRowLength = 1024;

ivec2 terrainCell() {
  int id = 32 * 32 * int(gl_WorkGroupID.x) + 32 * 32 * (terrainRowLength / 32) * int(gl_WorkGroupID.y) +
           int(gl_LocalInvocationIndex);
  return ivec2(id % terrainRowLength, id / terrainRowLength);
}

bool insideGrid(ivec2 cell, ivec2 size) { return all(greaterThanEqual(cell, ivec2(0))) && all(lessThan(cell, size)); }

// The four neighbours in the order of the outflow channels: -x, +x, -y, +y.
const ivec2 terrainNeighbours[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
