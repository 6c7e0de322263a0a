#version 430
#include "prelude.glsl"
// Unsharp mask: pushes each pixel away from a small blur of its neighbourhood.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in_blurred;  // the picture to sharpen
// Part of the node's interface, not read: the sharpened image comes from
// in_blurred alone.
layout(binding = 1) uniform sampler2D in_sharp;  // not read
layout(location = 102) uniform float sharpen = 0.0;  // strength; 0 leaves the picture as it is
layout(location = 1000) uniform vec2 pixelSize;

void main() {
  vec4 centre = textureLod(in_blurred, texcoord, 0.0);
  vec4 neighbours = textureLod(in_blurred, texcoord + vec2(pixelSize.x, 0.0), 0.0) +
                    textureLod(in_blurred, texcoord - vec2(pixelSize.x, 0.0), 0.0) +
                    textureLod(in_blurred, texcoord + vec2(0.0, pixelSize.y), 0.0) +
                    textureLod(in_blurred, texcoord - vec2(0.0, pixelSize.y), 0.0);
  vec4 average = (neighbours + 4.0 * centre) / 8.0;
  out0 = max(vec4(0.0), mix(centre, average, -sharpen));
}
