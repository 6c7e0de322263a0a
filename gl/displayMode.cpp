#include "gl/displayMode.h"

#include <algorithm>
#include <cmath>

int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t letterboxWidth = 0;
int32_t letterboxHeight = 0;
double targetScale = 1;

void setDisplayMode(int32_t width, int32_t height) {
  screenWidth = width;
  screenHeight = height;
  letterboxWidth = width;
  letterboxHeight = width * 810 / 1920;
  // Fitting such a screen by its width would make the band taller than the
  // screen and cut off its top and bottom.
  if (static_cast<int64_t>(width) * 810 > static_cast<int64_t>(height) * 1920) {
    letterboxWidth = static_cast<int32_t>(static_cast<int64_t>(height) * 1920 / 810);
    letterboxHeight = height;
  }
}

int32_t scaledTargetSize(int32_t authored) {
  if (targetScale == 1) return authored;
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(authored * targetScale)));
}
