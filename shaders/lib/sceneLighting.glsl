// Lighting of the raymarched scenes: image-based light from the analytic
// sky, a sun and two tube lights with a GGX specular and Disney diffuse.
#include "lib/sky.glsl"
#include "lib/debugColors.glsl"

layout(location = 35) uniform float main_shading_decreaseGrazingRoughness = 1.0;  // above 0: smoother surfaces at grazing angles
layout(location = 1010) uniform float main_shading_ssao_Falloff = 2.0;  // power the occlusion's visibility is raised to
layout(location = 1011) uniform float main_shading_ssao_Strength = 0.95;  // 0 to 1: how much occlusion darkens the light
layout(location = 50) uniform vec3 main_shading_IBLmultiplier = vec3(1.0, 1.0, 1.0);  // scales the light from the environment
layout(location = 209) uniform float test_tubeLength = 12.0;  // length of the two tube lights
layout(location = 210) uniform float test_tubeRadius = 0.5;  // radius of the two tube lights

// A prefiltered light probe would live here, one cube map per roughness
// level. Nothing binds them, so the diffuse term's lookup reads black.
layout(location = 666) uniform float numRoughnessLevels = 11.0;
layout(binding = 10) uniform samplerCube roughness0;
layout(binding = 11) uniform samplerCube roughness1;
layout(binding = 12) uniform samplerCube roughness2;
layout(binding = 13) uniform samplerCube roughness3;
layout(binding = 14) uniform samplerCube roughness4;
layout(binding = 15) uniform samplerCube roughness5;
layout(binding = 16) uniform samplerCube roughness6;
layout(binding = 17) uniform samplerCube roughness7;
layout(binding = 18) uniform samplerCube roughness8;
layout(binding = 19) uniform samplerCube roughness9;
layout(binding = 20) uniform samplerCube roughness10;

// The light probe is the cloudless analytic sky; roughness does not blur it.
vec3 sampleLightprobe(vec3 direction, float roughness) {
  roughness = clamp(roughness, 0.02, 1.0);
  return renderSky(direction);
}

// Analytic fit of the split-sum environment BRDF: (scale of F0, bias).
vec2 envBRDFApprox(float roughness, float dotNV) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a = min(r.x * r.x, exp2(-9.28 * dotNV)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a + r.zw;
}

void computeIBL(vec3 n, vec3 v, float roughness, float F0, vec3 specularColor, vec3 diffuseColor,
                out vec3 diffuse, out vec3 specular) {
  roughness = saturate(roughness);
  vec3 reflected = reflect(-v, n);
  float dotNV = saturate(dot(n, v));
  float F90 = saturate(50.0 * F0);
  vec2 AB = vec2(0.0);
  specular = vec3(0.0);
  if (vmax(specularColor) > 0.001) {
    AB = envBRDFApprox(roughness, dotNV);
    float smoothness = saturate(1.0 - roughness);
    vec3 dominant = mix(n, reflected, smoothness * (sqrt(smoothness) + roughness));
    specular = sampleLightprobe(dominant, roughness) * (F0 * specularColor * AB.x + F90 * AB.y);
  }
  diffuse = texture(roughness9, n).rgb * diffuseColor * saturate(1.0 - (F0 * AB.x + F90 * AB.y));
  diffuse *= main_shading_IBLmultiplier;
  specular *= main_shading_IBLmultiplier;
}

float F_Schlick(float f0, float f90, float u) { return f0 + (f90 - f0) * pow(1.0 - u, 5.0); }

// Without the 1/pi, which the light models apply at the end.
float D_GGX(float dotNH, float alpha) {
  float a2 = alpha * alpha;
  return a2 / square((dotNH * a2 - dotNH) * dotNH + 1.0);
}

float V_Schlick(float dotNL, float dotNV, float alpha) {
  float k = alpha * 0.5;
  return 0.25 / (((1.0 - k) * dotNL + k) * ((1.0 - k) * dotNV + k));
}

