#version 430
#include "prelude.glsl"
#include "lib/filterBlur.glsl"
// Blurs the picture horizontally with 41 taps 1/1280 of the texture apart;
// the result is about a quarter brighter.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to blur
// Fed by the node's parameters but not part of the kernel: the tap spacing is
// fixed, so these have no effect on the picture.
layout(location = 200) uniform float X = 8.0;  // no effect: the tap spacing is fixed
layout(location = 201) uniform float Y = 8.0;  // no effect: the tap spacing is fixed

void main() {
  out0 = boxBlur41(in0, texcoord, vec2(1.0, 0.0));
}
