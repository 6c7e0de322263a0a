#version 430
#include "prelude.glsl"
// The left half, mirrored onto the right half.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to mirror

void main() {
  float x = texcoord.x <= 0.5 ? texcoord.x : 1.0 - texcoord.x;
  out0 = textureLod(in0, vec2(x, texcoord.y), 0.0);
}
