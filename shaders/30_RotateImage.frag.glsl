#version 430
#include "prelude.glsl"
// Rotates the image about its centre.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to rotate
layout(location = 200) uniform float rotAngle = 0.0;  // angle, in radians, counter-clockwise

void main() {
  vec2 p = texcoord - 0.5;
  R(p, rotAngle);
  out0 = textureLod(in0, 0.5 + p, 0.0);
}
