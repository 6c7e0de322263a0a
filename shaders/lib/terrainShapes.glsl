// Starting landscapes of the terrain simulation, in cells of a 1024-wide grid
// (u runs 0..1024 whatever the grid's real size). Each returns (height, water).
#include "lib/valueNoise.glsl"

float terrainNoise(vec2 u, float frequency, float seed) { return fpn(vec3(u * frequency, seed)); }

float terrainDunes(vec2 u) {
  float ridges = abs(sin(u.x * 0.045 + 6.0 * terrainNoise(u, 0.05, 3.0)));
  return 3.0 + 4.0 * ridges + 1.5 * terrainNoise(u, 0.3, 5.0);
}

vec2 rollingHills(vec2 u) {
  float r = length(u - 512.0);
  float h = 6.0 + 5.0 * terrainNoise(u, 0.08, 1.0) + 1.5 * terrainNoise(u, 0.5, 2.0);
  // A raised rim keeps the water from running off the grid.
  h += 0.08 * max(0.0, r - 400.0);
  return vec2(h, 0.0);
}

vec2 dunesWithPools(vec2 u) {
  float h = terrainDunes(u);
  return vec2(h, max(0.0, 4.0 - h));
}

vec2 basin(vec2 u) {
  float r = length(u - 512.0);
  float border = smoothstep(250.0, 480.0, r) * (14.0 + 6.0 * terrainNoise(u, 0.15, 7.0));
  return vec2(2.0 + 1.5 * terrainNoise(u, 0.2, 8.0) + border, 0.0);
}

vec2 duneRiver(vec2 u) {
  float course = 512.0 + 140.0 * sin(u.y * 0.009) + 60.0 * terrainNoise(u.yy, 0.06, 9.0);
  float bank = smoothstep(12.0, 40.0, abs(u.x - course));
  float h = mix(1.0, terrainDunes(u), bank);
  return vec2(h, max(0.0, 2.5 - h));
}

vec2 bigMountain(vec2 u) {
  float r = length(u - 512.0);
  float h = 40.0 * exp(-square(r / 260.0)) * (1.0 + 0.3 * terrainNoise(u, 0.1, 11.0));
  return vec2(h + 2.0 + terrainNoise(u, 0.6, 12.0), 0.0);
}

vec2 terrainShape(int method, vec2 u) {
  if (method == 1) return dunesWithPools(u);
  if (method == 2) return basin(u);
  if (method == 3) return duneRiver(u);
  if (method == 4) return bigMountain(u);
  return rollingHills(u);
}
