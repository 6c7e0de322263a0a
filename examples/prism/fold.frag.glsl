#version 430
#include "prelude.glsl"
// A kaleidoscope: the picture folded into mirrored wedges around the
// middle, turning, with a texture of noise bending the folds.

in vec2 vp;
in vec2 texcoord;
layout(location = 0) out vec4 out0;
layout(location = 1000) uniform vec2 pixelSize;

uniform sampler2D image;
uniform sampler2D bend;         // grey noise: lighter turns the fold one way, darker the other
uniform float amount = 1.0;     // 0: the picture as it is; 1: folded; between: both, crossfaded
uniform float segments = 6.0;   // wedges around the middle
uniform float turn = 0.0;       // in turns
uniform float zoom = 1.0;       // above 1 reaches further out into the picture
uniform float warp = 0.0;       // how far the noise bends the folds
uniform vec2 look = vec2(0.3, 0.1);  // where in the picture the wedges look, from its middle

void main() {
  vec2 aspect = vec2(pixelSize.y / pixelSize.x, 1.0);
  vec2 p = vp * aspect;
  float push = warp * (textureLod(bend, texcoord, 0.0).r - 0.5);
  float wedge = TAU / max(segments, 1.0);
  float a = mod(atan(p.y, p.x) + TAU * (turn + push), wedge);
  a = abs(a - 0.5 * wedge);
  // Each wedge shows the same slice of the picture, magnified.
  vec2 folded = look + 0.6 * length(p) * (zoom + push) * vec2(cos(a), sin(a));
  vec4 plain = textureLod(image, texcoord, 0.0);
  vec4 mirrored = textureLod(image, folded / aspect * 0.5 + 0.5, 0.0);
  out0 = mix(plain, mirrored, amount);
}
