// Reading back what the text and loading-screen tests drew.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

// An RGBA8 picture read from the current read framebuffer, rows bottom-up.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  static Pixels read(int x, int y, int width, int height);
  bool lit(int x, int y) const;  // red above one half
  int litCount() const;
  // The smallest box around every lit pixel; false when nothing is lit.
  bool litBox(int& left, int& bottom, int& right, int& top) const;
  void writePng(const std::string& path) const;
};
