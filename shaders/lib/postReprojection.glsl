// The nearest camera distance around a pixel, for reprojecting by camera
// motion: taking the nearest of four samples two pixels away keeps the
// silhouettes of foreground objects from dragging the background along.
// `offset` receives the texcoord offset of the sample chosen (0 for the centre).
float nearestDistance(sampler2D colorDepth, vec2 tc, vec2 pixelSize, out vec2 offset) {
  const vec2 offsets[4] = vec2[4](vec2(-2.0, -2.0), vec2(2.0, -2.0), vec2(-2.0, 2.0), vec2(2.0, 2.0));
  float d[4];
  for (int k = 0; k < 4; ++k) d[k] = textureLod(colorDepth, tc + offsets[k] * pixelSize, 0.0).a;
  int first = d[1] < d[0] ? 1 : 0;
  int second = d[3] < d[2] ? 3 : 2;
  int nearest = d[second] < d[first] ? second : first;
  float depth = textureLod(colorDepth, tc, 0.0).a;
  offset = vec2(0.0);
  if (d[nearest] < depth) {
    depth = d[nearest];
    offset = offsets[nearest] * pixelSize;
  }
  return depth;
}
