/*
 * Builds the text font once as 256 outline display lists, then draws strings by calling one list
 * per byte. createTextFont needs the GL context current and must run before any drawText. TextNode
 * binds the framebuffer from its input and sets the viewport, position, scale and colour for
 * drawText. It then restores the framebuffer and viewport that were bound before, so later nodes
 * see them unchanged.
 */
#include <cstring>

#include "gl/glFunctions.h"
#include "nodes/bounds.h"
#include "nodes/nodeTypes.h"
#include "nodes/text.h"

GLuint textFontListBase = 0;
platform::GlyphMetricsFloat textGlyphMetrics[256] = {};

void createTextFont() {
  // The 256 names are consecutive, so once glListBase is set, character code c draws list
  // textFontListBase + c.
  textFontListBase = glGenLists(256);
  platform::OutlineFont* font = platform::createFont("Arial", platform::FontCharset::Default);
  platform::useFontOutlines(font, 0, 255, textFontListBase, 0.0f, 0.0f, textGlyphMetrics);
  platform::destroyFont(font);  // the lists hold the glyphs
}

void drawText(const char* text, bool centred) {
  if (!text) return;
  glPushMatrix();
  glPushAttrib(GL_LIST_BIT);
  glListBase(textFontListBase);
  // Negative because each line moves down in y; the step is taken from the height of "M" in em
  // units.
  const float lineStep = -1.3f * textGlyphMetrics['M'].blackBoxY;
  int count = 0;
  float width = 0;
  // Runs up to i == strlen so the terminating '\0' flushes the last line just as '\n' does; for
  // "ab\nc", i=2 draws 2 bytes from text+0 and i=4 draws 1 byte from text+3.
  for (std::size_t i = 0; i <= std::strlen(text); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && c != '\0') {
      ++count;
      width += textGlyphMetrics[c].cellIncX;
      continue;
    }
    glPushMatrix();
    if (centred) glTranslatef(-width * 0.5f, 0, 0);
    // text + i - count is the first byte of the current line, and each byte is offset by the list
    // base.
    glCallLists(count, GL_UNSIGNED_BYTE, text + i - count);
    glPopMatrix();
    // Applied outside the inner push, so the downward steps add up across lines.
    glTranslatef(0, lineStep, 0);
    count = 0;
    width = 0;
  }
  glPopAttrib();
  glPopMatrix();
}

void TextNode::evaluate() {
  const InputSlot& target = inputs[7];
  // Draws only into a linked framebuffer slot; -1 is what a target node outputs when it made no
  // framebuffer.
  if (target.type != slotFramebuffer || target.link < 0 || inputValue(7).i == -1) return;
  const float x = inputValue(0).f, y = inputValue(1).f, size = inputValue(2).f;
  const float r = inputValue(3).f, g = inputValue(4).f, b = inputValue(5).f;
  const bool centred = inputValue(6).f > 0.5f;
  const GLuint framebuffer = inputValue(7).u;
  const int32_t width = boundedViewportSize(*this, inputValue(8).i, "TextNode", "viewport width");
  const int32_t height = boundedViewportSize(*this, inputValue(9).i, "TextNode", "viewport height");

  GLint savedFramebuffer = 0, savedViewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  glViewport(0, 0, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

  glPushMatrix();
  glTranslatef(x, y, 0);
  // Glyphs keep their proportions on a viewport that is not square.
  const float aspect = height > 0 && width > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  // The x scale is divided by the aspect: at 1920x1080 the aspect is about 1.78, so x gets
  // size/1.78.
  glScalef(size / aspect, size, 1);
  glColor4f(r, g, b, 1);
  // No shader program is bound, so the fixed-function colour set above is the one used for the
  // glyphs.
  glUseProgram(0);
  glDisable(GL_TEXTURE_2D);
  drawText(text, centred);
  glEnable(GL_TEXTURE_2D);
  glPopMatrix();

  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
  // Set on every run, so the text is drawn again every frame.
  dirty = true;
}
