// Integer hash noise; int arithmetic wraps around in 32 bits.
int noise1i(int n) {
  n = (n << 13) ^ n;
  return (n * (n * n * 15731 + 789221) + 1376312589) & 0x7fffffff;
}

float noise3f(vec3 p) {
  ivec3 ip = ivec3(floor(p));
  int n = ip.x + 57 * ip.y + 113 * ip.z;
  return float(noise1i(n)) / 1073741824.0 - 0.5;
}

float noise1f(float x) { return float(noise1i(int(x))) / 1073741824.0 - 0.5; }
