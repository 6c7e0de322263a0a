// The raymarched scene program: its passes, its geometry against CPU ray
// maths, its materials, and the picture it draws with the show's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "programs/programTable.h"
#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

const char* const sceneFile = "44_MainScene.frag.glsl";

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalize(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

struct Camera {
  V3 pos, dir, up;
  double fov;
};

// Looks from `pos` at `target` with an up vector orthogonal to the view.
Camera lookAt(V3 pos, V3 target, double fov) {
  V3 dir = normalize(target - pos);
  V3 right = normalize(cross(dir, {0, 1, 0}));
  return {pos, dir, cross(right, dir), fov};
}

// CPU reference of the perspective view ray of pixel (x, y), with the fixed
// half-pixel jitter that frame 0 gives.
V3 viewRay(const Camera& cam, int x, int y, int w, int h) {
  const double vpx = -1.0 + (2.0 * x + 1.0) / w, vpy = -1.0 + (2.0 * y + 1.0) / h;
  const double scx = vpx * w / h - 1.0 / h, scy = vpy - 1.0 / h;
  V3 c = normalize({scx, scy, -1.0 / std::tan(cam.fov * M_PI / 360.0)});
  V3 u = cross(cam.dir, cam.up);
  return normalize(u * c.x + cam.up * c.y + cam.dir * -c.z);
}

GLuint sceneProgram() {
  static GLuint program = buildProbeProgram(
      {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, stageFile(sceneFile)}});
  return program;
}

void setCamera(GLuint program, const Camera& cam) {
  glUseProgram(program);
  glUniform3f(1, cam.pos.x, cam.pos.y, cam.pos.z);
  glUniform3f(2, cam.dir.x, cam.dir.y, cam.dir.z);
  glUniform3f(3, cam.up.x, cam.up.y, cam.up.z);
  glUniform1f(4, cam.fov);
}

// A framebuffer of RGBA32F attachments that the scene draws into.
struct Targets {
  int width = 0, height = 0;
  GLuint framebuffer = 0;
  std::array<GLuint, 4> textures{};

  Targets(int w, int h) : width(w), height(h) {
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(4, textures.data());
    // A spare unit, so that the textures bound for the scene stay in place.
    glActiveTexture(GL_TEXTURE0 + 31);
    GLenum buffers[4];
    for (int k = 0; k < 4; ++k) {
      glBindTexture(GL_TEXTURE_2D, textures[k]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, textures[k], 0);
      buffers[k] = GL_COLOR_ATTACHMENT0 + k;
    }
    glDrawBuffers(4, buffers);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~Targets() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(4, textures.data());
  }

