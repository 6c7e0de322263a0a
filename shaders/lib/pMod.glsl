// Domain repetition: folds p into the cell of the given size around the
// origin and returns the cell index.
float pMod1(inout float p, float size) {
  float halfSize = size * 0.5;
  float c = floor((p + halfSize) / size);
  p = mod(p + halfSize, size) - halfSize;
  return c;
}

vec2 pMod2(inout vec2 p, vec2 size) {
  vec2 c = floor((p + size * 0.5) / size);
  p = mod(p + size * 0.5, size) - size * 0.5;
  return c;
}

vec3 pMod3(inout vec3 p, vec3 size) {
  vec3 c = floor((p + size * 0.5) / size);
  p = mod(p + size * 0.5, size) - size * 0.5;
  return c;
}
