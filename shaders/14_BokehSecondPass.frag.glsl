#version 430
// Second pass of the hexagonal bokeh: gathers the premultiplied results of
// the first pass along the third edge direction and divides the circle of
// confusion back out. Bright particles are added on top.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D input0;  // the first pass's first target
layout(binding = 1) uniform sampler2D input1;  // the first pass's second target
layout(binding = 2) uniform sampler2D particles;  // added on top, unblurred
layout(location = 9) uniform float bokeh_aperture = 0.0;  // not read here; the first pass's value
layout(location = 10) uniform float bokeh_focus = 2.0;  // not read here; the first pass's value
layout(location = 11) uniform float bokeh_maxSize = 1.0;  // largest blur, in pixels; 1 or less: no blur
layout(location = 12) uniform float bokeh_fudgefactor = 2.0;  // how much the blur of a sample may differ from those gathered
layout(location = 1000) uniform vec2 pixelSize;

// Unnormalised sum over texels that carry colour * coc in rgb and coc in alpha.
vec4 gather(sampler2D tex, vec2 direction) {
  vec2 sc = gl_FragCoord.xy * pixelSize;
  vec4 sum = vec4(0.0);
  float weightSum = 0.0;
  for (float i = 0.5; i < bokeh_maxSize; i += 1.0) {
    vec4 s = texture(tex, sc + direction * 0.98 * i * pixelSize);
    float c = s.a;
    float weight = (c >= i ? 1.0 : 0.0) / (c * c);
    if (i > 0.5) {
      float average = sum.a / weightSum;
      weight *= c <= bokeh_fudgefactor * average ? 1.0 : 0.0;
      weight *= c >= average / bokeh_fudgefactor ? 1.0 : 0.0;
    }
    if (i + 1.0 > c) weight *= 2.0;
    sum += weight * s;
    weightSum += weight;
  }
  return sum;
}

void main() {
  vec4 base = texelFetch(input0, ivec2(gl_FragCoord.xy), 0);
  vec4 particle = abs(texture(particles, texcoord));
  if (dot(particle.rgb, vec3(0.01)) > 1000.0) particle = vec4(3000.0);
  if (bokeh_maxSize > 1.0) {
    vec4 c = 0.5 * gather(input1, vec2(-0.8660254, -0.5)) + gather(input0, vec2(0.0, 1.0));
    base.rgb = c.rgb / c.a;
  }
  out0 = vec4(base.rgb + particle.rgb, base.a);
}
