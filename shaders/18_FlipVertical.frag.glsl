#version 430
#include "prelude.glsl"

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;

void main() {
  out0 = textureLod(in0, vec2(texcoord.x, 1.0 - texcoord.y), 0.0);
}
