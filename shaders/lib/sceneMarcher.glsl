// The frame that the raymarched scene programs share: their G-buffer
// outputs and inputs, the camera and marcher parameters, the sphere tracer,
// the three passes (geometry, deferred, cone-traced depth) and main().
// A program that includes this supplies its scene by defining the functions
// declared under "Supplied by the scene" below, anywhere after the include.
#include "lib/sceneSdf.glsl"
#include "lib/hammersley.glsl"
#include "lib/sceneMaterials.glsl"
#include "lib/sceneLighting.glsl"

in vec2 vp;

layout(location = 0) out vec4 out_colorDepth;
layout(location = 1) out vec4 out_normalMetallic;
layout(location = 2) out vec4 out_emissiveRoughness;
layout(location = 3) out vec4 outClearcoatnormalClearcoat;

layout(binding = 0) uniform sampler2D Font;  // the text, in red, for the text plane
layout(binding = 1) uniform sampler2D gbuffer_colorDepth;  // G-buffer colour and distance, for the lighting pass
layout(binding = 2) uniform sampler2D gbuffer_normalMetallic;  // G-buffer normal and metalness
layout(binding = 3) uniform sampler2D gbuffer_emissiveRoughness;  // G-buffer emission and roughness
layout(binding = 4) uniform sampler2D inClearcoatnormalClearcoat;  // G-buffer clear-coat normal and amount

layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 1000) uniform vec2 pixelSize;
layout(location = 1013) uniform int frameno;
layout(location = 1023) uniform float deferredPassIndexFloat = 0.0;  // the pass: 1 depth estimate, 2 geometry, 5 lighting
layout(location = 1001) uniform float lightprobeAcquisition;

layout(location = 10) uniform float main_marcher_numSteps = 80.0;  // most steps of the geometry march
layout(location = 11) uniform float main_marcher_drawDistance = 1000.0;  // distance of the sky, in world units
layout(location = 12) uniform float main_marcher_nearSphere = 0.0;  // no effect
layout(location = 13) uniform float main_marcher_stepsizeFactor = 1.0;  // scales every step of the march
layout(location = 14) uniform float main_marcher_SORomega = 1.0;  // over-relaxation of the march; 1: none
layout(location = 15) uniform float main_marcher_errorSmoothingIterations = 3.0;  // steps that settle a hit on the pixel's footprint
layout(location = 25) uniform float main_marcher_maxError = 10.0;  // misses closer than this many pixel sizes still count as hits
layout(location = 26) uniform float main_shading_normalRadius = 1.0;  // spacing of the normal's samples, in pixel sizes

layout(location = 892) uniform vec3 fontplane_pos = vec3(0.0, 0.0, 0.0);  // where the text plane stands
layout(location = 893) uniform float fontplane_rot = 0.0;  // turns the text plane about the vertical, in radians
layout(location = 894) uniform float fontplane_scale = 1.0;  // size of the text on its plane
layout(location = 896) uniform vec3 fontplane_color = vec3(0.0, 0.0, 0.0);  // colour of the text
layout(location = 897) uniform float fontplane_enabled = 0.0;  // 0.5 or more: the text plane is drawn

layout(location = 24) uniform float main_debug_mode = 0.0;  // 2 to 4 or 9: colour unlit, 4.5: four G-buffer views, 8: distance rings
layout(location = 32) uniform float main_debug_syncOverlay = 0.0;  // no effect
layout(location = 19) uniform float main_env_airClarity = 10.0;  // no effect
layout(location = 27) uniform vec3 main_env_fogColor = vec3(0.05, 0.1, 0.15);  // no effect
layout(location = 29) uniform float main_env_cubemapRoughness = 0.3;  // blur of the environment behind the scene, 0 to 1
layout(location = 30) uniform vec3 main_env_cubemapMultiplier = vec3(1.0, 1.0, 1.0);  // scales the environment behind the scene
layout(location = 34) uniform float main_env_useSkydome = 0.0;  // above 0: the analytic sky behind the scene, not the environment
layout(location = 53) uniform float main_marcher_groundplane = 0.0;  // height of the ground plane
layout(location = 42) uniform float main_marcher_groundplaneOnly = 0.0;  // above 0: only the ground plane is drawn
layout(location = 43) uniform float main_marcher_boostSteps = 96.0;  // most steps of the depth-estimate pass
layout(location = 44) uniform float main_marcher_orthoPerspective = 0.0;  // 0 perspective to 1 orthographic
layout(location = 45) uniform float main_marcher_orthoFovDistance = 100.0;  // distance that sets the orthographic view's size
layout(location = 18) uniform float main_shading_edgeRoughnessFake = 5.0;  // roughens surfaces where the distance field is poor
layout(location = 38) uniform float main_shading_useSurfaceNormals = 1.0;  // above 0: materials' height maps tilt the normals
layout(location = 39) uniform float main_shading_doTemporalAA = 1.0;  // above 0: the rays are jittered for temporal antialiasing
layout(location = 40) uniform float main_shading_strengthTemporalAA = 1.0;  // no effect

