// The Win32 backend of fonts.h: CreateFontA and wglUseFontOutlinesA on the
// show window's device context.
#include <windows.h>

#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/win32/win32.h"

namespace platform {

static_assert(sizeof(GlyphMetricsFloat) == sizeof(GLYPHMETRICSFLOAT),
              "glyph metrics are filled by wglUseFontOutlinesA itself");

struct OutlineFont {
  HFONT handle;
};

OutlineFont* createFont(const char* faceName, FontCharset charset) {
  const DWORD characterSet = charset == FontCharset::Symbol ? SYMBOL_CHARSET : DEFAULT_CHARSET;
  const HFONT handle = CreateFontA(-12, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, characterSet, OUT_TT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, faceName);
  const HDC deviceContext = win32DeviceContext();
  if (!handle || !deviceContext) {
    say(MessageLevel::Warning, "no font \"%s\"; its glyphs stay empty", faceName);
    return nullptr;
  }
  // It stays selected: the next font made replaces it, as the design has it.
  SelectObject(deviceContext, handle);
  return new OutlineFont{handle};
}

void destroyFont(OutlineFont* font) {
  if (!font) return;
  // A font selected into a device context cannot be deleted.
  const HDC deviceContext = win32DeviceContext();
  if (deviceContext && GetCurrentObject(deviceContext, OBJ_FONT) == font->handle)
    SelectObject(deviceContext, GetStockObject(SYSTEM_FONT));
  DeleteObject(font->handle);
  delete font;
}

bool useFontOutlines(OutlineFont* font, unsigned first, unsigned count, unsigned listBase, float deviation,
                     float extrusion, GlyphMetricsFloat* metrics) {
  if (!font) return false;
  const HDC deviceContext = win32DeviceContext();
  SelectObject(deviceContext, font->handle);
  return wglUseFontOutlinesA(deviceContext, first, count, listBase, deviation, extrusion, WGL_FONT_POLYGONS,
                             reinterpret_cast<LPGLYPHMETRICSFLOAT>(metrics)) != FALSE;
}

}  // namespace platform