  // Runs the program once over the whole target; returns the GPU time in ms
  // and leaves the wall-clock time of the finished draw in lastWallMs.
  double lastWallMs = 0;
  double draw(GLuint program) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const float clear[4] = {-7, -7, -7, -7};
    for (int k = 0; k < 4; ++k) glClearBufferfv(GL_COLOR, k, clear);
    glUseProgram(program);
    glUniform2f(1000, 1.0f / width, 1.0f / height);
    GLuint query = 0;
    glGenQueries(1, &query);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    glBeginQuery(GL_TIME_ELAPSED, query);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
    glEndQuery(GL_TIME_ELAPSED);
    glFinish();
    lastWallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    glDeleteQueries(1, &query);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return nanoseconds * 1e-6;
  }

  std::vector<float> read(int attachment) const {
    std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
  }

  // Binds the first three attachments where the deferred pass reads its G-buffer.
  void bindAsGbuffer(bool withClearcoat) const {
    for (int k = 0; k < 4; ++k) {
      glActiveTexture(GL_TEXTURE1 + k);
      glBindTexture(GL_TEXTURE_2D, k < 3 || withClearcoat ? textures[k] : 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }
};

const float* pixel(const std::vector<float>& image, int width, int x, int y) {
  return &image[(static_cast<std::size_t>(y) * width + x) * 4];
}

// A single-channel-red font image with NEAREST lookups, bottom row first.
GLuint makeFontTexture(int w, int h, const std::vector<float>& red) {
  std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
  for (int k = 0; k < w * h; ++k) rgba[k * 4] = red[k], rgba[k * 4 + 3] = 1.0f;
  GLuint texture = makeFloatTexture(w, h, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// Resets every uniform the tests touch to its declared default, so tests do
// not see each other's settings through the shared program.
void resetScene(GLuint program) {
  glUseProgram(program);
  setCamera(program, {{1, 1, 1}, {0, 0, -1}, {0, 1, 0}, 60});
  glUniform1f(1023, 0.0f);
  glUniform3f(892, 0, 0, 0);
  glUniform1f(893, 0);
  glUniform1f(894, 1);
  glUniform3f(896, 0, 0, 0);
  glUniform1f(897, 0);
  glUniform1f(24, 0);
  glUniform1f(29, 0.3f);
  glUniform3f(30, 1, 1, 1);
  glUniform1f(34, 0);
  glUniform1f(53, 0);
  glUniform1f(42, 0);
  glUniform1f(44, 0);
  glUniform3f(201, 0.2f, 0.2f, 0.2f);
  glUniform4f(204, 0.5f, 0.5f, 0.5f, 0.5f);
  glUniform3f(205, 0.1f, 0.1f, 0.1f);
  glUniform1f(206, 0);
  glUniform1f(207, 0.6f);
  glUniform1f(208, 0.1f);
  glUniform3f(659, 1, 1, 1);
  glUniform1f(665, 1);
}

TEST(MainSceneTest, DeclarationsMatchTheParameterTables) {
  const std::string source = stageFile(sceneFile);
  std::map<int, std::string> typeAt;
  const std::regex uniform(R"(layout\(location = (\d+)\) uniform (\w+) (\w+))");
  for (std::sregex_iterator it(source.begin(), source.end(), uniform), end; it != end; ++it) {
    const int location = std::stoi((*it)[1]);
    EXPECT_EQ(typeAt.count(location), 0u) << "location " << location << " declared twice";
    typeAt[location] = (*it)[2];
  }
  const char* const typeOf[5] = {"", "float", "vec2", "vec3", "vec4"};
  const ParameterRows rows = parameterRows(44);
  for (int k = 0; k < rows.slotCount; ++k) {
    const UniformSlot slot = rows.slots[k];
    ASSERT_TRUE(typeAt.count(slot.location)) << "slot " << k << " location " << slot.location;
    EXPECT_EQ(typeAt[slot.location], typeOf[slot.components]) << "slot " << k << " location " << slot.location;
  }
  const char* const samplers[] = {"Font", "gbuffer_colorDepth", "gbuffer_normalMetallic",
                                  "gbuffer_emissiveRoughness", "inClearcoatnormalClearcoat"};
  ASSERT_EQ(rows.unitCount, 5);
  for (int k = 0; k < rows.unitCount; ++k) {
    const std::string declaration = "layout(binding = " + std::to_string(rows.units[k]) + ") uniform sampler2D " +
                                    samplers[k] + ";";
    EXPECT_NE(source.find(declaration), std::string::npos) << declaration;
  }
}

TEST(MainSceneTest, PassIndexSelectsThePass) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  const int w = 8, h = 4;
  Targets targets(w, h);
  // 3 and 4 name no pass: every target reads zero. 2.9 is the geometry
  // pass, which stores the draw distance where the default camera misses.
  for (float index : {3.0f, 4.0f}) {
    glUseProgram(program);
    glUniform1f(1023, index);
    targets.draw(program);
    for (int a = 0; a < 4; ++a) {
      const auto image = targets.read(a);
      for (float v : image) ASSERT_EQ(v, 0.0f) << "pass " << index << " attachment " << a;
    }
  }
  setCamera(program, lookAt({0, 5, 20}, {0, 40, 10}, 60));
  glUniform1f(1023, 2.9f);
  targets.draw(program);
  const auto image = targets.read(0);
  EXPECT_EQ(pixel(image, w, 4, 2)[3], 1000.0f);
}

TEST(MainSceneTest, BoostPassEstimatesTheTracedDepth) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  setCamera(program, lookAt({-3, 1.5, 2.5}, {0, 0.2, 0}, 60));
  glUniform1f(53, -100);
  glUniform4f(204, 0.303f, 2.236f, 1.315f, 3.375f);
  const int w = 32, h = 16;
  const float pixelRadius = std::tan(M_PI / 6) / h;
  Targets targets(w, h);
  glUniform1f(1023, 2);
  targets.draw(program);
  const auto traced = targets.read(0);
  glUseProgram(program);
  glUniform1f(1023, 1);
  targets.draw(program);
  const auto boosted = targets.read(0);
  // Silhouettes are left out: there the tracer accepts near misses within
  // a few footprints as hits, which the cone rightly passes by.
  auto interior = [&](int x, int y) {
    const float t = traced[(y * w + x) * 4 + 3];
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || t > 50) return false;
    for (int k : {-1, 1, -w, w})
      if (std::abs(traced[((y * w + x) + k) * 4 + 3] - t) > 0.1f * t) return false;
    return true;
  };
  int surfacePixels = 0;
  for (int k = 0; k < w * h; ++k) {
    EXPECT_EQ(boosted[k * 4], 0.0f);
    const float t = traced[k * 4 + 3];
    if (interior(k % w, k / w)) {
      ++surfacePixels;
      // The cone covers the whole pixel; the traced point lies within the
      // pixel's footprint of the surface, so the two agree to about a footprint.
      EXPECT_LE(boosted[k * 4 + 3], t * (1 + 2 * pixelRadius)) << k;
      EXPECT_GE(boosted[k * 4 + 3], t * 0.8f) << k;
    }
  }
  EXPECT_GT(surfacePixels, w * h / 8);
}

