#version 430
#include "prelude.glsl"
// Copies two inputs texel for texel into two targets at once.

in vec2 texcoord;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;

layout(binding = 0) uniform sampler2D in0;  // copied into the first target
layout(binding = 2) uniform sampler2D in1;  // copied into the second target

void main() {
  out0 = texelFetch(in0, ivec2(texcoord * vec2(textureSize(in0, 0))), 0);
  out1 = texelFetch(in1, ivec2(texcoord * vec2(textureSize(in1, 0))), 0);
}
