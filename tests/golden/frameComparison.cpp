/*
 * Implements the golden-frame measure. It reads and writes 8-bit RGB PNGs with stb, compares two
 * pictures by PSNR and by the largest difference after a 5x5 box blur, and framesMatch applies the
 * header's bounds to that result. amplifiedDifference makes the picture that shows where two
 * frames disagree.
 */
#include "tests/golden/frameComparison.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

bool RgbImage::readPng(const std::string& path) {
  int channels = 0;
  // Asking for 3 channels makes stb return RGB whatever the file holds; `channels` only receives
  // the file's own count.
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) {
    // On failure the image is left empty rather than holding stale pixels.
    width = height = 0;
    rgb.clear();
    return false;
  }
  // The pixels are copied into the vector so that stb's buffer can be freed at once.
  rgb.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return true;
}

bool RgbImage::writePng(const std::string& path) const {
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

namespace {

// Mean over the 5x5 box around each pixel (clipped at the borders), per channel.
std::vector<float> boxBlur(const RgbImage& image) {
  // The blur is separable: a horizontal pass into `rows`, then a vertical pass over `rows`. With
  // radius 2 at x = 0, only x = 0 to 2 are averaged, so n = 3.
  const int w = image.width, h = image.height, r = 2;
  std::vector<float> rows(image.rgb.size()), out(image.rgb.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        int n = 0;
        for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k, ++n)
          sum += image.rgb[(static_cast<std::size_t>(y) * w + k) * 3 + c];
        rows[(static_cast<std::size_t>(y) * w + x) * 3 + c] = sum / n;
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        int n = 0;
        for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k, ++n)
          sum += rows[(static_cast<std::size_t>(k) * w + x) * 3 + c];
        out[(static_cast<std::size_t>(y) * w + x) * 3 + c] = sum / n;
      }
  return out;
}

}  // namespace

FrameDifference compareFrames(const RgbImage& expected, const RgbImage& actual) {
  FrameDifference d;
  // A size mismatch or an empty golden sets psnr 0 and blurredMax 255, which framesMatch always
  // rejects.
  if (expected.width != actual.width || expected.height != actual.height || expected.rgb.empty()) {
    d.psnr = 0;
    d.blurredMax = 255;
    return d;
  }
  double squares = 0;
  for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
    const double e = static_cast<double>(expected.rgb[i]) - actual.rgb[i];
    squares += e * e;
  }
  const double mean = squares / static_cast<double>(expected.rgb.size());
  // For example, a mean squared difference of 6.5 gives 10 log10(65025 / 6.5), about 40.0 dB,
  // right at minimumPsnr.
  d.psnr = mean == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mean);
  const std::vector<float> a = boxBlur(expected), b = boxBlur(actual);
  for (std::size_t i = 0; i < a.size(); ++i) d.blurredMax = std::max(d.blurredMax, double(std::fabs(a[i] - b[i])));
  return d;
}

bool framesMatch(const FrameDifference& difference) {
  return difference.psnr >= minimumPsnr && difference.blurredMax <= maximumBlurredDifference;
}

RgbImage amplifiedDifference(const RgbImage& expected, const RgbImage& actual, int gain) {
  RgbImage out;
  out.width = actual.width;
  out.height = actual.height;
  out.rgb.resize(actual.rgb.size());
  // Pictures of different sizes compare against black, so the whole actual picture shows up.
  const bool sameSize = expected.rgb.size() == actual.rgb.size();
  for (std::size_t i = 0; i < out.rgb.size(); ++i) {
    const int e = sameSize ? expected.rgb[i] : 0;
    // With gain 8, a difference of 20 becomes 160, and a difference of 40 (320) is clamped to 255.
    out.rgb[i] = static_cast<unsigned char>(std::min(255, std::abs(e - actual.rgb[i]) * gain));
  }
  return out;
}
