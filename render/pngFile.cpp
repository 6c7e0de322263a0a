#include "render/pngFile.h"

#include <stb/stb_image_write.h>

#include "platform/outputFile.h"

namespace {

void writeToFile(void* context, void* data, int size) {
  static_cast<platform::OutputFile*>(context)->write(data, static_cast<size_t>(size));
}

}  // namespace

bool writePngFile(const std::string& path, int width, int height, const uint8_t* rgb, std::string& reason) {
  platform::OutputFile file;
  // A failed write makes every later one fail, so the end says whether all went.
  if (file.open(path) && stbi_write_png_to_func(&writeToFile, &file, width, height, 3, rgb, width * 3) &&
      file.replaceTarget())
    return true;
  file.abandon();
  reason = file.reason().empty() ? "the picture could not be encoded" : file.reason();
  return false;
}
