// The display mode the show runs in, chosen before any window exists.
#pragma once

#include <cstdint>

extern int32_t screenWidth;
extern int32_t screenHeight;
// The 1920:810 picture band, centred on the screen: as wide as the screen
// (height width * 810 / 1920), or, on a screen wider than that shape, as
// high as the screen (width height * 1920 / 810) with bars at the sides.
extern int32_t letterboxWidth;
extern int32_t letterboxHeight;

// Sets the screen size and the band for a chosen mode.
void setDisplayMode(int32_t width, int32_t height);
