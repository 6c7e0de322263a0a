// Outline fonts: a system font found by face name, turned into OpenGL display
// lists of filled glyph outlines, one list per character code, with metrics.
// The GL context that is to own the lists must be current; only OpenGL 1.1
// calls are made, so this works before the function table is loaded.
#pragma once

namespace platform {

// One glyph's measures in em units (an em is 1.0).
struct GlyphMetricsFloat {
  float blackBoxX;  // width of the smallest box around the glyph's ink
  float blackBoxY;  // its height
  float originX;    // upper-left corner of that box, from the glyph's origin
  float originY;
  float cellIncX;  // how far the origin moves after the glyph
  float cellIncY;
};

enum class FontCharset {
  Default,  // codes 0-127 are ASCII, 128-255 the Western (1252) code page
  Symbol,   // codes select a symbol font's own glyphs
};

struct OutlineFont;

// Finds a face by name (or its metric-compatible stand-in) in the system's
// fonts. Returns null, after one line on stderr, when nothing fitting is
// installed.
OutlineFont* createFont(const char* faceName, FontCharset charset);
// Releases a font (null is allowed); lists compiled from it stay valid.
void destroyFont(OutlineFont* font);

// Compiles list listBase + i for code first + i, i from 0 to count - 1. Each
// list draws its glyph's filled outline in em units in the z = 0 plane (facing
// +z) and then translates by the glyph's cell increment. A positive extrusion
// adds a back face at z = -extrusion and the side walls between the two.
// deviation is the largest distance allowed between a curve and its chords,
// in em units; 0 means one design unit of the font. metrics[i]
// receives each glyph's measures; codes without a glyph get an empty list and
// zero metrics. With a null font nothing is compiled or written and false is
// returned.
bool useFontOutlines(OutlineFont* font, unsigned first, unsigned count, unsigned listBase, float deviation,
                     float extrusion, GlyphMetricsFloat* metrics);

}  // namespace platform
