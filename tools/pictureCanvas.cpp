/*
 * Turns shapes into antialiased coverage masks, softens and offsets them, and composites them in
 * colour onto a float RGBA canvas that holds premultiplied colour, so that toStraight8 can later
 * divide by alpha. Masks combine by taking the larger coverage, so overlapping or repeated shapes
 * never exceed 1. The usual order is: draw masks, paint them onto a canvas, convert to 8-bit
 * straight alpha, give the fully transparent pixels a colour with bleedColour, then write the PNG
 * with stb_image_write.
 */
#include "tools/pictureCanvas.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float twoPi = 6.28318530717958647692f;

// Visits the pixels of a box around a shape (clipped to the mask), giving the
// coverage of a pixel at distance d from the shape's centre line or edge.
template <typename Distance>
void addShape(Mask& mask, float left, float top, float right, float bottom, float halfWidth, Distance distance) {
  // The box is widened by the half width plus one pixel so the antialiasing ramp fits, then
  // clipped to the mask; a shape wholly outside leaves x0 > x1 or y0 > y1 and draws nothing.
  const int x0 = std::max(0, static_cast<int>(std::floor(left - halfWidth - 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(top - halfWidth - 1)));
  const int x1 = std::min(mask.width - 1, static_cast<int>(std::ceil(right + halfWidth + 1)));
  const int y1 = std::min(mask.height - 1, static_cast<int>(std::ceil(bottom + halfWidth + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = distance(x + 0.5f, y + 0.5f);
      // Coverage ramps over one pixel around the edge: with halfWidth 1.5, d = 1.2 gives 0.8 and d
      // = 1.8 gives 0.2.
      const float coverage = std::clamp(halfWidth + 0.5f - d, 0.0f, 1.0f);
      // Taking the larger value lets shapes overlap without piling coverage above 1.
      mask.at(x, y) = std::max(mask.at(x, y), coverage);
    }
}

float segmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float lengthSquared = dx * dx + dy * dy;
  // t is the projection of the point onto the segment, clamped to its ends, which rounds the ends;
  // a zero-length segment measures to its one point and draws a dot.
  const float t = lengthSquared > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / lengthSquared, 0.0f, 1.0f) : 0;
  return std::hypot(px - x0 - t * dx, py - y0 - t * dy);
}

// One box pass of radius r along rows (step 1) or columns (step width).
void boxPass(const std::vector<float>& in, std::vector<float>& out, int lines, int length, int lineStep, int step,
             int r) {
  // Samples outside the line count as zero, so a blur fades values near the mask's border.
  const float scale = 1.0f / (2 * r + 1);
  for (int line = 0; line < lines; ++line) {
    const size_t base = static_cast<size_t>(line) * lineStep;
    auto sample = [&](int i) { return i < 0 || i >= length ? 0.0f : in[base + static_cast<size_t>(i) * step]; };
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += sample(i);
    for (int i = 0; i < length; ++i) {
      out[base + static_cast<size_t>(i) * step] = sum * scale;
      // Sliding window: the sample entering on the right is added and the one leaving on the left
      // dropped, so each pass costs the same whatever r is.
      sum += sample(i + r + 1) - sample(i - r);
    }
  }
}

}  // namespace

void strokeSegment(Mask& mask, float x0, float y0, float x1, float y1, float halfWidth) {
  addShape(mask, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), halfWidth,
           [=](float px, float py) { return segmentDistance(px, py, x0, y0, x1, y1); });
}

void strokeArc(Mask& mask, float cx, float cy, float radius, float from, float to, float halfWidth) {
  const float sweep = to - from;
  const float ax = cx + radius * std::cos(from), ay = cy + radius * std::sin(from);
  const float bx = cx + radius * std::cos(to), by = cy + radius * std::sin(to);
  addShape(mask, cx - radius, cy - radius, cx + radius, cy + radius, halfWidth, [=](float px, float py) {
    const float ring = std::abs(std::hypot(px - cx, py - cy) - radius);
    // A sweep of a full turn or more is a closed ring with no ends.
    if (sweep >= twoPi) return ring;
    float angle = std::atan2(py - cy, px - cx) - from;
    // Wraps the angle past `from` into [0, 2π), so sweeps that cross the atan2 seam work.
    angle -= twoPi * std::floor(angle / twoPi);
    if (angle <= sweep) return ring;
    // Outside the sweep the distance is to the nearer end point, which gives round caps.
    return std::min(std::hypot(px - ax, py - ay), std::hypot(px - bx, py - by));  // round ends
  });
}

