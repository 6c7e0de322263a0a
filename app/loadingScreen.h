// The picture shown while the programs build: a progress bar, a ring of rays
// and one large symbol glyph, drawn with fixed-function OpenGL.
#pragma once

#include <cstdint>

// Builds the glyph's outline display lists; the GL context must be current.
void createLoadingFont();
// Draws the picture for step / steps, presents it, waits 50 ms and handles
// every waiting window message.
void showLoadingProgress(uint32_t step, uint32_t steps);
// Draws the picture for a progress value into the back buffer.
void drawLoadingScreen(float progress);
