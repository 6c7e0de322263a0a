/*
 * Reads the window's presented colour buffer into tightly packed RGB bytes and writes them as a
 * PNG through stb_image_write, flipping the rows on write.
 */
#include "app/screenshot.h"

#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

bool writeScreenshot(const char* path) {
  int width = 0, height = 0;
  platform::drawableSize(width, height);
  // A zero or negative drawable size fails before anything is read or written.
  if (width <= 0 || height <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  // Alignment 1 keeps each row exactly width*3 bytes, matching the stride; width 1001 gives
  // 3003-byte rows instead of being padded to 3004.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(platform::presentedColorBuffer());
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const int stride = width * 3;
  stbi_flip_vertically_on_write(1);  // GL's rows run bottom-up
  const bool ok = stbi_write_png(path, width, height, 3, pixels.data(), stride) != 0;
  // The flip flag is stb's shared state, so it is cleared again for any later writes.
  stbi_flip_vertically_on_write(0);
  return ok;
}
