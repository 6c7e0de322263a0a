// Draws the show's nine pictures: each a sky-like gradient in its own palette
// with a soft disc, rings around it and a band of diagonal stripes, so that a
// change of picture is plain to see. Usage: makeImages <directory>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024;
constexpr int height = 432;

struct Colour {
  float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Picture {
  const char* name;
  Colour top, bottom, disc;
  float discX, discY, discRadius;
  float stripeAngle;  // radians
};

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Colour shade(const Picture& p, float x, float y) {
  Colour c = mix(p.top, p.bottom, y / height);
  const float dx = x - p.discX, dy = y - p.discY;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float ring = 0.5f + 0.5f * std::cos(d * 0.09f);
  c = mix(c, p.disc, 0.18f * ring * smoothstep(p.discRadius * 3.5f, p.discRadius, d));
  c = mix(c, p.disc, smoothstep(p.discRadius + 2, p.discRadius - 2, d));
  const float along = x * std::cos(p.stripeAngle) + y * std::sin(p.stripeAngle);
  const float band = smoothstep(0.62f * height, 0.66f * height, y) * smoothstep(0.86f * height, 0.82f * height, y);
  const float stripe = std::fmod(along, 48.0f) < 24.0f ? 1.0f : 0.0f;
  return mix(c, Colour{1, 1, 1}, 0.25f * band * stripe);
}

bool write(const std::string& directory, const Picture& p) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Colour c = shade(p, x + 0.5f, y + 0.5f);
      unsigned char* out = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      out[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      out[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
    }
  const std::string path = directory + "/quorvelin" + p.name + ".png";
  if (stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3)) return true;
  std::fprintf(stderr, "makeImages: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeImages <directory>\n");
    return 2;
  }
  const Picture pictures[] = {
      {"1", {0.05f, 0.07f, 0.20f}, {0.55f, 0.25f, 0.35f}, {1.00f, 0.80f, 0.45f}, 300, 170, 70, 0.6f},
      {"2", {0.02f, 0.15f, 0.18f}, {0.10f, 0.45f, 0.40f}, {0.85f, 1.00f, 0.90f}, 720, 150, 55, -0.5f},
      {"3a", {0.20f, 0.05f, 0.05f}, {0.90f, 0.45f, 0.15f}, {1.00f, 0.95f, 0.70f}, 512, 200, 90, 0.9f},
      {"3b", {0.08f, 0.02f, 0.15f}, {0.45f, 0.20f, 0.60f}, {0.95f, 0.70f, 1.00f}, 200, 120, 50, -0.9f},
      {"3c", {0.00f, 0.05f, 0.10f}, {0.15f, 0.35f, 0.70f}, {0.70f, 0.90f, 1.00f}, 820, 220, 80, 0.3f},
      {"3d", {0.10f, 0.12f, 0.02f}, {0.55f, 0.60f, 0.15f}, {1.00f, 1.00f, 0.60f}, 400, 100, 40, -0.2f},
      {"3e", {0.15f, 0.00f, 0.10f}, {0.80f, 0.20f, 0.40f}, {1.00f, 0.75f, 0.85f}, 640, 260, 110, 1.2f},
      {"3f", {0.02f, 0.02f, 0.02f}, {0.35f, 0.35f, 0.38f}, {0.95f, 0.95f, 1.00f}, 150, 210, 65, 0.0f},
      {"3g", {0.00f, 0.10f, 0.05f}, {0.20f, 0.65f, 0.35f}, {0.80f, 1.00f, 0.70f}, 900, 90, 45, -1.2f},
  };
  for (const Picture& p : pictures)
    if (!write(argv[1], p)) return 1;
  return 0;
}