layout(location = 200) uniform float test_roughness = 0.3;  // no effect
layout(location = 201) uniform vec3 test_colorA = vec3(0.2, 0.2, 0.2);  // main scene: colour of the buildings
layout(location = 202) uniform vec3 test_LightColor = vec3(300.0, 300.0, 300.0);  // no effect
layout(location = 203) uniform float test_LightRainbow = 0.0;  // no effect
layout(location = 204) uniform vec4 test_params = vec4(0.5, 0.5, 0.5, 0.5);  // main scene: half sizes of the two buildings, xyz and zwx
layout(location = 205) uniform vec3 test_floorColor = vec3(0.1, 0.1, 0.1);  // colour of the ground plane
layout(location = 206) uniform float test_floorMetallic = 0.0;  // metalness of the ground plane
layout(location = 207) uniform float test_floorRoughness = 0.6;  // roughness of the ground plane
layout(location = 208) uniform float test_floorBump = 0.1;  // bumpiness of the ground plane

const int BOOST = 1;
const int GEOMETRY = 2;
const int DEFERRED = 5;

struct Trace {
  float dist;
  float relativeIterations;
  float error;  // distance to the surface over distance along the ray, at the accepted point
};

struct Ray {
  vec3 o;
  vec3 d;
  vec3 c;  // direction in camera space
  vec2 sc;
  float pixelRadius;
};

float nearestDistance;
MaterialDef nearestMaterialDef;
bool globalEvalMaterial;
Material globalMaterial = defaultMaterial();

// Supplied by the scene.
// Its distance field; every part reports itself through minMat, so that the
// nearest part's material is known when globalEvalMaterial is set.
float sceneSDF(vec3 p);
// The surface a material definition stands for.
Material sceneMaterialDef(MaterialDef def);
// The material of the text plane at p.
MaterialDef sceneRaytraceMaterial(vec3 p);
// How far orthographic rays start behind the camera plane.
float sceneOrthoNearOffset();
// Takes away from the analytic light what the scene's shadows block.
void sceneShadows(inout vec3 analytic, vec3 p, vec3 n, vec3 v, vec3 albedo, float metallic, float roughness);

void minMat(float distance, MaterialDef def) {
  if (distance < nearestDistance) {
    nearestDistance = distance;
    if (globalEvalMaterial) nearestMaterialDef = def;
  }
}

float F(vec3 p, bool recordMaterial, bool forGradient) {
  nearestDistance = 10000000.0;
  globalEvalMaterial = recordMaterial;
  sceneSDF(p);
  return nearestDistance;
}

float f(vec3 p) { return F(p, false, false); }
float fGradient(vec3 p) { return F(p, false, true); }
float fMaterial(vec3 p) { return F(p, true, false); }

// The text plane, local z = 0 in its own frame, lit where the red channel of
// the font image is above one half. Returns the distance or INFINITY.
float raytraceFontPlane(vec3 o, vec3 d, out vec3 normal) {
  normal = vec3(1.0, 0.0, 0.0);
  R(normal.xy, -fontplane_rot);
  if (fontplane_enabled < 0.5) return INFINITY;
  o -= fontplane_pos;
  R(o.xz, fontplane_rot);
  R(d.xz, fontplane_rot);
  float ratio = o.z / d.z;
  vec2 tc = (o - ratio * d).xy / fontplane_scale;
  // Sampled before the tests so that the lookup stays in uniform control flow.
  float ink = texture(Font, tc).r;
  if (ratio > 0.0) return INFINITY;
  if (ink > 0.5 && tc.x > 0.0 && tc.x < 1.0 && tc.y > 0.0 && tc.y < 1.0) return -ratio;
  return INFINITY;
}

