#version 430
#include "prelude.glsl"
// Fills the side of a line through the bottom-left corner (turned by angle and
// moved by displace) that lies above it; the rest becomes transparent black.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 200) uniform float angle = 0.0;  // turns the line, in radians
layout(location = 201) uniform float displace = 0.0;  // moves the line down, in picture heights
layout(location = 202) uniform vec3 color = vec3(1.0, 1.0, 1.0);  // colour of the filled side

void main() {
  vec2 p = texcoord;
  R(p, angle);
  p.y += displace;
  out0 = p.y > 0.0 ? vec4(color, 1.0) : vec4(0.0);
}
