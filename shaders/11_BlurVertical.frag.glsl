#version 430
#include "prelude.glsl"
#include "lib/filterBlur.glsl"

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;

void main() {
  out0 = boxBlur41(in0, texcoord, vec2(0.0, 1.0));
}
