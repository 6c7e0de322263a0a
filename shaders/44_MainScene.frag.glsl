#version 430
#include "prelude.glsl"
#include "lib/sceneSdf.glsl"
// The show's raymarched scene. One program, three roles chosen by the pass
// index: the geometry pass traces the distance field and fills the G-buffer,
// the deferred pass lights that G-buffer (or draws the sky), and the boost
// pass estimates depth alone by cone tracing.
// The passes come from the shared marcher; this file holds the scene itself.
#include "lib/sceneMarcher.glsl"

layout(location = 51) uniform float main_shading_lightprobeRadius = 1000.0;  // no effect

// Two crossed boxes mirrored eightfold about the vertical axis, joined by
// columns, with a grid of mirror-like windows.
float sceneSDF(vec3 p) {
  vec3 q = abs(p);
  if (q.x > q.z) q.xz = q.zx;
  float building1 = fBox(q, test_params.xyz);
  float building2 = fBox(q, test_params.zwx);
  float building = fOpUnionColumns(building1, building2, abs(test_params.x - test_params.z), 3.0);
  float windowness = 0.0;
  if (globalEvalMaterial) {
    vec3 cell = p;
    pMod3(cell, vec3(0.1));
    windowness = 20.0 * vmax(cell) <= 0.5 ? 1.0 : 0.0;
  }
  minMat(building, MaterialDef(0, test_colorA, p, 1.0, vec4(windowness, 0.85 * (1.0 - windowness), 0.0, 0.0)));
  return building;
}

Material sceneMaterialDef(MaterialDef def) {
  switch (def.i) {
    case 0:
    case 4: return makeGenericMaterial(def);
    case 1: return makeOldPaint(def);
    case 2: return makeDirtyMetal(def);
    case 3: return makeEmissivePlastic(def);
    case 5: return makeWoodMaterial(def);
    case 6: return makeMetalFloorMaterial(def);
    case 7: return makeStoneMaterial(def);
    case 8: return makeMazeMaterial(def);
    case 9: return makeBronzeMaterial(def);
    case 10: return makeCarPaintMaterial(def);
    case 23: return makeEmissiveMaterial(def);
  }
  return defaultMaterial();
}

MaterialDef sceneRaytraceMaterial(vec3 p) {
  vec3 local = p - fontplane_pos;
  R(local.xz, fontplane_rot);
  return MaterialDef(0, fontplane_color, local, 1.0, vec4(0.0));
}

// Orthographic rays start on the camera plane itself.
float sceneOrthoNearOffset() { return 0.0; }

// The analytic lights reach every point unshadowed.
void sceneShadows(inout vec3 analytic, vec3 p, vec3 n, vec3 v, vec3 albedo, float metallic, float roughness) {}