TEST(MainSceneTest, GroundplaneOnlyStoresTheGroundDistance) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  const int w = 32, h = 16;
  // Half the view below the horizon, half above it.
  const Camera cam = lookAt({3, 2, 9}, {3, 2, 0}, 60);
  setCamera(program, cam);
  glUniform1f(1023, 2);
  glUniform1f(42, 1);
  glUniform1f(53, 0.5f);
  Targets targets(w, h);
  targets.draw(program);
  const auto colorDepth = targets.read(0);
  const auto geometricNormal = targets.read(3);
  int groundPixels = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const V3 d = viewRay(cam, x, y, w, h);
      const float* c = pixel(colorDepth, w, x, y);
      const double tGround = d.y < 0 ? (cam.pos.y - 0.5) / -d.y : INFINITY;
      if (tGround < 1000) {
        ++groundPixels;
        EXPECT_NEAR(c[3], tGround, tGround * 1e-4) << x << "," << y;
        EXPECT_NEAR(c[0], 0.1f, 1e-6) << "ground albedo";
        EXPECT_NEAR(pixel(geometricNormal, w, x, y)[1], 1.0f, 1e-6);
      } else {
        EXPECT_EQ(c[3], 1000.0f) << x << "," << y;
      }
    }
  EXPECT_GT(groundPixels, w * h / 4);
  EXPECT_LT(groundPixels, w * h * 3 / 4);
}

TEST(MainSceneTest, TextPlaneIsHitWhereTheFontIsInkedAndInFront) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  // Font columns: inked, inked, exactly one half (not a hit), blank.
  const GLuint font = makeFontTexture(4, 1, {1.0f, 1.0f, 0.5f, 0.0f});
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font);
  const int w = 48, h = 24;
  const V3 planePos{10, 0, 0};
  const double scale = 3.0;
  glUseProgram(program);
  glUniform1f(1023, 2);
  glUniform1f(53, -500);
  glUniform3f(892, planePos.x, planePos.y, planePos.z);
  glUniform1f(894, scale);
  glUniform3f(896, 0.25f, 0.5f, 0.75f);
  glUniform1f(897, 1);
  Targets targets(w, h);

  // Facing the plane from its front side.
  const Camera front = lookAt({11.5, 1.5, 5}, {11.5, 1.5, 0}, 60);
  setCamera(program, front);
  targets.draw(program);
  auto colorDepth = targets.read(0);
  const auto geometricNormal = targets.read(3);
  int hits = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const V3 d = viewRay(front, x, y, w, h);
      const double t = 5.0 / -d.z;
      const V3 local = front.pos + d * t - planePos;
      const double u = local.x / scale, v = local.y / scale;
      const double margin = 0.01;
      const bool near = std::abs(u * 4 - std::round(u * 4)) < margin * 4 || std::abs(v) < margin ||
                        std::abs(v - 1) < margin;
      if (near) continue;
      const bool inked = u > 0 && u < 0.5 && v > 0 && v < 1;
      const float* c = pixel(colorDepth, w, x, y);
      if (inked) {
        ++hits;
        EXPECT_NEAR(c[3], t, t * 1e-4) << x << "," << y;
        EXPECT_NEAR(c[1], 0.5f, 1e-6) << "text albedo";
        EXPECT_NEAR(pixel(geometricNormal, w, x, y)[0], 1.0f, 1e-6) << "normal (cos 0, sin 0, 0)";
      } else {
        EXPECT_GT(c[3], t + 1) << x << "," << y << " must miss the text";
      }
    }
  EXPECT_GT(hits, 20);

  // From behind the plane, looking away from it, nothing is text.
  setCamera(program, lookAt({11, 1, 5}, {11, 1, 10}, 60));
  targets.draw(program);
  colorDepth = targets.read(0);
  for (int k = 0; k < w * h; ++k) EXPECT_GT(colorDepth[k * 4 + 3], 100.0f);
  glDeleteTextures(1, &font);
}

