#version 430
#include "prelude.glsl"
// Smears the image along a vector field: each step moves by the field's
// (positive part of) direction at the current position.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to smear
layout(binding = 1) uniform sampler2D vectors;  // the field, encoded around 0.5 in red and green
layout(location = 101) uniform float vectorMultiplier = 1.0;  // length of each of the 100 steps, in field pixels
layout(location = 1000) uniform vec2 pixelSize;

void main() {
  vec2 tc = texcoord;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 100; ++i) {
    vec2 direction = saturate(textureLod(vectors, tc, 0.0).xy - 0.5);
    tc += vectorMultiplier * direction * pixelSize;
    sum += textureLod(in0, tc, 0.0);
  }
  out0 = sum / 100.0;
}
