// Text drawn over the presented picture for the person at the keys (a reload
// fault, the transport readout), in the text font, on a dark box.
#pragma once

#include <string>

enum class OverlayPlace {
  TopBand,     // across the whole width, at the top
  BottomLeft,  // a box fitted to the text, in the bottom left corner
};

struct OverlayColours {
  float box[4];
  float text[4];
};

// The text's size in pixels for the window's height.
float overlayEm();

// `text` broken into at most `maxLines` lines that fit `width` pixels: at its
// own newlines and wherever the next character would not fit.
std::string wrapOverlayText(const std::string& text, float width, int maxLines);

// Draws `text` (lines split at '\n') into framebuffer 0, leaving the GL state
// as it found it.
void drawOverlay(const std::string& text, OverlayPlace place, const OverlayColours& colours);
