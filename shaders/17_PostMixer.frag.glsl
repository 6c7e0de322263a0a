#version 430
#include "prelude.glsl"
#include "lib/valueNoise.glsl"
#include "lib/hashNoise.glsl"
#include "lib/pMod.glsl"
#include "lib/matrices.glsl"
#include "lib/sun.glsl"
// The lens layer: dirt on the lens lit by the bloom, a flare of the sun, and
// an analytic glow of the sun for when it is just off screen.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 1) uniform sampler2D bloom;  // the bloom, with mipmaps: lights the dirt and tints the flare
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
// A parameter of the lens layer that has no effect.
layout(location = 820) uniform float post_effects_vignette_naturalV = 1.0;  // no effect
layout(location = 816) uniform float post_mixer_dirt = 0.1;  // brightness of the lens dirt; 0: none
layout(location = 814) uniform float post_mixer_sunFlare = 0.0;  // brightness of the sun's flare; 0: none
layout(location = 811) uniform float post_mixer_bloom = 0.1;  // how much bloom lights the dirt and joins the glow
layout(location = 819) uniform float post_mixer_sunAnalyticBloom = 1.0;  // brightness of the glow of a sun just off screen
layout(location = 821) uniform float post_mixer_sunOffscreenBrightness = 0.3;  // brightness of the sun off screen, for glow and flare
layout(location = 1000) uniform vec2 pixelSize;

float fBox2(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, vec2(0.0))) + vmax(min(d, vec2(0.0)));
}

// smoothstep from 1 at e0 down to 0 at e1 (e0 < e1).
float fallingStep(float e0, float e1, float x) { return 1.0 - smoothstep(e0, e1, x); }
vec3 fallingStep(vec3 e0, vec3 e1, float x) { return 1.0 - smoothstep(e0, e1, vec3(x)); }

// A soft disc of radius about 0.04 with a slightly darker middle; the
// channels' edges differ a little, as in a lens.
vec3 discShape(float r) {
  return fallingStep(vec3(0.018, 0.02, 0.015), vec3(0.029, 0.032, 0.031), r - 0.015) *
         (0.7 + 0.3 * smoothstep(0.0, 0.03, r));
}

float ring(vec2 p, vec2 centre, float radius, float width) {
  return exp(-square((length(p - centre) - radius) / width));
}

// The flare in aspect-corrected screen coordinates, before tinting. Its
// elements sit on the axis through the screen centre and the sun.
vec3 flareShape(vec2 p, vec2 sun) {
  vec2 toSun = p - sun;
  float r = length(toSun);
  vec2 axis = length(sun) > 1e-4 ? normalize(sun) : vec2(1.0, 0.0);
  vec3 flare = vec3(0.0);
  flare += vec3(0.6, 0.8, 1.0) * ring(p, sun * 0.35, 0.25, 0.01);
  flare += vec3(1.0, 0.8, 0.6) * ring(p, sun * 0.55, 0.12, 0.006);
  float across = dot(toSun, vec2(-axis.y, axis.x));
  float along = dot(toSun, axis);
  flare += vec3(0.7, 0.8, 1.0) * exp(-abs(across) * 400.0) * exp(-abs(along) * 2.0) * 4.0;
  float angle = atan(toSun.y, toSun.x);
  flare += vec3(pow(saturate(0.5 + 0.5 * fpn(vec3(angle * 600.0, 17.0, 3.0))), 4.0)) * 0.3 / (1.0 + 30.0 * r);
  flare += (0.5 + 0.5 * sin(vec3(180.0, 190.0, 200.0) * r)) * exp(-8.0 * r) * 0.08;
  const float ghosts[4] = float[4](0.92, 0.82, 0.74, 0.58);
  const vec3 ghostTints[4] = vec3[4](vec3(1.0, 0.5, 0.2), vec3(0.3, 1.0, 0.4), vec3(0.3, 0.5, 1.0), vec3(0.9, 0.3, 0.8));
  for (int k = 0; k < 4; ++k) flare += ghostTints[k] * ring(p, -sun * ghosts[k], 0.03 + 0.02 * float(k), 0.004);
  for (int i = 4; i < 16; ++i) {
    float fi = float(i);
    float position = noise1f(fi * 3.0) * 2.0 - 1.0;
    float size = 0.03 + 0.12 * (0.5 + 0.5 * pn(vec3(fi * 7.1, 0.3, 0.7)));
    float strength = 0.2 + 0.8 * saturate(noise1f(fi * 11.0));
    flare += strength * discShape(length(p - sun * position) / size * 0.03);
  }
  return flare;
}

