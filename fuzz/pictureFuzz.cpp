// The image node's way from a file's bytes to pixels, without GL: whatever
// the bytes, a picture within the limits or a problem to report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "nodes/picture.h"

namespace {

// Smaller than any driver's GL_MAX_TEXTURE_SIZE (llvmpipe's is 16384), so
// that no input makes the decoder fill more than 4 MB: at the real limit the
// fuzzer soon finds headers that make it fill hundreds of megabytes, at a
// hundred executions a second. The checks are the same at any limit.
constexpr int maxTextureSize = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedPicture picture = decodePicture(data, size, maxTextureSize);
  if (picture.pixels) {
    if (picture.width < 1 || picture.height < 1 || picture.width > maxTextureSize || picture.height > maxTextureSize ||
        static_cast<long long>(picture.width) * picture.height > maxPicturePixels)
      std::abort();
    // The upload reads every pixel: so does this, for the sanitizers to see.
    const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 4;
    volatile unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum = sum + picture.pixels[i];
    sum = sum + picture.pixels[bytes - 1];
    freePicture(picture);
  } else {
    // The node prints the reason in its one line: never empty, never the
    // file's own bytes.
    if (!picture.problem || !picture.problem[0]) std::abort();
    for (const char* c = picture.problem; *c; ++c)
      if (*c < ' ' || *c > '~') std::abort();
  }
  return 0;
}
