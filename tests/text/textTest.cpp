/*
 * Tests the outline text font and the text node on a headless context 1024 pixels square: glyph
 * metrics and display lists from createTextFont and the platform font calls, the line layout of
 * drawText with a font of square markers, and a TextNode that draws into an offscreen Target
 * through a framebuffer triple from a source node. Drawing goes through the fixed-function matrix
 * stack, so matrices are reset before each layout, and a scale of emPixels * 2 / 1024 maps one em
 * to emPixels pixels because clip space spans two units over 1024 pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gl/glFunctions.h"
#include "graph/graph.h"
#include "nodes/nodeTypes.h"
#include "nodes/text.h"
#include "tests/support/headlessGl.h"
#include "tests/text/pixels.h"

namespace {

constexpr int side = 1024;

// An offscreen RGBA8 target the size of the test context.
struct Target {
  GLuint framebuffer = 0, texture = 0;
  // Clears once while the new framebuffer is bound so the first read sees opaque black, then
  // leaves framebuffer 0 bound.
  Target() {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    clear();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~Target() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  }
  void clear() const {
    // Clears whatever framebuffer is bound; callers bind the target first.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  Pixels read() const {
    // Pixels::read reads the bound framebuffer, so the target is bound only for the read.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    Pixels p = Pixels::read(0, 0, side, side);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return p;
  }
};

void resetMatrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

struct TextFontTest : ::testing::Test {
  static void SetUpTestSuite() {
    ASSERT_TRUE(useHeadlessGl(side, side));
    static bool fontMade = false;
    // The static flag keeps createTextFont to one call per process.
    if (!fontMade) createTextFont();
    fontMade = true;
  }
};

TEST_F(TextFontTest, ArialStandInHasArialMetrics) {
  const platform::GlyphMetricsFloat& m = textGlyphMetrics['M'];
  // Metrics are in em units: M advances 0.833 em and stands 0.70 em high.
  EXPECT_NEAR(m.cellIncX, 0.833, 0.01);
  EXPECT_NEAR(m.blackBoxY, 0.70, 0.03);  // cap height
  // With originY equal to the box height, the bottom of the black box lies on the baseline.
  EXPECT_NEAR(m.originY, m.blackBoxY, 0.01) << "M stands on the baseline";
  EXPECT_EQ(m.cellIncY, 0);
  EXPECT_NEAR(textGlyphMetrics['A'].cellIncX, 0.667, 0.01);
  EXPECT_NEAR(textGlyphMetrics[' '].cellIncX, 0.278, 0.01);
  EXPECT_NEAR(textGlyphMetrics[0xE9].cellIncX, 0.556, 0.01) << "e acute of the Western code page";
  EXPECT_EQ(textGlyphMetrics[255].cellIncX, 0);
  EXPECT_EQ(textGlyphMetrics[255].blackBoxY, 0);
}

TEST_F(TextFontTest, MissingFaceGivesNoFontAndCompilesNothing) {
  // Stderr is captured so the test can count that a missing face is reported in exactly one line.
  testing::internal::CaptureStderr();
  platform::OutlineFont* font = platform::createFont("No Such Face Anywhere", platform::FontCharset::Default);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  platform::GlyphMetricsFloat metrics[4] = {};
  const GLuint lists = glGenLists(4);
  // With no font the call must fail and leave the metrics untouched, which the zero at index 1
  // shows.
  EXPECT_FALSE(platform::useFontOutlines(font, 0, 4, lists, 0, 0, metrics));
  EXPECT_EQ(metrics[1].cellIncX, 0);
}

// Draws text at the centre of the default framebuffer with one em = emPixels.
Pixels drawCentredAt(const char* text, float emPixels, bool centred = false) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, side, side);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  resetMatrices();
  // E.g. emPixels 400 scales by 0.78125, so one em spans 400 pixels across the 1024-pixel
  // viewport.
  glScalef(emPixels * 2 / side, emPixels * 2 / side, 1);
  glColor4f(1, 1, 1, 1);
  drawText(text, centred);
  return Pixels::read(0, 0, side, side);
}

TEST_F(TextFontTest, HolesFollowTheOutlineWinding) {
  const Pixels o = drawCentredAt("O", 400);
  // The ring of the O is lit, its counter is not.
  const platform::GlyphMetricsFloat& m = textGlyphMetrics['O'];
  // The middle of the black box: originX plus half its width across, originY minus half its height
  // down, counted from the text origin at the screen centre.
  const int middleX = side / 2 + static_cast<int>((m.originX + m.blackBoxX / 2) * 400);
  const int middleY = side / 2 + static_cast<int>((m.originY - m.blackBoxY / 2) * 400);
  // 0.03 em, 12 pixels, inside the left edge of the black box lands on the stroke.
  const int leftStroke = side / 2 + static_cast<int>((m.originX + 0.03f) * 400);
  EXPECT_FALSE(o.lit(middleX, middleY));
  EXPECT_TRUE(o.lit(leftStroke, middleY));
  // The ring must cover at least 15% of the black box's area in pixels.
  EXPECT_GT(o.litCount(), 0.15 * m.blackBoxX * m.blackBoxY * 400 * 400);
}

TEST_F(TextFontTest, ExtrudedGlyphsHaveSideWallsAndFlatOnesDoNot) {
  // The unique_ptr hands the font to destroyFont even when an ASSERT returns early.
  const std::unique_ptr<platform::OutlineFont, void (*)(platform::OutlineFont*)> owned(
      platform::createFont("Arial", platform::FontCharset::Default), platform::destroyFont);
  platform::OutlineFont* font = owned.get();
  ASSERT_NE(font, nullptr);
  const GLuint flat = glGenLists(256), deep = glGenLists(256);
  platform::GlyphMetricsFloat metrics[256] = {};
  // Both calls fill the same metrics array; the lists differ only in the extrusion argument, 0 or
  // 0.2.
  ASSERT_TRUE(platform::useFontOutlines(font, 0, 255, flat, 0, 0, metrics));
  ASSERT_TRUE(platform::useFontOutlines(font, 0, 255, deep, 0, 0.2f, metrics));
  // Seen edge-on, a flat glyph vanishes; an extruded one shows its walls,
  // 0.2 em deep and as high as the glyph.
  const float em = 400;
  auto edgeOn = [&](GLuint lists) {
    glClear(GL_COLOR_BUFFER_BIT);
    resetMatrices();
    glScalef(em * 2 / side, em * 2 / side, 1);
    // Turning 90 degrees about y shows the glyph along its depth: the extrusion becomes screen
    // width while the height stays.
    glRotatef(90, 0, 1, 0);
    // Lists are indexed by character code from the base, so lists + 'I' draws the I.
    glCallList(lists + 'I');
    return Pixels::read(0, 0, side, side);
  };
  const Pixels flatSide = edgeOn(flat), deepSide = edgeOn(deep);
  // 1% of an em squared is 1600 pixels.
  EXPECT_LT(flatSide.litCount(), 0.01 * em * em);
  int left, bottom, right, top;
  ASSERT_TRUE(deepSide.litBox(left, bottom, right, top));
  // 0.2 em at 400 pixels per em is 80 pixels, within 2.
  EXPECT_NEAR(right - left + 1, 0.2 * em, 2);
  EXPECT_NEAR(top - bottom + 1, metrics['I'].blackBoxY * em, 2);
}

// Lists that draw a 0.1 em square at the glyph origin and advance by the
// glyph's cell increment, so each glyph's place shows as one square.
struct MarkerFont {
  GLuint savedBase;
  platform::GlyphMetricsFloat savedMetrics[256];
  MarkerFont() {
    // The real base and metrics are saved so the destructor can restore them for later tests.
    savedBase = textFontListBase;
    std::copy(std::begin(textGlyphMetrics), std::end(textGlyphMetrics), savedMetrics);
    textFontListBase = glGenLists(256);
    for (int c = 0; c < 256; ++c) textGlyphMetrics[c] = {};
    textGlyphMetrics['A'].cellIncX = 1.0f;
    textGlyphMetrics['B'].cellIncX = 0.5f;
    // The expected spacing of 1.04 em is 1.3 times this height.
    textGlyphMetrics['M'].blackBoxY = 0.8f;  // lines lie 1.04 em apart
    for (int c = 0; c < 256; ++c) {
      glNewList(textFontListBase + c, GL_COMPILE);
      // Each marker is 10 by 10 pixels at 100 pixels per em, which the count of 100 lit pixels per
      // glyph relies on.
      glRectf(0, 0, 0.1f, 0.1f);
      // The translation is compiled into the list, so the next list draws after this glyph's
      // advance.
      glTranslatef(textGlyphMetrics[c].cellIncX, 0, 0);
      glEndList();
    }
  }
  ~MarkerFont() {
    glDeleteLists(textFontListBase, 256);
    textFontListBase = savedBase;
    std::copy(std::begin(savedMetrics), std::end(savedMetrics), textGlyphMetrics);
  }
};

TEST_F(TextFontTest, LineLayout) {
  MarkerFont markers;
  struct Case {
    const char* text;
    bool centred;
    std::vector<std::pair<float, float>> origins;  // em units from the text origin
  };
  // Centred lines shift left by half their advance: AB is 1.5 em wide, so A starts at -0.75 and B
  // at 0.25, and a lone B line starts at -0.25.
  const Case cases[] = {
      {"AB", false, {{0, 0}, {1, 0}}},
      {"AB", true, {{-0.75f, 0}, {0.25f, 0}}},
      {"A\nB", false, {{0, 0}, {0, -1.04f}}},
      {"AB\nB", true, {{-0.75f, 0}, {0.25f, 0}, {-0.25f, -1.04f}}},
      {"\nA", false, {{0, -1.04f}}},
      {"A\n", false, {{0, 0}}},
      {"A\n\nB", false, {{0, 0}, {0, -2.08f}}},
      {"", false, {}},
      {nullptr, false, {}},
  };
  const float em = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? "\"" + std::string(c.text) + "\"" + (c.centred ? " centred" : "") : "null");
    const Pixels p = drawCentredAt(c.text, em, c.centred);
    for (auto [x, y] : c.origins)
      EXPECT_TRUE(p.lit(side / 2 + static_cast<int>(std::lround(x * em)) + 5,
                        side / 2 + static_cast<int>(std::lround(y * em)) + 5))
          << "no glyph at " << x << ", " << y;
    // Each marker lights about 100 pixels, so an extra or missing glyph moves the count far
    // outside the tolerance.
    EXPECT_NEAR(p.litCount(), 100 * c.origins.size(), 2 * c.origins.size()) << "glyphs elsewhere";
  }
}

// A text node fed a framebuffer triple: the triple comes from a source node
// when linked, or stands in the node's own inputs when not.
struct TextNodeTest : TextFontTest {
  void SetUp() override {
    createGraph();
    source = new Node;
    source->outputCount = 3;
    // The source offers the target's framebuffer and a 1024 x 1024 size as its three outputs.
    source->outputs[0] = {Cell{.u = target.framebuffer}, slotFramebuffer, -1};
    source->outputs[1] = {Cell{.i = side}, slotInt, -1};
    source->outputs[2] = {Cell{.i = side}, slotInt, -1};
    graph->nodes.push(source);
    text = new TextNode;
    text->inputCount = 10;
    text->outputCount = 3;
    // In order: x and y in clip units, size, red, green, blue and the centred flag; x = -0.008
    // puts the origin at (1 - 0.008) / 2 * 1024 = 507.9 pixels.
    const float constants[7] = {-0.008f, 0, 0.941f, 1, 1, 1, 0};
    for (int i = 0; i < 7; ++i) text->inputs[i] = {notLinked, Cell{.f = constants[i]}, slotFloat};
    for (int i = 0; i < 3; ++i)
      text->inputs[7 + i] = {0, Cell{.i = i}, i == 0 ? int32_t{slotFramebuffer} : int32_t{slotInt}};
    text->text = "QVN";
    // dirty starts false so the tests can see what evaluate does to it.
    text->dirty = false;
    graph->nodes.push(text);
    resetMatrices();
  }
  void TearDown() override { destroyGraph(); }

  Pixels drawOnce() {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    target.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A 64 x 32 viewport on framebuffer 0, which evaluate must bring back after drawing into the
    // target.
    glViewport(0, 0, 64, 32);
    text->evaluate();
    GLint framebuffer = -1, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(framebuffer, 0) << "framebuffer binding restored";
    EXPECT_EQ(viewport[2], 64) << "viewport restored";
    EXPECT_EQ(viewport[3], 32);
    return target.read();
  }

  Target target;
  Node* source = nullptr;
  TextNode* text = nullptr;
};

TEST_F(TextNodeTest, DrawsFromTheOriginRightwardsAtTheGivenSize) {
  const Pixels p = drawOnce();
  p.writePng(std::string(BRANTIVO_BUILD_DIR) + "/text-target.png");
  EXPECT_TRUE(text->dirty) << "text is drawn again every frame";
  const auto& q = textGlyphMetrics['Q'];
  const auto& v = textGlyphMetrics['V'];
  const auto& n = textGlyphMetrics['N'];
  // Size 0.941 times half of 1024 pixels is 481.8 pixels per em.
  const double em = 0.941 * side / 2;  // about 482 pixels
  const double originX = (1 - 0.008) / 2 * side, originY = side / 2.0;
  int left, bottom, right, top;
  ASSERT_TRUE(p.litBox(left, bottom, right, top));
  EXPECT_NEAR(left, originX + q.originX * em, 2);
  // The N runs past the target's right edge.
  const double textRight = originX + (q.cellIncX + v.cellIncX + n.originX + n.blackBoxX) * em;
  EXPECT_GT(textRight, side);
  // The lit box reaches the last column, 1023, because the N is cut off there.
  EXPECT_EQ(right + 1, side);
  // 6 pixels right of and 3 below the V's top left corner lands inside its stroke.
  EXPECT_TRUE(p.lit(static_cast<int>(originX + (q.cellIncX + v.originX) * em) + 6,
                    static_cast<int>(originY + v.originY * em) - 3))
      << "the V's top left corner";
  EXPECT_NEAR(top + 1, originY + std::max({q.originY, v.originY, n.originY}) * em, 2);
  // The tail of the Q is the lowest point, blackBoxY below its originY.
  EXPECT_NEAR(bottom, originY + (q.originY - q.blackBoxY) * em, 2) << "the tail of the Q";

  text->inputs[6].value.f = 1;  // centred
  const Pixels centred = drawOnce();
  int centredLeft, ignored;
  ASSERT_TRUE(centred.litBox(centredLeft, ignored, ignored, ignored));
  // Centring moves the start left by half the total advance of QVN.
  EXPECT_NEAR(left - centredLeft, (q.cellIncX + v.cellIncX + n.cellIncX) / 2 * em, 1.5);
}

// The text is drawn in the colour of inputs 3 to 5, channel by channel.
TEST_F(TextNodeTest, DrawsInItsColour) {
  text->inputs[3].value.f = 1;
  text->inputs[4].value.f = 0.5f;
  text->inputs[5].value.f = 0.25f;
  const Pixels p = drawOnce();
  int lit = 0;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    if (p.rgba[i] == 0) continue;
    ++lit;
    ASSERT_EQ(p.rgba[i], 255) << "pixel " << i / 4;
    ASSERT_NEAR(p.rgba[i + 1], 128, 1) << "pixel " << i / 4;
    ASSERT_NEAR(p.rgba[i + 2], 64, 1) << "pixel " << i / 4;
  }
  EXPECT_GT(lit, 1000);
}

TEST_F(TextNodeTest, KeepsGlyphsSquareOnAWideViewport) {
  // A 1920 x 810 picture band: x is scaled by 810 / 1920.
  source->outputs[1].value.i = 960;
  source->outputs[2].value.i = 405;
  text->text = "I";
  text->inputs[0].value.f = 0;
  text->inputs[2].value.f = 1;
  const Pixels p = drawOnce();
  int left, bottom, right, top;
  ASSERT_TRUE(p.litBox(left, bottom, right, top));
  const auto& i = textGlyphMetrics['I'];
  EXPECT_NEAR(right - left + 1, i.blackBoxX * 405 / 2, 1.5);
  EXPECT_NEAR(top - bottom + 1, i.blackBoxY * 405 / 2, 1.5);
}

TEST_F(TextNodeTest, DrawsNothingWithoutALinkedFramebuffer) {
  // An unlinked framebuffer input draws nothing even though its value names the target, and dirty
  // stays false.
  text->inputs[7] = {notLinked, Cell{.u = target.framebuffer}, slotFramebuffer};
  EXPECT_EQ(drawOnce().litCount(), 0);
  EXPECT_FALSE(text->dirty);
  text->inputs[7] = {0, Cell{.i = 0}, slotFramebuffer};
  // A linked output of -1 also draws nothing and leaves dirty false.
  source->outputs[0].value.i = -1;  // linked, but "none"
  EXPECT_EQ(drawOnce().litCount(), 0);
  EXPECT_FALSE(text->dirty);
}

}  // namespace
