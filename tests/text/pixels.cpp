/*
 * Fills a Pixels from glReadPixels and counts or bounds the lit ones, a pixel being lit when its
 * red byte exceeds 127.
 */
#include "tests/text/pixels.h"

#include <stb/stb_image_write.h>

#include <algorithm>

Pixels Pixels::read(int x, int y, int width, int height) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // Rows are packed without padding, matching the index arithmetic in lit.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  return p;
}

bool Pixels::lit(int x, int y) const {
  // Probes outside the picture count as unlit, so callers may pass any coordinates.
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  return rgba[(static_cast<std::size_t>(y) * width + x) * 4] > 127;
}

int Pixels::litCount() const {
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) count += lit(x, y);
  return count;
}

bool Pixels::litBox(int& left, int& bottom, int& right, int& top) const {
  // Starting values that any lit pixel replaces; right stays -1 when nothing is lit.
  left = bottom = 1 << 30;
  right = top = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (lit(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
  return right >= 0;
}

void Pixels::writePng(const std::string& path) const {
  // PNG rows run top down, so the bottom-up rows are flipped while writing and the global flag is
  // cleared again afterwards.
  stbi_flip_vertically_on_write(1);
  stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  stbi_flip_vertically_on_write(0);
}
