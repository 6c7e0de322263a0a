#version 430
#include "prelude.glsl"
// Shifts rows sideways along a sine wave.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;
layout(location = 101) uniform float X = 8.0;
layout(location = 102) uniform float mixval = 1.0;
layout(location = 103) uniform float Time = 1.0;

void main() {
  float shifted = texcoord.x + sin((8.0 * texcoord.y + Time) * X);
  out0 = textureLod(in0, vec2(mix(texcoord.x, shifted, mixval), texcoord.y), 0.0);
}
