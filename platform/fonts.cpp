// Outline fonts on fontconfig (finding the face), FreeType (its outlines) and
// the GLU tessellator (filling them), compiled into OpenGL display lists.
#include "platform/fonts.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace platform {

// Windows symbol faces that Linux desktops lack, and the installed glyph that
// stands in for each code the player draws with them.
struct SymbolStandIn {
  // Compared with createFont's face name, ignoring case. On a match, fontconfig is asked for
  // family instead of the requested name.
  const char* face;
  const char* family;
  unsigned code;
  FT_ULong character;
};
// Searched only when createFont is asked for the Symbol charset; if several entries matched, the
// last one would win.
constexpr SymbolStandIn symbolStandIns[] = {
    {"Webdings", "DejaVu Sans", 'N', 0x2699},  // GEAR: filled, with a hole
};

// Made by createFont on the heap and freed by destroyFont, which also releases face.
struct OutlineFont {
  FT_Face face;
  FontCharset charset;
  const SymbolStandIn* standIn;  // null unless a symbol face is replaced
};

namespace {

// One FreeType library for the process, made on the first call. It is null if initialisation
// failed, and then createFont treats every face as not installed.
FT_Library fontLibrary() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// The families that may answer for a face name: the name itself and the
// aliases that the system's configuration binds strongly to it (Arial ->
// Liberation Sans), but not the weakly bound fallbacks that fontconfig adds
// for any name at all.
std::vector<std::string> acceptableFamilies(FcPattern* substituted) {
  std::vector<std::string> families;
  FcPatternIter it;
  FcPatternIterStart(substituted, &it);
  // Only the family object is read. A continue inside this do/while still runs FcPatternIterNext
  // in the condition, so other objects are skipped and the walk advances.
  do {
    const char* object = FcPatternIterGetObject(substituted, &it);
    if (!object || std::string(object) != FC_FAMILY) continue;
    for (int n = 0; n < FcPatternIterValueCount(substituted, &it); ++n) {
      FcValue value;
      FcValueBinding binding;
      // Strong and same bindings are kept. Weak ones are fontconfig's generic fallbacks and would
      // let any installed font pass as a match.
      if (FcPatternIterGetValue(substituted, &it, n, &value, &binding) == FcResultMatch && value.type == FcTypeString &&
          binding != FcValueBindingWeak)
        families.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
  } while (FcPatternIterNext(substituted, &it));
  return families;
}

// Finds the file and face index fontconfig would use for family. It fails when the best match is
// neither the family nor one of its strong aliases, so an absent face gives no font rather than an
// unrelated one.
bool findFaceFile(const char* family, std::string& path, int& index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Substitution must run before acceptableFamilies so that the configuration's strong aliases are
  // in the pattern, and FcFontMatch also expects a substituted pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  const std::vector<std::string> families = acceptableFamilies(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  FcChar8* matched = nullptr;
  // A matched font may list several family names, and any of them equal to an acceptable family
  // counts. Example: "Arial" strongly aliased to Liberation Sans, with a match whose family is
  // "Liberation Sans", sets found.
  for (int n = 0; match && !found && FcPatternGetString(match, FC_FAMILY, n, &matched) == FcResultMatch; ++n) {
    for (const std::string& wanted : families)
      found |= FcStrCmpIgnoreCase(matched, reinterpret_cast<const FcChar8*>(wanted.c_str())) == 0;
  }
  FcChar8* file = nullptr;
  // Short-circuit: match is only read when found is already true, which needs a non-null match.
  found = found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (found) {
    path = reinterpret_cast<const char*>(file);
    // A file can hold several faces; when the match names no index, the first face is used.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// Unicode characters of the Western code page's bytes 0x80-0x9F (0 where unused).
constexpr FT_ULong westernHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The face's glyph index for a character code; 0 when the face has none.
FT_UInt glyphIndexFor(const OutlineFont& font, unsigned code) {
  if (font.standIn) return code == font.standIn->code ? FT_Get_Char_Index(font.face, font.standIn->character) : 0;
  if (font.charset == FontCharset::Symbol) {
    // The Microsoft symbol charmap keeps a symbol font's byte codes at 0xF000 + code, so 'N'
    // (0x4E) is looked up as 0xF04E. Without that charmap, the code is looked up as is.
    if (FT_Select_Charmap(font.face, FT_ENCODING_MS_SYMBOL) == 0) return FT_Get_Char_Index(font.face, 0xF000 + code);
    return FT_Get_Char_Index(font.face, code);
  }
  FT_ULong character = code;
  // Other codes are taken as their own Unicode characters. Only 0x80-0x9F go through the table,
  // e.g. code 0x85 reads entry 5, and an entry of 0 gives no glyph.
  if (code >= 0x80 && code < 0xA0) character = westernHighControls[code - 0x80];
  return character ? FT_Get_Char_Index(font.face, character) : 0;
}

struct Point {
  double x, y;
};
using Contour = std::vector<Point>;

// Turns an outline's curves into chords no farther than tolerance (in font
// units) from the curve.
struct Flattener {
  std::vector<Contour> contours;
  double tolerance;
  // End point of the previous segment, which is each curve's start, since FreeType passes only the
  // control and end points.
  Point last{};

  void lineTo(Point p) {
    contours.back().push_back(p);
    last = p;
  }
  // Worked: a second difference of 100 font units, scale 2 and tolerance 1 give ceil(sqrt(200 /
  // 8)) = 5 chords. The clamp gives a straight curve one chord and caps a huge one at 256.
  static int segmentsFor(double secondDifference, double scale, double tolerance) {
    // Chords of a parameter step h stray at most |f''| h^2 / 8 from the curve.
    const double n = std::ceil(std::sqrt(secondDifference * scale / (8.0 * tolerance)));
    return std::clamp(static_cast<int>(n), 1, 256);
  }
  void conicTo(Point c, Point p) {
    const Point p0 = last;
    // A quadratic's second derivative is 2(p0 - 2c + p), constant along the curve, hence scale 2.
    const int n = segmentsFor(std::hypot(p0.x - 2 * c.x + p.x, p0.y - 2 * c.y + p.y), 2.0, tolerance);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      lineTo({u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y});
    }
  }
  void cubicTo(Point c1, Point c2, Point p) {
    const Point p0 = last;
    // A cubic's second derivative blends these two differences times 6, so the larger one times 6
    // bounds it.
    const double bend = std::max(std::hypot(p0.x - 2 * c1.x + c2.x, p0.y - 2 * c1.y + c2.y),
                                 std::hypot(c1.x - 2 * c2.x + p.x, c1.y - 2 * c2.y + p.y));
    const int n = segmentsFor(bend, 6.0, tolerance);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      lineTo({a * p0.x + b * c1.x + c * c2.x + d * p.x, a * p0.y + b * c1.y + c * c2.y + d * p.y});
    }
  }
};

Point toPoint(const FT_Vector* v) { return {double(v->x), double(v->y)}; }
Flattener& flattenerOf(void* user) { return *static_cast<Flattener*>(user); }

// The fields are, in order: move, line, conic and cubic callbacks, then shift and delta. Zero
// shift and delta leave points in the unscaled design units of the loaded glyph, and returning 0
// lets decomposition continue.
const FT_Outline_Funcs outlineCallbacks = {
    [](const FT_Vector* to, void* user) {
      Flattener& f = flattenerOf(user);
      // FreeType begins every contour with a move, so the contour that lineTo appends to exists.
      f.contours.emplace_back();
      f.lineTo(toPoint(to));
      return 0;
    },
    [](const FT_Vector* to, void* user) {
      flattenerOf(user).lineTo(toPoint(to));
      return 0;
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) {
      flattenerOf(user).conicTo(toPoint(control), toPoint(to));
      return 0;
    },
    [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      flattenerOf(user).cubicTo(toPoint(c1), toPoint(c2), toPoint(to));
      return 0;
    },
    0,
    0};

// Collects the tessellator's output as separate triangles, each turned to
// face +z, whatever orientation the outline's contours have.
struct Tessellation {
  // A deque, because the addresses handed to the tessellator must stay valid as more vertices are
  // added; a vector could move them.
  std::deque<Point> made;  // vertices the tessellator adds where edges cross
  std::vector<Point> triangles;
  bool failed = false;

  // Runs after every vertex, but acts only when a triangle has just been completed, making it
  // counter-clockwise. E.g. (0,0),(0,1),(1,0) has area 0*0 - 1*1 = -1, so its corners become
  // (0,0),(1,0),(0,1).
  void orientLastTriangle() {
    if (triangles.size() % 3 != 0) return;
    Point* t = &triangles[triangles.size() - 3];
    const double area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    if (area < 0) std::swap(t[1], t[2]);
  }
};

using TessCallback = void (*)();

// The vertex data is the address of the x in either coords or a Point from made; both hold x then
// y as doubles.
void tessVertex(void* vertex, void* user) {
  auto& tess = *static_cast<Tessellation*>(user);
  const double* v = static_cast<const double*>(vertex);
  tess.triangles.push_back({v[0], v[1]});
  tess.orientLastTriangle();
}
void tessEdgeFlag(GLboolean, void*) {}  // its presence makes the tessellator emit plain triangles
// Ignored: with an edge-flag callback set, every primitive is plain triangles.
void tessBegin(GLenum, void*) {}
// Only the crossing's position matters, so the neighbour weights are unused.
void tessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
  auto& tess = *static_cast<Tessellation*>(user);
  tess.made.push_back({coords[0], coords[1]});
  *out = &tess.made.back();
}
// An error empties the glyph's triangles in fillTriangles, while its side walls still come from
// the contours.
void tessError(GLenum, void* user) { static_cast<Tessellation*>(user)->failed = true; }

std::vector<Point> fillTriangles(const std::vector<Contour>& contours, bool evenOdd) {
  // Made once and reused for every glyph. The callbacks get each call's own Tessellation through
  // the polygon data pointer.
  static GLUtesselator* tessellator = [] {
    GLUtesselator* made = gluNewTess();
    gluTessCallback(made, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(tessBegin));
    gluTessCallback(made, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(tessVertex));
    gluTessCallback(made, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(tessEdgeFlag));
    gluTessCallback(made, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(tessCombine));
    gluTessCallback(made, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(tessError));
    // With a fixed normal, the contours are treated as lying in z = 0 seen from +z, rather than
    // having their plane computed.
    gluTessNormal(made, 0, 0, 1);
    return made;
  }();
  Tessellation tess;
  // The tessellator keeps pointers to these until the polygon ends.
  std::vector<std::vector<GLdouble>> coords;
  for (const Contour& contour : contours) {
    std::vector<GLdouble>& c = coords.emplace_back();
    for (const Point& p : contour) c.insert(c.end(), {p.x, p.y, 0.0});
  }
  // The even-odd flag from FreeType selects the odd rule; otherwise nonzero winding fills
  // overlapping same-direction contours once.
  gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessBeginPolygon(tessellator, &tess);
  for (std::vector<GLdouble>& c : coords) {
    gluTessBeginContour(tessellator);
    // Both the location and the data point into coords, which stays alive and unchanged until
    // gluTessEndPolygon.
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) gluTessVertex(tessellator, &c[i], &c[i]);
    gluTessEndContour(tessellator);
  }
  gluTessEndPolygon(tessellator);
  if (tess.failed) tess.triangles.clear();
  // Drops any trailing incomplete triangle, so callers can step by three.
  tess.triangles.resize(tess.triangles.size() / 3 * 3);
  return tess.triangles;
}

