float fBox(vec3 p, vec3 b) {
  vec3 d = abs(p) - b;
  return length(max(d, vec3(0.0))) + vmax(min(d, vec3(0.0)));
}