void fillDisc(Mask& mask, float cx, float cy, float radius) {
  // A half width of 0 with a signed distance puts coverage 0.5 on the exact edge and 1 inside.
  addShape(mask, cx - radius, cy - radius, cx + radius, cy + radius, 0,
           [=](float px, float py) { return std::hypot(px - cx, py - cy) - radius; });
}

Mask blurred(const Mask& mask, float sigma) {
  // Three boxes of width 2r+1 have the variance of a Gaussian of sigma when
  // (2r+1)^2 = 4 sigma^2 + 1.
  const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  Mask result = mask;
  std::vector<float> scratch(result.value.size());
  // Each of the three passes runs along rows into scratch and then along columns back into result.
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(result.value, scratch, mask.height, mask.width, mask.width, 1, r);
    boxPass(scratch, result.value, mask.width, mask.height, 1, mask.width, r);
  }
  return result;
}

Mask shifted(const Mask& mask, int dx, int dy, float gain) {
  Mask result(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      const int sx = x - dx, sy = y - dy;
      // Pixels that come from outside the mask stay 0; the gain scales coverage and caps it at 1,
      // which widens and hardens a blurred halo.
      if (sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height)
        result.at(x, y) = std::min(1.0f, gain * mask.at(sx, sy));
    }
  return result;
}

void Canvas::paint(const Mask& mask, Colour colour, float opacity) {
  for (size_t i = 0; i < mask.value.size(); ++i) {
    // Zero coverage leaves the pixel as it was.
    const float k = std::clamp(mask.value[i] * opacity, 0.0f, 1.0f);
    if (k <= 0) continue;
    float* p = &rgba[4 * i];
    p[0] = colour.r * k + p[0] * (1 - k);
    p[1] = colour.g * k + p[1] * (1 - k);
    p[2] = colour.b * k + p[2] * (1 - k);
    // Alpha builds up by the same over rule, so the canvas stays premultiplied.
    p[3] = k + p[3] * (1 - k);
  }
}

Picture8 toStraight8(const Canvas& canvas) {
  Picture8 picture{canvas.width, canvas.height, std::vector<unsigned char>(canvas.rgba.size())};
  auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (size_t i = 0; i < canvas.rgba.size(); i += 4) {
    const float a = canvas.rgba[i + 3];
    const unsigned char a8 = byte(a);
    // Pixels whose alpha rounds to 0 keep colour 0 for bleedColour to fill.
    if (a8 == 0) continue;
    // Dividing premultiplied colour by alpha gives straight colour.
    for (int c = 0; c < 3; ++c) picture.rgba[i + c] = byte(canvas.rgba[i + c] / a);
    picture.rgba[i + 3] = a8;
  }
  return picture;
}

namespace {

// One level of the pull-push pyramid: colour premultiplied by a weight of at most 1.
struct Level {
  int width, height;
  std::vector<float> colour;  // 3 per texel
  std::vector<float> weight;

