#version 430
#include "prelude.glsl"
// Writes a mesh surface into the four G-buffer targets. The material comes
// from the mesh parameters, scaled by the layers of a bound texture array of
// at least three layers: layer 0 albedo, layer 1 (metallic, roughness)
// factors, layer 2 emission. Without such an array (an unbound sampler reads
// as a single black layer) the parameters stand alone and nothing glows.

in vec3 worldPos;
in vec3 normal;
in vec2 uv;

layout(location = 0) out vec4 out_colorDepth;
layout(location = 1) out vec4 out_normalMetallic;
layout(location = 2) out vec4 out_emissiveRoughness;
layout(location = 3) out vec4 outClearcoatnormalClearcoat;

layout(binding = 0) uniform sampler2DArray textures;

layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position, for the stored distance
layout(location = 20) uniform float main_debug_mode = 0.0;  // 1: show normals, 2: show texture coordinates
layout(location = 101) uniform vec3 mesh_albedoColor = vec3(1.0, 1.0, 1.0);  // surface colour, times layer 0 of the textures
layout(location = 106) uniform float mesh_metallic = 1.0;  // metalness 0 to 1, times layer 1's red
layout(location = 107) uniform float mesh_roughness = 1.0;  // roughness 0 to 1, times layer 1's green
layout(location = 112) uniform vec3 mesh_emissiveColor = vec3(1.0, 1.0, 1.0);  // emitted light, times layer 2 (none untextured)

const int meshLayerCount = 3;

vec4 layerOr(int layer, bool textured, vec4 fallback) {
  return textured ? texture(textures, vec3(uv, float(layer))) : fallback;
}

void main() {
  bool textured = textureSize(textures, 0).z >= meshLayerCount;
  vec3 albedo = mesh_albedoColor * layerOr(0, textured, vec4(1.0)).rgb;
  vec2 metallicRoughness = vec2(mesh_metallic, mesh_roughness) * layerOr(1, textured, vec4(1.0)).rg;
  vec3 emission = mesh_emissiveColor * layerOr(2, textured, vec4(0.0)).rgb;

  vec3 toCamera = cam_pos - worldPos;
  vec3 geometric = normalize(cross(dFdx(worldPos), dFdy(worldPos)));
  if (dot(geometric, toCamera) < 0.0) geometric = -geometric;
  vec3 shading = normalize(normal);
  if (isDegenerate(shading)) shading = geometric;
  // Back faces are seen from behind; light them as their front.
  if (dot(shading, toCamera) < 0.0) shading = -shading;

  if (int(main_debug_mode) == 1) albedo = shading * 0.5 + 0.5;
  if (int(main_debug_mode) == 2) albedo = vec3(fract(uv), 0.0);

  out_colorDepth = vec4(albedo, length(toCamera));
  out_normalMetallic = vec4(shading, saturate(metallicRoughness.x));
  out_emissiveRoughness = vec4(emission, saturate(metallicRoughness.y));
  outClearcoatnormalClearcoat = vec4(geometric, 0.0);
}
