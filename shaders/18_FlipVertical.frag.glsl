#version 430
#include "prelude.glsl"
// Turns the picture upside down.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to turn upside down

void main() {
  out0 = textureLod(in0, vec2(texcoord.x, 1.0 - texcoord.y), 0.0);
}
