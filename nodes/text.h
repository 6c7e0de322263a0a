// Outline-font text drawn by text nodes.
#pragma once

#include <GL/gl.h>

#include "platform/fonts.h"

// The text font: one display list per character code from textFontListBase,
// and each glyph's measures in em units (record 255 stays zero).
extern GLuint textFontListBase;
extern platform::GlyphMetricsFloat textGlyphMetrics[256];

// Builds the outline display lists that text nodes draw with; needs the
// window's GL context to be current.
void createTextFont();

// Draws text with the current matrices, colour and framebuffer, one em per
// model unit: each line starts at the origin (or is centred on it when
// centred is set), and each "\n" moves 1.3 heights of "M" down. A null text
// draws nothing.
void drawText(const char* text, bool centred);