float sceneRaytrace(vec3 o, vec3 d, out vec3 normal) { return raytraceFontPlane(o, d, normal); }

MaterialDef sceneGroundplaneMaterial(vec3 p) {
  return MaterialDef(0, test_floorColor, p, 1.0, vec4(test_floorMetallic, test_floorRoughness, test_floorBump, 0.0));
}

// Sphere tracing that keeps the sample where the surface comes closest to
// filling the pixel's cone; over-relaxation is on when the omega uniform
// exceeds 1, and falls back to a plain step whenever it overshoots.
Trace sphereTrace(vec3 o, vec3 d, int numSteps, float pixelRadius, float maxTrace, float nearSphere) {
  float omega = main_marcher_SORomega;
  bool relaxed = omega > 1.0;
  float t = nearSphere;
  float candidateT = nearSphere;
  float candidateError = INFINITY;
  float previousRadius = 0.0;
  float stepLength = 0.0;
  float i = 0.0;
  for (int k = 0; k < numSteps; ++k) {
    float signedRadius = f(o + d * t);
    float radius = abs(signedRadius);
    bool fail = false;
    if (!relaxed) {
      stepLength = signedRadius;
    } else {
      fail = radius + previousRadius < stepLength;
      if (fail) {
        stepLength -= omega * stepLength;
        omega = 1.0;
      } else {
        // Before the first step there is no step to compare with; omega stays at its top.
        float growth = stepLength != 0.0 ? max((radius - previousRadius) / stepLength, 0.0) : 0.0;
        omega = clamp(growth + omega, 1.0, main_marcher_SORomega);
        stepLength = signedRadius * omega;
      }
    }
    previousRadius = radius;
    float error = radius / t;
    if (!fail && error < candidateError) {
      candidateT = t;
      candidateError = error;
    }
    if ((!fail && error < pixelRadius) || t > main_marcher_drawDistance) break;
    t += stepLength * main_marcher_stepsizeFactor;
    if (t >= maxTrace) return Trace(maxTrace, i, 0.0);
    if (t > main_marcher_drawDistance) {
      candidateT = main_marcher_drawDistance;
      candidateError = 0.0;
      break;
    }
    i = float(k + 1) / float(numSteps);
  }
  if (candidateError > pixelRadius * main_marcher_maxError) {
    candidateT = min(main_marcher_drawDistance, maxTrace);
    candidateError = 0.0;
  }
  return Trace(candidateT, i, candidateError);
}

// Slides the hit along the ray until the surface distance equals the pixel
// footprint there, which steadies the silhouette from frame to frame.
void smoothErrorAlongDirection(inout vec3 p, vec3 o, vec3 d, float pixelRadius, inout float error) {
  int iterations = int(main_marcher_errorSmoothingIterations);
  for (int k = 0; k < iterations; ++k) {
    p -= d * (error - f(p));
    error = pixelRadius * distance(o, p);
  }
}

// Central differences, deliberately not divided by 2e: the length tells how
// far the field is from a true distance (gradientError).
vec3 gradient(vec3 p, float e, out float gradientError) {
  vec2 k = vec2(e, 0.0);
  vec3 n = vec3(fGradient(p + k.xyy) - fGradient(p - k.xyy), fGradient(p + k.yxy) - fGradient(p - k.yxy),
                fGradient(p + k.yyx) - fGradient(p - k.yyx));
  float len = length(n);
  gradientError = len - 2.0 * e;
  return len > 0.5 * e ? n / len : vec3(1.0, 0.0, 0.0);
}

