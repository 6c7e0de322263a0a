#version 430
#include "prelude.glsl"
// Bilinear blend of four corner colours: A bottom left, B bottom right,
// C top left, D top right.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 200) uniform vec3 colorA = vec3(0.8, 0.3, 0.0);  // colour at the bottom left
layout(location = 201) uniform vec3 colorB = vec3(0.0, 1.0, 0.0);  // colour at the bottom right
layout(location = 202) uniform vec3 colorC = vec3(0.0, 0.3, 0.8);  // colour at the top left
layout(location = 203) uniform vec3 colorD = vec3(0.5, 0.0, 0.5);  // colour at the top right
// Takes the node's image input so that projects wiring one still bind; the
// gradient does not read it.
layout(binding = 1, rgba16f) uniform image2D outflow;  // not read

void main() {
  out0 = vec4(mix(mix(colorA, colorB, texcoord.x), mix(colorC, colorD, texcoord.x), texcoord.y), 1.0);
}
