/*
 * Vector arithmetic and rotations for camera vectors; normalized works on a copy through
 * normalize, and rotateAboutAxis builds on cross, dot, scaling and addition.
 */
#include "graph/vec3.h"

#include <cmath>

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

float Vec3::dot(const Vec3& a, const Vec3& b) {
  // The double sum rounds to float once; reordering its terms can, rarely, change that last bit.
  const double sum = static_cast<double>(a.y) * b.y + static_cast<double>(a.x) * b.x + static_cast<double>(a.z) * b.z;
  return static_cast<float>(sum);
}

Vec3 Vec3::cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3::length() const {
  const float squares =
      static_cast<float>(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
  return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

void Vec3::normalize() {
  const float l = length();
  // A zero vector has no direction; (1, 0, 0) keeps the result of unit length.
  if (l == 0) {
    *this = {1, 0, 0};
    return;
  }
  const float k = static_cast<float>(1.0 / l);  // a NaN length lands here and spreads
  *this = *this * k;
}

Vec3 Vec3::normalized() const {
  Vec3 copy = *this;
  copy.normalize();
  return copy;
}

void rotatePair(float& p, float& q, float a) {
  const double c = std::cos(static_cast<double>(a));
  const double s = std::sin(static_cast<double>(a));
  // With a = π/2, (1, 0) becomes about (0, -1).
  const float newP = static_cast<float>(p * c + q * s);
  const float newQ = static_cast<float>(q * c - p * s);
  p = newP;
  q = newQ;
}

Vec3 rotateAboutAxis(const Vec3& v, const Vec3& k, float theta) {
  const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
  const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
  // k must be unit length; the last term adds back v's part along k, which v·c shrank.
  return v * c + Vec3::cross(k, v) * s + k * (Vec3::dot(k, v) * (1.0f - c));
}
