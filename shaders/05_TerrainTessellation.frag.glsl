#version 430
#include "prelude.glsl"
// Writes the terrain into G-buffer targets 0 to 2: albedo from `colorTex`
// and distance, normal, and a rough, non-metallic, non-emissive surface.

in vec2 uv;
in vec3 worldPos;
in vec3 worldNormal;

layout(location = 0) out vec4 out_colorDepth;
layout(location = 1) out vec4 out_normalMetallic;
layout(location = 2) out vec4 out_emissiveRoughness;

layout(binding = 1) uniform sampler2D colorTex;  // the terrain's colour
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position, for the stored distance

const float terrainRoughness = 0.9;

void main() {
  out_colorDepth = vec4(texture(colorTex, uv).rgb, distance(worldPos, cam_pos));
  out_normalMetallic = vec4(normalize(worldNormal), 0.0);
  out_emissiveRoughness = vec4(0.0, 0.0, 0.0, terrainRoughness);
}
