/*
 * Holds one file-wide copy of the last drawn frame, as top-first RGB: keepDrawnFrame refreshes it
 * after each draw and clears it when reading fails, and writeScreenshot then falls back to the
 * presented buffer.
 */
#include "render/screenshot.h"

#include <vector>

#include "gl/glFunctions.h"
#include "platform/platform.h"
#include "render/pngFile.h"
#include "render/readback.h"

namespace {

struct KeptFrame {
  std::vector<uint8_t> rgb;  // top row first
  int width = 0;
  int height = 0;
};
KeptFrame kept;

}  // namespace

void keepDrawnFrame() {
  if (!readWindowPixels(GL_BACK, kept.width, kept.height, kept.rgb)) kept.rgb.clear();
}

bool writeScreenshot(const char* path) {
  if (kept.rgb.empty() && !readWindowPixels(platform::presentedColorBuffer(), kept.width, kept.height, kept.rgb))
    return false;
  std::string reason;
  return writePngFile(path, kept.width, kept.height, kept.rgb.data(), reason);
}
