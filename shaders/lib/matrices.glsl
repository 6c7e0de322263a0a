mat4 CreatePerspectiveMatrix(float fov, float aspect, float near, float far) {
  mat4 m = mat4(0.0);
  float f = 1.0 / tan(fov * PI / 360.0);
  m[0][0] = f / aspect;
  m[1][1] = f;
  m[2][2] = (far + near) / (near - far);
  m[2][3] = -1.0;
  m[3][2] = 2.0 * far * near / (near - far);
  return m;
}

// The view rotation: rows right, up, -dir.
mat4 buildMatrix(vec3 cd, vec3 cu) {
  vec3 right = normalize(cross(normalize(cd), cu));
  return transpose(mat4(vec4(right, 0.0), vec4(cu, 0.0), vec4(-cd, 0.0), vec4(0.0, 0.0, 0.0, 1.0)));
}

mat4 buildModelviewMatrix(vec3 cd, vec3 cu) { return buildMatrix(cd, cu); }
