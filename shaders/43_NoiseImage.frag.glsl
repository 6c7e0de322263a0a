#version 430
#include "prelude.glsl"
#include "lib/valueNoise.glsl"
// Grey fractal noise in square pixels: x runs 0..scale.x across the image.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 200) uniform vec2 scale = vec2(1.0, 1.0);  // noise cells across the width, and per width upwards
layout(location = 201) uniform float offset = 0.0;  // moves through the third noise axis
layout(location = 1000) uniform vec2 pixelSize;

void main() {
  vec2 p = texcoord * scale / pixelSize * pixelSize.x;
  out0 = vec4(vec3(0.5 + 0.5 * fpn(vec3(p, offset))), 1.0);
}
