#version 430
#include "prelude.glsl"
// Shifts rows sideways along a sine wave.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to distort
layout(location = 101) uniform float X = 8.0;  // frequency of the wave down the picture
layout(location = 102) uniform float mixval = 1.0;  // 0 to 1: amount of the shift
layout(location = 103) uniform float Time = 1.0;  // phase of the wave

void main() {
  float shifted = texcoord.x + sin((8.0 * texcoord.y + Time) * X);
  out0 = textureLod(in0, vec2(mix(texcoord.x, shifted, mixval), texcoord.y), 0.0);
}
