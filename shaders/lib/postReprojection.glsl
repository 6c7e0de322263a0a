#include "lib/texelTaps.glsl"
// The nearest camera distance around a pixel, for reprojecting by camera
// motion: taking the nearest of four samples two pixels away keeps the
// silhouettes of foreground objects from dragging the background along.
// `offset` receives the texcoord offset of the sample chosen (0 for the centre).
float nearestDistance(sampler2D colorDepth, vec2 tc, vec2 pixelSize, out vec2 offset) {
  const ivec2 offsets[4] = ivec2[4](ivec2(-2, -2), ivec2(2, -2), ivec2(-2, 2), ivec2(2, 2));
  float d[4];
  for (int k = 0; k < 4; ++k) d[k] = texelTap(colorDepth, tc, pixelSize, offsets[k]).a;
  int first = d[1] < d[0] ? 1 : 0;
  int second = d[3] < d[2] ? 3 : 2;
  int nearest = d[second] < d[first] ? second : first;
  float depth = texelTap(colorDepth, tc, pixelSize, ivec2(0)).a;
  offset = vec2(0.0);
  if (d[nearest] < depth) {
    depth = d[nearest];
    offset = vec2(offsets[nearest]) * pixelSize;
  }
  return depth;
}
