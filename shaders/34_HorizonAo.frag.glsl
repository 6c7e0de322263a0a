#version 430
#include "prelude.glsl"
// Horizon-based ambient occlusion from the colour-depth and normal targets of
// the scene, drawn at half resolution. Writes visibility (1 = unoccluded).

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D colors;  // the scene: colour, camera distance in alpha, mipmapped
layout(binding = 1) uniform sampler2D normals;  // the scene's world-space normals
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 11) uniform float main_shading_ssao_radius = 0.1;  // reach of the occlusion, in world units (or a share of the height)
layout(location = 12) uniform float main_shading_ssao_screenspaceRadius = 0.0;  // not 0: the radius is a share of the picture's height
layout(location = 13) uniform float main_shading_ssao_Strength = 1.0;  // 0 or less: everything unoccluded
layout(location = 14) uniform float main_shading_ssao_samples = 11.0;  // steps along each direction
layout(location = 15) uniform float main_marcher_drawDistance = 1000.0;  // distance of the sky; pixels this far are left alone
layout(location = 17) uniform float main_shading_ssao_directions = 7.0;  // directions searched around each pixel
layout(location = 18) uniform float main_marcher_orthoPerspective = 0.0;  // 0 perspective to 1 orthographic, as the scene was drawn
layout(location = 19) uniform float main_marcher_orthoFovDistance = 100.0;  // distance that sets the orthographic view's size
layout(location = 1000) uniform vec2 pixelSize;

vec3 basisU, basisV, basisW;
float aspect, focal, orthoHalfHeight;

// The camera-space point seen at tc at the given distance along its ray,
// with the ray built as the scene pass builds it (perspective blended towards
// orthographic).
vec3 viewPosition(vec2 tc, float distance) {
  vec2 sc = (tc * 2.0 - 1.0) * vec2(aspect, 1.0);
  vec3 perspective = normalize(vec3(sc, -focal));
  vec3 origin = vec3(orthoHalfHeight * sc, 0.0) * main_marcher_orthoPerspective;
  vec3 direction = mix(perspective, vec3(0.0, 0.0, -1.0), saturate(main_marcher_orthoPerspective));
  return origin + direction * distance;
}

vec3 toView(vec3 v) { return vec3(dot(v, basisU), dot(v, basisV), dot(v, basisW)); }

void main() {
  out0 = vec4(1.0);
  if (main_shading_ssao_Strength <= 0.0) return;
  float depth = textureLod(colors, texcoord, 0.0).a;
  vec3 worldNormal = textureLod(normals, texcoord, 0.0).rgb;
  // Sky and empty G-buffer pixels have nothing to occlude.
  if (depth >= 0.999 * main_marcher_drawDistance || dot(worldNormal, worldNormal) < 0.001) return;

  basisU = normalize(cross(cam_dir, cam_up));
  basisV = normalize(cam_up);
  basisW = normalize(-cam_dir);
  aspect = pixelSize.y / pixelSize.x;
  focal = 1.0 / tan(cam_fov * PI / 360.0);
  orthoHalfHeight = 0.5 * tan(0.5 * 3.1415 * cam_fov / 180.0) * main_marcher_orthoFovDistance;
  vec3 position = viewPosition(texcoord, depth);
  vec3 normal = normalize(toView(worldNormal));

  // A 4x4 tile of seeds spreads the pattern over neighbouring pixels.
  ivec2 tile = ivec2(gl_FragCoord.xy) & 3;
  float seed = float(tile.x + 4 * tile.y + 400);
  int directions = max(int(main_shading_ssao_directions), 1);
  int samples = max(int(main_shading_ssao_samples), 1);
  float startAngle = fract(seed * 0.6180339887) * TAU / float(directions);
  float offset = fract(seed * 0.7548776662);

  // Radius in pixels of this target: world units projected at this depth.
  float halfHeight = mix(depth / focal, orthoHalfHeight, saturate(main_marcher_orthoPerspective));
  float worldPerPixel = 2.0 * halfHeight * pixelSize.y;
  float radius = main_shading_ssao_screenspaceRadius != 0.0 ? main_shading_ssao_radius / pixelSize.y
                                                            : main_shading_ssao_radius / worldPerPixel;
  radius = max(radius, 2.0 * float(samples));
  float maxRadius = radius * worldPerPixel;

  float occlusionSum = 0.0;
  float weightSum = 0.0;
  for (int k = 0; k < directions; ++k) {
    float a = startAngle + float(k) * TAU / float(directions);
    vec2 direction = vec2(cos(a), sin(a));
    float largestOcclusion = 0.0;
    float largestAttenuation = 0.0;
    for (int i = 0; i < samples; ++i) {
      float stepLength = 1.5 + square((float(i) + offset) / float(samples + 1)) * radius;
      vec2 tc = texcoord + direction * stepLength * pixelSize;
      if (any(lessThan(tc, vec2(0.0))) || any(greaterThan(tc, vec2(1.0)))) break;
      float level = float(clamp(findMSB(int(stepLength)) - 4, 0, 3));
      float sampleDepth = textureLod(colors, tc, level).a;
      if (sampleDepth >= 0.999 * main_marcher_drawDistance) continue;
      vec3 toSample = viewPosition(tc, sampleDepth) - position;
      float distance = length(toSample);
      if (distance <= 0.0) continue;
      float attenuation = saturate(1.0 - square(distance / maxRadius));
      float occlusion = saturate(1.2 * (4.0 / TAU) * dot(normal, toSample / distance) - 0.2) * attenuation;
      largestOcclusion = max(largestOcclusion, occlusion);
      largestAttenuation = max(largestAttenuation, attenuation);
    }
    float weight = largestAttenuation + 0.3;
    occlusionSum += largestOcclusion * weight;
    weightSum += weight;
  }
  out0.rgb = vec3(saturate(1.0 - 1.2 * occlusionSum / (0.9 + weightSum)));
}
