// Surface materials of the raymarched scenes: an object reports a compact
// MaterialDef while the scene is evaluated, and a constructor turns it into a
// Material once per pixel. Needs the prelude with its scene additions.
#include "lib/hashNoise.glsl"
#include "lib/valueNoise.glsl"
#include "lib/color.glsl"

struct MaterialDef {
  int i;          // constructor id
  vec3 color;
  vec3 pos;       // where the pattern is evaluated, in the object's own frame
  float scale;    // pattern scale
  vec4 params;    // constructor-specific
};

struct Material {
  vec3 color;
  float metallic;
  float roughness;
  vec3 emission;
  float clearcoat;
  vec3 sssColor;
  float height;   // height-map value for normal perturbation
};

struct MaterialConditions {
  vec3 pos;
  vec3 n;
  vec3 v;          // towards the viewer
  float pixelsize; // footprint of one pixel at pos
};

Material defaultMaterial() { return Material(vec3(1.0), 0.0, 0.3, vec3(0.0), 0.0, vec3(0.0), 0.0); }

// The shaded point, for the constructors whose look depends on the view.
MaterialConditions globalMaterialConditions = MaterialConditions(vec3(0.0), vec3(1.0), vec3(1.0), 1.0);

vec3 noise3f3(vec3 p) {
  ivec3 ip = ivec3(floor(p));
  float r = float(noise1i(ip.x + 57 * ip.y + 113 * ip.z));
  return vec3(r / 1073741824.0 - 0.5, fract(r / 1073741.0) - 0.5, fract(r / 23456.0) - 0.5);
}

vec3 noise3f3_high(vec3 p) { return noise3f3(p + 100.0 * noise3f3(p.zxy)); }

