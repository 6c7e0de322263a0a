/*
 * Runs the GL-backed graph nodes against a headless context and reads their results back through
 * GL queries. Covered are render targets and their attachments, saving and restoring framebuffer
 * and viewport, clearing, attachment lookup, pass, pyramid, feedback and scopes nodes without a
 * program, clamped output counts, the exit on a target GL refuses, and image file loading. The
 * GlNodes fixture starts every test with the window framebuffer bound, a full-window viewport and
 * an empty error queue, and its teardown fails any test that leaves a GL error.
 * textureLevelParameter and texturePixels leave the queried texture bound. ImageFiles adds a
 * scratch directory that is emptied before and after each test.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl/glFunctions.h"
#include "nodes/renderTarget.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/allocationCounter.h"
#include "tests/support/headlessGl.h"

namespace {

constexpr int windowSize = 64;
constexpr int32_t unattachedLink = -2;  // connected, yet to no node: the input's own value counts

struct GlNodes : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(useHeadlessGl(windowSize, windowSize));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize, windowSize);
    // glGetError clears one recorded error per call, so the loop repeats until the queue is empty;
    // otherwise an earlier test's error would fail this test's teardown.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// Starts at -1 so a query that writes nothing shows up as -1 instead of garbage; the texture stays
// bound afterwards.
GLint textureLevelParameter(GLuint texture, GLint level, GLenum parameter) {
  GLint value = -1;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
  return value;
}

std::vector<float> texturePixels(GLuint texture, GLint level = 0) {
  const GLint w = textureLevelParameter(texture, level, GL_TEXTURE_WIDTH);
  const GLint h = textureLevelParameter(texture, level, GL_TEXTURE_HEIGHT);
  // Four floats per pixel, matching the GL_RGBA / GL_FLOAT read below, which uses the binding left
  // by textureLevelParameter.
  std::vector<float> pixels(static_cast<size_t>(w) * h * 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
  return pixels;
}

// True when every pixel of the texture is the colour (r, g, b, a).
bool allPixelsAre(GLuint texture, float r, float g, float b, float a) {
  const std::vector<float> pixels = texturePixels(texture);
  for (size_t i = 0; i < pixels.size(); i += 4)
    if (pixels[i] != r || pixels[i + 1] != g || pixels[i + 2] != b || pixels[i + 3] != a) return false;
  // An empty read counts as a mismatch, so a texture with no pixels cannot pass with nothing to
  // compare.
  return !pixels.empty();
}

GLint attachmentParameter(GLuint framebuffer, GLenum attachment, GLenum parameter) {
  GLint value = -1;
  // Rebinds framebuffer 0 afterwards so the query does not change the binding later steps rely on.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return value;
}

// Inputs are width, height, attachment count and depth flag; outputs are framebuffer, width and
// height.
std::unique_ptr<TargetNode> targetNode(int32_t w, int32_t h, int32_t count, int32_t depth) {
  return std::unique_ptr<TargetNode>(makeNode<TargetNode>({intInput(w), intInput(h), intInput(count), intInput(depth)},
                                                          {slotFramebuffer, slotInt, slotInt}));
}

TEST_F(GlNodes, TargetNodeMakesAndRemakesItsTarget) {
  auto node = targetNode(192, 81, 3, 0);
  node->evaluate();
  const GLuint fb = node->outputs[0].value.u;
  ASSERT_EQ(fb, node->target->framebuffer.name);
  EXPECT_EQ(node->outputs[1].value.i, 192);
  EXPECT_EQ(node->outputs[2].value.i, 81);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(attachmentParameter(fb, GL_COLOR_ATTACHMENT0 + i, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    const GLuint texture = attachmentParameter(fb, GL_COLOR_ATTACHMENT0 + i, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
    EXPECT_EQ(texture, node->target->colorTexture(i));
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH), 192);
  }
  EXPECT_EQ(attachmentParameter(fb, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
  EXPECT_EQ(node->target->depthTexture, 0u);

  RenderTarget* kept = node->target;
  // Count 17, width 0 and count 0 are each bad on their own: each sets the framebuffer output to
  // -1, yet keeps the existing target and reports its width of 192 rather than the input.
  for (auto [input, value] : {std::pair{2, 17}, std::pair{0, 0}, std::pair{2, 0}}) {
    const int32_t before = node->inputs[input].value.i;
    node->inputs[input].value.i = value;
    node->evaluate();
    EXPECT_EQ(node->outputs[0].value.i, -1) << "input " << input << " = " << value;
    EXPECT_EQ(node->target, kept);
    EXPECT_EQ(node->outputs[1].value.i, 192);
    // Restores the input so that only one input is bad in each case.
    node->inputs[input].value.i = before;
  }

  // Turning on the depth flag re-creates the target with a depth texture attached, and the
  // framebuffer must then be complete.
  node->inputs[3].value.i = 1;
  node->evaluate();
  ASSERT_NE(node->target->depthTexture, 0u);
  const GLuint withDepth = node->outputs[0].value.u;
  EXPECT_EQ(withDepth, node->target->framebuffer.name);
  EXPECT_EQ(attachmentParameter(withDepth, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
            static_cast<GLint>(node->target->depthTexture));
  glBindFramebuffer(GL_FRAMEBUFFER, withDepth);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(GlNodes, BeginAndEndRestoreFramebufferAndViewportAtAnyLevel) {
  RenderTarget outer, inner;
  outer.create(32, 16, 1, false, GL_RGBA32F);
  // Level 3 of a 1920×810 target is 1920>>3 = 240 by 810>>3 = 101, the sizes the viewport check
  // expects below.
  inner.create(1920, 810, 1, false, GL_RGBA32F);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "creation leaves framebuffer 0 bound";
  for (int32_t level : {0, 3}) {
    glBindFramebuffer(GL_FRAMEBUFFER, outer.framebuffer.name);
    glViewport(3, 4, 5, 6);
    inner.currentLevel = level;
    inner.begin();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(inner.framebuffer.name));
    EXPECT_EQ(viewport[2], level == 3 ? 240 : 1920);
    EXPECT_EQ(viewport[3], level == 3 ? 101 : 810);
    // end must restore exactly the binding and viewport that were current at begin, here the outer
    // target and (3,4,5,6), whatever the level.
    inner.end();
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(outer.framebuffer.name)) << "level " << level;
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 5, 6})) << "level " << level;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  outer.destroy();
  inner.destroy();
}

// Inputs are r, g, b, depth flag, a framebuffer input with an explicit link and value, then width
// and height.
std::unique_ptr<ClearNode> clearNode(float r, float g, float b, int32_t depth, int32_t fbLink, int32_t fb, int32_t w,
                                     int32_t h) {
  return std::unique_ptr<ClearNode>(
      makeNode<ClearNode>({floatInput(r), floatInput(g), floatInput(b), intInput(depth),
                           InputSlot{fbLink, Cell{.i = fb}, slotFramebuffer}, intInput(w), intInput(h)},
                          {slotFramebuffer, slotInt, slotInt}));
}

std::vector<float> windowPixel(int x, int y) {
  std::vector<float> rgba(4);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
  return rgba;
}

// The window is first filled red, and the viewport and depth mask are set to values the node must
// not leave changed or must override.
TEST_F(GlNodes, ClearNodeClearsTheWindowThroughAnUnattachedLink) {
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(1, 2, 3, 4);
  glDepthMask(GL_FALSE);

  // Link -1 means not connected: nothing is cleared and dirty stays false.
  auto unconnected = clearNode(0, 0, 1, 1, notLinked, 0, windowSize, windowSize);
  unconnected->dirty = false;
  unconnected->evaluate();
  EXPECT_EQ(windowPixel(10, 10), (std::vector<float>{1, 0, 0, 1})) << "link -1: nothing is cleared";
  EXPECT_FALSE(unconnected->dirty);

  // Any other link value, here one naming no node, uses the input's own framebuffer value 0, so
  // the window is cleared.
  auto window = clearNode(0, 0, 1, 1, -31337, 0, windowSize, windowSize);
  window->dirty = false;
  window->evaluate();
  EXPECT_EQ(windowPixel(10, 10), (std::vector<float>{0, 0, 1, 1}));
  // The corner lies outside the 3×4 viewport, so the clear covers the whole window and is not
  // clipped by the viewport, which is restored afterwards.
  EXPECT_EQ(windowPixel(windowSize - 1, windowSize - 1), (std::vector<float>{0, 0, 1, 1})) << "the whole window";
  EXPECT_TRUE(window->dirty) << "a clear node that cleared clears again next frame";
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(depthMask, GL_TRUE) << "the depth flag leaves the depth mask on";
  float depth = 0;
  glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // The depth flag clears depth to 1.0; that needs depth writes enabled, which is why the mask is
  // left on.
  EXPECT_EQ(depth, 1.0f);
}

TEST_F(GlNodes, AttachmentNodeFindsTheTextureAtAnIndex) {
  auto target = targetNode(16, 8, 3, 0);
  target->evaluate();
  const int32_t fb = target->outputs[0].value.i;
  struct Case {
    int32_t index, link, framebuffer, expected;
  } cases[] = {
      {1, unattachedLink, fb, static_cast<int32_t>(target->target->colorTexture(1))},
      {0, unattachedLink, fb, static_cast<int32_t>(target->target->colorTexture(0))},
      {5, unattachedLink, fb, -1},   // nothing attached there
      {-1, unattachedLink, fb, -1},  // negative index
      {0, unattachedLink, 0, -1},    // the window has no attachments
      {0, unattachedLink, -1, -1},   // no framebuffer
      {0, notLinked, fb, -1},        // not connected
  };
  for (const Case& c : cases) {
    std::unique_ptr<AttachmentNode> node(makeNode<AttachmentNode>(
        {intInput(c.index), InputSlot{c.link, Cell{.i = c.framebuffer}, slotFramebuffer}, intInput(16), intInput(8)},
        {slotTexture, slotFramebuffer, slotInt, slotInt}));
    node->evaluate();
    EXPECT_EQ(node->outputs[0].value.i, c.expected) << "index " << c.index << " framebuffer " << c.framebuffer;
    // Asking about a missing index or framebuffer must give -1 without raising a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "index " << c.index;
  }
}

TEST_F(GlNodes, PassNodeWithoutProgramClearsItsTargetsToOpaqueBlack) {
  // Program -1 means no program; three texture outputs give three attachments of 8×4.
  std::unique_ptr<PassNode> node(makeNode<PassNode>({constantInt(slotProgram, -1), intInput(8), intInput(4)},
                                                    {slotTexture, slotTexture, slotTexture}));
  node->evaluate();
  ASSERT_NE(node->target, nullptr);
  EXPECT_EQ(node->target->attachmentCount, 3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(node->outputs[j].value.u, node->target->colorTexture(j));
    EXPECT_TRUE(allPixelsAre(node->outputs[j].value.u, 0, 0, 0, 1)) << "output " << j;
  }
  // A new width re-creates the target at 12 pixels, and the outputs name its new textures.
  node->inputs[1].value.i = 12;
  node->evaluate();
  EXPECT_EQ(node->target->width, 12);
  EXPECT_EQ(textureLevelParameter(node->outputs[0].value.u, 0, GL_TEXTURE_WIDTH), 12);
}

TEST_F(GlNodes, PyramidAndFeedbackWithoutProgramOnlyMakeTheirTargets) {
  std::unique_ptr<PyramidPassNode> pyramid(makeNode<PyramidPassNode>(
      {constantInt(slotProgram, -1), intInput(8), intInput(4), constantInt(slotTexture, 0)}, {slotTexture}));
  // The 777 sentinel must survive, since without a program the node only makes its targets and
  // leaves its output alone.
  pyramid->outputs[0].value.i = 777;
  pyramid->evaluate();
  EXPECT_EQ(pyramid->outputs[0].value.i, 777);
  for (RenderTarget* target : pyramid->targets) {
    ASSERT_NE(target, nullptr);
    // 8×4 at level 3 is 8>>3 = 1 wide, so each target carries mips down to level 3 at least.
    EXPECT_EQ(textureLevelParameter(target->colorTexture(0), 3, GL_TEXTURE_WIDTH), 1) << "a full mip chain";
  }

  std::unique_ptr<FeedbackPassNode> feedback(
      makeNode<FeedbackPassNode>({constantInt(slotProgram, -1), intInput(8), intInput(4)}, {slotTexture, slotTexture}));
  // 555 marks output 1 as untouched for the same reason as the pyramid's sentinel.
  feedback->outputs[1].value.i = 555;
  feedback->evaluate();
  EXPECT_EQ(feedback->outputs[1].value.i, 555);
  ASSERT_NE(feedback->target, nullptr);
  EXPECT_EQ(textureLevelParameter(feedback->target->colorTexture(0), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
  for (GLuint history : feedback->historyTextures) EXPECT_TRUE(glIsTexture(history));
  const GLuint oldHistory = feedback->historyTextures[0];
  // Changing the width re-creates the target, so the old history texture must no longer exist.
  feedback->inputs[1].value.i = 16;
  feedback->evaluate();
  EXPECT_FALSE(glIsTexture(oldHistory)) << "a re-created target's old history is deleted";
}

TEST_F(GlNodes, ScopesWithoutProgramAreOpaqueRed) {
  std::unique_ptr<ScopesNode> node(
      makeNode<ScopesNode>({constantInt(slotProgram, -1), intInput(5), intInput(7), intInput(1729)}, {slotTexture}));
  node->evaluate();
  const GLuint texture = node->outputs[0].value.u;
  // The texture is 924×256, not the 5 and 7 given as width and height inputs.
  EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH), 924);
  EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_HEIGHT), 256);
  EXPECT_TRUE(allPixelsAre(texture, 1, 0, 0, 1));

  // Turning on a second texture output grows the target to two attachments on the next run.
  node->outputs[1].type = slotTexture;
  node->outputCount = 2;
  node->evaluate();
  EXPECT_EQ(node->target->attachmentCount, 2);
  EXPECT_EQ(node->outputs[1].value.u, node->target->colorTexture(1));
}

// A project's output count may lie outside what a framebuffer holds: the
// pass and scopes nodes make 1 to 16 attachments (fewer where the driver
// draws into fewer at once), and texture outputs past the last name nothing (-1).
TEST_F(GlNodes, OutputCountsOutsideOneToSixteenAreClamped) {
  GLint attachmentLimit = 0, drawBufferLimit = 0;
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachmentLimit);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBufferLimit);
  // The most attachments a node can get is the smallest of the code's own limit and the driver's
  // attachment and draw-buffer limits.
  const int32_t most = std::min({maxColorAttachments, attachmentLimit, drawBufferLimit});
  struct Case {
    int32_t outputs;
    int32_t attachments;
  } cases[] = {{0, 1}, {20, most}};
  for (const Case& c : cases) {
    std::unique_ptr<PassNode> pass(makeNode<PassNode>({constantInt(slotProgram, -1), intInput(4), intInput(4)}, {}));
    std::unique_ptr<ScopesNode> scopes(
        makeNode<ScopesNode>({constantInt(slotProgram, -1), intInput(5), intInput(7), intInput(1729)}, {}));
    for (Node* node : {static_cast<Node*>(pass.get()), static_cast<Node*>(scopes.get())}) {
      for (int32_t j = 0; j < c.outputs; ++j) node->outputs[j].type = slotTexture;
      node->outputCount = c.outputs;
      node->evaluate();
      node->evaluate();  // the target made at the first run is kept
      for (int32_t j = c.attachments; j < c.outputs; ++j) EXPECT_EQ(node->outputs[j].value.i, -1) << j;
    }
    for (const RenderTarget* target : {pass->target, scopes->target}) {
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->attachmentCount, c.attachments) << c.outputs << " outputs";
    }
    // The last kept output must name a real texture of the target.
    if (c.outputs > 0) {
      EXPECT_EQ(pass->outputs[most - 1].value.u, pass->target->colorTexture(most - 1));
      EXPECT_TRUE(glIsTexture(pass->outputs[most - 1].value.u));
    }
  }
}

// GL refusing a target (here a size beyond its limit, as running out of GPU
// memory would) ends the player with one line naming size and format.
TEST_F(GlNodes, TargetTooLargeForTheDriverIsFatal) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Threadsafe style makes googletest start the death test in a fresh copy of the test binary, not
  // a fork of this process with its GL state.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // One pixel wider than GL_MAX_TEXTURE_SIZE, so creation must fail; count 3 and the depth flag
  // appear in the expected message.
  const std::string size = std::to_string(maxSize + 1) + "x4";
  EXPECT_EXIT(newRenderTarget(maxSize + 1, 4, 3, true, GL_RGBA32F, "pass node"), ::testing::ExitedWithCode(1),
              "brantivo: cannot create a " + size + " render target of 3 RGBA32F textures and a depth texture: ");
}

// Image files in a scratch directory; the node names them by path.
struct ImageFiles : GlNodes {
  std::filesystem::path directory = std::filesystem::temp_directory_path() / "brantivo-image-node";
  std::string path;
  void SetUp() override {
    GlNodes::SetUp();
    // Clearing first means files left by an interrupted run cannot change what a test sees.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    GlNodes::TearDown();
    std::filesystem::remove_all(directory);
  }
  std::unique_ptr<ImageNode> imageNode(const char* name) {
    path = (directory / name).string();
    std::unique_ptr<ImageNode> node(makeNode<ImageNode>({}, {slotTexture}));
    node->fileName = path.c_str();
    return node;
  }
  void writeRgbPng(const std::string& to) {
    // A 3×2 RGB image: red, green, blue on the top row; stride 9 is three bytes for each of three
    // pixels.
    const unsigned char rgb[3 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    ASSERT_TRUE(stbi_write_png(to.c_str(), 3, 2, 3, rgb, 3 * 3));
  }
};

TEST_F(ImageFiles, PngBecomesAMipmappedRgbaTexture) {
  auto node = imageNode("small.png");
  writeRgbPng(path);
  node->evaluate();
  ASSERT_TRUE(node->loaded);
  const GLuint texture = node->outputs[0].value.u;
  EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH), 3);
  EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_HEIGHT), 2);
  // A 3×2 image halves to 1×1 at level 1, so a mip chain was generated.
  EXPECT_EQ(textureLevelParameter(texture, 1, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(textureLevelParameter(texture, 1, GL_TEXTURE_HEIGHT), 1);
  const std::vector<float> pixels = texturePixels(texture);
  // Index 0 is the top-left red, so rows were not flipped; index 5 is the green channel of the
  // second pixel.
  EXPECT_EQ(pixels[0], 1.0f) << "top-left red, top row first";
  EXPECT_EQ(pixels[5], 1.0f) << "then green";
  for (size_t i = 3; i < pixels.size(); i += 4) EXPECT_EQ(pixels[i], 1.0f) << "alpha 255";

  glBindTexture(GL_TEXTURE_2D, 0);
  // A second run on a loaded node must neither rebind a texture nor replace its output.
  node->evaluate();
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0) << "a loaded node leaves GL alone";
  EXPECT_EQ(node->outputs[0].value.u, texture);
}

// What cannot be read (yet) is reported once and read again at later runs.
TEST_F(ImageFiles, TroubleIsReportedOnceAndRetried) {
  enum class Entry { Missing, Empty, Directory, Fifo };
  struct Case {
    const char* name;
    Entry entry;
    const char* cause;
  } cases[] = {{"missing.png", Entry::Missing, "cannot be opened"},
               {"empty.png", Entry::Empty, "is empty"},
               {"directory.png", Entry::Directory, "is not a regular file"},
               {"fifo.png", Entry::Fifo, "is not a regular file"}};  // opening it would wait for a writer
  for (const Case& c : cases) {
    auto node = imageNode(c.name);
    // Opening for writing and closing at once leaves a file of zero bytes.
    if (c.entry == Entry::Empty) std::fclose(std::fopen(path.c_str(), "wb"));
    if (c.entry == Entry::Directory) std::filesystem::create_directory(path);
    if (c.entry == Entry::Fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    testing::internal::CaptureStderr();
    // Three runs but one reported line: a failure is reported once, and the later runs try again
    // quietly.
    for (int run = 0; run < 3; ++run) node->evaluate();
    const std::string reported = testing::internal::GetCapturedStderr();
    // Unreadable files leave output 0, unlike undecodable ones, which give -1 in the next test.
    EXPECT_EQ(node->outputs[0].value.i, 0) << c.name;
    EXPECT_FALSE(node->loaded);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << c.name << ": " << reported;
    EXPECT_NE(reported.find(c.name), std::string::npos) << reported;
    EXPECT_NE(reported.find(c.cause), std::string::npos) << reported;
  }

  auto late = imageNode("late.png");
  testing::internal::CaptureStderr();
  // The first run fails because the file does not exist yet; its report is captured and thrown
  // away.
  late->evaluate();
  testing::internal::GetCapturedStderr();
  writeRgbPng(path);
  late->evaluate();
  EXPECT_TRUE(late->loaded) << "a file created after start is loaded at the next run";
  EXPECT_NE(late->outputs[0].value.u, 0u);
}

// Bytes that make no texture are decoded once: later runs leave them alone
// (no decoder allocation at all), with one line and output -1.
TEST_F(ImageFiles, PictureThatMakesNoTextureIsDecodedOnce) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Three bytes of grey 128 for each of maxSize + 1 pixels: one row wider than any texture.
  const std::vector<unsigned char> wideRow(static_cast<size_t>(maxSize + 1) * 3, 128);
  struct Case {
    const char* name;
    const char* cause;
  } cases[] = {{"garbage.png", ""}, {"too-wide.png", "larger than the biggest texture"}};
  for (const Case& c : cases) {
    auto node = imageNode(c.name);
    if (std::string(c.name) == "garbage.png") {
      FILE* file = std::fopen(path.c_str(), "wb");
      std::fputs("not a picture at all", file);
      std::fclose(file);
    } else {
      // Stride 0 lets stb_image_write work out the row length from the width.
      ASSERT_TRUE(stbi_write_png(path.c_str(), maxSize + 1, 1, 3, wideRow.data(), 0));
    }
    testing::internal::CaptureStderr();
    node->evaluate();
    // Counting starts after the first run, so only the later runs must make zero allocations,
    // which shows they did not decode the file again.
    allocationCounter::start();
    node->evaluate();
    node->evaluate();
    const std::size_t laterAllocations = allocationCounter::stop();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(laterAllocations, 0u) << c.name << " decoded again";
    EXPECT_EQ(node->outputs[0].value.i, -1) << c.name;
    EXPECT_FALSE(node->loaded);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << c.name << ": " << reported;
    EXPECT_NE(reported.find(c.name), std::string::npos) << reported;
    EXPECT_NE(reported.find(c.cause), std::string::npos) << reported;
  }
}

}  // namespace
