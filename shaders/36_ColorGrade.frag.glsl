#version 430
#include "prelude.glsl"
#include "lib/hashNoise.glsl"
// Tone mapping, film grain, vignette, lift/gamma/gain with saturation per
// range, a two-colour gradient overlay, display gamma and dither.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to grade, in linear light
layout(location = 100) uniform int frameIndex;

layout(location = 900) uniform vec3 cg_global_lift = vec3(1.0, 1.0, 1.0);  // raises the darks; 1: none
layout(location = 901) uniform vec3 cg_global_gamma = vec3(1.0, 1.0, 1.0);  // bends the mid tones; 1: none
layout(location = 902) uniform vec3 cg_global_gain = vec3(1.0, 1.0, 1.0);  // multiplies the colour; 1: none
layout(location = 903) uniform float cg_global_saturation = 1.0;  // saturation of all tones; 1: unchanged
// Vibrance and exposure are parameters of the grade that have no effect.
layout(location = 904) uniform float cg_global_vibrance = 0.0;  // no effect
layout(location = 905) uniform float cg_global_exposure = 1.0;  // no effect
layout(location = 992) uniform float cg_global_liftSaturation = 1.0;  // saturation of the darks
layout(location = 993) uniform float cg_global_gammaSaturation = 1.0;  // saturation of the mid tones
layout(location = 994) uniform float cg_global_gainSaturation = 1.0;  // saturation of the lights
layout(location = 929) uniform vec3 cg_overlay_A = vec3(1.0, 1.0, 1.0);  // tint at one end of the gradient
layout(location = 930) uniform vec3 cg_overlay_B = vec3(1.0, 1.0, 1.0);  // tint at the other end
layout(location = 931) uniform float cg_overlay_angle = 0.0;  // direction of the gradient, in radians
layout(location = 932) uniform float cg_overlay_strength = 0.0;  // -1 to 1: amount of the gradient; the sign swaps its ends
layout(location = 809) uniform float noiseAmount = 0.0;  // strength of the film grain
layout(location = 807) uniform float vignette_offset = 0.0;  // reach of the vignette; 0: none
layout(location = 808) uniform float vignette_exponent = 0.0;  // hardness of its edge: the power is 20 to this

// Filmic curve, scaled so that 8 maps to white.
vec3 toneCurve(vec3 c) { return (c * (0.15 * c + 0.064) + 0.025) / (c * (0.15 * c + 0.4) + 0.25) - 0.1; }

float nrand(vec2 v) { return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 grade(vec3 colour) {
  colour = saturate(colour);
  vec3 lift = (cg_global_lift - 1.0) * 0.2;
  vec3 g = cg_global_gain;
  colour = clamp(g * colour + lift * (1.0 - g * colour), 0.0, 1.0);
  // A gamma of 0 raises to an infinite power: below 1 goes to 0 and 1 stays
  // 1, where pow would make 0 * infinity of it.
  bvec3 infinitePower = equal(cg_global_gamma, vec3(0.0));
  colour = mix(pow(colour, 1.0 / mix(cg_global_gamma, vec3(1.0), infinitePower)), step(1.0, colour), infinitePower);
  float l = dot(perceptionalLumaCoeff, colour);
  float s = cg_global_saturation * (cg_global_liftSaturation * clamp(1.0 - 2.0 * l, 0.0, 1.0) +
                                    cg_global_gammaSaturation * clamp(1.0 - 2.0 * abs(0.5 - l), 0.0, 1.0) +
                                    cg_global_gainSaturation * clamp(2.0 * l - 1.0, 0.0, 1.0));
  return l + s * (colour - l);
}

vec3 gradientOverlay(vec3 colour) {
  colour = clamp(colour, 0.000001, 0.9999);
  float a = cg_overlay_angle;
  float g = clamp(sign(cg_overlay_strength) * dot(vec2(cos(a), sin(a)), texcoord * 2.0 - 1.0), -1.0, 1.0);
  vec3 tint = mix(cg_overlay_A, cg_overlay_B, 0.5 + 0.5 * g);
  return mix(colour, pow(colour, 1.0 / tint), abs(cg_overlay_strength));
}

void main() {
  vec3 colour = toneCurve(texture(in0, texcoord).rgb) / toneCurve(vec3(8.0));

  float n = noise3f(vec3(texcoord, float(frameIndex)) * 10000.0);
  colour = colour * (1.0 + 0.08 * n * noiseAmount) + 0.003 * n * noiseAmount;

  float e = pow(20.0, vignette_exponent);
  vec2 s = abs((texcoord - 0.5) * 2.0 * vignette_offset);
  colour *= max(0.0, 1.0 - pow(s.x, e) - pow(s.y, e));

  colour = gradientOverlay(grade(colour));
  colour = pow(colour, vec3(1.0 / 2.2));

  float t = fract(float(frameIndex) / 60.0);
  float d = (nrand(texcoord + 0.07 * t) + nrand(texcoord + 0.11 * t)) * 0.5;
  colour += 1.4 * (d - 1.0 + 0.5 * saturate(128.0 * colour)) / 64.0;
  out0 = vec4(colour, 1.0);
}