// Four G-buffer texels in a row, one per case; returns the deferred pass's
// first two outputs.
std::array<std::vector<float>, 2> deferredOf(GLuint program, const std::array<std::vector<float>, 4>& gbuffer) {
  const int w = 4, h = 1;
  std::array<GLuint, 4> textures;
  for (int k = 0; k < 4; ++k) textures[k] = makeFloatTexture(w, h, gbuffer[k]);
  for (int k = 0; k < 4; ++k) {
    glActiveTexture(GL_TEXTURE1 + k);
    glBindTexture(GL_TEXTURE_2D, textures[k]);
  }
  glActiveTexture(GL_TEXTURE0);
  Targets targets(w, h);
  glUseProgram(program);
  glUniform1f(1023, 5.337f);
  targets.draw(program);
  std::array<std::vector<float>, 2> result{targets.read(0), targets.read(1)};
  glDeleteTextures(4, textures.data());
  return result;
}

TEST(MainSceneTest, DeferredPassPrelitPixelsSkyAndDebugViews) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  setCamera(program, lookAt({0, 2, 10}, {0, 2, 0}, 60));
  // Texels: pre-lit; pre-lit with a negative emission; sky; an ordinary surface.
  const std::array<std::vector<float>, 4> gbuffer = {
      std::vector<float>{0.3f, 0.3f, 0.3f, 10, 0.3f, 0.3f, 0.3f, 12, 0, 0, 0, 1000, 0.5f, 0.25f, 0.1f, 9},
      std::vector<float>{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      std::vector<float>{1, 2, 3, 0.5f, -1, 2, 3, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0.4f},
      std::vector<float>{0.25f, 0.5f, 0.75f, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 0}};
  auto out = deferredOf(program, gbuffer);
  EXPECT_NEAR(out[0][0], 1.25f, 1e-5);
  EXPECT_NEAR(out[0][1], 2.5f, 1e-5);
  EXPECT_NEAR(out[0][2], 3.75f, 1e-5);
  EXPECT_EQ(out[0][3], 10.0f);
  EXPECT_NEAR(out[1][0], 0.25f, 1e-6) << "environment goes to the second output";
  EXPECT_EQ(out[1][3], 0.0f);
  // The guard zeroes a negative colour and keeps the distance.
  EXPECT_EQ(out[0][4], 0.0f);
  EXPECT_EQ(out[0][6], 0.0f);
  EXPECT_EQ(out[0][7], 12.0f);
  // Sky from the light probe, scaled by the background multiplier.
  const std::array<float, 3> sky = {out[0][8], out[0][9], out[0][10]};
  EXPECT_EQ(out[0][11], 1000.0f);
  EXPECT_EQ(out[1][8], 0.0f);
  // The lit surface is finite, non-negative and not black.
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(out[0][12 + c]));
    EXPECT_GE(out[0][12 + c], 0.0f);
  }
  EXPECT_GT(out[0][12] + out[0][13] + out[0][14], 0.0f);
  EXPECT_EQ(out[0][15], 9.0f);

  glUseProgram(program);
  glUniform3f(30, 2, 3, 4);
  out = deferredOf(program, gbuffer);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[0][8 + c], sky[c] * (2 + c), 1e-4 * sky[c] * (2 + c)) << c;

  // The distance view: a heat ramp of the log distance with rings every tenth of a unit.
  glUseProgram(program);
  glUniform1f(24, 8.5f);
  out = deferredOf(program, gbuffer);
  for (int k = 0; k < 4; ++k) {
    const double distance = gbuffer[0][k * 4 + 3];
    const double t = std::clamp(std::log2(1 + distance / 1000), 0.0, 1.0), s = std::sqrt(t);
    const double fusion[3] = {std::sqrt(s), s * s * s, std::max(std::sin(M_PI * 1.75 * s), std::pow(s, 12))};
    const double rings = std::pow(1 + 0.5 * std::sin(10 * 2 * M_PI * distance), 2);
    for (int c = 0; c < 3; ++c)
      // The ring phase at large distances carries the float rounding of its argument.
      EXPECT_NEAR(out[0][k * 4 + c], std::clamp(fusion[c], 0.0, 1.0) * (0.5 + 2 * t) * rings, 1e-3 + 1e-5 * distance)
          << k << " " << c;
    EXPECT_EQ(out[0][k * 4 + 3], distance);
  }

  // Debug values that show the first texel as stored.
  for (float mode : {2.0f, 4.0f, 9.0f}) {
    glUseProgram(program);
    glUniform1f(24, mode);
    out = deferredOf(program, gbuffer);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out[0][k], gbuffer[0][k]) << "mode " << mode << " value " << k;
  }
}