Ray setUpRay(int pass) {
  Ray ray;
  vec2 resolution = 1.0 / pixelSize;
  ray.sc = vp * vec2(resolution.x / resolution.y, 1.0);
  if (main_shading_doTemporalAA > 0.0 && pass != BOOST)
    ray.sc += modifiedHammersley(uint(frameno), 64u) * (1.0 / resolution.y);
  vec3 u = cross(cam_dir, cam_up);
  vec3 v = cam_up;
  vec3 w = -cam_dir;
  float halfFov = tan(0.5 * 3.1415 * cam_fov / 180.0);
  ray.pixelRadius = halfFov / resolution.y;

  vec3 perspectiveC = normalize(vec3(ray.sc, -1.0 / tan(cam_fov * PI / 360.0)));
  vec3 perspectiveD = normalize(u * perspectiveC.x + v * perspectiveC.y + w * perspectiveC.z);
  float s = 0.5 * halfFov * main_marcher_orthoFovDistance;
  vec3 orthoO = cam_pos + s * ray.sc.x * normalize(u) + s * ray.sc.y * normalize(v);
  vec3 orthoC = vec3(0.0, 0.0, -1.0);
  vec3 orthoD = normalize(-w);

  float blend = saturate(main_marcher_orthoPerspective);
  orthoO -= sceneOrthoNearOffset() * orthoD;
  ray.o = mix(cam_pos, orthoO, main_marcher_orthoPerspective);
  ray.c = mix(perspectiveC, orthoC, blend);
  ray.d = mix(perspectiveD, orthoD, blend);
  return ray;
}

void geometryPass(Ray ray) {
  vec3 o = ray.o, d = ray.d;
  float pixelRadius = ray.pixelRadius;
  float nearSphere = 0.001;
  int numSteps = int(main_marcher_numSteps);
  float tGround = INFINITY;
  if (d.y < 0.0) {
    tGround = (o.y - main_marcher_groundplane) / -d.y;
    nearSphere = min(nearSphere, tGround);
  }
  nearestMaterialDef = MaterialDef(0, vec3(1.0), vec3(0.0), 1.0, vec4(0.0));
  vec3 textNormal;
  float tText = sceneRaytrace(o, d, textNormal);
  Trace trace = sphereTrace(o, d, numSteps, pixelRadius, min(tText, tGround), nearSphere);
  if (main_marcher_groundplaneOnly > 0.0) {
    trace.dist = tGround;
    trace.error = 0.0;
  }
  bool groundHit = abs(trace.dist - tGround) / trace.dist < 0.0001;
  bool textHit = tText < 0.9 * INFINITY && trace.dist >= 0.999 * tText;
  if (textHit) trace.dist = tText;
  // Pixels that miss go down the hit path too and are written over at the
  // end: the derivatives on that path are defined only when every pixel of a
  // quad takes it, and silhouettes are where the quads mix.
  bool missed = !(trace.dist < main_marcher_drawDistance);

  vec3 p = o + d * trace.dist;
  float distanceBeforeRefinement = trace.dist;
  vec3 n;
  float gradientError = 0.0;
  if (textHit) {
    n = textNormal;
  } else if (groundHit) {
    n = vec3(0.0, 1.0, 0.0);
  } else {
    smoothErrorAlongDirection(p, o, d, pixelRadius, trace.error);
    trace.dist = distance(o, p);
    float e = max(max(0.0001, abs(trace.error) * 0.1), distanceBeforeRefinement * pixelRadius * main_shading_normalRadius);
    n = gradient(p, e, gradientError);
    fMaterial(p);
  }

  globalMaterialConditions = MaterialConditions(p, n, -d, distanceBeforeRefinement * pixelRadius);
  vec3 m = nearestMaterialDef.pos;
  float surfaceNormalFail = square(max(max(length(dFdx(n)), length(dFdy(n))),
                                       max(length(dFdx(m)), length(dFdy(m))) / trace.dist));

  if (groundHit) nearestMaterialDef = sceneGroundplaneMaterial(p);
  if (textHit) nearestMaterialDef = sceneRaytraceMaterial(p);
  globalMaterial = sceneMaterialDef(nearestMaterialDef);

  // The height map only tilts the normal where the depth varies slowly
  // across the pixel; at silhouettes and grazing angles it would alias.
  float t = trace.dist;
  float height = globalMaterial.height * sqrt(max(0.0, dot(-n, d)));
  vec3 perturbed = CalculateSurfaceNormal(p, n, height);
  vec3 shadingNormal = n;
  if (main_shading_useSurfaceNormals > 0.0 && max(abs(dFdx(t)), abs(dFdy(t))) / t <= 0.05) {
    perturbed = normalize(mix(perturbed, n, pow(surfaceNormalFail, 0.6)));
    if (!isDegenerate(perturbed)) shadingNormal = perturbed;
  }
  if (dot(shadingNormal, d) > 0.0) shadingNormal = normalize(shadingNormal - 1.01 * dot(shadingNormal, d) * d);
  if (isDegenerate(shadingNormal) || abs(length(shadingNormal) - 1.0) >= 0.1) shadingNormal = vec3(0.0, 0.0, 1.0);

  float roughness = max(globalMaterial.roughness, 0.7 * saturate(abs(gradientError) * main_shading_edgeRoughnessFake));
  float metallic = saturate(globalMaterial.metallic);

  if (missed) {
    out_colorDepth = vec4(0.0, 0.0, 0.0, main_marcher_drawDistance);
    gl_FragDepth = 1.0;
    return;
  }
  out_colorDepth = vec4(globalMaterial.color, trace.dist);
  out_normalMetallic = vec4(shadingNormal, metallic);
  out_emissiveRoughness = vec4(globalMaterial.emission, roughness);
  outClearcoatnormalClearcoat = vec4(n, globalMaterial.clearcoat);

  const float farPlane = 10000.0, nearPlane = 0.01;
  float A = -(farPlane + nearPlane) / (farPlane - nearPlane);
  float B = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
  float z = dot(p - cam_pos, cam_dir);
  gl_FragDepth = 0.5 * (-A * z + B) / z + 0.5;
}