float Fr_DisneyDiffuse(float dotNV, float dotNL, float dotLH, float linearRoughness) {
  float bias = 0.5 * linearRoughness;
  float factor = mix(1.0, 1.0 / 1.51, linearRoughness);
  float fd90 = bias + 2.0 * dotLH * dotLH * linearRoughness;
  return F_Schlick(1.0, fd90, dotNL) * F_Schlick(1.0, fd90, dotNV) * factor;
}

// The cosine term integrated along the line a + t*u.
float diffuseIntegral(vec3 n, vec3 a, vec3 u, float t) {
  vec3 at = a + t * u;
  float lu = length(u);
  return length(at) * dot(n, u) / dot(u, u) +
         log(lu * length(at) + t * dot(u, u) + dot(a, u)) * dot(cross(cross(u, a), u), n) / (lu * lu * lu);
}

// What both light models share once the representative light vector is known.
struct LightSurface {
  vec3 p;
  vec3 n;
  vec3 v;
  vec3 r;  // mirror of v about the normal, as the representative points use it
  vec3 albedo;
  vec3 specularColor;
  float roughness;  // already limited to 0.07..1
  float alpha;
  float F0;
};

LightSurface lightSurface(vec3 p, vec3 n, vec3 v, vec3 albedo, vec3 specularColor, float roughness, float F0) {
  roughness = clamp(roughness, 0.07, 1.0);
  return LightSurface(p, n, v, normalize(reflect(v, n)), albedo, specularColor, roughness, roughness * roughness, F0);
}

vec3 lightEnding(LightSurface s, vec3 toLight, vec3 color, float intensity, float distBySize, float attenuation,
                 float NL, float specularEnergy) {
  vec3 l = normalize(toLight);
  vec3 h = normalize(s.v + l);
  float dotNV = saturate(dot(s.n, s.v));
  float dotNL = saturate(dot(s.n, l));
  float dotNH = saturate(dot(s.n, h));
  float dotVH = saturate(dot(s.v, h));
  float F = F_Schlick(s.F0, saturate(50.0 * s.F0), dotVH);
  vec3 specular = F * V_Schlick(dotNL, dotNV, s.alpha) * D_GGX(dotNH, s.alpha) * s.specularColor;
  vec3 diffuse = s.albedo * mix(1.0, Fr_DisneyDiffuse(dotNV, dotNL, dot(l, h), s.roughness), hardstep(4.0, 6.0, distBySize));
  return (diffuse + specular * specularEnergy) * intensity * attenuation * NL * color / PI;
}

// A distant light of small angular size rho.
vec3 brdf_DirectionalLight(LightSurface s, vec3 L, float rho, vec3 color, float intensity) {
  vec3 toLight = L;
  float NL = saturate(dot(s.n, L));
  float specularEnergy = 1.0;
  if (rho > 0.0) {
    vec3 c = dot(toLight, s.r) * s.r - toLight;
    toLight += c * saturate(rho / length(c));
    specularEnergy = square(saturate(s.alpha / saturate(0.5 * saturate(rho) + s.alpha)));
  }
  return lightEnding(s, toLight, color, intensity, length(toLight) / rho, 1.0, NL, specularEnergy);
}

