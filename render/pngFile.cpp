#include "render/pngFile.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

struct Sink {
  std::FILE* file;
  bool ok;
  static void write(void* context, void* data, int size) {
    auto* sink = static_cast<Sink*>(context);
    if (sink->ok && std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size))
      sink->ok = false;
  }
};

}  // namespace

bool writePngFile(const std::string& path, int width, int height, const uint8_t* rgb, std::string& reason) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return reason = std::strerror(errno), false;
  Sink sink{file, true};
  stbi_write_png_to_func(&Sink::write, &sink, width, height, 3, rgb, width * 3);
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (sink.ok && closed) return true;
  reason = savedErrno ? std::strerror(savedErrno) : "write failed";
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return false;
}
