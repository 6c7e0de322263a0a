// Distance-field tools of the raymarched scenes.
#include "lib/pMod.glsl"
#include "lib/fBox.glsl"

float lengthSqr(vec3 x) { return dot(x, x); }

void pR45(inout vec2 p) { p = (p + vec2(p.y, -p.x)) * sqrt(0.5); }

// Union of two distances whose seam is cut into n round columns of radius r.
float fOpUnionColumns(float a, float b, float r, float n) {
  if (a < r && b < r) {
    vec2 q = vec2(a, b);
    float columnRadius = r * sqrt(2.0) / ((n - 1.0) * 2.0 + sqrt(2.0));
    pR45(q);
    q.x -= sqrt(2.0) / 2.0 * r;
    q.x += columnRadius * sqrt(2.0);
    if (mod(n, 2.0) == 1.0) q.y += columnRadius;
    pMod1(q.y, columnRadius * 2.0);
    float result = length(q) - columnRadius;
    result = min(result, q.x);
    result = min(result, a);
    return min(result, b);
  }
  return min(a, b);
}