// A capsule light: centre P, unit axis U, radius rho, length lambda.
vec3 brdf_TubeLight(LightSurface s, vec3 P, vec3 U, float rho, float lambda, vec3 color, float intensity) {
  vec3 toLight = P - s.p;
  float dist = length(toLight);
  float NL = saturate(dot(s.n, toLight / dist));
  float specularEnergy = 1.0;
  float attenuation = 1.0;
  if (lambda > 0.0) {
    vec3 u = U * lambda;
    vec3 a = toLight - u * 0.5;
    vec3 b = toLight + u * 0.5;
    float rDotU = dot(s.r, u);
    float t = saturate(dot(a, rDotU * s.r - u) / (lambda * lambda - rDotU * rDotU));
    toLight = a + t * u;
    specularEnergy *= saturate(s.alpha / saturate(0.5 * saturate(lambda / dist) + s.alpha));
    float tc = saturate(dot(s.n, -a) / dot(s.n, u));
    float tMin = dot(s.n, a) > 0.0 ? 0.0 : tc;
    float tMax = dot(s.n, b) > 0.0 ? 1.0 : tc;
    NL = saturate(diffuseIntegral(s.n, a, u, tMax) - diffuseIntegral(s.n, a, u, tMin));
    attenuation = 1.0 / (0.5 * (length(a) * length(b) + dot(a, b)) + 1.0);
  }
  if (rho > 0.0) {
    vec3 c = dot(toLight, s.r) * s.r - toLight;
    toLight += c * saturate(rho / length(c));
    specularEnergy *= square(saturate(s.alpha / saturate(0.5 * saturate(rho / dist) + s.alpha)));
    if (lambda <= 0.0) attenuation = 1.0 / square(dist / rho + 1.0);
  } else if (lambda <= 0.0) {
    attenuation = 1.0 / (dist * dist);
  }
  return lightEnding(s, toLight, color, intensity, length(toLight) / (lambda + rho), attenuation, NL, specularEnergy);
}

// The sun and the two coloured tube lights either side of the scene.
vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 reflected, vec3 diffuseColor, vec3 specularColor, float roughness,
                 float F0) {
  LightSurface s = lightSurface(p, n, v, diffuseColor, specularColor, roughness, F0);
  vec3 light = brdf_DirectionalLight(s, computeSunDir(), 0.003, sun_color, sun_strength);
  light += 20.0 * brdf_TubeLight(s, vec3(18.0, 12.0, 0.0), vec3(0.0, 0.0, 1.0), test_tubeRadius, test_tubeLength,
                                 vec3(1000.0, 300.0, 50.0), 1.0);
  light += 20.0 * brdf_TubeLight(s, vec3(-18.0, 12.0, 0.0), vec3(0.0, 0.0, 1.0), test_tubeRadius, test_tubeLength,
                                 vec3(50.0, 300.0, 1000.0), 1.0);
  return light;
}

// Lights one surface point: `analytic` gets the diffuse image-based light,
// the three lights and the emission; `environment` the specular image-based
// light, kept apart for the passes that treat reflections separately.
void shade(vec3 p, vec3 n, vec3 geometryNormal, vec3 v, vec3 albedo, float metallic, float roughness, vec3 emission,
           float clearcoat, float AO, float specularMultiplier, out vec3 analytic, out vec3 environment) {
  vec3 reflected = reflect(-v, n);
  float dotNV = saturate(dot(n, v));
  if (main_shading_decreaseGrazingRoughness > 0.0) {
    float g = pow(1.0 - dotNV, 4.0);
    roughness = mix(roughness, min(roughness, 1.0 - g), 0.5);
    roughness = 0.5 * roughness + 0.5 * pow(roughness, 1.0 + g);
  }
  float ao = 1.0 - main_shading_ssao_Strength * (1.0 - pow(saturate(AO), main_shading_ssao_Falloff));
  float specularOcclusion = saturate(pow(dotNV + ao, roughness) - 1.0 + ao);
  float F0 = metallic;
  float metal = smoothstep(0.3, 1.0, metallic);
  vec3 diffuseColor = albedo * square(1.0 - metal);
  vec3 specularColor = mix(vec3(1.0 - pow(metal, 0.15)), albedo, metal);
  vec3 iblDiffuse, iblSpecular;
  computeIBL(n, v, roughness, F0, specularColor * (1.0 - pow(roughness, 4.0) * (1.0 - specularOcclusion)),
             diffuseColor * ao * ao, iblDiffuse, iblSpecular);
  iblSpecular *= specularMultiplier;
  specularColor *= specularMultiplier;
  vec3 light = sceneLights(p, n, v, reflected, diffuseColor, specularColor * specularOcclusion, roughness, F0);
  analytic = iblDiffuse + light + emission;
  environment = iblSpecular;
}
