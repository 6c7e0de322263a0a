#version 430
#include "prelude.glsl"
// Screen-space gradient of a brightness measure, encoded around 0.5.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture whose brightness is measured
layout(location = 103) uniform float multiplier = 50.0;  // gain of the gradient

void main() {
  float l = dot(vec3(0.5, 0.3, 0.2), textureLod(in0, texcoord, 0.0).rgb);
  out0 = vec4(multiplier * dFdx(l) + 0.5, multiplier * dFdy(l) + 0.5, 0.0, 1.0);
}