// Debug displays of the G-buffer; false when the mode asks for ordinary shading.
bool debugDisplay(vec4 colorDepth) {
  float mode = main_debug_mode;
  if ((mode >= 2.0 && mode <= 4.0) || mode == 9.0) {
    out_colorDepth = colorDepth;
    return true;
  }
  if (floor(mode) == 4.0) {
    // Each quadrant shows one view of the whole G-buffer at half size.
    vec2 uv = vp * 0.5 + 0.5;
    ivec2 quadrant = ivec2(uv * 2.0);
    ivec2 source = ivec2(fract(uv * 2.0) / pixelSize);
    vec4 c = texelFetch(gbuffer_colorDepth, source, 0);
    vec4 nm = texelFetch(gbuffer_normalMetallic, source, 0);
    vec4 er = texelFetch(gbuffer_emissiveRoughness, source, 0);
    vec4 cc = texelFetch(inClearcoatnormalClearcoat, source, 0);
    vec3 view;
    if (quadrant == ivec2(0, 1)) view = c.rgb;
    else if (quadrant == ivec2(1, 1)) view = vec3(nm.a);
    else if (quadrant == ivec2(0, 0)) view = vec3(er.a + abs(cc.a), er.a, er.a);
    else view = abs(er.rgb);
    out_colorDepth = vec4(view, c.a);
    return true;
  }
  if (floor(mode) == 8.0) {
    float stored = colorDepth.a;
    float rings = 1.0 + 0.5 * sin(10.0 * TAU * stored);
    out_colorDepth = vec4(fusionHDR(log2(1.0 + stored / main_marcher_drawDistance)) * rings * rings, stored);
    return true;
  }
  return false;
}

