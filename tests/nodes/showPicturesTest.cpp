// The show's pictures as the build draws them: overlays that leave most of
// the scene visible and fill the picture band, whose transparent pixels carry
// colour that neither a mipmap nor a crossfade turns into a dark edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nodes/picture.h"

namespace {

struct Rgba {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  const unsigned char* at(int x, int y) const { return &pixels[4 * (static_cast<size_t>(y) * width + x)]; }
};

Rgba readPicture(const std::string& name) {
  const std::string path = std::string(BRANTIVO_BUILD_DIR) + "/show-root/data/quorvelin" + name + ".png";
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  DecodedPicture decoded = decodePicture(bytes.data(), bytes.size(), 16384);
  Rgba picture;
  if (!decoded.pixels) {
    ADD_FAILURE() << path << ": " << (decoded.problem ? decoded.problem : "?");
    return picture;
  }
  picture.width = decoded.width;
  picture.height = decoded.height;
  picture.pixels.assign(decoded.pixels, decoded.pixels + 4 * static_cast<size_t>(decoded.width) * decoded.height);
  freePicture(decoded);
  return picture;
}

// A mipmap level of straight alpha averages the colour of a block's
// transparent pixels in with its visible ones; the composite then adds that
// colour times the block's alpha. Gives the largest error this makes, in
// 8-bit steps, against transparent pixels of the visible pixels' own
// (alpha-weighted) colour, over the blocks of `size` x `size` pixels that a
// texel of the half (2) or quarter (4) size level covers.
double largestMipmapFringe(const Rgba& p, int size) {
  double worst = 0;
  const double n = size * size;
  for (int by = 0; by + size <= p.height; by += size)
    for (int bx = 0; bx + size <= p.width; bx += size) {
      double alpha = 0, visible[3] = {}, hidden[3] = {};
      int transparent = 0;
      for (int y = by; y < by + size; ++y)
        for (int x = bx; x < bx + size; ++x) {
          const unsigned char* q = p.at(x, y);
          alpha += q[3] / 255.0;
          if (q[3] == 0) ++transparent;
          for (int c = 0; c < 3; ++c) {
            if (q[3] == 0)
              hidden[c] += q[c];
            else
              visible[c] += q[c] * q[3] / 255.0;
          }
        }
      if (transparent == 0 || transparent == n) continue;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(transparent / n * (visible[c] / alpha - hidden[c] / transparent) * alpha / n));
    }
  return worst;
}

// Two pictures crossfaded halfway mix colour and alpha alike; where one is
// transparent, its colour stands in for a quarter of the other's visible
// colour times its alpha. The largest such error, in 8-bit steps.
double largestCrossfadeError(const Rgba& a, const Rgba& b) {
  double worst = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4) {
    const unsigned char *p = &a.pixels[i], *q = &b.pixels[i];
    if ((p[3] == 0) == (q[3] == 0)) continue;
    const unsigned char* hidden = p[3] == 0 ? p : q;
    const unsigned char* shown = p[3] == 0 ? q : p;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, 0.25 * std::abs(hidden[c] - shown[c]) * shown[3] / 255.0);
  }
  return worst;
}

TEST(ShowPictures, OverlaysLeaveTheSceneVisibleAndShowNoFringe) {
  for (const char* name : {"1", "2", "3a", "3b", "3c", "3d", "3e", "3f", "3g"}) {
    SCOPED_TRACE(std::string("quorvelin") + name);
    const Rgba picture = readPicture(name);
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(picture.width * 810, picture.height * 1920) << "the band's shape";
    EXPECT_GE(picture.width, 1920) << "sharp in the full-size band";
    size_t transparent = 0;
    for (size_t i = 3; i < picture.pixels.size(); i += 4) transparent += picture.pixels[i] == 0;
    const double fraction = static_cast<double>(transparent) / (picture.pixels.size() / 4);
    const double half = largestMipmapFringe(picture, 2), quarter = largestMipmapFringe(picture, 4);
    std::printf("quorvelin%-3s %4.1f%% transparent, mipmap fringe %.2f (half size) %.2f (quarter size)\n", name,
                100 * fraction, half, quarter);
    EXPECT_GE(fraction, 0.6) << "mostly transparent";
    EXPECT_LE(half, 2.0);
    EXPECT_LE(quarter, 2.0);
  }
}

// The stills 3a to 3g crossfade from each to the next.
TEST(ShowPictures, StillsCrossfadeWithoutFringe) {
  const char* const series[] = {"3a", "3b", "3c", "3d", "3e", "3f", "3g"};
  for (size_t i = 0; i + 1 < std::size(series); ++i) {
    const Rgba a = readPicture(series[i]), b = readPicture(series[i + 1]);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    const double error = largestCrossfadeError(a, b);
    std::printf("quorvelin%s to %s: crossfade error %.2f\n", series[i], series[i + 1], error);
    EXPECT_LE(error, 8.0) << series[i] << " to " << series[i + 1];
  }
}

}  // namespace
