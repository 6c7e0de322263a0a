// Taps at whole-pixel offsets from the pixel being drawn. When the texture
// read has the size of the target drawn, they lie on its texel centres, where
// a fetch gives what the filtered lookup gives, for less; the node sets
// tapsOnTexels then (and has it compiled in).
layout(location = 752) uniform int tapsOnTexels = 0;

// The texel the sampler's mirrored-repeat wrap mode reads along one axis for
// an index beyond the edges (-1 reads 0, size reads size - 1), at any
// distance. Texel centres are half-integers, so the division never lands on
// a period boundary and the floor in mod() is exact.
int mirroredTexel(int texel, int size) {
  float period = float(2 * size);
  float u = mod(float(texel) + 0.5, period);
  return int((u < float(size) ? u : period - u) - 0.5);
}

// The texture at the pixel's texel plus `offset` texels (level 0); tc and
// pixelSize place the same point for the filtered lookup.
vec4 texelTap(sampler2D tex, vec2 tc, vec2 pixelSize, ivec2 offset) {
  if (tapsOnTexels != 0) {
    ivec2 size = textureSize(tex, 0);
    ivec2 texel = ivec2(gl_FragCoord.xy) + offset;
    if (offset.x != 0) texel.x = mirroredTexel(texel.x, size.x);
    if (offset.y != 0) texel.y = mirroredTexel(texel.y, size.y);
    return texelFetch(tex, texel, 0);
  }
  return textureLod(tex, tc + vec2(offset) * pixelSize, 0.0);
}
