#version 430
#include "prelude.glsl"
#include "lib/filterInputs.glsl"
// Sums the first numInputs of the eight inputs.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 101) uniform float numInputs = 1.0;  // how many inputs to add, from in0 on (0 to 8)
void main() {
  vec4 sum = vec4(0.0);
  int remaining = int(numInputs);
  for (int i = 0; i < 8 && remaining > 0; ++i, --remaining) sum += inputSample(i, texcoord);
  out0 = sum;
}
