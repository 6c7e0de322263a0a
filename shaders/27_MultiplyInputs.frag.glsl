#version 430
#include "prelude.glsl"
#include "lib/filterInputs.glsl"
// Multiplies the first numInputs of the eight inputs. The count is an integer
// uniform that no parameter feeds, so unless a caller sets it the product is
// empty and the result is white.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 101) uniform int numInputs;
void main() {
  vec4 product = vec4(1.0);
  int remaining = numInputs;
  for (int i = 0; i < 8 && remaining > 0; ++i, --remaining) product *= inputSample(i, texcoord);
  out0 = product;
}