// The lens dirt's pattern: discs of dust of twelve sizes, each strewn over a
// grid of its own, and a fine grain. It depends on the pixel alone, so the
// pass node draws it once per target size with this stage built as
// PATTERN_PASS and hands it to the program's own draws on unit 2.
vec3 dirtPattern(vec2 sc) {
  vec3 dirt = vec3(0.0);
  for (int k = 0; k < 12; ++k) {
    float i = float(k);
    float size = 0.1 + 0.002 * i * i;
    vec2 offset = 10.5 * size * vec2(noise3f(vec3(i * 196.2 + 192.0)), noise3f(vec3(-41.0 * i)));
    vec2 p = sc;
    R(p, 2.0 * i);
    p += offset;
    vec2 c = pMod2(p, vec2(size));
    p += 0.1 * size * vec2(noise3f(vec3(c * 11589.2, 1850.0 * i)), noise3f(vec3(-1858.0 * c, 1358.2 * i)));
    float strength = square(max(0.0, 0.7 + noise3f(vec3(i, c) * 100.0)));
    dirt += discShape(length(p) / size * (1.0 + 0.3 * sin(i)) / 4.0) *
            discShape(length(p - (c * size - offset) * 0.3 * size) * 0.6 / size / 4.0) * strength;
  }
  return dirt * (1.0 + 0.4 * fpn(1500.0 * vec3(sc.x, sc.x, sc.y)));
}

// Screen coordinates with the height scaled to the aspect ratio.
vec2 screenPosition() {
  vec2 res = 1.0 / pixelSize;
  return (texcoord * 2.0 - 1.0) * vec2(1.0, res.y / res.x);
}

#ifdef PATTERN_PASS
void main() { out0 = vec4(dirtPattern(screenPosition()), 1.0); }
#else
layout(binding = 2) uniform sampler2D dirtPatternImage;

// The pattern lit by the bloom around the pixel, the bloom at the centre of
// the lens, and the sun's glow.
vec3 lensDirt(vec2 sc, vec3 analyticBloom) {
  vec3 envelope = 0.5 * analyticBloom + post_mixer_bloom * textureLod(bloom, texcoord, 6.3).rgb;
  vec3 centreEnvelope = 0.1 * textureLod(bloom, vec2(0.5), 4.5).rgb;
  vec3 pattern = texelFetch(dirtPatternImage, ivec2(gl_FragCoord.xy), 0).rgb;
  return pattern * (envelope + 0.5 * centreEnvelope / square(1.0 + 2.0 * length(sc))) * 0.01 * post_mixer_dirt;
}

void main() {
  vec2 res = 1.0 / pixelSize;
  vec2 aspect = vec2(1.0, res.y / res.x);
  vec3 s = computeSunDir();
  mat4 projection = CreatePerspectiveMatrix(cam_fov, pixelSize.y / pixelSize.x, 0.01, 10000.0);
  vec4 clip = projection * buildModelviewMatrix(cam_dir, cam_up) * vec4(s * 1000000.0 - cam_pos, 1.0);
  vec2 sunNDC = clip.xy / clip.w;
  float dotDS = dot(cam_dir, s);
  float sunOnscreen = fallingStep(-0.1, 0.05, fBox2(sunNDC, vec2(1.0)));

  vec2 p = screenPosition();
  vec2 sun = sunNDC * aspect;

  vec3 flare = vec3(0.0);
  if (post_mixer_sunFlare != 0.0) {
    vec3 tint = mix(sun_color * sun_strength * 0.02 * post_mixer_sunOffscreenBrightness,
                    textureLod(bloom, sunNDC * 0.5 + 0.5, 1.1).rgb * 0.019, sunOnscreen);
    flare = flareShape(p, sun) * tint * 0.01 * saturate(dotDS) * post_mixer_sunFlare /
            square(cam_fov * sun_sizeDegrees);
  }

  float r = length(p - sun);
  float glow = 1.7 * exp(-100.0 * pow(r, 1.25)) + 0.05 * exp(-5.35 * pow(r, 0.55));
  float flareAlpha = glow * (1.0 - sunOnscreen) * post_mixer_sunOffscreenBrightness * saturate(dotDS);
  vec3 analyticBloom = sun_color * sun_strength * flareAlpha * post_mixer_sunAnalyticBloom;

  vec3 dirt = post_mixer_dirt > 0.0 ? lensDirt(p, analyticBloom) : vec3(0.0);

  out0 = vec4(dirt + flare + analyticBloom * post_mixer_bloom, 1.0);
  float energy = dot(out0, out0);
  if (isnan(energy) || isinf(energy)) out0 = vec4(0.0);
}
#endif