// A probe stage that evaluates an expression of the scene libraries.
std::vector<float> probeScene(const std::string& expression) {
  const GLuint program = buildProbeProgram(
      {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")},
       {GL_FRAGMENT_SHADER, "#version 430\n#include \"prelude.glsl\"\n#include \"lib/sceneSdf.glsl\"\n"
                            "#include \"lib/sceneMaterials.glsl\"\n#include \"lib/sceneLighting.glsl\"\n"
                            "out vec4 out0;\nvoid main() { out0 = " +
                                expression + "; }\n"}});
  if (!program) return std::vector<float>(4, NAN);
  auto result = renderProbe(program, 1, 1);
  glDeleteProgram(program);
  return result;
}

TEST(MainSceneTest, GenericAndEmissiveMaterials) {
  ASSERT_TRUE(useHeadlessGl());
  struct Case {
    float w;
    std::array<float, 3> albedo, emission;
  };
  const Case cases[] = {
      {1.5f, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.4f}},  // fully grey, glowing at half its colour
      {0.5f, {0.35f, 0.45f, 0.65f}, {0, 0, 0}},
      {0.0f, {0.2f, 0.4f, 0.8f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string def = "makeGenericMaterial(MaterialDef(0, vec3(0.2, 0.4, 0.8), vec3(0.3, 0.1, 0.7), 1.0, "
                            "vec4(0.25, 0.6, 0.0, " +
                            std::to_string(c.w) + ")))";
    const auto albedo = probeScene("vec4(" + def + ".color, " + def + ".metallic)");
    const auto rest = probeScene("vec4(" + def + ".emission, " + def + ".roughness)");
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(albedo[k], c.albedo[k], 1e-6) << "w " << c.w;
      EXPECT_NEAR(rest[k], c.emission[k], 1e-6) << "w " << c.w;
    }
    EXPECT_NEAR(albedo[3], 0.25f, 1e-6);
    EXPECT_NEAR(rest[3], 0.6f, 1e-6);
  }
  // The height bump is a small noise scaled by h / 100.
  const auto height = probeScene(
      "vec4(makeGenericMaterial(MaterialDef(0, vec3(1.0), vec3(0.3, 0.1, 0.7), 1.0, vec4(0.0, 0.5, 2.208, 0.0)))"
      ".height, makeGenericMaterial(MaterialDef(0, vec3(1.0), vec3(0.3, 0.1, 0.7), 1.0, vec4(0.0))).height, 0.0, 0.0)");
  EXPECT_LE(std::abs(height[0]), 0.02208f);
  EXPECT_NE(height[0], 0.0f);
  EXPECT_EQ(height[1], 0.0f);
  const auto emissive =
      probeScene("vec4(makeEmissiveMaterial(MaterialDef(23, vec3(3.0, 2.0, 1.0), vec3(0.0), 1.0, vec4(0.0))).emission, "
                 "makeEmissiveMaterial(MaterialDef(23, vec3(3.0), vec3(0.0), 1.0, vec4(0.0))).roughness)");
  EXPECT_EQ(emissive[0], 3.0f);
  EXPECT_EQ(emissive[2], 1.0f);
  EXPECT_EQ(emissive[3], 1.0f);
}

TEST(MainSceneTest, EnvironmentBrdfFitMatchesItsFormula) {
  ASSERT_TRUE(useHeadlessGl());
  for (auto [roughness, dotNV] : {std::pair{0.0, 1.0}, {0.3, 0.5}, {0.85, 0.1}, {1.0, 0.0}}) {
    const auto px = probeScene("vec4(envBRDFApprox(" + std::to_string(roughness) + ", " + std::to_string(dotNV) +
                               "), 0.0, 0.0)");
    const double r[4] = {roughness * -1 + 1, roughness * -0.0275 + 0.0425, roughness * -0.572 + 1.04,
                         roughness * 0.022 - 0.04};
    const double a = std::min(r[0] * r[0], std::exp2(-9.28 * dotNV)) * r[0] + r[1];
    EXPECT_NEAR(px[0], -1.04 * a + r[2], 1e-5) << roughness << " " << dotNV;
    EXPECT_NEAR(px[1], 1.04 * a + r[3], 1e-5) << roughness << " " << dotNV;
  }
}

