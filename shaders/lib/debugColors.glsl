// Ramps for debug displays.
float hardstep(float e0, float e1, float x) { return saturate((x - e0) / (e1 - e0)); }

vec3 fusion(float x) {
  float t = saturate(x);
  return saturate(vec3(sqrt(t), t * t * t, max(sin(PI * 1.75 * t), pow(t, 12.0))));
}

vec3 fusionHDR(float x) {
  float t = saturate(x);
  return fusion(sqrt(t)) * (0.5 + 2.0 * t);
}
