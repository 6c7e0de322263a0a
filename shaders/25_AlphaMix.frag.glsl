#version 430
#include "prelude.glsl"
// Crossfade of two pictures, alpha included.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture at alpha 0
layout(binding = 1) uniform sampler2D in1;  // the picture at alpha 1
layout(location = 200) uniform float alpha = 0.5;  // 0 to 1: how much of in1

void main() { out0 = mix(texture(in0, texcoord), texture(in1, texcoord), alpha); }