// CPU reference of the two light models.
namespace lightReference {

V3 mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
double sat(double x) { return std::clamp(x, 0.0, 1.0); }
double schlick(double f0, double f90, double u) { return f0 + (f90 - f0) * std::pow(1 - u, 5); }

struct Surface {
  V3 p, n, v, r, albedo, specular;
  double roughness, alpha, F0;
};

Surface surface(V3 p, V3 n, V3 v, V3 albedo, V3 specular, double roughness, double F0) {
  roughness = std::clamp(roughness, 0.07, 1.0);
  const V3 r = normalize(v - n * (2 * dot(n, v)));
  return {p, n, v, r, albedo, specular, roughness, roughness * roughness, F0};
}

V3 ending(const Surface& s, V3 toLight, V3 color, double intensity, double distBySize, double attenuation, double NL,
          double specularEnergy) {
  const V3 l = normalize(toLight), h = normalize(s.v + l);
  const double nv = sat(dot(s.n, s.v)), nl = sat(dot(s.n, l)), nh = sat(dot(s.n, h)), vh = sat(dot(s.v, h));
  const double a2 = s.alpha * s.alpha, k = s.alpha / 2;
  const double D = a2 / std::pow((nh * a2 - nh) * nh + 1, 2);
  const double V = 0.25 / (((1 - k) * nl + k) * ((1 - k) * nv + k));
  const double F = schlick(s.F0, sat(50 * s.F0), vh);
  const double fd90 = 0.5 * s.roughness + 2 * dot(l, h) * dot(l, h) * s.roughness;
  const double disney = schlick(1, fd90, nl) * schlick(1, fd90, nv) * (1 + (1 / 1.51 - 1) * s.roughness);
  const double blend = sat((distBySize - 4) / 2);
  const V3 diffuse = s.albedo * (1 + (disney - 1) * blend);
  const V3 lit = diffuse + s.specular * (F * V * D * specularEnergy);
  return mul(lit, color) * (intensity * attenuation * NL / M_PI);
}

V3 directional(const Surface& s, V3 L, double rho, V3 color, double intensity) {
  V3 toLight = L;
  const double NL = sat(dot(s.n, L));
  const V3 c = s.r * dot(toLight, s.r) - toLight;
  toLight = toLight + c * sat(rho / std::sqrt(dot(c, c)));
  const double energy = std::pow(sat(s.alpha / sat(0.5 * sat(rho) + s.alpha)), 2);
  return ending(s, toLight, color, intensity, std::sqrt(dot(toLight, toLight)) / rho, 1, NL, energy);
}

double diffuseIntegral(V3 n, V3 a, V3 u, double t) {
  const V3 at = a + u * t;
  const double lu = std::sqrt(dot(u, u)), lat = std::sqrt(dot(at, at));
  return lat * dot(n, u) / dot(u, u) +
         std::log(lu * lat + t * dot(u, u) + dot(a, u)) * dot(cross(cross(u, a), u), n) / (lu * lu * lu);
}

V3 tube(const Surface& s, V3 P, V3 U, double rho, double lambda, V3 color, double intensity) {
  V3 toLight = P - s.p;
  const double dist = std::sqrt(dot(toLight, toLight));
  const V3 u = U * lambda, a = toLight - u * 0.5, b = toLight + u * 0.5;
  const double rDotU = dot(s.r, u);
  const double t = sat(dot(a, s.r * rDotU - u) / (lambda * lambda - rDotU * rDotU));
  toLight = a + u * t;
  double energy = sat(s.alpha / sat(0.5 * sat(lambda / dist) + s.alpha));
  const double tc = sat(dot(s.n, a * -1) / dot(s.n, u));
  const double tMin = dot(s.n, a) > 0 ? 0 : tc, tMax = dot(s.n, b) > 0 ? 1 : tc;
  const double NL = sat(diffuseIntegral(s.n, a, u, tMax) - diffuseIntegral(s.n, a, u, tMin));
  const double attenuation = 1 / (0.5 * (std::sqrt(dot(a, a) * dot(b, b)) + dot(a, b)) + 1);
  const V3 c = s.r * dot(toLight, s.r) - toLight;
  toLight = toLight + c * sat(rho / std::sqrt(dot(c, c)));
  energy *= std::pow(sat(s.alpha / sat(0.5 * sat(rho / dist) + s.alpha)), 2);
  return ending(s, toLight, color, intensity, std::sqrt(dot(toLight, toLight)) / (lambda + rho), attenuation, NL,
                energy);
}

}  // namespace lightReference

