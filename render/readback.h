// Reading a frame back from the window's framebuffer.
#pragma once

#include <cstdint>
#include <vector>

// Reads a colour buffer of framebuffer 0 (GL_BACK before a swap, or
// platform::presentedColorBuffer() after it) as RGB rows, top row first,
// into `rgb` (resized to width * height * 3). The read framebuffer binding
// is left as it was. False when the window has no pixels.
bool readWindowPixels(unsigned colorBuffer, int& width, int& height, std::vector<uint8_t>& rgb);
