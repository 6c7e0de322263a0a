/*
 * Copies the window's colour buffer into memory as RGB, then flips its rows so the top row comes
 * first.
 */
#include "render/readback.h"

#include <algorithm>

#include "gl/glFunctions.h"
#include "platform/platform.h"

bool readWindowPixels(unsigned colorBuffer, int& width, int& height, std::vector<uint8_t>& rgb) {
  platform::drawableSize(width, height);
  if (width <= 0 || height <= 0) return false;
  const size_t row = static_cast<size_t>(width) * 3;
  rgb.resize(row * height);
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  // Framebuffer 0 is the window's.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // RGB rows of width * 3 bytes need not be a multiple of 4, e.g. 15 bytes at width 5, so no
  // padding is allowed.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(colorBuffer);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  // GL's rows run bottom-up.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgb.begin() + y * row, rgb.begin() + (y + 1) * row, rgb.begin() + (height - 1 - y) * row);
  return true;
}
