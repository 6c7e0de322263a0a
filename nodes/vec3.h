// Three floats: camera positions, directions and up vectors.
#pragma once

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
