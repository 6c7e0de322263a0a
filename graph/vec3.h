// Three floats: camera positions, directions and up vectors. Every operation
// rounds each component result to float; dot and length sum in double first.
#pragma once

struct Vec3 {
  float x = 0, y = 0, z = 0;

  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  static float dot(const Vec3& a, const Vec3& b);
  static Vec3 cross(const Vec3& a, const Vec3& b);
  float length() const;
  // Unit length in place; a zero vector becomes (1, 0, 0).
  void normalize();
  Vec3 normalized() const;
};

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float s);

// Rotates the pair (p, q) by angle a: p' = p cos a + q sin a, q' = q cos a - p sin a.
void rotatePair(float& p, float& q, float a);
// Rodrigues' rotation of v about the unit axis k by angle theta.
Vec3 rotateAboutAxis(const Vec3& v, const Vec3& k, float theta);
