#version 430
#include "prelude.glsl"
// Lays the overlay over the background by the overlay's alpha.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in_bg;  // the background
layout(binding = 1) uniform sampler2D in_overlay;  // laid over it by its own alpha

void main() {
  vec4 bg = textureLod(in_bg, texcoord, 0.0);
  vec4 overlay = textureLod(in_overlay, texcoord, 0.0);
  out0 = vec4(mix(bg.rgb, overlay.rgb, overlay.a), max(bg.a, overlay.a));
}
