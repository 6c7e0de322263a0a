// The pass, screen pass, pyramid, feedback and scopes nodes running real
// programs of the library on small targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "nodes/renderTarget.h"
#include "programs/programTable.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/headlessGl.h"

namespace {

// The other GL tests of this program open the same 64x64 window.
constexpr int windowSize = 64;
constexpr int32_t unattachedLink = -2;  // connected, yet to no node: the input's own value counts

constexpr int32_t scopesProgram = 0;
constexpr int32_t postMixerProgram = 17;  // its lens dirt pattern depends on the pixel alone
constexpr int32_t bloomPyramidProgram = 20;
constexpr int32_t temporalAaProgram = 35;
constexpr int32_t scalePatternProgram = 40;  // discards outside its arrows; reads pixelSize
constexpr int32_t solidColorProgram = 45;

struct PassNodes : ::testing::Test {
  GraphScope scope;  // the programs' location lists live in the graph

  void SetUp() override {
    ASSERT_TRUE(useHeadlessGl(windowSize, windowSize));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize, windowSize);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    setDisplayMode(windowSize, windowSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Builds one program unless it exists; its location list goes into this test's graph.
  static void ensureProgramBuilt(int32_t program) {
    if (!programObject(program)) {
      uint32_t cursor = firstStage(program);
      buildProgram(program, cursor);
    }
    refreshUniformLocations(program);
    glUseProgram(0);
  }
};

std::vector<float> texturePixels(GLuint texture, GLint level = 0) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  std::vector<float> pixels(static_cast<size_t>(w) * h * 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
  return pixels;
}

using Rgba = std::vector<float>;

Rgba pixelAt(const std::vector<float>& pixels, int width, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return Rgba(pixels.begin() + i, pixels.begin() + i + 4);
}

// A texture of one colour, sampled without mipmaps.
GLuint filledTexture(int width, int height, GLenum internalFormat, Rgba colour) {
  std::vector<float> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Overwrites one mip level of an existing texture with a colour.
void fillLevel(GLuint texture, GLint level, Rgba colour) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  std::vector<float> pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
  glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<float> uniformValue(int32_t program, GLint location, int count) {
  const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(platform::getProcAddress("glGetUniformfv"));
  std::vector<float> value(static_cast<size_t>(count));
  getUniform(programObject(program), location, value.data());
  return value;
}

void addFloats(Node& node, std::initializer_list<float> values) {
  for (float f : values) node.inputs[node.inputCount++] = floatInput(f);
}

// The scale pattern with one arrow cell over the whole target, drawn in blue.
std::unique_ptr<PassNode> scalePatternPass(int32_t width, int32_t height) {
  std::unique_ptr<PassNode> node(makeNode<PassNode>(
      {constantInt(slotProgram, scalePatternProgram), intInput(width), intInput(height)}, {slotTexture}));
  // X, Y, color1, color2, rotate, scalyness, shift
  addFloats(*node, {1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  return node;
}

TEST_F(PassNodes, PassTargetIsGreenWhereTheProgramDrawsNothing) {
  ensureProgramBuilt(scalePatternProgram);
  auto node = scalePatternPass(8, 8);
  const Rgba green{0, 1, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
  node->evaluate();
  ASSERT_NE(node->target, nullptr);
  std::vector<float> pixels = texturePixels(node->outputs[0].value.u);
  EXPECT_EQ(pixelAt(pixels, 8, 0, 0), green) << "below the arrow's shaft the program discards";
  EXPECT_EQ(pixelAt(pixels, 8, 1, 4), blue) << "on the shaft";
  EXPECT_EQ(uniformValue(scalePatternProgram, 1000, 2), (std::vector<float>{1.0f / 8, 1.0f / 8}));

  // Blacken the target through a run without program; a new width must
  // bring a new target that starts green again.
  node->inputs[0].value.i = -1;
  node->evaluate();
  EXPECT_EQ(pixelAt(texturePixels(node->outputs[0].value.u), 8, 0, 0), black);
  node->inputs[0].value.i = scalePatternProgram;
  node->inputs[1].value.i = 12;
  node->evaluate();
  pixels = texturePixels(node->outputs[0].value.u);
  ASSERT_EQ(pixels.size(), 12u * 8 * 4);
  EXPECT_EQ(pixelAt(pixels, 12, 0, 0), green);
  EXPECT_EQ(pixelAt(pixels, 12, 1, 4), blue);
  EXPECT_EQ(uniformValue(scalePatternProgram, 1000, 2), (std::vector<float>{1.0f / 12, 1.0f / 8}));
}

// PostMixer's dirt pattern is drawn once per target size into a target of the
// node's own and read from there on every run: a pattern blackened between
// runs stays black (it is not drawn again), a new size draws it anew.
TEST_F(PassNodes, PixelPatternIsDrawnOncePerTargetSize) {
  ensureProgramBuilt(postMixerProgram);
  const GLuint light = filledTexture(4, 4, GL_RGBA32F, {2, 2, 2, 1});
  std::unique_ptr<PassNode> node(makeNode<PassNode>({constantInt(slotProgram, postMixerProgram), intInput(16),
                                                     intInput(8), InputSlot{notLinked, Cell{.u = light}, slotTexture}},
                                                    {slotTexture}));
  // Camera (position, direction, up, fov), unused vignette, dirt 1, flare 0,
  // bloom 1, analytic bloom 0, offscreen sun 0, sun angles, colour, strength 0, size.
  addFloats(*node, {0, 0, 0, 0, 0, -1, 0, 1, 0, 60, 1, 1, 0, 1, 0, 0, 0, -0.5f, 0.8f, 1, 1, 1, 0, 0.5f});
  auto dirtyPixels = [&] {
    node->evaluate();
    int dirty = 0;
    for (float v : texturePixels(node->outputs[0].value.u)) dirty += v > 0.0f && v != 1.0f;
    return dirty;
  };
  EXPECT_GT(dirtyPixels(), 16) << "the dirt shows, lit by the bloom";
  ASSERT_NE(node->pattern, nullptr);
  EXPECT_EQ(node->pattern->width, 16);
  fillLevel(node->pattern->colorTexture(0), 0, {0, 0, 0, 1});
  EXPECT_EQ(dirtyPixels(), 0) << "the blackened pattern was kept";
  node->inputs[1].value.i = 24;
  EXPECT_GT(dirtyPixels(), 24) << "a new size draws the pattern again";
  EXPECT_EQ(node->pattern->width, 24);
  glDeleteTextures(1, &light);
}

std::unique_ptr<ScreenPassNode> screenPass(int32_t program, std::initializer_list<float> parameters,
                                           int32_t framebuffer, int32_t width, int32_t height) {
  std::unique_ptr<ScreenPassNode> node(
      makeNode<ScreenPassNode>({constantInt(slotProgram, program)}, {slotFramebuffer, slotInt, slotInt}));
  addFloats(*node, parameters);
  node->inputs[node->inputCount++] = InputSlot{unattachedLink, Cell{.i = framebuffer}, slotFramebuffer};
  node->inputs[node->inputCount++] = intInput(width);
  node->inputs[node->inputCount++] = intInput(height);
  return node;
}

std::vector<GLint> integers(GLenum what, int count) {
  std::vector<GLint> values(static_cast<size_t>(count));
  glGetIntegerv(what, values.data());
  return values;
}

// Rows of the window that hold the colour in column 0.
std::vector<int> windowRowsOf(const Rgba& colour) {
  std::vector<float> pixels(windowSize * windowSize * 4);
  glReadPixels(0, 0, windowSize, windowSize, GL_RGBA, GL_FLOAT, pixels.data());
  std::vector<int> rows;
  for (int y = 0; y < windowSize; ++y)
    if (pixelAt(pixels, windowSize, 0, y) == colour && pixelAt(pixels, windowSize, windowSize - 1, y) == colour)
      rows.push_back(y);
  return rows;
}

TEST_F(PassNodes, ScreenPassLetterboxesTheWindowAndRestoresTheViewport) {
  ensureProgramBuilt(scalePatternProgram);
  ensureProgramBuilt(solidColorProgram);
  const Rgba red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
  glClearColor(1, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(1, 2, 3, 4);

  // A 1280x1024 screen: the band (0, 242, 1280, 540) lies wholly above this
  // small window, so the window keeps its colour; the program saw the band's size.
  setDisplayMode(1280, 1024);
  auto wide = screenPass(scalePatternProgram, {1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, 0, 20, 10);
  wide->evaluate();
  EXPECT_EQ(uniformValue(scalePatternProgram, 1000, 2), (std::vector<float>{1.0f / 1280, 1.0f / 540}));
  EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));
  EXPECT_EQ(integers(GL_FRAMEBUFFER_BINDING, 1)[0], 0);
  EXPECT_EQ(windowRowsOf(red).size(), static_cast<size_t>(windowSize)) << "inputs 20x10 were not the viewport";

  // A 64x64 screen puts the band of 64x27 at row 18, inside the window.
  setDisplayMode(windowSize, windowSize);
  auto band = screenPass(solidColorProgram, {1, 1, 0, 1}, 0, 20, 10);
  band->evaluate();
  std::vector<int> expected;
  for (int y = 18; y < 18 + 27; ++y) expected.push_back(y);
  EXPECT_EQ(windowRowsOf(yellow), expected);
  EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));

  // Another framebuffer: the inputs' size, from the corner.
  RenderTarget target;
  target.create(16, 8, 1, false, GL_RGBA32F);
  target.begin();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  target.end();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(1, 2, 3, 4);
  auto offscreen = screenPass(solidColorProgram, {1, 1, 0, 1}, static_cast<int32_t>(target.framebuffer.name), 8, 4);
  offscreen->evaluate();
  const std::vector<float> pixels = texturePixels(target.colorTexture(0));
  EXPECT_EQ(pixelAt(pixels, 16, 7, 3), yellow);
  EXPECT_EQ(pixelAt(pixels, 16, 8, 3), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(pixelAt(pixels, 16, 7, 4), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(integers(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));
  EXPECT_EQ(integers(GL_FRAMEBUFFER_BINDING, 1)[0], 0);
  target.destroy();
}

// A 32:9 screen (64x18) is wider than the show: the band fits its height,
// 42x18, centred with bars at the sides, and the program sees the band's size.
TEST_F(PassNodes, ScreenWiderThanTheShowHasBarsAtTheSides) {
  ensureProgramBuilt(solidColorProgram);
  const Rgba yellow{1, 1, 0, 1};
  glClearColor(1, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  setDisplayMode(64, 18);
  auto band = screenPass(solidColorProgram, {1, 1, 0, 1}, 0, 20, 10);
  band->evaluate();
  std::vector<float> pixels(windowSize * windowSize * 4);
  glReadPixels(0, 0, windowSize, windowSize, GL_RGBA, GL_FLOAT, pixels.data());
  std::vector<int> columns, rows;
  for (int x = 0; x < windowSize; ++x)
    if (pixelAt(pixels, windowSize, x, 0) == yellow) columns.push_back(x);
  for (int y = 0; y < windowSize; ++y)
    if (pixelAt(pixels, windowSize, 32, y) == yellow) rows.push_back(y);
  ASSERT_FALSE(columns.empty());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(columns.front(), 11);
  EXPECT_EQ(columns.back(), 11 + 42 - 1);
  EXPECT_EQ(columns.size(), 42u);
  EXPECT_EQ(rows.front(), 0);
  EXPECT_EQ(rows.back(), 17);
  EXPECT_EQ(rows.size(), 18u);
}

// A screen pass whose framebuffer is -1, or whose framebuffer input is not
// connected (link -1), draws nothing, even where a connected one would draw
// over the whole window.
TEST_F(PassNodes, ScreenPassWithoutAFramebufferDrawsNothing) {
  ensureProgramBuilt(solidColorProgram);
  const Rgba red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
  setDisplayMode(windowSize, windowSize);  // the letterbox band: rows 18 to 44
  struct Case {
    const char* name;
    int32_t link, framebuffer;
    bool draws;
  } cases[] = {
      {"connected to the window", unattachedLink, 0, true},
      {"framebuffer -1", unattachedLink, -1, false},
      {"not connected", notLinked, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClearColor(1, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the pass draws with the depth test on
    auto node = screenPass(solidColorProgram, {1, 1, 0, 1}, c.framebuffer, windowSize, windowSize);
    node->inputs[node->inputCount - 3].link = c.link;
    node->evaluate();
    EXPECT_FALSE(windowRowsOf(red).empty()) << "the bands outside the letterbox keep the clear colour";
    EXPECT_EQ(windowRowsOf(yellow).size(), c.draws ? 27u : 0u);
  }
}

// The frame index at location 100 is what a program reads after its node
// ran: the frame counter of that run. A program whose own parameter sits at
// 100 (the blend program's float Mode) keeps the parameter's value there.
TEST_F(PassNodes, ProgramReadsTheFrameCounterAtLocation100) {
  constexpr int32_t colorGradeProgram = 36;  // dithers with frameIndex at 100
  ensureProgramBuilt(colorGradeProgram);
  std::unique_ptr<PassNode> node(
      makeNode<PassNode>({constantInt(slotProgram, colorGradeProgram), intInput(4), intInput(4)}, {slotTexture}));
  const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(platform::getProcAddress("glGetUniformiv"));
  for (int32_t frame : {7, 8}) {
    frameCounter = frame;
    node->evaluate();
    GLint value = -1;
    getUniform(programObject(colorGradeProgram), 100, &value);
    EXPECT_EQ(value, frame);
  }

  constexpr int32_t blendModesProgram = 9;
  ensureProgramBuilt(blendModesProgram);
  std::unique_ptr<PassNode> blend(
      makeNode<PassNode>({constantInt(slotProgram, blendModesProgram), intInput(4), intInput(4),
                          constantInt(slotTexture, 0), constantInt(slotTexture, 0), floatInput(0.5f), floatInput(6)},
                         {slotTexture}));
  blend->evaluate();
  EXPECT_EQ(uniformValue(blendModesProgram, 100, 1)[0], 6.0f) << "Mode, not the frame counter";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no integer was sent to the float at 100";
  frameCounter = 0;
}

void expectAllNear(const std::vector<float>& pixels, const Rgba& colour, const char* what) {
  ASSERT_FALSE(pixels.empty()) << what;
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_NEAR(pixels[i], colour[i % 4], 1e-5) << what << ", value " << i;
}

TEST_F(PassNodes, PyramidOfTwoByTwoWritesBothLevelsOfBothTargets) {
  ensureProgramBuilt(bloomPyramidProgram);
  const Rgba colour{0.5f, 0.25f, 1, 1}, sentinel{-7, -7, -7, -7};
  const GLuint source = filledTexture(2, 2, GL_RGBA32F, colour);
  std::unique_ptr<PyramidPassNode> node(makeNode<PyramidPassNode>(
      {constantInt(slotProgram, -1), intInput(2), intInput(2), constantInt(slotTexture, static_cast<int32_t>(source))},
      {slotTexture}));
  node->evaluate();  // makes both targets without drawing
  for (RenderTarget* target : node->targets) {
    ASSERT_NE(target, nullptr);
    for (GLint level : {0, 1}) fillLevel(target->colorTexture(0), level, sentinel);
  }

  // Blurring one colour gives that colour back, so every level written holds it.
  node->inputs[0].value.i = bloomPyramidProgram;
  node->evaluate();
  EXPECT_EQ(node->outputs[0].value.u, node->targets[0]->colorTexture(0));
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(node->targets[t]->currentLevel, 1) << "the 1x1 level is the last";
    for (GLint level : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "target " << t << ", level " << level);
      expectAllNear(texturePixels(node->targets[t]->colorTexture(0), level), colour, "pyramid");
    }
  }
  glDeleteTextures(1, &source);
}

// An RGBA float picture as read back from a texture level.
struct Picture {
  int width = 0, height = 0;
  std::vector<float> pixels;
};

Picture textureLevel(GLuint texture, GLint level) {
  Picture p;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &p.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &p.height);
  p.pixels = texturePixels(texture, level);
  return p;
}

// Bilinear sample at texture coordinates (s, t) with mirrored-repeat wrapping,
// as the pyramid's targets are sampled.
std::array<double, 4> sampleMirrored(const Picture& p, double s, double t) {
  auto wrap = [](int i, int size) {
    const int m = ((i % (2 * size)) + 2 * size) % (2 * size);
    return m < size ? m : 2 * size - 1 - m;
  };
  const double x = s * p.width - 0.5, y = t * p.height - 0.5;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  std::array<double, 4> out{};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
      const Rgba texel = pixelAt(p.pixels, p.width, wrap(x0 + dx, p.width), wrap(y0 + dy, p.height));
      for (int k = 0; k < 4; ++k) out[k] += weight * texel[k];
    }
  return out;
}

// One pass of the bloom pyramid's Gaussian at a level of size w x h, read
// from `source`: 17 taps one pixel of the level apart, sigma 1.2 at level 0
// and 2.4 above it, taps at full resolution weighted by 1 / (1 + luma).
Picture pyramidPass(const Picture& source, int w, int h, int level, int pass) {
  const bool fullResolution = std::max(0, level - (1 - pass)) == 0;
  const double sigma = 8.0 * (0.15 + 0.15 * std::min(level, 1));
  Picture out{w, h, std::vector<float>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum[3] = {0, 0, 0}, weightSum = 0;
      for (int i = -8; i <= 8; ++i) {
        const double s = (x + 0.5 + (pass == 0 ? i : 0)) / w, t = (y + 0.5 + (pass == 1 ? i : 0)) / h;
        const std::array<double, 4> c = sampleMirrored(source, s, t);
        double weight = std::exp(-i * i / (2 * sigma * sigma));
        if (fullResolution) weight /= 1 + std::max(0.0, 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]);
        for (int k = 0; k < 3; ++k) sum[k] += weight * c[k];
        weightSum += weight;
      }
      float* o = &out.pixels[(static_cast<size_t>(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k) o[k] = static_cast<float>(sum[k] / weightSum);
      o[3] = 1;
    }
  return out;
}

void expectPicturesNear(const Picture& actual, const Picture& expected, const char* what) {
  ASSERT_EQ(actual.width, expected.width) << what;
  ASSERT_EQ(actual.height, expected.height) << what;
  for (size_t i = 0; i < actual.pixels.size(); ++i)
    ASSERT_NEAR(actual.pixels[i], expected.pixels[i], 1e-4) << what << ", pixel " << i / 4 << " channel " << i % 4;
}

// Level n blurs along x what the first target holds at level n - 1 (the
// source picture for level 0) into the second target, then along y from
// there into the first, with the level's own pixel size and the level number
// the blur's width follows. Each pass of each level is checked against a
// reference computed from what the node read, so a wrong source, level or
// pixel size shows at the level where it happens.
// A source of the pyramid's size is read tap by tap on its texels; one of
// another size through the filter. Both against the same bilinear reference.
TEST_F(PassNodes, PyramidLevelsBlurTheLevelAboveWithTheirOwnLevelNumber) {
  ensureProgramBuilt(bloomPyramidProgram);
  constexpr int w = 8, h = 4;
  for (const int sourceWidth : {8, 12}) {
    SCOPED_TRACE(testing::Message() << "source " << sourceWidth << " wide");
    const int sourceHeight = sourceWidth / 2;
    Picture picture{sourceWidth, sourceHeight, {}};
    for (int y = 0; y < sourceHeight; ++y)
      for (int x = 0; x < sourceWidth; ++x) {
        const bool hot = x == 5 && y == 1;
        for (float v : {hot ? 6.0f : 0.1f * x, hot ? 3.0f : 0.25f * y, 0.3f * ((x + y) % 3), 1.0f})
          picture.pixels.push_back(v);
      }
    GLuint source = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, sourceWidth, sourceHeight, 0, GL_RGBA, GL_FLOAT, picture.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    std::unique_ptr<PyramidPassNode> node(
        makeNode<PyramidPassNode>({constantInt(slotProgram, bloomPyramidProgram), intInput(w), intInput(h),
                                   constantInt(slotTexture, static_cast<int32_t>(source))},
                                  {slotTexture}));
    node->evaluate();
    ASSERT_EQ(node->targets[0]->currentLevel, 3) << "8x4, 4x2, 2x1, 1x1";
    Picture above = picture;
    for (int level = 0, lw = w, lh = h; level <= 3; ++level, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      const Picture across = textureLevel(node->targets[1]->colorTexture(0), level);
      const Picture done = textureLevel(node->targets[0]->colorTexture(0), level);
      expectPicturesNear(across, pyramidPass(above, lw, lh, level, 0), "pass 0, second target");
      expectPicturesNear(done, pyramidPass(across, lw, lh, level, 1), "pass 1, first target");
      above = done;
    }
    glDeleteTextures(1, &source);
  }
}

TEST_F(PassNodes, FeedbackRunsAlternateHistoriesAndReadTheOneBefore) {
  ensureProgramBuilt(temporalAaProgram);
  constexpr float depth = 4;
  const GLuint picture = filledTexture(8, 8, GL_RGBA32F, {0.5f, 0.5f, 0.5f, depth});
  std::unique_ptr<FeedbackPassNode> node(
      makeNode<FeedbackPassNode>({constantInt(slotProgram, -1), intInput(8), intInput(8)}, {slotTexture, slotTexture}));
  // Camera now and before: position, direction, up, field of view; then the strength.
  addFloats(*node, {0, 0, 0, 0, 0, -1, 0, 1, 0, 60, 0, 0, 0, 0, 0, -1, 0, 1, 0, 1});
  node->inputs[node->inputCount++] = constantInt(slotTexture, static_cast<int32_t>(picture));
  node->evaluate();
  ASSERT_NE(node->target, nullptr);
  const GLuint first = node->historyTextures[0], second = node->historyTextures[1];
  fillLevel(first, 0, {0, 0, 0, 0.75f});  // read by the first run
  fillLevel(second, 0, {0, 0, 0, 0.25f});

  node->inputs[0].value.i = temporalAaProgram;
  struct Run {
    GLuint written;
    float alpha;
  } runs[] = {{second, 0.375f}, {first, 0.1875f}, {second, 0.09375f}};
  for (const Run& run : runs) {
    node->evaluate();
    SCOPED_TRACE(testing::Message() << "expected alpha " << run.alpha);
    EXPECT_EQ(node->outputs[1].value.u, run.written);
    EXPECT_EQ(node->outputs[0].value.u, node->target->colorTexture(0));
    const std::vector<float> history = texturePixels(node->outputs[1].value.u);
    for (size_t i = 3; i < history.size(); i += 4) ASSERT_NEAR(history[i], run.alpha, 1e-3) << "pixel " << i / 4;
    EXPECT_EQ(texturePixels(node->outputs[0].value.u)[3], depth) << "the result carries the depth";
  }
  glDeleteTextures(1, &picture);
}

constexpr int scopesWidth = 924, scopesHeight = 256;

// True when a pixel within the given distance of (x, y) is white.
bool whiteNear(const std::vector<float>& pixels, int x, int y, int distance) {
  for (int j = std::max(0, y - distance); j <= std::min(scopesHeight - 1, y + distance); ++j)
    for (int i = std::max(0, x - distance); i <= std::min(scopesWidth - 1, x + distance); ++i)
      if (pixelAt(pixels, scopesWidth, i, j) == Rgba{1, 1, 1, 1}) return true;
  return false;
}

TEST_F(PassNodes, ScopesWithoutPointsShowOnlyTheGraticule) {
  ensureProgramBuilt(scopesProgram);
  const GLuint picture = filledTexture(4, 4, GL_RGBA32F, {0.5f, 0.5f, 0.5f, 1});
  std::unique_ptr<ScopesNode> node(
      makeNode<ScopesNode>({constantInt(slotProgram, scopesProgram), intInput(5), intInput(7), intInput(0),
                            floatInput(1), constantInt(slotTexture, static_cast<int32_t>(picture))},
                           {slotTexture}));
  node->evaluate();
  const std::vector<float> pixels = texturePixels(node->outputs[0].value.u);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(scopesWidth) * scopesHeight * 4);

  size_t white = 0, other = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const Rgba p(pixels.begin() + i, pixels.begin() + i + 4);
    if (p == Rgba{1, 1, 1, 1})
      ++white;
    else if (p != Rgba{0, 0, 0, 1})
      ++other;
  }
  EXPECT_EQ(other, 0u) << "black and white only";

  // Graticule coordinates (u, v) from 0 to 1 cover the target.
  auto x = [](double u) { return static_cast<int>(u * scopesWidth); };
  auto y = [](double v) { return static_cast<int>(v * scopesHeight); };
  struct Mark {
    const char* what;
    double u, v;
  } marks[] = {
      {"10 % line", 0.02, 0.1},
      {"10 % line end", 0.63, 0.1},
      {"90 % line", 0.3, 0.9},
      {"outer ellipse top", 0.82, 1.0},
      {"outer ellipse right", 1.0, 0.5},
      {"outer ellipse left", 0.64, 0.5},
      {"inner ellipse top", 0.82, 0.875},
      {"inner ellipse bottom", 0.82, 0.125},
      {"centre", 0.82, 0.5},
      {"diagonal end", 0.6985, 0.1315},
      {"other diagonal end", 0.98344, 0.2785},
  };
  for (const Mark& m : marks) EXPECT_TRUE(whiteNear(pixels, x(m.u), y(m.v), 1)) << m.what;
  struct Gap {
    const char* what;
    double u, v;
  } gaps[] = {
      {"waveform area", 0.3, 0.5},
      {"past the 10 % line", 0.66, 0.1},
      {"between the ellipses", 0.82, 0.95},
      {"inside the inner ellipse", 0.82, 0.3},
      {"corner", 0.99, 0.99},
  };
  for (const Gap& g : gaps) EXPECT_FALSE(whiteNear(pixels, x(g.u), y(g.v), 2)) << g.what;
  // Lines, not areas: two full-width lines and two ellipses are a few
  // thousand pixels of the 236,544.
  EXPECT_GT(white, 1500u);
  EXPECT_LT(white, 6000u);
  glDeleteTextures(1, &picture);
}

// The node sends its point count to the program at 101 as well as drawing
// that many points: every point of a grey picture lands in the parade, one
// in each channel's column, and the samples spread across the columns as
// the count says (a count the program did not get would put them all in one).
TEST_F(PassNodes, ScopesNodePlacesAsManyPointsAsItsCount) {
  ensureProgramBuilt(scopesProgram);
  const GLuint picture = filledTexture(4, 4, GL_RGBA32F, {0.25f, 0.25f, 0.25f, 1});
  for (int32_t count : {300, 1729}) {
    SCOPED_TRACE(testing::Message() << count << " points");
    std::unique_ptr<ScopesNode> node(
        makeNode<ScopesNode>({constantInt(slotProgram, scopesProgram), intInput(5), intInput(7), intInput(count),
                              floatInput(1), constantInt(slotTexture, static_cast<int32_t>(picture))},
                             {slotTexture}));
    node->evaluate();
    EXPECT_EQ(uniformValue(scopesProgram, 101, 1)[0], static_cast<float>(count));
    const std::vector<float> pixels = texturePixels(node->outputs[0].value.u);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(scopesWidth) * scopesHeight * 4);
    // The parade's three columns end at x 591; rows 30 to 220 lie between
    // the graticule's 10 % and 90 % lines. Grey 0.25 sits on row 64.
    double energy[3] = {0, 0, 0};
    std::vector<int> columns[3];
    for (int y = 30; y <= 220; ++y)
      for (int x = 0; x < 591; ++x) {
        const Rgba p = pixelAt(pixels, scopesWidth, x, y);
        if (p[0] + p[1] + p[2] == 0) continue;
        EXPECT_EQ(y, 64) << "x " << x;
        for (int k = 0; k < 3; ++k) energy[k] += p[k];
        const int dominant = p[0] > p[1] && p[0] > p[2] ? 0 : p[1] > p[2] ? 1 : 2;
        columns[dominant].push_back(x);
      }
    for (int k = 0; k < 3; ++k) {
      // Each point adds half its colour: 1 in its own channel, 0.02 in the others.
      EXPECT_NEAR(energy[k], count * 0.5 * 1.04, 0.01 * count) << "channel " << k;
      EXPECT_GE(columns[k].size(), static_cast<size_t>(count / 256 * 3)) << "channel " << k;
    }
  }
  glDeleteTextures(1, &picture);
}

}  // namespace
