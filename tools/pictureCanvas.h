// Drawing for the picture generator: coverage masks of shapes, blurred into
// glows and shadows, composited into a floating-point canvas, and written as
// straight-alpha PNGs whose transparent pixels carry the colour of what lies
// near them, so that linear filtering and mipmaps show no dark fringe.
#pragma once

#include <string>
#include <vector>

struct Colour {
  float r, g, b;
};

// How much of each pixel a shape covers, 0 to 1.
struct Mask {
  int width = 0, height = 0;
  std::vector<float> value;

  Mask(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h) {}
  float& at(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
  float at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
};

// Antialiased shapes, added to a mask by keeping the larger coverage.
void strokeSegment(Mask& mask, float x0, float y0, float x1, float y1, float halfWidth);
// Clockwise from `from` to `to` (radians, 0 pointing right, y down).
void strokeArc(Mask& mask, float cx, float cy, float radius, float from, float to, float halfWidth);
void fillDisc(Mask& mask, float cx, float cy, float radius);

// A near-Gaussian blur of standard deviation `sigma` pixels (three box
// passes); outside the mask counts as empty.
Mask blurred(const Mask& mask, float sigma);
// The mask moved by whole pixels, scaled by `gain` and clamped to 1.
Mask shifted(const Mask& mask, int dx, int dy, float gain = 1);

// Premultiplied RGBA in floats.
struct Canvas {
  int width = 0, height = 0;
  std::vector<float> rgba;

  Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}
  // Lays `colour` at `opacity` times the mask's coverage over what is there.
  void paint(const Mask& mask, Colour colour, float opacity);
};

// Straight (not premultiplied) 8-bit RGBA, top row first.
struct Picture8 {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

Picture8 toStraight8(const Canvas& canvas);

// Gives every fully transparent pixel of `picture` a colour pulled from the
// nearest visible pixels of `sources` (alpha-weighted, through a pull-push
// pyramid that reaches across the whole picture). The sources are the
// picture itself, or a series of pictures that crossfade into one another,
// so that each one's hidden colour is what the others show there.
void bleedColour(Picture8& picture, const std::vector<const Picture8*>& sources);

// The fraction of pixels whose alpha is 0.
double transparentFraction(const Picture8& picture);

bool writePng(const std::string& path, const Picture8& picture);
