#version 430
#include "prelude.glsl"
// A black and white checkerboard of X by Y cells.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 200) uniform float X = 8.0;  // cells across
layout(location = 201) uniform float Y = 8.0;  // cells up

void main() {
  ivec2 c = ivec2(texcoord * vec2(X, Y));
  out0 = vec4(vec3(float((c.x ^ c.y) & 1)), 1.0);
}
