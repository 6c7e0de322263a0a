#include "gl/displayMode.h"

int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t letterboxHeight = 0;

void setDisplayMode(int32_t width, int32_t height) {
  screenWidth = width;
  screenHeight = height;
  letterboxHeight = width * 810 / 1920;
}
