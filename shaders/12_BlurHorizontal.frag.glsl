#version 430
#include "prelude.glsl"
#include "lib/filterBlur.glsl"

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;
// Fed by the node's parameters but not part of the kernel: the tap spacing is
// fixed, so these have no effect on the picture.
layout(location = 200) uniform float X = 8.0;
layout(location = 201) uniform float Y = 8.0;

void main() {
  out0 = boxBlur41(in0, texcoord, vec2(1.0, 0.0));
}
