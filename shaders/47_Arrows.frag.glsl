#version 430
#include "prelude.glsl"
#include "lib/filterArrow.glsl"
// Two free-standing arrows, masked by the red channel of in0.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // its red hides the arrows where above 0.5
layout(location = 200) uniform vec2 arrow1_pos = vec2(0.0, 0.0);  // where the first arrow starts, in picture widths
layout(location = 201) uniform vec2 arrow2_pos = vec2(0.0, 0.0);  // where the second arrow starts, in picture widths
layout(location = 202) uniform float arrow1_rotate = 0.0;  // turns the first arrow, in radians
layout(location = 203) uniform float arrow2_rotate = 0.0;  // turns the second arrow, in radians
layout(location = 204) uniform vec4 color1 = vec4(1.0, 0.0, 0.0, 1.0);  // colour of the arrows
// Fed by the node's parameters; the arrows draw only in color1.
layout(location = 205) uniform vec4 color2 = vec4(0.0, 0.0, 1.0, 1.0);  // no effect
layout(location = 206) uniform float scalyness = 1.0;  // 0 to 3: stretches the arrows across
layout(location = 207) uniform float arrow1_scale = 1.0;  // size of the first arrow
layout(location = 208) uniform float arrow2_scale = 1.0;  // size of the second arrow
layout(location = 209) uniform vec2 global_pos = vec2(0.0, 0.0);  // moves both arrows and the mask, in picture sizes
layout(location = 1000) uniform vec2 pixelSize;

// One arrow pointing along +x from its position, its tip one unit (times
// scale) ahead, its shaft reaching one unit behind.
float arrow(vec2 p, vec2 pos, float angle, float scale) {
  vec2 c = p - pos;
  R(c, angle);
  c /= scale;
  c.y += 0.5;
  return (c.x >= -1.0 && arrowCell(c, scalyness)) ? 1.0 : 0.0;
}

void main() {
  vec2 p = texcoord - global_pos;
  p.y *= pixelSize.x / pixelSize.y;
  float shapes = arrow(p, arrow1_pos, arrow1_rotate, arrow1_scale) + arrow(p, arrow2_pos, arrow2_rotate, arrow2_scale);
  float amount = clamp(shapes, 0.0, 1.0) - textureLod(in0, clamp(texcoord - global_pos, 0.0, 1.0), 0.0).r;
  if (amount <= 0.5) discard;
  out0 = color1;
}
