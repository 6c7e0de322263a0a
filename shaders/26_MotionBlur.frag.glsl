#version 430
#include "prelude.glsl"
#include "lib/postReprojection.glsl"
// Camera motion blur: reprojects each pixel into the previous frame's camera
// and averages ten samples along the path.

in vec2 texcoord;
layout(location = 0) out vec4 out0;

layout(binding = 0) uniform sampler2D inColorDepth;  // the scene: colour, camera distance in alpha
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position this frame
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction this frame
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction this frame
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 991) uniform float debugMode = 0.0;  // 1 or more: no blur
layout(location = 20) uniform float motionBlurShutter = 1.0;  // length of the blur as a share of the motion; 0: none
layout(location = 11) uniform vec3 prevCam_pos = vec3(1.0, 1.0, 1.0);  // camera position the frame before
layout(location = 12) uniform vec3 prevCam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction the frame before
layout(location = 13) uniform vec3 prevCam_up = vec3(0.0, 1.0, 0.0);  // camera up direction the frame before
layout(location = 1000) uniform vec2 pixelSize;

void main() {
  vec2 tc = texcoord;
  if (motionBlurShutter == 0.0 || debugMode >= 1.0) {
    out0 = texelFetch(inColorDepth, ivec2(gl_FragCoord.xy), 0);
    return;
  }
  vec2 res = 1.0 / pixelSize;
  vec2 offset;
  float depth = nearestDistance(inColorDepth, tc, pixelSize, offset);

  // This pass works with negated positions and a screen y that points down;
  // both cameras use the same convention, so it cancels out.
  float tanHalfFov = tan(cam_fov * 3.1415926 / 360.0);
  vec2 sc = ((tc + offset) * 2.0 - 1.0) * vec2(res.x / res.y, -1.0);
  mat3 basis = mat3(-cross(cam_dir, cam_up), cam_up, cam_dir);
  vec3 p = basis * (depth * normalize(vec3(sc * tanHalfFov, -1.0))) - cam_pos;
  mat3 prevBasis = mat3(-cross(prevCam_dir, prevCam_up), prevCam_up, prevCam_dir);
  vec3 q = transpose(prevBasis) * (p + prevCam_pos);
  // A point on the previous camera's plane (q.z 0) has no place in the
  // previous picture: it gets no blur, where the division would give NaN.
  float w = -q.z;
  vec2 psc = w != 0.0 ? (q.xy / tanHalfFov) / w : sc;
  vec2 sv = 0.5 * (sc - psc);

  float lengthInPixels = length(sv * res);
  if (lengthInPixels > 100.0) sv *= 100.0 / lengthInPixels;

  vec2 ptc = tc - sv * vec2(res.y / res.x, -1.0);
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 10; ++k) {
    float b = 0.5 + 0.1 * float(k) + 0.05;
    sum += textureLod(inColorDepth, mix(tc, ptc, (1.0 - b) * motionBlurShutter), 0.0);
  }
  out0 = sum * 0.1;
}