  Level(int w, int h)
      : width(w), height(h), colour(static_cast<size_t>(w) * h * 3), weight(static_cast<size_t>(w) * h) {}
  // Renormalises a sum of weights above 1 to weight 1, keeping colour premultiplied by the weight.
  void limitWeight(size_t i) {
    if (weight[i] <= 1) return;
    for (int c = 0; c < 3; ++c) colour[3 * i + c] /= weight[i];
    weight[i] = 1;
  }
};

Level pulled(const Level& fine) {
  // Sizes round up: a width of 5 becomes 3, and the last coarse column takes a single fine column.
  Level coarse((fine.width + 1) / 2, (fine.height + 1) / 2);
  for (int y = 0; y < fine.height; ++y)
    for (int x = 0; x < fine.width; ++x) {
      const size_t from = static_cast<size_t>(y) * fine.width + x;
      const size_t to = static_cast<size_t>(y / 2) * coarse.width + x / 2;
      for (int c = 0; c < 3; ++c) coarse.colour[3 * to + c] += fine.colour[3 * from + c];
      coarse.weight[to] += fine.weight[from];
    }
  // Sums of up to four weights are brought back to at most 1.
  for (size_t i = 0; i < coarse.weight.size(); ++i) coarse.limitWeight(i);
  return coarse;
}

// Fills what the fine level lacks of a full weight with the (already filled)
// coarse level, read bilinearly at the fine texel's centre.
void pushInto(Level& fine, const Level& coarse) {
  for (int y = 0; y < fine.height; ++y)
    for (int x = 0; x < fine.width; ++x) {
      const size_t i = static_cast<size_t>(y) * fine.width + x;
      // A texel already at full weight keeps its own colour unchanged.
      const float missing = 1 - fine.weight[i];
      if (missing <= 0) continue;
      // Maps the fine texel centre into coarse texel coordinates: x = 3 gives 1.25, while x = 0
      // gives -0.25, clamped to 0.
      const float u = std::clamp((x + 0.5f) / 2 - 0.5f, 0.0f, coarse.width - 1.0f);
      const float v = std::clamp((y + 0.5f) / 2 - 0.5f, 0.0f, coarse.height - 1.0f);
      const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
      const int u1 = std::min(u0 + 1, coarse.width - 1), v1 = std::min(v0 + 1, coarse.height - 1);
      const float fu = u - u0, fv = v - v0;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int cu, int cv) { return coarse.colour[3 * (static_cast<size_t>(cv) * coarse.width + cu) + c]; };
        const float sample =
            (at(u0, v0) * (1 - fu) + at(u1, v0) * fu) * (1 - fv) + (at(u0, v1) * (1 - fu) + at(u1, v1) * fu) * fv;
        fine.colour[3 * i + c] += missing * sample;
      }
      fine.weight[i] = 1;
    }
}

}  // namespace

void bleedColour(Picture8& picture, const std::vector<const Picture8*>& sources) {
  Level base(picture.width, picture.height);
  for (const Picture8* source : sources)
    for (size_t i = 0; i < base.weight.size(); ++i) {
      // Each source adds its colour weighted by its alpha, so several pictures mix where they
      // overlap.
      const float w = source->rgba[4 * i + 3] / 255.0f;
      for (int c = 0; c < 3; ++c) base.colour[3 * i + c] += w * source->rgba[4 * i + c] / 255.0f;
      base.weight[i] += w;
    }
  for (size_t i = 0; i < base.weight.size(); ++i) base.limitWeight(i);
  std::vector<Level> levels;
  levels.push_back(std::move(base));
  while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(pulled(levels.back()));
  Level& top = levels.back();      // stable: levels is complete
  if (top.weight[0] <= 0) return;  // nothing visible anywhere: no colour to give
  // The single top texel is made a full-weight average, so every later push reads a complete
  // colour.
  for (int c = 0; c < 3; ++c) top.colour[c] /= top.weight[0];
  top.weight[0] = 1;
  // Pushes from the coarsest level down, each level filled before it fills the next finer one.
  for (size_t l = levels.size() - 1; l > 0; --l) pushInto(levels[l - 1], levels[l]);
  const std::vector<float>& filled = levels.front().colour;
  // Only pixels that are fully transparent in the picture take the filled colour; visible pixels
  // keep their own.
  for (size_t i = 0; i < filled.size() / 3; ++i)
    if (picture.rgba[4 * i + 3] == 0)
      for (int c = 0; c < 3; ++c)
        picture.rgba[4 * i + c] =
            static_cast<unsigned char>(std::lround(std::clamp(filled[3 * i + c], 0.0f, 1.0f) * 255));
}

double transparentFraction(const Picture8& picture) {
  size_t transparent = 0;
  // Counts the alpha bytes that are 0, stepping four bytes per pixel.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) transparent += picture.rgba[i] == 0;
  return static_cast<double>(transparent) / (static_cast<double>(picture.width) * picture.height);
}

bool writePng(const std::string& path, const Picture8& picture) {
  // Four channels with a row stride of width times 4; stbi_write_png returns 0 on failure.
  return stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) != 0;
}
