// The 41-tap blur of the two separable blur programs. Taps sit 1/1280 of the
// texture apart whatever its size. The weight 1 - a*a uses a = |i| / 20 in
// integer arithmetic, so only the two outermost taps drop out, and the sum is
// scaled by 1/31.5 rather than by the weight total (a gain of 39/31.5). Both
// are kept as they are: the brightness of existing projects depends on them.
vec4 boxBlur41(sampler2D tex, vec2 tc, vec2 axis) {
  vec4 sum = vec4(0.0);
  for (int i = -20; i <= 20; ++i) {
    int a = abs(i) / 20;
    float weight = float(1 - a * a);
    sum += weight * textureLod(tex, tc + axis * (float(i) / 1280.0), 0.0);
  }
  return sum / (1.5 * 21.0);
}
