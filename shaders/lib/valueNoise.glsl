// Smooth value noise in -1..1 and three octaves of it.
float pn(vec3 p) {
  vec3 i = floor(p);
  vec4 a = dot(i, vec3(1.0, 57.0, 21.0)) + vec4(0.0, 57.0, 21.0, 78.0);
  vec3 f = 0.5 - 0.5 * cos(PI * (p - i));
  vec4 a1 = a + 1.0;
  a = mix(sin(cos(a) * a), sin(cos(a1) * a1), f.x);
  a.xy = mix(a.xz, a.yw, f.y);
  return mix(a.x, a.y, f.z);
}

float fpn(vec3 p) {
  float r = 0.0;
  float scale = 0.06125;
  float weight = 0.5;
  r += pn(p * scale) * weight;
  scale *= 2.0;
  weight *= 0.5;
  R(p.xy, 1.0);
  p = p.xzy;
  r += pn(p * scale) * weight;
  scale *= 2.0;
  weight *= 0.5;
  R(p.xy, 1.0);
  p = p.zxy;
  r += pn(p * scale) * weight;
  return r * 1.142857;
}