// Lights the G-buffer; returns false when a debug display took the pixel
// (those bypass the final guard, so they show the stored values as they are).
bool deferredPass(Ray ray) {
  ivec2 texel = ivec2((vp * 0.5 + 0.5) / pixelSize);
  vec4 colorDepth = texelFetch(gbuffer_colorDepth, texel, 0);
  vec4 normalMetallic = texelFetch(gbuffer_normalMetallic, texel, 0);
  vec4 emissiveRoughness = texelFetch(gbuffer_emissiveRoughness, texel, 0);
  vec4 clearcoat = texelFetch(inClearcoatnormalClearcoat, texel, 0);
  if (debugDisplay(colorDepth)) return false;

  float stored = colorDepth.a;
  out_colorDepth.a = stored;
  if (stored < 0.999 * main_marcher_drawDistance) {
    vec3 p = ray.o + ray.d * stored;
    vec3 n = normalize(normalMetallic.rgb);
    vec3 analytic, environment;
    if (clearcoat.a < 0.0) {
      analytic = emissiveRoughness.rgb;
      environment = clearcoat.rgb;
      analytic *= 1.0 - main_shading_ssao_Strength * (1.0 - pow(1.0, main_shading_ssao_Falloff));
    } else {
      shade(p, n, normalize(clearcoat.rgb), -ray.d, colorDepth.rgb, normalMetallic.a, emissiveRoughness.a,
            emissiveRoughness.rgb, clearcoat.a, 1.0, 1.0, analytic, environment);
      sceneShadows(analytic, p, n, -ray.d, colorDepth.rgb, normalMetallic.a, emissiveRoughness.a);
    }
    out_colorDepth.rgb = analytic + environment;
    out_normalMetallic = vec4(environment, 0.0);
  } else {
    out_normalMetallic = vec4(0.0);
    if (main_env_useSkydome > 0.0) {
      currentSunDir = normalize(computeSunDir());
      out_colorDepth.rgb = renderSkyWithClouds(ray.d);
    } else {
      out_colorDepth.rgb = sampleLightprobe(ray.d, main_env_cubemapRoughness) * main_env_cubemapMultiplier;
    }
  }
  return true;
}

// Cone tracing for a depth estimate: the march goes on while consecutive
// unbounding spheres overlap enough to cover the pixel's cone.
void boostPass(Ray ray) {
  vec3 o = ray.o, d = ray.d;
  vec2 sc = ray.sc;
  float r = pixelSize.y;
  vec2 su = sc.x < sc.y ? sc + r * vec2(1.0, -1.0) : sc + r * vec2(-1.0, 1.0);
  vec2 sv = -sc.x < sc.y ? sc + r * vec2(-1.0, -1.0) : sc + r * vec2(1.0, 1.0);
  vec2 neighbour = abs(su.x - su.y) < abs(sv.x + sv.y) ? su : sv;
  float sin2 = lengthSqr(cross(ray.c, normalize(vec3(neighbour, -1.0 / tan(cam_fov * PI / 360.0)))));
  float tan2 = sin2 / (1.0 - sin2);
  float rho = 1.0 / (tan2 + 1.0);
  float farLimit = main_marcher_drawDistance;

  float t = 0.001;
  float signedRadius = f(o + d * t);
  float s = sgn(signedRadius);
  float radius = s * signedRadius;
  float pHalf = t * tan2 * rho;
  float q = t * pHalf - radius * radius * rho;
  float deltaPlus = sqrt(pHalf * pHalf - q) - pHalf;
  int steps = int(main_marcher_boostSteps);
  for (int k = 0; k < steps; ++k) {
    float next = max(s * f(o + d * (t + radius)), 0.0);
    float tNext = t + radius;
    float pHalfNext = tNext * tan2 * rho;
    float qNext = tNext * pHalfNext - next * next * rho;
    float D = pHalfNext * pHalfNext - qNext;
    if (D <= 0.0) break;
    float deltaMinusNext = sqrt(D) + pHalfNext;
    float deltaPlusNext = sqrt(D) - pHalfNext;
    if (radius >= deltaMinusNext + deltaPlus || t > farLimit) break;
    deltaPlus = deltaPlusNext;
    t += radius;
    radius = next;
  }
  t += deltaPlus;
  t = min(farLimit, t);
  out_colorDepth = vec4(0.0, 0.0, 0.0, t);
}

void main() {
  // Targets a pass does not write read as zero rather than as leftovers, and
  // passes other than the geometry pass keep the triangle's own depth.
  out_colorDepth = vec4(0.0);
  out_normalMetallic = vec4(0.0);
  out_emissiveRoughness = vec4(0.0);
  outClearcoatnormalClearcoat = vec4(0.0);
  gl_FragDepth = gl_FragCoord.z;

  int pass = int(deferredPassIndexFloat);
  Ray ray = setUpRay(pass);
  if (pass == GEOMETRY) {
    geometryPass(ray);
  } else if (pass == DEFERRED) {
    if (!deferredPass(ray)) return;
  } else if (pass == BOOST) {
    boostPass(ray);
  }

  if (isDegenerate(out_colorDepth) || any(lessThan(out_colorDepth, vec4(0.0)))) out_colorDepth.rgb = vec3(0.0);
}
