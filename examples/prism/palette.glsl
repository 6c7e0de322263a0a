// A cosine palette shared by the show's programs: the three channels are
// the same wave a third of a turn apart, so any `t` gives a saturated
// colour and `t` + 1 the same one again.
vec3 palette(float t) {
  return 0.5 + 0.5 * cos(TAU * (t + vec3(0.0, 0.33, 0.67)));
}
