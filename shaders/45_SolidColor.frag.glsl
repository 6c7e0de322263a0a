#version 430
#include "prelude.glsl"
// Fills the picture with one colour.

layout(location = 0) out vec4 out0;

layout(location = 200) uniform vec4 color = vec4(1.0, 0.0, 1.0, 1.0);  // the colour, alpha included

void main() {
  out0 = color;
}
