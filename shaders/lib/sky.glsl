// The analytic sky (Hosek-Wilkie with remapped coefficients), its clouds,
// the sun disc and the nebula that can replace the sky.
#include "lib/sun.glsl"
#include "lib/valueNoise.glsl"

layout(location = 650) uniform vec3 skymodel_A = vec3(0.82, 0.82, 0.7);  // per channel: brightening towards the horizon
layout(location = 651) uniform vec3 skymodel_B = vec3(0.78, 0.75, 0.52);  // per channel: how fast the horizon term falls off
layout(location = 652) uniform vec3 skymodel_C = vec3(0.6, 0.55, 0.1);  // per channel: the sky's constant brightness
layout(location = 653) uniform vec3 skymodel_D = vec3(0.7, 0.45, 0.47);  // per channel: strength of the glow around the sun
layout(location = 654) uniform vec3 skymodel_E = vec3(0.2, 0.3, 0.95);  // per channel: how fast that glow falls off
layout(location = 655) uniform vec3 skymodel_F = vec3(0.522, 0.520, 0.498);  // per channel: scattering that grows away from 90 degrees to the sun
layout(location = 656) uniform vec3 skymodel_G = vec3(0.250, 0.142, 0.033);  // per channel: strength of the aureole around the sun
layout(location = 657) uniform vec3 skymodel_H = vec3(0.4, 0.07, 0.08);  // per channel: width of the aureole; 1 spreads it over the sky
layout(location = 658) uniform vec3 skymodel_I = vec3(0.684, 0.682, 0.673);  // per channel: brightening towards the zenith
layout(location = 659) uniform vec3 skymodel_multiplier = vec3(1.0, 1.0, 1.0);  // scales the sky's colour (before a power of 2.2)
layout(location = 665) uniform float skymodel_cloudStrength = 1.0;  // how much the clouds swirl the sky; 0: no clouds

layout(location = 570) uniform float nebula_enable = 0.0;  // 0.5 or more: a nebula in place of the sky
layout(location = 571) uniform float nebula_randseed = 0.0;  // shifts the nebula's pattern
layout(location = 572) uniform float nebula_frequency = 1.0;  // scale of the nebula's pattern
layout(location = 573) uniform float nebula_colorSpread = 0.2;  // how far the three colour layers differ
layout(location = 574) uniform vec3 nebula_ColorA = vec3(0.077, 0.0, 0.0);  // colour of the first layer
layout(location = 575) uniform vec3 nebula_ColorB = vec3(0.0, 0.040, 0.0);  // colour of the second layer
layout(location = 576) uniform vec3 nebula_ColorC = vec3(0.0, 0.0, 0.083);  // colour of the third layer

vec3 currentSunDir = vec3(-1.0, 0.0, 0.0);

vec3 hosek3(float theta, float gamma) {
  vec3 A = skymodel_A - 2.0;
  vec3 B = skymodel_B - 1.0;
  vec3 C = 2.0 * skymodel_C - 1.0;
  vec3 D = 2.0 * skymodel_D;
  vec3 E = 3.0 * skymodel_E - 3.0;
  vec3 F = skymodel_F;
  vec3 G = skymodel_G;
  vec3 H = 3.0 * (1.0 - skymodel_H);
  vec3 I = skymodel_I;
  float cosTheta = cos(theta);
  float cosGamma = cos(gamma);
  vec3 chi = (1.0 + cosGamma * cosGamma) / pow(1.0 + H * H - 2.0 * H * cosGamma, vec3(1.5));
  vec3 radiance = (1.0 + A * exp(B / (cosTheta + 0.01))) *
                  (C + D * exp(E * gamma) + F * cosGamma * cosGamma + G * chi + I * sqrt(max(cosTheta, 0.0)));
  return max(vec3(0.0), radiance);
}

vec3 env_hosek(vec3 dir, vec3 sun) {
  float theta = acos(clamp(dir.y, -1.0, 1.0));
  float elevation = 1.570795 - theta;
  // A soft floor: directions at and below the horizon keep a small positive elevation.
  if (elevation < 0.1) elevation = 0.01 / (0.2 - elevation);
  theta = 1.570795 - elevation;
  float gamma = acos(clamp(dot(dir, sun), -1.0, 1.0));
  return pow(hosek3(theta, gamma) * skymodel_multiplier, vec3(2.2));
}

vec3 renderSky(vec3 dir) {
  currentSunDir = normalize(computeSunDir());
  return env_hosek(dir, currentSunDir);
}

vec3 envsun(vec3 dir) {
  currentSunDir = normalize(computeSunDir());
  float angularRadius = sun_sizeDegrees / 180.0 * 3.1415 * 0.5;
  if (acos(clamp(dot(normalize(dir), currentSunDir), -1.0, 1.0)) < angularRadius)
    return sun_color * sun_strength * 100.0;
  return vec3(0.0);
}

vec3 renderRealSkyWithClouds(vec3 dir) {
  vec3 sky = env_hosek(dir, currentSunDir);
  if (abs(skymodel_cloudStrength) > 0.001) {
    float k = 1.01 - cos(dir.y);
    vec3 e = dir + vec3(skymodel_cloudStrength * 0.2 * fpn(3.0 * dir / k));
    e = normalize(e);
    e += vec3(skymodel_cloudStrength * 1.5 * fpn(e / k));
    e = normalize(e);
    vec3 clouds = env_hosek(e, currentSunDir);
    float cover = max(0.0, pow(max(1.0 - dir.y, 0.0), 0.1) * pow(max(dir.y, 0.0), 0.4));
    sky = 0.1 * sky + 0.9 * mix(sky, clouds, cover);
  }
  return sky + envsun(dir);
}

vec3 renderSpace(vec3 dir) {
  vec3 r = dir * nebula_frequency + nebula_randseed;
  vec3 q = 1.5 * r;
  q += vec3(0.03 * fpn(200.0 * q));
  q += vec3(0.2 * fpn(40.0 * q));
  q += vec3(fpn(10.0 * r));
  vec3 layers = vec3(1.9 * pow(0.5 + 0.5 * fpn(q * (12.0 + nebula_colorSpread)), 2.5),
                     1.55 * pow(0.5 + 0.5 * fpn(12.0 * q), 2.0),
                     1.2 * pow(0.5 + 0.5 * fpn(q * (12.0 - nebula_colorSpread)), 0.8));
  vec3 n = (0.5 + 0.5 * fpn(5.0 * q)) * pow(max(vec3(0.0), layers), vec3(3.2));
  return n.r * nebula_ColorA + n.g * nebula_ColorB + n.b * nebula_ColorC;
}

vec3 renderSkyWithClouds(vec3 dir) {
  return nebula_enable < 0.5 ? renderRealSkyWithClouds(dir) : renderSpace(dir);
}
