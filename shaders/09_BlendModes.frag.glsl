#version 430
#include "prelude.glsl"
// Two-layer blend modes. The second layer arrives upside down and is read
// flipped. In mode 0 Blend is the amount of the second layer; in the others
// it is the amount of the first layer kept.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the first layer, the base
layout(binding = 1) uniform sampler2D in1;  // the second layer, read upside down
layout(location = 101) uniform float Blend = 0.0;  // mode 0: amount of the second layer; others: amount of the base kept
// A float parameter: the integer frame counter that pass nodes send to this
// location does not match its type and never reaches it.
layout(location = 100) uniform float Mode = 0.0;  // 0 normal, 1 add, 2 multiply, 3 overlay, 4 screen, 5 lighten, 6 darken, 7 linear burn, 8 difference, 9 average, 10 negation, 11 reflect, 12 glow

vec3 reflectBlend(vec3 base, vec3 layer) {
  return mix(min(base * base / (1.0 - layer), vec3(1.0)), layer, equal(layer, vec3(1.0)));
}

void main() {
  vec4 t1 = texture(in0, texcoord);
  vec4 t2 = texture(in1, vec2(texcoord.x, 1.0 - texcoord.y));
  float b = Blend;
  vec4 result = vec4(1.0);
  switch (int(floor(Mode))) {
    case 0: result = vec4(mix(t1.rgb, t2.rgb, b * t2.a), 1.0); break;
    case 1: result = mix(t1 + t2, t1, b); break;
    case 2: result = mix(t1 * t2, t1, b); break;
    case 3: {
      vec3 overlay = mix(1.0 - 2.0 * (1.0 - t1.rgb) * (1.0 - t2.rgb), 2.0 * t1.rgb * t2.rgb, lessThan(t1.rgb, vec3(0.5)));
      result = vec4(mix(overlay, t1.rgb, b), 1.0);
      break;
    }
    case 4: result = vec4(mix(1.0 - (1.0 - t1.rgb) * (1.0 - t2.rgb), t1.rgb, b), 1.0); break;
    case 5: result = vec4(mix(max(t1.rgb, t2.rgb), t1.rgb, b), 1.0); break;
    case 6: result = vec4(min(t1.rgb, t2.rgb), 1.0); break;
    case 7: result = vec4(mix(max(t1.rgb + t2.rgb - 1.0, 0.0), t1.rgb, b), 1.0); break;
    case 8: result = vec4(mix(abs(t1.rgb - t2.rgb), t1.rgb, b), 1.0); break;
    case 9: result = vec4(mix((t1.rgb + t2.rgb) * 0.5, t1.rgb, b), 1.0); break;
    case 10: result = vec4(mix(min(t1.rgb, t2.rgb) - max(t1.rgb, t2.rgb) + 1.0, t1.rgb, b), 1.0); break;
    case 11: result = vec4(mix(reflectBlend(t1.rgb, t2.rgb), t1.rgb, b), 1.0); break;
    case 12: result = vec4(mix(reflectBlend(t2.rgb, t1.rgb), t1.rgb, b), 1.0); break;
  }
  out0 = result;
}
