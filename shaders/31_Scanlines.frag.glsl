#version 430
#include "prelude.glsl"
// Horizontal scan lines over the picture, about 111 across its height.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to draw lines over
layout(location = 101) uniform float X = 1.0;  // brightness added along the lines
layout(location = 102) uniform float Y = 1.0;  // how far the lines darken the image

void main() {
  vec4 c = textureLod(in0, texcoord, 0.0);
  float s = abs(sin(350.0 * texcoord.y));
  out0 = mix(c, c * s, Y) + s * X;
}
