/*
 * Text is set by a Typeface that holds a FreeType library and face through the private Face: find
 * locates the file through fontconfig, and Face's destructor releases what was opened. width and
 * draw walk the text the same way, each letter's unhinted advance and then kerning plus tracking
 * before the next letter, so the width measured for alignment matches where draw moves its pen.
 * draw renders each glyph shifted by the pen's fractional part and merges its coverage into the
 * mask by keeping the larger value, skipping pixels outside the mask.
 */
#include "tools/typesetter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "tools/toolMessages.h"

struct Typeface::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Loads the glyph of `code` at `pixelSize` moved right by `offset` pixels;
  // its unhinted advance in pixels, or a negative value if it fails.
  float load(char code, float pixelSize, float offset, bool render) const {
    // The size is in 26.6 fixed point at 72 dpi, so one point is one pixel: 18 px is passed as
    // 1152.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
    // The subpixel offset goes in through the transform, also in 26.6: an offset of 0.25 becomes
    // 16, so the bitmap comes out already shifted and draw can lay it from a whole pixel.
    FT_Vector delta{static_cast<FT_Pos>(std::lround(offset * 64)), 0};
    FT_Set_Transform(face, nullptr, &delta);
    // The cast keeps bytes above 127 from turning into negative character codes.
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(code));
    // With hinting and embedded bitmaps off, every size comes from the outline and advances scale
    // linearly with the size.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | (render ? FT_LOAD_RENDER : 0)) != 0)
      return -1;
    // linearHoriAdvance is 16.16 fixed point, hence the division by 65536.
    return face->glyph->linearHoriAdvance / 65536.0f;
  }

  float kerning(char left, char right) const {
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector k{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, static_cast<unsigned char>(left)),
                   FT_Get_Char_Index(face, static_cast<unsigned char>(right)), FT_KERNING_UNFITTED, &k);
    // Unfitted kerning is in 26.6 units, so dividing by 64 gives pixels; faces without kerning
    // give 0.
    return k.x / 64.0f;
  }
};

Typeface::Typeface(std::unique_ptr<Face> f) : face(std::move(f)) {}
Typeface::~Typeface() = default;

std::unique_ptr<Typeface> Typeface::find(const std::string& family, const std::string& style) {
  std::string path;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Substitution fills in the defaults that matching needs; the best match may still be another
    // family, which the checks below reject.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *matchedFamily = nullptr, *matchedStyle = nullptr, *file = nullptr;
    // fontconfig answers any request with some face; only the one asked for will do.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_STYLE, 0, &matchedStyle) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0 &&
        FcStrCmpIgnoreCase(matchedStyle, reinterpret_cast<const FcChar8*>(style.c_str())) == 0)
      path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // Nothing else here uses fontconfig: its configuration and caches go, so
    // that the sanitizer build's leak check at exit finds nothing.
    FcFini();
  }
  // Reached both when fontconfig cannot start and when no face matches family and style exactly.
  if (path.empty()) {
    toolSay("makeImages", "the font \"%s %s\" is not installed", family.c_str(), style.c_str());
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  // On either failure, returning drops `face`, whose destructor releases the library if it was
  // made.
  if (FT_Init_FreeType(&face->library) != 0 || FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
    toolSay("makeImages", "cannot open the font file %s", path.c_str());
    return nullptr;
  }
  // make_unique cannot reach the private constructor, hence new.
  return std::unique_ptr<Typeface>(new Typeface(std::move(face)));
}

float Typeface::width(const std::string& text, float pixelSize, float tracking) const {
  float pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A glyph that fails to load adds no width, as in draw; kerning and tracking still follow it.
    pen += std::max(0.0f, face->load(text[i], pixelSize, 0, false));
    // Tracking is a fraction of the size: 0.05 at 18 px adds 0.9 px between letters.
    if (i + 1 < text.size()) pen += face->kerning(text[i], text[i + 1]) + tracking * pixelSize;
  }
  return pen;
}

void Typeface::draw(Mask& mask, const std::string& text, float pixelSize, float tracking, float x, float baseline,
                    Align align) const {
  const float total = width(text, pixelSize, tracking);
  // For text 100 px wide at x 300, Centre starts the pen at 250 and Right at 200.
  float pen = align == Align::Left ? x : align == Align::Centre ? x - total / 2 : x - total;
  const int baseRow = static_cast<int>(std::lround(baseline));
  for (size_t i = 0; i < text.size(); ++i) {
    // A pen at 12.3 gives whole 12 and offset 0.3: the glyph is rendered 0.3 px to the right and
    // laid from column 12.
    const float whole = std::floor(pen);
    const float advance = face->load(text[i], pixelSize, pen - whole, true);
    if (advance >= 0) {
      const FT_GlyphSlot slot = face->face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column) {
          const int px = static_cast<int>(whole) + slot->bitmap_left + static_cast<int>(column);
          // bitmap_top counts upward from the baseline while rows count downward, hence the
          // subtraction.
          const int py = baseRow - slot->bitmap_top + static_cast<int>(row);
          if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
          // The pitch is the byte stride between bitmap rows, which may exceed the width.
          const float coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.0f;
          mask.at(px, py) = std::max(mask.at(px, py), coverage);
        }
      pen += advance;
    }
    // The same step between letters as in width, so the measured and drawn widths agree.
    if (i + 1 < text.size()) pen += face->kerning(text[i], text[i + 1]) + tracking * pixelSize;
  }
}
