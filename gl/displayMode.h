// The display mode the show runs in, chosen before any window exists.
#pragma once

#include <cstdint>

extern int32_t screenWidth;
extern int32_t screenHeight;
extern int32_t letterboxHeight;  // height of the 1920:810 picture band: width * 810 / 1920

// Sets the three values for a chosen mode.
void setDisplayMode(int32_t width, int32_t height);