vec3 hsv2rgb_smooth(vec3 c) {
  vec3 rgb = clamp(abs(mod(6.0 * c.x + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  rgb = rgb * rgb * (3.0 - 2.0 * rgb);
  return c.z * mix(vec3(1.0), rgb, c.y);
}

Material mixMaterials(Material m1, Material m2, float bias) {
  return Material(mix(m1.color, m2.color, bias), mix(m1.metallic, m2.metallic, bias),
                  mix(m1.roughness, m2.roughness, bias), mix(m1.emission, m2.emission, bias),
                  mix(m1.clearcoat, m2.clearcoat, bias), mix(m1.sssColor, m2.sssColor, bias),
                  mix(m1.height, m2.height, bias));
}

// Cellular noise over a jittered grid: (nearest feature distance, second
// nearest, a 0..1 hash of the nearest cell). Manhattan distance cuts the
// cells along the axes, which the maze pattern wants.
vec3 sceneVoronoi(vec3 p, bool manhattan) {
  vec3 cell = floor(p);
  vec3 f = p - cell;
  float d1 = 8.0, d2 = 8.0, id = 0.0;
  for (int k = 0; k < 27; ++k) {
    vec3 o = vec3(k % 3, (k / 3) % 3, k / 9) - 1.0;
    vec3 h = noise3f3(cell + o);
    vec3 delta = o + fract(h) - f;
    float d = manhattan ? dot(abs(delta), vec3(1.0)) : length(delta);
    if (d < d1) {
      d2 = d1;
      d1 = d;
      id = fract(h.x * 0.5 + 0.25);
    } else if (d < d2) {
      d2 = d;
    }
  }
  return vec3(d1, d2, id);
}

// params (metallic, roughness, height amount, w): w up to 1 greys the
// surface, above 1 it glows in its own colour.
Material makeGenericMaterial(MaterialDef def) {
  Material m = defaultMaterial();
  float w = def.params.w;
  m.color = mix(def.color, vec3(0.5), saturate(w));
  m.emission = max(0.0, w - 1.0) * def.color;
  m.metallic = def.params.x;
  m.roughness = def.params.y;
  m.clearcoat = 0.0;
  m.height = fpn(def.pos * def.scale * 200.0) * def.params.z * 0.01;
  return m;
}

Material makeEmissiveMaterial(MaterialDef def) {
  Material m = defaultMaterial();
  m.color = vec3(0.0);
  m.metallic = 1.0;
  m.roughness = 1.0;
  m.emission = def.color;
  return m;
}

// params.x: how much of the paint has flaked off (0..1).
Material makeOldPaint(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  vec3 flakes = sceneVoronoi(p * 6.0, false);
  float border = flakes.y - flakes.x;
  float painted = step(def.params.x, flakes.z);
  float brush = fpn(p * vec3(300.0, 8.0, 8.0));
  float crack = 1.0 - smoothstep(0.0, 0.04, border);
  float edgeDarkening = 1.0 - 0.6 * (1.0 - smoothstep(0.0, 0.15, border));
  Material paint = defaultMaterial();
  paint.color = def.color * (0.9 + 0.1 * brush) * edgeDarkening;
  paint.roughness = 0.55 + 0.1 * brush;
  paint.height = 0.004 + 0.001 * brush;
  Material metal = defaultMaterial();
  metal.color = vec3(0.35, 0.2, 0.1) * (0.7 + 0.3 * fpn(p * 40.0));
  metal.metallic = 0.7;
  metal.roughness = 0.75;
  Material m = mixMaterials(metal, paint, painted * (1.0 - crack));
  m.height -= 0.002 * crack;
  return m;
}

// params.y: roughness of the clean metal; params.x: amount of dirt.
Material makeDirtyMetal(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  float spots = smoothstep(0.1, 0.5, fpn(p * 30.0) + def.params.x - 0.5);
  Material m = defaultMaterial();
  m.color = def.color * (1.0 - 0.6 * spots);
  m.metallic = 1.0 - 0.7 * spots;
  m.roughness = mix(def.params.y, 0.9, spots);
  m.height = 0.002 * spots;
  return m;
}

// params.x: emission strength; each cell of the pattern glows by its own amount.
Material makeEmissivePlastic(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  float glow = fract(noise3f(p * 4.0));
  Material m = defaultMaterial();
  m.color = def.color;
  m.roughness = 0.4;
  m.emission = def.color * glow * glow * def.params.x;
  return m;
}

// Rings around the object's y axis, radial streaks, and the grain as height.
Material makeWoodMaterial(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  float radius = length(p.xz) * 20.0 + 2.0 * fpn(p * vec3(60.0, 8.0, 60.0));
  float ring = smoothstep(0.0, 0.8, fract(radius)) * (1.0 - smoothstep(0.8, 1.0, fract(radius)));
  float streak = fpn(vec3(atan(p.z, p.x) * 80.0, p.y * 6.0, radius * 0.2));
  float grain = ring * 0.8 + 0.2 * streak;
  Material m = defaultMaterial();
  m.color = mix(def.color * 0.45, def.color, grain);
  m.roughness = mix(0.7, 0.45, grain);
  m.height = 0.003 * grain;
  return m;
}

// Diamond plate: a grid of raised, alternately oriented lozenges.
Material makeMetalFloorMaterial(MaterialDef def) {
  vec2 q = def.pos.xz * def.scale * 10.0;
  vec2 cell = pMod2(q, vec2(1.0));
  if (mod(cell.x + cell.y, 2.0) == 1.0) q = q.yx;
  R45(q);
  float lozenge = length(q * vec2(1.0, 4.0));
  float bump = 1.0 - smoothstep(0.25, 0.35, lozenge);
  Material m = defaultMaterial();
  m.color = def.color;
  m.metallic = 1.0;
  m.roughness = mix(0.45, 0.25, bump);
  m.height = 0.004 * bump;
  return m;
}

// Voronoi stones with grout, dirt that runs down slopes, and wet patches
// (params.x) that darken, smooth and clear-coat the surface.
Material makeStoneMaterial(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  vec3 stones = sceneVoronoi(p * 3.0, false);
  float grout = 1.0 - smoothstep(0.02, 0.08, stones.y - stones.x);
  float slope = 1.0 - abs(globalMaterialConditions.n.y);
  float streaks = slope * smoothstep(0.0, 0.6, fpn(p * vec3(40.0, 2.0, 40.0)));
  float wet = smoothstep(0.0, 0.2, fpn(p * 4.0) + def.params.x - 0.5);
  Material m = defaultMaterial();
  m.color = def.color * (0.7 + 0.3 * stones.z) * (1.0 - 0.5 * grout) * (1.0 - 0.5 * streaks);
  m.color *= 1.0 - 0.4 * wet;
  m.roughness = mix(mix(0.8, 0.95, grout), 0.15, wet);
  m.clearcoat = wet;
  m.height = 0.005 * (1.0 - grout) + 0.001 * fpn(p * 80.0);
  return m;
}

float mazeLines(vec2 uv) {
  vec2 cell = floor(uv);
  vec2 f = fract(uv) - 0.5;
  if (fract(noise3f(vec3(cell, 7.0))) > 0.5) f.x = -f.x;
  float d = abs(f.x + f.y) * 0.7071;
  d = min(d, abs(abs(f.x + f.y) - 1.0) * 0.7071);
  return 1.0 - smoothstep(0.06, 0.1, d);
}

// A maze on each axis plane, weighted by the normal, with the cells of a
// Manhattan Voronoi pattern shifting it from region to region.
Material makeMazeMaterial(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  vec3 regions = sceneVoronoi(p * 0.5, true);
  vec3 q = p * 8.0 + 17.0 * regions.z;
  vec3 w = abs(globalMaterialConditions.n);
  w /= max(w.x + w.y + w.z, 1e-4);
  float maze = w.x * mazeLines(q.yz) + w.y * mazeLines(q.xz) + w.z * mazeLines(q.xy);
  float cut = smoothstep(0.0, 0.05, regions.y - regions.x);
  maze *= cut;
  Material m = defaultMaterial();
  m.color = mix(def.color * 0.2, def.color, maze);
  m.metallic = maze;
  m.roughness = mix(0.8, 0.3, maze);
  m.height = 0.003 * maze;
  return m;
}

// Bronze with dents and scratches, blended towards dirt (params.x).
Material makeBronzeMaterial(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  Material bronze = defaultMaterial();
  bronze.color = vec3(0.8, 0.5, 0.25);
  bronze.metallic = 1.0;
  float dents = pn(p * 12.0);
  vec2 s = p.xz * 40.0;
  R(s, 0.6);
  float scratch = 1.0 - smoothstep(0.0, 0.04, abs(fract(s.x + 0.3 * fpn(p * 20.0)) - 0.5));
  scratch *= step(0.6, fract(noise3f(vec3(floor(s.x), 3.0, 5.0))));
  bronze.roughness = mix(0.3, 0.15, scratch);
  bronze.height = 0.002 * dents - 0.001 * scratch;
  Material dirt = defaultMaterial();
  dirt.color = def.color * 0.3;
  dirt.roughness = 0.9;
  dirt.height = bronze.height;
  float dirtAmount = saturate(smoothstep(0.0, 0.4, fpn(p * 10.0) + def.params.x - 0.5));
  return mixMaterials(bronze, dirt, dirtAmount);
}

// Clear-coated paint with metallic flakes that glint, and a hue that drifts
// (by params.x) as the view grazes the surface.
Material makeCarPaintMaterial(MaterialDef def) {
  vec3 p = def.pos * def.scale;
  float facing = saturate(dot(globalMaterialConditions.n, globalMaterialConditions.v));
  vec3 hsv = rgb2hsv(def.color);
  hsv.x = fract(hsv.x + def.params.x * (1.0 - facing));
  vec3 flake = noise3f3_high(floor(p * 800.0));
  float glint = step(0.97, fract(flake.x + dot(flake.yz, globalMaterialConditions.v.xy)));
  Material m = defaultMaterial();
  m.color = hsv2rgb_smooth(hsv);
  m.metallic = 0.5 + 0.5 * glint;
  m.roughness = mix(0.35, 0.05, glint);
  m.clearcoat = 1.0;
  return m;
}

// Tilts the normal by the screen-space gradient of the height map; the tilt
// is limited so that a steep height step cannot flip the surface over.
vec3 CalculateSurfaceNormal(vec3 position, vec3 n, float height) {
  vec3 dpdx = dFdx(position);
  vec3 dpdy = dFdy(position);
  float dhdx = dFdx(height);
  float dhdy = dFdy(height);
  vec3 r1 = cross(dpdy, n);
  vec3 r2 = cross(n, dpdx);
  vec3 g = (r1 * dhdx + r2 * dhdy) / dot(dpdx, r1);
  vec3 perturbed = normalize(n - g);
  float along = dot(perturbed, n);
  if (along < acos(TAU / 8.0)) perturbed = 0.5 * (n + normalize(perturbed - n * along));
  return perturbed;
}