TEST(MainSceneTest, SunAndTubeLightsMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  const V3 p{1, 0.5, -2}, n = normalize({0.2, 1, 0.1}), v = normalize({-0.3, 0.5, 1});
  const V3 albedo{0.5, 0.3, 0.2}, specular{0.9, 0.8, 0.7}, sun = normalize({-0.6967, 0.6295, -0.3439});
  const std::string surface =
      "lightSurface(vec3(1.0, 0.5, -2.0), normalize(vec3(0.2, 1.0, 0.1)), normalize(vec3(-0.3, 0.5, 1.0)), "
      "vec3(0.5, 0.3, 0.2), vec3(0.9, 0.8, 0.7), ";
  // A rough dielectric-ish surface, and a mirror whose roughness the models raise to 0.07.
  for (auto [roughness, F0] : {std::pair{0.4, 0.6}, {0.0, 1.0}}) {
    const auto s = lightReference::surface(p, n, v, albedo, specular, roughness, F0);
    const std::string args = surface + std::to_string(roughness) + ", " + std::to_string(F0) + ")";
    const auto gpuSun = probeScene("vec4(brdf_DirectionalLight(" + args +
                                   ", normalize(vec3(-0.6967, 0.6295, -0.3439)), 0.003, vec3(1.0), 800.0), 0.0)");
    const auto gpuTube = probeScene("vec4(brdf_TubeLight(" + args +
                                    ", vec3(18.0, 12.0, 0.0), vec3(0.0, 0.0, 1.0), 0.5, 12.0, "
                                    "vec3(1000.0, 300.0, 50.0), 1.0), 0.0)");
    const V3 cpuSun = lightReference::directional(s, sun, 0.003, {1, 1, 1}, 800);
    const V3 cpuTube = lightReference::tube(s, {18, 12, 0}, {0, 0, 1}, 0.5, 12, {1000, 300, 50}, 1);
    const double sunRgb[3] = {cpuSun.x, cpuSun.y, cpuSun.z}, tubeRgb[3] = {cpuTube.x, cpuTube.y, cpuTube.z};
    for (int c = 0; c < 3; ++c) {
      EXPECT_GT(sunRgb[c], 0.0);
      EXPECT_NEAR(gpuSun[c], sunRgb[c], 2e-3 * sunRgb[c]) << "sun, roughness " << roughness << " channel " << c;
      EXPECT_GT(tubeRgb[c], 0.0);
      EXPECT_NEAR(gpuTube[c], tubeRgb[c], 2e-3 * tubeRgb[c]) << "tube, roughness " << roughness << " channel " << c;
    }
  }
}

// The show's settings of the two scene passes that differ from the defaults.
void useShowParameters(GLuint program, bool geometry) {
  glUseProgram(program);
  glUniform1f(1023, geometry ? 2.0f : 5.337f);
  glUniform1f(34, 1);
  glUniform1f(897, 1);
  if (geometry) {
    glUniform3f(892, -0.637f, 2.485f, -0.364f);
    glUniform1f(893, 1.534f);
    glUniform1f(894, 0.867f);
    glUniform3f(896, 0.58928f, 1.10036f, 5.50366f);
    glUniform3f(201, 0.0350432f, 0.0302016f, 0.0257534f);
    glUniform4f(204, 0.303f, 2.236f, 1.315f, 3.375f);
    glUniform3f(205, 0, 0, 0);
    glUniform1f(206, 0.133f);
    glUniform1f(207, 0.208f);
    glUniform1f(208, 2.208f);
    glUniform3f(659, 1, 1, 1);
    glUniform1f(665, 1);
  } else {
    glUniform3f(892, 0, 5, 0);
    glUniform1f(893, 0);
    glUniform1f(894, 8.929f);
    glUniform3f(896, 5.50366f, 5.50366f, 5.50366f);
    glUniform3f(659, 12.0502f, 12.0502f, 12.0502f);
    glUniform1f(665, 0.702f);
  }
}

// "QVN"-like blocks of ink on a dark texture, standing in for the text target.
GLuint makeShowFont() {
  const int w = 64, h = 64;
  std::vector<float> red(static_cast<std::size_t>(w) * h, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool band = y > 24 && y < 40;
      const bool letter = (x > 4 && x < 18) || (x > 24 && x < 38) || (x > 44 && x < 58);
      const bool hole = (x > 8 && x < 14 && y > 28 && y < 36);
      red[y * w + x] = band && letter && !hole ? 1.0f : 0.0f;
    }
  return makeFontTexture(w, h, red);
}

// Renders both passes with the show's settings; returns the G-buffer and the lit image.
struct ScenePicture {
  std::array<std::vector<float>, 4> gbuffer;
  std::vector<float> lit;
  double geometryMs = 0, deferredMs = 0, geometryWallMs = 0, deferredWallMs = 0;
};

