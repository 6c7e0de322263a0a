#version 430
#include "prelude.glsl"
#include "lib/sceneSdf.glsl"
// The stylized raymarched scene: three crossed boxes joined by stair and
// column blends, ruled by grid lines that carry coloured pulses. The same
// three roles as the main scene, chosen by the pass index: geometry pass,
// deferred pass (with soft sun shadows), and the cone-traced depth pass.
// The passes come from the shared marcher; this file holds the scene itself.
#include "lib/sceneMarcher.glsl"
#include "lib/stylizedMaterial.glsl"

// Orthographic rays start this far behind the camera plane, so that objects
// the plane cuts through are seen whole.
layout(location = 46) uniform float main_marcher_orthoNearOffset = 0.0;  // how far behind the camera plane orthographic rays start

// Soft shadows of the sun, traced in the deferred pass.
layout(location = 20) uniform float main_shading_shadowSteps = 32.0;  // steps of the sun's shadow march; below 1: no shadows
layout(location = 21) uniform float main_shading_shadowSoftness = 16.0;  // higher is sharper
layout(location = 22) uniform float main_shading_shadowBias = 0.01;  // where the march starts, off the surface
layout(location = 23) uniform float main_shading_shadowStrength = 1.0;  // 0 to 1: how much sunlight a shadow takes away

layout(location = 600) uniform vec3 geometry_numStairs = vec3(10.0, 5.0, 5.0);  // steps of the stair blends between the boxes
layout(location = 601) uniform float geometry_columniness = 0.0;  // 0 stairs to 1 columns where the boxes meet
layout(location = 602) uniform vec3 geometry_boxsizeOffset;  // added to the boxes' half sizes
layout(location = 603) uniform vec3 geometry_rotation;  // turn of each box from the last, in radians about x, y, z
layout(location = 604) uniform vec3 geometry_blendSizeOffset;  // added to the size of the blends, from 1

// One step of the boxes' rotation; applied k times for box k.
vec3 rotateStep(vec3 p) {
  R(p.yz, geometry_rotation.x);
  R(p.zx, geometry_rotation.y);
  R(p.xy, geometry_rotation.z);
  return p;
}

// Stair-stepped union of a and b over a seam of radius r with n steps.
float fOpUnionStairs(float a, float b, float r, float n) {
  float s = r / n;
  float u = b - r;
  return min(min(a, b), 0.5 * (u + a + abs(mod(u - a + s, 2.0 * s) - s)));
}

float blendBoxes(float a, float b, float r, float n) {
  return mix(fOpUnionStairs(a, b, r, n), fOpUnionColumns(a, b, r, n), geometry_columniness);
}

float sceneSDF(vec3 p) {
  vec3 q0 = p;
  vec3 q1 = rotateStep(q0);
  vec3 q2 = rotateStep(q1);
  float box0 = fBox(q0, vec3(1.0, 4.0, 9.0) + geometry_boxsizeOffset);
  float box1 = fBox(q1, vec3(9.0, 1.0, 4.0) + geometry_boxsizeOffset);
  float box2 = fBox(q2, vec3(4.0, 9.0, 1.0) + geometry_boxsizeOffset);
  vec3 r = max(vec3(0.01), 1.0 + geometry_blendSizeOffset);
  vec3 n = max(floor(geometry_numStairs), vec3(1.0));
  float d = min(min(blendBoxes(box0, box1, r.x, n.x), blendBoxes(box1, box2, r.y, n.y)), blendBoxes(box2, box0, r.z, n.z));
  if (globalEvalMaterial) {
    // The pattern follows the nearest box's own frame.
    float nearest = min(min(box0, box1), box2);
    float box = nearest == box0 ? 0.0 : (nearest == box1 ? 1.0 : 2.0);
    vec3 local = box == 0.0 ? q0 : (box == 1.0 ? q1 : q2);
    minMat(d, MaterialDef(23, style_material_color, local, 1.0, vec4(box, 0.0, 0.0, 0.0)));
  } else {
    minMat(d, MaterialDef(23, style_material_color, p, 1.0, vec4(0.0)));
  }
  return d;
}

Material sceneMaterialDef(MaterialDef def) {
  switch (def.i) {
    case 0: return makeGenericMaterial(def);
    case 1: return makeEmissiveMaterial(def);
    case 23: {
      vec3 objectNormal = globalMaterialConditions.n;
      for (int k = 0; k < int(def.params.x); ++k) objectNormal = rotateStep(objectNormal);
      return makeStylized(def, objectNormal);
    }
  }
  return defaultMaterial();
}

MaterialDef sceneRaytraceMaterial(vec3 p) {
  vec3 local = p - fontplane_pos;
  R(local.xz, fontplane_rot);
  return MaterialDef(1, fontplane_color, local, 1.0, vec4(0.0));
}

float sceneOrthoNearOffset() { return main_marcher_orthoNearOffset; }

// How much of the sun a point sees: a soft-shadow march towards the sun that
// keeps the narrowest opening of the cone, 1 when shadows are off.
float sunVisibility(vec3 p, vec3 n) {
  int steps = int(main_shading_shadowSteps);
  if (steps < 1) return 1.0;
  vec3 toSun = normalize(computeSunDir());
  vec3 o = p + n * main_shading_shadowBias;
  float visibility = 1.0;
  float t = main_shading_shadowBias;
  for (int k = 0; k < steps; ++k) {
    float d = f(o + toSun * t);
    visibility = min(visibility, main_shading_shadowSoftness * d / t);
    if (visibility < 0.001 || t > main_marcher_drawDistance) break;
    t += clamp(d, 0.01, 10.0);
  }
  return saturate(visibility);
}

// The sun's share of what `shade` returns as analytic light, for the same
// surface, so that a shadow can take it away again.
vec3 sunLight(vec3 p, vec3 n, vec3 v, vec3 albedo, float metallic, float roughness) {
  float dotNV = saturate(dot(n, v));
  if (main_shading_decreaseGrazingRoughness > 0.0) {
    float g = pow(1.0 - dotNV, 4.0);
    roughness = mix(roughness, min(roughness, 1.0 - g), 0.5);
    roughness = 0.5 * roughness + 0.5 * pow(roughness, 1.0 + g);
  }
  float ao = 1.0 - main_shading_ssao_Strength * (1.0 - pow(1.0, main_shading_ssao_Falloff));
  float specularOcclusion = saturate(pow(dotNV + ao, roughness) - 1.0 + ao);
  float metal = smoothstep(0.3, 1.0, metallic);
  vec3 diffuseColor = albedo * square(1.0 - metal);
  vec3 specularColor = mix(vec3(1.0 - pow(metal, 0.15)), albedo, metal);
  LightSurface s = lightSurface(p, n, v, diffuseColor, specularColor * specularOcclusion, roughness, metallic);
  return brdf_DirectionalLight(s, computeSunDir(), 0.003, sun_color, sun_strength);
}

void sceneShadows(inout vec3 analytic, vec3 p, vec3 n, vec3 v, vec3 albedo, float metallic, float roughness) {
  float shadow = main_shading_shadowStrength * (1.0 - sunVisibility(p, n));
  if (shadow > 0.0) analytic -= shadow * sunLight(p, n, v, albedo, metallic, roughness);
}
