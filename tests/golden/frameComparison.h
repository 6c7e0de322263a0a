// Comparing a rendered frame with its golden: a measure that shrugs off the
// last-bit differences between Mesa builds but fails on any change a viewer
// could see, and the pictures that explain a failure.
#pragma once

#include <string>
#include <vector>

// An 8-bit RGB picture, top row first.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  bool readPng(const std::string& path);  // false when missing or not a PNG
  bool writePng(const std::string& path) const;
};

// Two measures, both over the R, G and B channels in 0..255:
// - psnr: 10 log10(255^2 / mean squared difference), infinite when equal;
// - blurredMax: the largest absolute difference of the two pictures after
//   each is averaged over 5x5 boxes, so that one stray pixel counts at most
//   a twenty-fifth of its error while a change over an area counts whole.
struct FrameDifference {
  double psnr = 0;
  double blurredMax = 0;
};

// A frame matches its golden when psnr >= minimumPsnr and blurredMax <=
// maximumBlurredDifference. Pictures of different sizes never match. The
// bounds let through one flipped pixel of up to 200 levels, or a few dozen
// scattered ones, and a level or two over the whole frame; they stop the sky's
// cloud weight going from 0.9 to 0.5 (blurred 9.2) and the tube lights losing
// nine tenths of their power (blurred 12.6) in the title frame.
constexpr double minimumPsnr = 40.0;
constexpr double maximumBlurredDifference = 8.0;

FrameDifference compareFrames(const RgbImage& expected, const RgbImage& actual);
bool framesMatch(const FrameDifference& difference);

// |expected - actual| per channel, times `gain`, clamped to 255.
RgbImage amplifiedDifference(const RgbImage& expected, const RgbImage& actual, int gain = 8);
