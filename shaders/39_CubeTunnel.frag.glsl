#version 430
#include "prelude.glsl"
#include "lib/pMod.glsl"
#include "lib/fBox.glsl"
#include "lib/valueNoise.glsl"
// A square tunnel of repeating box frames that the camera flies through, with
// a cube tumbling ahead of it; everything moves with `time`.

in vec2 vp;
layout(location = 0) out vec4 out0;

layout(location = 101) uniform float time = 0.0;  // moves the camera and the cube along the tunnel

const float tunnelHalfWidth = 2.0;
const float frameSpacing = 3.0;
const float cubeLead = 6.0;

vec3 cubeCentre() { return vec3(0.6 * sin(time * 0.7), 0.4 * cos(time * 0.9), -2.0 * time - cubeLead); }

// Distance to the scene; `material` is 0 for walls, 1 for frames, 2 for the cube.
float sceneDistance(vec3 p, out int material) {
  float walls = tunnelHalfWidth - vmax(abs(p.xy));
  vec3 q = p;
  pMod1(q.z, frameSpacing);
  float frames = max(fBox(q, vec3(tunnelHalfWidth + 0.1, tunnelHalfWidth + 0.1, 0.15)),
                     -fBox(q, vec3(tunnelHalfWidth - 0.25, tunnelHalfWidth - 0.25, 1.0)));
  vec3 c = p - cubeCentre();
  R(c.xy, time * 1.3);
  R(c.yz, time * 0.8);
  R(c.xz, time * 0.5);
  float cube = fBox(c, vec3(0.45)) - 0.03;
  material = 0;
  float d = walls;
  if (frames < d) {
    d = frames;
    material = 1;
  }
  if (cube < d) {
    d = cube;
    material = 2;
  }
  return d;
}

vec3 sceneNormal(vec3 p) {
  const vec2 e = vec2(0.002, 0.0);
  int unused;
  return normalize(vec3(sceneDistance(p + e.xyy, unused) - sceneDistance(p - e.xyy, unused),
                        sceneDistance(p + e.yxy, unused) - sceneDistance(p - e.yxy, unused),
                        sceneDistance(p + e.yyx, unused) - sceneDistance(p - e.yyx, unused)));
}

void main() {
  // The aspect ratio follows from how fast vp changes per pixel on each axis.
  float aspect = dFdy(vp.y) / dFdx(vp.x);
  vec3 origin = vec3(0.0, 0.0, -2.0 * time);
  vec3 direction = normalize(vec3(vp.x * aspect, vp.y, -1.6));
  R(direction.xy, 0.15 * sin(time * 0.3));

  float t = 0.0;
  int material = 0;
  bool hit = false;
  for (int i = 0; i < 96; ++i) {
    float d = sceneDistance(origin + direction * t, material);
    if (d < 0.001 * t) {
      hit = true;
      break;
    }
    t += d;
    if (t > 60.0) break;
  }

  vec3 fogColor = vec3(0.02, 0.03, 0.06);
  if (!hit) {
    out0 = vec4(fogColor, 1.0);
    return;
  }
  vec3 p = origin + direction * t;
  vec3 n = sceneNormal(p);
  vec3 albedo;
  if (material == 2) {
    albedo = vec3(1.0, 0.45, 0.1);
  } else if (material == 1) {
    albedo = vec3(0.75, 0.8, 0.9);
  } else {
    vec2 tile = floor(vec2(p.x + p.y, p.z) * 2.0);
    float checker = mod(tile.x + tile.y, 2.0);
    albedo = vec3(0.15, 0.2, 0.3) * (0.6 + 0.4 * checker) * (0.8 + 0.4 * fpn(p * 40.0));
  }
  // Light travels with the camera, plus a glow from the cube.
  vec3 toLight = normalize(origin + vec3(0.0, 0.5, 0.0) - p);
  vec3 toCube = cubeCentre() - p;
  float diffuse = max(dot(n, toLight), 0.0);
  float glow = material == 2 ? 0.6 : 2.0 / (1.0 + dot(toCube, toCube));
  vec3 colour = albedo * (0.08 + 0.9 * diffuse) + vec3(1.0, 0.5, 0.15) * glow * 0.25;
  float fog = exp(-0.06 * t);
  out0 = vec4(mix(fogColor, colour, fog), 1.0);
}
