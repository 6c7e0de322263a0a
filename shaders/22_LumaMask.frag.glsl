#version 430
#include "prelude.glsl"
// Scales the image by the mean brightness of the mask.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to scale
layout(binding = 1) uniform sampler2D mask;  // its mean of red, green and blue scales the picture

void main() {
  vec3 m = textureLod(mask, texcoord, 0.0).rgb;
  out0 = textureLod(in0, texcoord, 0.0) * clamp((m.r + m.g + m.b) / 3.0, 0.0, 1.0);
}
