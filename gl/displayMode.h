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

// --scale: every render target is made this many times its authored size
// (0 < scale <= 1); the window keeps the display mode's size.
extern double targetScale;

// An authored render-target size at targetScale: rounded, at least 1. At
// scale 1 it is the authored size itself.
int32_t scaledTargetSize(int32_t authored);
