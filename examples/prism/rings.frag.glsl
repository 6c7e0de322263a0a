#version 430
#include "prelude.glsl"
#include "palette.glsl"
// Rings of light spreading from two centres that circle each other; where
// the two sets cross they interfere, and the bright crossings take the
// colour of where they lie.

in vec2 vp;
layout(location = 0) out vec4 out0;
layout(location = 1000) uniform vec2 pixelSize;

uniform float time = 0.0;        // in beats: a new ring leaves each centre every beat
uniform float frequency = 6.0;   // rings across half the picture's height
uniform float spread = 0.4;      // how far each centre lies from the middle
uniform float sharpness = 6.0;   // higher draws thinner rings
uniform float hue = 0.0;         // turns the palette

void main() {
  vec2 p = vp * vec2(pixelSize.y / pixelSize.x, 1.0);
  float angle = time * PI / 16.0;
  vec2 centre = spread * vec2(cos(angle), sin(angle));
  float d1 = length(p - centre);
  float d2 = length(p + centre);
  float w1 = 0.5 + 0.5 * cos(TAU * (d1 * frequency - time));
  float w2 = 0.5 + 0.5 * cos(TAU * (d2 * frequency - time));
  float ring1 = pow(w1, sharpness);
  float ring2 = pow(w2, sharpness);
  vec3 colour = ring1 * palette(hue + 0.3 * d1) + ring2 * palette(hue + 0.5 + 0.3 * d2);
  colour += 0.5 * ring1 * ring2 * palette(hue + 0.25 + 0.2 * length(p));
  // Rings fade with distance from their centre, into a dark blue.
  colour *= exp(-0.6 * min(d1, d2));
  colour += vec3(0.01, 0.015, 0.04) * (1.0 - 0.5 * length(p));
  out0 = vec4(colour, 1.0);
}