struct GlyphShape {
  std::vector<Contour> contours;  // in em units
  std::vector<Point> triangles;   // in em units, facing +z
  bool fillOnRight = true;        // which side of a contour's direction is ink
  GlyphMetricsFloat metrics{};
};

// Returns false, leaving shape as given, when the face has no glyph for code or the glyph is not
// an outline.
bool loadGlyphShape(const OutlineFont& font, unsigned code, float deviation, GlyphShape& shape) {
  const FT_UInt index = glyphIndexFor(font, code);
  // FT_LOAD_NO_SCALE keeps points and metrics in design units, which are later divided by
  // units_per_EM.
  if (index == 0 || FT_Load_Glyph(font.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const double em = font.face->units_per_EM;
  Flattener flattener;
  // Deviation in em becomes font units, never below one unit; e.g. 0.01 with a 2048-unit em allows
  // 20.48 units, and 0 gives 1.
  flattener.tolerance = std::max(1.0, double(deviation) * em);
  FT_Outline_Decompose(&slot->outline, &outlineCallbacks, &flattener);
  for (Contour& contour : flattener.contours) {
    // A contour closed explicitly repeats its first point; dropping the copy avoids a duplicate
    // vertex where the contour wraps round.
    if (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y)
      contour.pop_back();
    for (Point& p : contour) p = {p.x / em, p.y / em};
  }
  // Fewer than three points enclose no area.
  std::erase_if(flattener.contours, [](const Contour& c) { return c.size() < 3; });
  shape.contours = std::move(flattener.contours);
  shape.triangles = fillTriangles(shape.contours, (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0);
  // TrueType orientation puts the ink right of a contour's direction; PostScript orientation puts
  // it on the left.
  shape.fillOnRight = FT_Outline_Get_Orientation(&slot->outline) != FT_ORIENTATION_POSTSCRIPT;
  const FT_Glyph_Metrics& m = slot->metrics;
  // The advance is horizontal only, so cellIncY stays 0. originY is the top of the ink box above
  // the origin.
  shape.metrics = {float(m.width / em),        float(m.height / em),      float(m.horiBearingX / em),
                   float(m.horiBearingY / em), float(m.horiAdvance / em), 0.0f};
  return true;
}

void drawSideWalls(const GlyphShape& shape, float depth) {
  glBegin(GL_QUADS);
  for (const Contour& contour : shape.contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      // The modulo closes the contour with a wall from the last point back to the first.
      const Point a = contour[i], b = contour[(i + 1) % contour.size()];
      const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
      if (length == 0) continue;
      // The wall faces away from the ink.
      const double side = shape.fillOnRight ? 1.0 : -1.0;
      // (-dy, dx) is the left-hand normal of a to b. With the ink on the right it points away from
      // the ink; side flips it otherwise.
      glNormal3d(-dy / length * side, dx / length * side, 0.0);
      glVertex3d(a.x, a.y, 0.0);
      glVertex3d(a.x, a.y, -depth);
      glVertex3d(b.x, b.y, -depth);
      glVertex3d(b.x, b.y, 0.0);
    }
  }
  glEnd();
}

// Called even for an empty shape, so every list in the range exists and still advances by its
// (zero) increment.
void compileGlyph(unsigned list, const GlyphShape& shape, float extrusion) {
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  for (const Point& p : shape.triangles) glVertex3d(p.x, p.y, 0.0);
  if (extrusion > 0) {
    glNormal3f(0, 0, -1);
    for (std::size_t i = 0; i < shape.triangles.size(); i += 3) {
      // Corners 0, 2, 1 reverse each triangle's winding, so the back face turns to -z like its
      // normal.
      for (int k : {0, 2, 1}) glVertex3d(shape.triangles[i + k].x, shape.triangles[i + k].y, -extrusion);
    }
  }
  glEnd();
  if (extrusion > 0) drawSideWalls(shape, extrusion);
  // The translation is inside the list, so calling consecutive lists sets text by moving the
  // origin after each glyph.
  glTranslatef(shape.metrics.cellIncX, shape.metrics.cellIncY, 0);
  glEndList();
}

}  // namespace

OutlineFont* createFont(const char* faceName, FontCharset charset) {
  const SymbolStandIn* standIn = nullptr;
  if (charset == FontCharset::Symbol) {
    for (const SymbolStandIn& s : symbolStandIns)
      if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(s.face), reinterpret_cast<const FcChar8*>(faceName)) == 0)
        standIn = &s;
  }
  std::string path;
  int index = 0;
  FT_Face face = nullptr;
  if (!fontLibrary() || !findFaceFile(standIn ? standIn->family : faceName, path, index) ||
      FT_New_Face(fontLibrary(), path.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face) FT_Done_Face(face);
    say(MessageLevel::Warning, "no outline font for \"%s\" is installed; its glyphs stay empty", faceName);
    return nullptr;
  }
  return new OutlineFont{face, charset, standIn};
}

void destroyFont(OutlineFont* font) {
  if (!font) return;
  FT_Done_Face(font->face);
  delete font;
}

bool useFontOutlines(OutlineFont* font, unsigned first, unsigned count, unsigned listBase, float deviation,
                     float extrusion, GlyphMetricsFloat* metrics) {
  if (!font) return false;
  for (unsigned i = 0; i < count; ++i) {
    GlyphShape shape;
    // The result is ignored: a missing glyph leaves shape empty, which still compiles a list and
    // yields zero metrics.
    loadGlyphShape(*font, first + i, deviation, shape);
    compileGlyph(listBase + i, shape, extrusion);
    if (metrics) metrics[i] = shape.metrics;
  }
  return true;
}

}  // namespace platform
