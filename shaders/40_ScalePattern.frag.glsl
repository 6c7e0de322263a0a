#version 430
#include "prelude.glsl"
#include "lib/filterArrow.glsl"
// Tiles the plane with arrow cells; pixels outside the arrows are left alone.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(location = 200) uniform float X = 8.0;  // cells across the width
layout(location = 201) uniform float Y = 8.0;  // cells per width, upwards
layout(location = 202) uniform vec2 shift = vec2(0.0, 0.0);  // moves the pattern, in picture widths
layout(location = 203) uniform float rotate = 0.0;  // turns the pattern, in radians
layout(location = 204) uniform vec4 color1 = vec4(1.0, 0.0, 0.0, 1.0);  // colour of the arrows
// Fed by the node's parameters; the pattern draws only in color1.
layout(location = 205) uniform vec4 color2 = vec4(0.0, 0.0, 1.0, 1.0);  // no effect
layout(location = 206) uniform float scalyness = 1.0;  // 0 to 3: stretches the arrows across the cell
layout(location = 1000) uniform vec2 pixelSize;

void main() {
  vec2 c = texcoord;
  c.y *= pixelSize.x / pixelSize.y;
  R(c, rotate);
  c = fract((c - shift) * vec2(X, Y));
  if (!arrowCell(c, scalyness)) discard;
  out0 = color1;
}
