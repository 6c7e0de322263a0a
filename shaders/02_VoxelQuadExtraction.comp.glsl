#version 430
#include "prelude.glsl"
// Surface-net quads: a 30^3 voxel grid has 31^3 corners, and every corner
// owns the three edges that leave it along +x, +y and +z. Where the surface
// crosses an edge, the four voxels around that edge each hold one vertex of
// the surface; joining them gives a quad, appended as two triangles.
// Dispatch 31 x 3 x 1 groups: group x is the corner's x, group y the edge
// axis, and the 31 x 31 invocations the corner's y and z.

layout(local_size_x = 1, local_size_y = 31, local_size_z = 31) in;

// Indirect draw command; the first word is the index count.
layout(std430, binding = 0) buffer command { uint indexCount; uint commandRest[]; };
// Vertex index of each voxel, x fastest.
layout(std430, binding = 1) buffer voxels { uint voxelVertex[]; };  // read: the vertex index of each voxel, x fastest
layout(std430, binding = 2) buffer ind { uint indices[]; };
// Per axis and corner: where the surface crosses the edge, in -1..1 (its sign
// tells which way the surface faces); anything beyond means no crossing.
layout(std430, binding = 3) buffer edges { float edgeCrossing[]; };  // read: where the surface crosses each corner's edges

const int voxelsPerSide = 30;
const int cornersPerSide = 31;

uint voxelIndex(ivec3 v) { return uint((v.z * voxelsPerSide + v.y) * voxelsPerSide + v.x); }

void main() {
  ivec3 corner = ivec3(gl_WorkGroupID.x, gl_LocalInvocationID.y, gl_LocalInvocationID.z);
  int axis = int(gl_WorkGroupID.y);
  if (axis > 2) return;
  float w = edgeCrossing[((axis * cornersPerSide + corner.z) * cornersPerSide + corner.y) * cornersPerSide + corner.x];
  if (!(abs(w) <= 1.0)) return;
  // The two axes across the edge; the four voxels around it sit at offsets
  // 0 and -1 along each of them.
  ivec3 across1 = ivec3(0), across2 = ivec3(0);
  across1[(axis + 1) % 3] = 1;
  across2[(axis + 2) % 3] = 1;
  ivec3 base = corner - across1 - across2;
  // All four voxels around the edge must exist (this also keeps the edge's
  // far end inside the grid).
  if (any(lessThan(base, ivec3(0))) || any(greaterThan(corner, ivec3(voxelsPerSide - 1)))) return;
  uint a = voxelVertex[voxelIndex(base)];
  uint b = voxelVertex[voxelIndex(base + across1)];
  uint c = voxelVertex[voxelIndex(base + across1 + across2)];
  uint d = voxelVertex[voxelIndex(base + across2)];
  if (w < 0.0) {
    uint swap = b;
    b = d;
    d = swap;
  }
  uint first = atomicAdd(indexCount, 6u);
  indices[first + 0u] = a;
  indices[first + 1u] = b;
  indices[first + 2u] = c;
  indices[first + 3u] = a;
  indices[first + 4u] = c;
  indices[first + 5u] = d;
}
