#version 430
#include "prelude.glsl"
// Darkens the image by an occlusion texture.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D in0;  // the picture to darken
layout(binding = 1) uniform sampler2D in1;  // visibility in red, 1 unoccluded
layout(location = 200) uniform float main_shading_ssao_Falloff = 2.0;  // power the visibility is raised to
layout(location = 201) uniform float main_shading_ssao_Strength = 0.95;  // 0 to 1: how much the occlusion darkens

void main() {
  vec4 c = textureLod(in0, texcoord, 0.0);
  float ao = saturate(textureLod(in1, texcoord, 0.0).r);
  float shade = 1.0 - main_shading_ssao_Strength * (1.0 - pow(ao, main_shading_ssao_Falloff));
  out0 = vec4(c.rgb * shade, c.a);
}
