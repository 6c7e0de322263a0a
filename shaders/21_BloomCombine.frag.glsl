#version 430
#include "prelude.glsl"
// Adds the eight levels of the bloom pyramid, each with its own weight and a
// hue that turns with the level, to the picture.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in_raw;  // the picture the bloom is added to
layout(binding = 1) uniform sampler2D in_glow;  // the bloom pyramid, levels 0 to 7 as mipmaps
layout(location = 202) uniform float bloom_amount = 0.1;  // how much bloom is added
// A parameter of the composite that has no effect.
layout(location = 203) uniform float bloom_amountasdasd = 0.1;  // no effect
layout(location = 204) uniform float bloom_shape = 0.0;  // weight of the wide levels: level i weighs (i + 1) to this power
layout(location = 205) uniform float bloom_color = 0.2;  // how strongly the hue turns from level to level

void main() {
  vec3 bloom = vec3(0.0);
  float weightSum = 0.0;
  for (int i = 0; i < 8; ++i) {
    float weight = pow(float(i + 1), bloom_shape);
    float x = 2.0 * float(i);
    vec3 tint = vec3(1.0) + bloom_color * vec3(sin(x), sin(x + TAU / 3.0), sin(x - TAU / 3.0));
    bloom += textureLod(in_glow, texcoord, float(i)).rgb * weight * tint;
    weightSum += weight;
  }
  vec4 raw = texture(in_raw, texcoord);
  out0 = vec4(raw.rgb + bloom_amount * bloom / weightSum, raw.a);
}
