#include "render/screenshot.h"

#include <stb/stb_image_write.h>

#include <vector>

#include "gl/glFunctions.h"
#include "platform/platform.h"

namespace {

struct KeptFrame {
  std::vector<unsigned char> pixels;  // RGB rows, bottom row first as GL reads them
  int width = 0;
  int height = 0;
};
KeptFrame kept;

void readColorBuffer(GLenum buffer, KeptFrame& frame) {
  platform::drawableSize(frame.width, frame.height);
  if (frame.width <= 0 || frame.height <= 0) return;
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(buffer);
  glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
}

}  // namespace

void keepDrawnFrame() { readColorBuffer(GL_BACK, kept); }

bool writeScreenshot(const char* path) {
  if (kept.pixels.empty()) readColorBuffer(platform::presentedColorBuffer(), kept);
  if (kept.pixels.empty()) return false;
  stbi_flip_vertically_on_write(1);  // GL's rows run bottom-up
  const bool ok = stbi_write_png(path, kept.width, kept.height, 3, kept.pixels.data(), kept.width * 3) != 0;
  stbi_flip_vertically_on_write(0);
  return ok;
}
