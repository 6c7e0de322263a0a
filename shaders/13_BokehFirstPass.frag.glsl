#version 430
// First pass of the hexagonal bokeh: two line gathers along two edges of the
// hexagon. Colours leave premultiplied by their circle of confusion, which
// travels in alpha.

in vec2 texcoord;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;

layout(binding = 0) uniform sampler2D pass0_input;  // the scene: colour, distance in alpha
layout(location = 9) uniform float bokeh_aperture = 0.0;  // blur per relative distance from focus; 0 sharp
layout(location = 10) uniform float bokeh_focus = 2.0;  // camera distance in focus
layout(location = 11) uniform float bokeh_maxSize = 1.0;  // largest blur, in pixels; 1 or less: no blur
layout(location = 12) uniform float bokeh_fudgefactor = 2.0;  // how much blurrier a sample may be than those gathered
layout(location = 1000) uniform vec2 pixelSize;

// Circle of confusion, in pixels, of a camera distance.
float coc(float z) {
  // Focused at 0, every other distance is blurred without bound (the clamp
  // takes that to the largest size) and 0 itself, or an aperture of 0, is
  // sharp; the division would make 0/0 of those.
  if (bokeh_focus == 0.0) return z * bokeh_aperture != 0.0 ? bokeh_maxSize : 1.0;
  return clamp(abs((z - bokeh_focus) / bokeh_focus * bokeh_aperture) * pixelSize.y * 720.0, 1.0, bokeh_maxSize);
}

// Distances are fetched unfiltered so that a blend across an edge never
// invents a depth; the fetch is kept inside the picture.
float distanceAt(vec2 tc) {
  ivec2 size = textureSize(pass0_input, 0);
  return texelFetch(pass0_input, clamp(ivec2(floor(tc * vec2(size))), ivec2(0), size - 1), 0).a;
}

vec4 gather(vec2 direction) {
  vec4 sum = vec4(0.0);
  float weightSum = 0.0;
  for (float i = 0.5; i < bokeh_maxSize; i += 1.0) {
    vec2 tc = texcoord + direction * 0.98 * i * pixelSize;
    float c = coc(distanceAt(tc));
    float weight = (c >= i ? 1.0 : 0.0) / (c * c);
    // Samples much blurrier than what was gathered so far would bleed a
    // background over a sharp foreground.
    if (i > 0.5) weight *= c <= bokeh_fudgefactor * (sum.a / weightSum) ? 1.0 : 0.0;
    if (i + 1.0 > c) weight *= 2.0;
    vec4 s = texture(pass0_input, tc);
    sum += weight * vec4(s.rgb * c, c);
    weightSum += weight;
  }
  return sum / weightSum;
}

void main() {
  if (bokeh_maxSize <= 1.0) {
    out0 = texelFetch(pass0_input, ivec2(gl_FragCoord.xy), 0);
    return;
  }
  vec4 c1 = gather(vec2(0.8660254, -0.5));
  vec4 c2 = gather(vec2(-0.8660254, -0.5));
  out1 = c1;
  out0 = (c1 + c2) * 0.5;
}