ScenePicture renderShowScene(GLuint program, const Camera& cam, int w, int h) {
  const GLuint font = makeShowFont();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font);
  resetScene(program);
  setCamera(program, cam);
  ScenePicture picture;
  Targets gbuffer(w, h), lit(w, h);
  useShowParameters(program, true);
  picture.geometryMs = gbuffer.draw(program);
  picture.geometryWallMs = gbuffer.lastWallMs;
  for (int k = 0; k < 4; ++k) picture.gbuffer[k] = gbuffer.read(k);
  useShowParameters(program, false);
  // As in the show, the fourth G-buffer texture is left unbound.
  gbuffer.bindAsGbuffer(false);
  picture.deferredMs = lit.draw(program);
  picture.deferredWallMs = lit.lastWallMs;
  picture.lit = lit.read(0);
  for (int k = 0; k < 5; ++k) {
    glActiveTexture(GL_TEXTURE0 + k);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, &font);
  return picture;
}

// Outside the building on the side that the text faces.
const Camera showCamera = lookAt({-5.5, 2.6, 4.5}, {0, 2, 0}, 60);

// Radiance to a viewable picture: exposure and a soft shoulder.
std::vector<float> toneMapped(const std::vector<float>& hdr, float exposure) {
  std::vector<float> out(hdr);
  for (std::size_t k = 0; k < out.size(); ++k)
    if (k % 4 != 3) out[k] = std::pow(out[k] * exposure / (1.0f + out[k] * exposure), 1.0f / 2.2f);
  return out;
}

std::vector<float> shownAsColour(const std::vector<float>& values, float scale, float offset) {
  std::vector<float> out(values);
  for (float& v : out) v = v * scale + offset;
  return out;
}

TEST(MainSceneTest, ShowPictureHasBuildingGroundAndSky) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  const int w = 480, h = 202;
  const ScenePicture picture = renderShowScene(program, showCamera, w, h);
  const std::string dir = BRANTIVO_BUILD_DIR;
  writeProbePng((dir + "/mainScene-lit.png").c_str(), w, h, toneMapped(picture.lit, 0.02f));
  writeProbePng((dir + "/mainScene-albedo.png").c_str(), w, h, shownAsColour(picture.gbuffer[0], 4.0f, 0.0f));
  writeProbePng((dir + "/mainScene-normal.png").c_str(), w, h, shownAsColour(picture.gbuffer[1], 0.5f, 0.5f));

  // Top centre is sky, the centre is the building, the bottom is ground.
  const float* sky = pixel(picture.gbuffer[0], w, w / 2, h - 2);
  EXPECT_EQ(sky[3], 1000.0f);
  const float* building = pixel(picture.gbuffer[0], w, w / 2, h / 2);
  EXPECT_LT(building[3], 8.0f);
  EXPECT_GT(building[3], 3.0f);
  const float* groundNormal = pixel(picture.gbuffer[3], w, w / 2, 2);
  EXPECT_NEAR(groundNormal[1], 1.0f, 1e-6);
  int text = 0;
  for (int k = 0; k < w * h; ++k) {
    const float* a = &picture.gbuffer[0][k * 4];
    if (a[3] < 1000 && std::abs(a[2] - 5.50366f) < 1e-4) ++text;
    const float* n = &picture.gbuffer[1][k * 4];
    if (a[3] < 1000) EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-3) << k;
    for (int c = 0; c < 4; ++c) {
      const float v = picture.lit[k * 4 + c];
      ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << "pixel " << k << " channel " << c;
    }
  }
  EXPECT_GT(text, 0) << "the text plane shows";
  // The lit sky is brighter than the dark building.
  EXPECT_GT(pixel(picture.lit, w, w / 2, h - 2)[2], pixel(picture.lit, w, w / 2, h / 2)[2]);
}

// GPU time of the two passes at the show's resolution. Slow on a CPU
// renderer, so run by hand: --gtest_also_run_disabled_tests.
TEST(MainSceneTest, DISABLED_GpuTimeAtShowResolution) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  // The first frame includes the renderer's compilation of the program.
  for (int frame = 0; frame < 3; ++frame) {
    const ScenePicture picture = renderShowScene(program, showCamera, 1920, 810);
    std::printf("frame %d: geometry pass %.1f ms (wall %.1f ms), deferred pass %.1f ms (wall %.1f ms)\n", frame,
                picture.geometryMs, picture.geometryWallMs, picture.deferredMs, picture.deferredWallMs);
    EXPECT_GT(picture.geometryMs, 0.0);
    EXPECT_GT(picture.deferredMs, 0.0);
  }
}

}  // namespace
