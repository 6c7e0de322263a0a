#version 430
#include "prelude.glsl"
#include "lib/filterBlur.glsl"
// Blurs the picture vertically with 41 taps 1/1280 of the texture apart; the
// result is about a quarter brighter.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to blur

void main() {
  out0 = boxBlur41(in0, texcoord, vec2(0.0, 1.0));
}
