/*
 * Measures, wraps and draws overlay text in the text font with fixed-function GL. Both
 * wrapOverlayText and drawOverlay size characters with overlayEm and the font's per-character
 * advance, so a string wrapped to a width draws within that width. drawOverlay pushes the matrices
 * and attributes it changes and pops them in reverse order.
 */
#include "show/overlay.h"

#include <algorithm>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "nodes/text.h"

namespace {

// The cast to unsigned char keeps bytes above 127 from giving a negative table index.
float advanceOf(char c, float em) { return textGlyphMetrics[static_cast<unsigned char>(c)].cellIncX * em; }

}  // namespace

// One 24th of the window height, held between 10 and 18 pixels: 810 rows give 33.75, so 18; 300
// rows give 12.5.
float overlayEm() { return std::clamp(static_cast<float>(screenHeight) / 24.0f, 10.0f, 18.0f); }

std::string wrapOverlayText(const std::string& text, float width, int maxLines) {
  const float em = overlayEm();
  std::string shown;
  float x = 0;
  int lines = 1;
  for (const char c : text) {
    const float advance = advanceOf(c, em);
    // An overflowing character opens the next line and is written there, so that line starts at
    // its advance; a newline is consumed instead.
    if (c == '\n' || x + advance > width) {
      // Once maxLines lines are in use the rest of the text is dropped, and no newline is added
      // after the last line.
      if (lines == maxLines) break;
      shown += '\n';
      ++lines;
      x = 0;
      if (c == '\n') continue;
    }
    shown += c;
    x += advance;
  }
  return shown;
}

void drawOverlay(const std::string& text, OverlayPlace place, const OverlayColours& colours) {
  const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  const float em = overlayEm(), margin = em * 0.5f;
  const float lineHeight = em * 1.3f * textGlyphMetrics['M'].blackBoxY;
  int lines = 1;
  float lineWidth = 0, widest = 0;
  for (const char c : text) {
    if (c == '\n') {
      ++lines;
      lineWidth = 0;
      continue;
    }
    lineWidth += advanceOf(c, em);
    widest = std::max(widest, lineWidth);
  }
  // TopBand spans the window and sits flush with its top edge; BottomLeft fits the widest line
  // plus a margin each side, at y 0.
  const float boxWidth = place == OverlayPlace::TopBand ? w : widest + 2 * margin;
  const float boxHeight = margin * 2 + lineHeight * static_cast<float>(lines);
  const float boxBottom = place == OverlayPlace::TopBand ? h - boxHeight : 0;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screenWidth, screenHeight);
  glUseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Origin bottom left, one unit per pixel.
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4fv(colours.box);
  glRectf(0, boxBottom, boxWidth, boxBottom + boxHeight);
  glColor4fv(colours.text);
  // The first line's top sits one margin below the box top; y grows upward.
  glTranslatef(margin, boxBottom + boxHeight - margin - em * textGlyphMetrics['M'].blackBoxY, 0);
  glScalef(em, em, 1);
  drawText(text.c_str(), false);
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
