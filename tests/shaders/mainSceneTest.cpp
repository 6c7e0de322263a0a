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
#include <set>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "programs/programTable.h"
#include "programs/programs.h"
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
  // The right vector comes from crossing the view with world up, so a view straight up or down
  // makes it zero and the camera non-finite.
  V3 right = normalize(cross(dir, {0, 1, 0}));
  // Crossing right with dir gives an up vector that is already unit length, because right and dir
  // are orthonormal.
  return {pos, dir, cross(right, dir), fov};
}

// CPU reference of the perspective view ray of pixel (x, y), with the fixed
// half-pixel jitter that frame 0 gives.
V3 viewRay(const Camera& cam, int x, int y, int w, int h) {
  // Maps pixel centres into (-1, 1): with w = 8, column 4 gives -1 + 9 / 8 = 0.125.
  const double vpx = -1.0 + (2.0 * x + 1.0) / w, vpy = -1.0 + (2.0 * y + 1.0) / h;
  // The width is stretched by the aspect ratio and both axes shift by 1 / h, the frame-0 jitter:
  // for h = 4, row 2 gives 0.25 - 0.25 = 0.
  const double scx = vpx * w / h - 1.0 / h, scy = vpy - 1.0 / h;
  // The depth is -1 / tan(fov / 2). At 60 degrees that is -1 / 0.577 = -1.732, so screen
  // coordinates of about ±0.577 reach the edge of the view.
  V3 c = normalize({scx, scy, -1.0 / std::tan(cam.fov * M_PI / 360.0)});
  // dir × up is the camera's right vector. The camera-space ray is then turned into world space,
  // with forward weighted by -c.z, which is positive.
  V3 u = cross(cam.dir, cam.up);
  return normalize(u * c.x + cam.up * c.y + cam.dir * -c.z);
}

// Built on the first call and shared by every test that uses it, so each test begins with
// resetScene. A value of 0 means the build failed, and callers assert against it.
GLuint sceneProgram() {
  static GLuint program = buildProbeProgram(
      {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, stageFile(sceneFile)}});
  return program;
}

void setCamera(GLuint program, const Camera& cam) {
  // glUniform writes to the current program, so the program is made current first. Locations 1 to
  // 4 take position, direction, up and field of view in degrees.
  glUseProgram(program);
  glUniform3f(1, cam.pos.x, cam.pos.y, cam.pos.z);
  glUniform3f(2, cam.dir.x, cam.dir.y, cam.dir.z);
  glUniform3f(3, cam.up.x, cam.up.y, cam.up.z);
  glUniform1f(4, cam.fov);
}

// A framebuffer of RGBA32F attachments that the scene draws into.
struct Targets {
  // Size of every attachment. draw sets the viewport to it, and read and readDepth size their
  // buffers from it.
  int width = 0, height = 0;
  GLuint framebuffer = 0;
  // Four RGBA32F colour textures. Texture k is attached at GL_COLOR_ATTACHMENT0 + k, and the
  // destructor deletes them together with the framebuffer.
  std::array<GLuint, 4> textures{};

  // Leaves the framebuffer and texture bindings at 0 and unit 0 active when it returns.
  Targets(int w, int h) : width(w), height(h) {
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(4, textures.data());
    // A spare unit, so that the textures bound for the scene stay in place.
    glActiveTexture(GL_TEXTURE0 + 31);
    GLenum buffers[4];
    for (int k = 0; k < 4; ++k) {
      glBindTexture(GL_TEXTURE_2D, textures[k]);
      // A null pointer allocates storage without uploading anything. The contents stay undefined
      // until draw clears them.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
      // NEAREST minification makes this single-level texture complete without mipmaps. It must be
      // complete when bindAsGbuffer hands it to the deferred pass as a sampler.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, textures[k], 0);
      buffers[k] = GL_COLOR_ATTACHMENT0 + k;
    }
    // Routes fragment outputs 0 to 3 to the four attachments in order. Without this call only
    // output 0 would be stored.
    glDrawBuffers(4, buffers);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // glDeleteTextures ignores the name 0, so a target that never called addDepth deletes only its
  // colour textures here.
  ~Targets() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(4, textures.data());
    glDeleteTextures(1, &depthTexture);
  }

  // A depth attachment that every draw writes, whatever the depth there.
  GLuint depthTexture = 0;
  // Must be called before draw for depth to be tested and written; draw looks at depthTexture to
  // decide.
  void addDepth() {
    glGenTextures(1, &depthTexture);
    glActiveTexture(GL_TEXTURE0 + 31);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    // Single-channel 32-bit float depth, which readDepth returns as one float per pixel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }

  // Returns width × height depths in [0, 1], row by row from the bottom.
  std::vector<float> readDepth() const {
    std::vector<float> depths(static_cast<std::size_t>(width) * height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return depths;
  }

  // Runs the program once over the whole target; returns the GPU time in ms
  // and leaves the wall-clock time of the finished draw in lastWallMs.
  double lastWallMs = 0;
  double draw(GLuint program) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    // Every colour attachment starts at -7, a value the tests never expect from the scene, so
    // pixels the draw leaves unwritten stand out.
    const float clear[4] = {-7, -7, -7, -7};
    for (int k = 0; k < 4; ++k) glClearBufferfv(GL_COLOR, k, clear);
    if (depthTexture) {
      glEnable(GL_DEPTH_TEST);
      // GL_ALWAYS lets every fragment pass and store its own depth rather than the nearer of two.
      // Clearing to 0.5 makes a missing write visible.
      glDepthFunc(GL_ALWAYS);
      glDepthMask(GL_TRUE);
      const float cleared = 0.5f;
      glClearBufferfv(GL_DEPTH, 0, &cleared);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glUseProgram(program);
    // Location 1000 gets the reciprocal resolution; for an 8 × 4 target that is (0.125, 0.25).
    glUniform2f(1000, 1.0f / width, 1.0f / height);
    GLuint query = 0;
    glGenQueries(1, &query);
    // Finishing earlier work first keeps uploads and clears out of both the wall-clock time and
    // the query time.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    glBeginQuery(GL_TIME_ELAPSED, query);
    // Draws a single triangle from three vertices.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
    glEndQuery(GL_TIME_ELAPSED);
    // Waits for the draw to complete, so lastWallMs spans its whole execution.
    glFinish();
    lastWallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Depth testing is switched off again, so later draws into other targets do not inherit it.
    glDisable(GL_DEPTH_TEST);
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT blocks until the elapsed time is ready. The value is in nanoseconds, hence
    // the 1e-6 below.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    glDeleteQueries(1, &query);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return nanoseconds * 1e-6;
  }

  // Returns width × height × 4 floats, rows from the bottom; pixel() indexes into it.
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
      // Units 1 to 4 receive attachments 0 to 3. The fourth unit gets 0, no texture, unless
      // withClearcoat is set.
      glBindTexture(GL_TEXTURE_2D, k < 3 || withClearcoat ? textures[k] : 0);
    }
    // Unit 0 is left active, which is where the font texture is bound.
    glActiveTexture(GL_TEXTURE0);
  }
};

// Finds pixel (x, y) in an RGBA buffer from read(). y counts from the bottom row, as glReadPixels
// returns the rows.
const float* pixel(const std::vector<float>& image, int width, int x, int y) {
  return &image[(static_cast<std::size_t>(y) * width + x) * 4];
}

// A single-channel-red font image with NEAREST lookups, bottom row first.
GLuint makeFontTexture(int w, int h, const std::vector<float>& red) {
  // red holds w × h values, one per texel. Green and blue stay 0 and alpha is 1.
  std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4, 0.0f);
  for (int k = 0; k < w * h; ++k) rgba[k * 4] = red[k], rgba[k * 4 + 3] = 1.0f;
  GLuint texture = makeFloatTexture(w, h, rgba);
  // These parameter calls act on whatever texture is bound to the active unit when
  // makeFloatTexture returns.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// Resets every uniform the tests touch to its declared default, so tests do
// not see each other's settings through the shared program.
void resetScene(GLuint program) {
  glUseProgram(program);
  // Default camera: at (1, 1, 1) looking down -z with a 60-degree field of view.
  setCamera(program, {{1, 1, 1}, {0, 0, -1}, {0, 1, 0}, 60});
  // Location 1023 selects the pass, here 0.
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
  // The building test reads 201 back as the building's stored albedo. The ground test reads the
  // first channel of 205, 0.1, as the ground's albedo.
  glUniform3f(201, 0.2f, 0.2f, 0.2f);
  // Location 204 holds the four building dimensions. The show's values are (0.303, 2.236, 1.315,
  // 3.375).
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
  // Captures the location, type and name of each declaration written exactly as "layout(location =
  // N) uniform type name". Declarations formatted any other way are not seen.
  const std::regex uniform(R"(layout\(location = (\d+)\) uniform (\w+) (\w+))");
  for (std::sregex_iterator it(source.begin(), source.end(), uniform), end; it != end; ++it) {
    const int location = std::stoi((*it)[1]);
    // A location seen twice is reported, and the map keeps the later type.
    EXPECT_EQ(typeAt.count(location), 0u) << "location " << location << " declared twice";
    typeAt[location] = (*it)[2];
  }
  // Indexed by component count, so a one-component slot must be a float and a four-component slot
  // a vec4. Index 0 matches no declared type.
  const char* const typeOf[5] = {"", "float", "vec2", "vec3", "vec4"};
  const ParameterRows rows = parameterRows(44);
  for (int k = 0; k < rows.slotCount; ++k) {
    const UniformSlot slot = rows.slots[k];
    // ASSERT stops at the first slot whose location the shader lacks, since the type check below
    // would otherwise read an empty entry.
    ASSERT_TRUE(typeAt.count(slot.location)) << "slot " << k << " location " << slot.location;
    EXPECT_EQ(typeAt[slot.location], typeOf[slot.components]) << "slot " << k << " location " << slot.location;
  }
  const char* const samplers[] = {"Font", "gbuffer_colorDepth", "gbuffer_normalMetallic", "gbuffer_emissiveRoughness",
                                  "inClearcoatnormalClearcoat"};
  // The five sampler names are matched to units in table order.
  ASSERT_EQ(rows.unitCount, 5);
  for (int k = 0; k < rows.unitCount; ++k) {
    // The declaration must appear in the source verbatim, spaces included.
    const std::string declaration =
        "layout(binding = " + std::to_string(rows.units[k]) + ") uniform sampler2D " + samplers[k] + ";";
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
    // For both indices, every channel of every attachment must read 0, not the -7 that draw clears
    // to. This shows the pass wrote zeros.
    glUniform1f(1023, index);
    targets.draw(program);
    for (int a = 0; a < 4; ++a) {
      const auto image = targets.read(a);
      for (float v : image) ASSERT_EQ(v, 0.0f) << "pass " << index << " attachment " << a;
    }
  }
  // From (0, 5, 20) towards (0, 40, 10) the view rises steeply, so the centre pixel's ray meets
  // neither the ground nor the building.
  setCamera(program, lookAt({0, 5, 20}, {0, 40, 10}, 60));
  glUniform1f(1023, 2.9f);
  targets.draw(program);
  const auto image = targets.read(0);
  // A miss stores 1000 as its distance, which the ground and show tests also expect.
  EXPECT_EQ(pixel(image, w, 4, 2)[3], 1000.0f);
}

TEST(MainSceneTest, BoostPassEstimatesTheTracedDepth) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  setCamera(program, lookAt({-3, 1.5, 2.5}, {0, 0.2, 0}, 60));
  // The ground moves to y = -100, so only the building is hit within the 50-unit cut used below.
  glUniform1f(53, -100);
  glUniform4f(204, 0.303f, 2.236f, 1.315f, 3.375f);
  const int w = 32, h = 16;
  // Footprint per unit of distance: tan 30° / 16 = 0.0361.
  const float pixelRadius = std::tan(M_PI / 6) / h;
  Targets targets(w, h);
  // Pass 2 traces the reference depths. Pass 1 is the cone estimate that is compared against them.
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
    // Border pixels lack four neighbours, and distances over 50 count as misses.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || t > 50) return false;
    for (int k : {-1, 1, -w, w})
      if (std::abs(traced[((y * w + x) + k) * 4 + 3] - t) > 0.1f * t) return false;
    return true;
  };
  int surfacePixels = 0;
  for (int k = 0; k < w * h; ++k) {
    // The estimate pass leaves the red channel at 0 at every pixel.
    EXPECT_EQ(boosted[k * 4], 0.0f);
    const float t = traced[k * 4 + 3];
    if (interior(k % w, k / w)) {
      ++surfacePixels;
      // The cone covers the whole pixel; the traced point lies within the
      // pixel's footprint of the surface, so the two agree to about a footprint.
      EXPECT_LE(boosted[k * 4 + 3], t * (1 + 2 * pixelRadius)) << k;
      // The estimate may lie up to 20 percent in front of the traced surface.
      EXPECT_GE(boosted[k * 4 + 3], t * 0.8f) << k;
    }
  }
  // At least 64 of the 512 pixels must be interior surface, so the comparison covers a real area.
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
  // As the test's name says, location 42 at 1 leaves the ground plane as the only geometry.
  // Location 53 puts that plane at y = 0.5.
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
      // Ray-plane distance: from y = 2 down to 0.5 with d.y = -0.1 gives t = 15. Rays that rise
      // never meet the plane.
      const double tGround = d.y < 0 ? (cam.pos.y - 0.5) / -d.y : INFINITY;
      // Farther hits count as misses, matching the 1000 the pass stores for them.
      if (tGround < 1000) {
        ++groundPixels;
        // The relative tolerance of 1e-4 allows for the float ray maths on the GPU.
        EXPECT_NEAR(c[3], tGround, tGround * 1e-4) << x << "," << y;
        // 0.1 is the first channel of location 205, as resetScene sets it.
        EXPECT_NEAR(c[0], 0.1f, 1e-6) << "ground albedo";
        // Attachment 3 holds the geometric normal, and the ground's normal points straight up.
        EXPECT_NEAR(pixel(geometricNormal, w, x, y)[1], 1.0f, 1e-6);
      } else {
        EXPECT_EQ(c[3], 1000.0f) << x << "," << y;
      }
    }
  // The ground must fill between a quarter and three quarters of the view: 128 to 384 of the 512
  // pixels.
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
  // At scale 3 the plane spans x 10 to 13 and y 0 to 3 in z = 0. Each of the four font columns
  // covers 0.75 units.
  const V3 planePos{10, 0, 0};
  const double scale = 3.0;
  glUseProgram(program);
  glUniform1f(1023, 2);
  // Ground at -500 keeps it out of the picture.
  glUniform1f(53, -500);
  glUniform3f(892, planePos.x, planePos.y, planePos.z);
  glUniform1f(894, scale);
  // Location 896 sets the text albedo, which is checked below through its green value of 0.5.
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
      // Distance along the ray to z = 0 from the camera at z = 5.
      const double t = 5.0 / -d.z;
      const V3 local = front.pos + d * t - planePos;
      // Plane coordinates in font units. u = 0.5 is the middle, where the half-inked column
      // begins.
      const double u = local.x / scale, v = local.y / scale;
      const double margin = 0.01;
      // Skips pixels within 1 percent of a column border (multiples of 0.25 in u) or of the
      // plane's bottom or top, where float sampling could go either way.
      const bool near =
          std::abs(u * 4 - std::round(u * 4)) < margin * 4 || std::abs(v) < margin || std::abs(v - 1) < margin;
      if (near) continue;
      // Only the first two columns have ink above one half, so the hit region is u in (0, 0.5) and
      // v in (0, 1).
      const bool inked = u > 0 && u < 0.5 && v > 0 && v < 1;
      const float* c = pixel(colorDepth, w, x, y);
      if (inked) {
        ++hits;
        EXPECT_NEAR(c[3], t, t * 1e-4) << x << "," << y;
        EXPECT_NEAR(c[1], 0.5f, 1e-6) << "text albedo";
        EXPECT_NEAR(pixel(geometricNormal, w, x, y)[0], 1.0f, 1e-6) << "normal (cos 0, sin 0, 0)";
      } else {
        // Everywhere else the ray must carry on at least one unit past the plane.
        EXPECT_GT(c[3], t + 1) << x << "," << y << " must miss the text";
      }
    }
  // More than 20 hits, so the inked region really was sampled.
  EXPECT_GT(hits, 20);

  // From behind the plane, looking away from it, nothing is text.
  setCamera(program, lookAt({11, 1, 5}, {11, 1, 10}, 60));
  targets.draw(program);
  colorDepth = targets.read(0);
  for (int k = 0; k < w * h; ++k) EXPECT_GT(colorDepth[k * 4 + 3], 100.0f);
  // The font is bound on unit 0, and deleting it also unbinds it there.
  glDeleteTextures(1, &font);
}

// Four G-buffer texels in a row, one per case; returns the deferred pass's
// first two outputs.
std::array<std::vector<float>, 2> deferredOf(GLuint program, const std::array<std::vector<float>, 4>& gbuffer) {
  const int w = 4, h = 1;
  std::array<GLuint, 4> textures;
  // One 4 × 1 texture per G-buffer layer, 16 floats each.
  for (int k = 0; k < 4; ++k) textures[k] = makeFloatTexture(w, h, gbuffer[k]);
  // Binds units 1 to 4, the same units bindAsGbuffer uses. Targets below does its texture work on
  // unit 31, so these bindings survive its constructor.
  for (int k = 0; k < 4; ++k) {
    glActiveTexture(GL_TEXTURE1 + k);
    glBindTexture(GL_TEXTURE_2D, textures[k]);
  }
  glActiveTexture(GL_TEXTURE0);
  Targets targets(w, h);
  glUseProgram(program);
  // 5.337 is the pass index the show's deferred pass uses, as set in useShowParameters.
  glUniform1f(1023, 5.337f);
  targets.draw(program);
  std::array<std::vector<float>, 2> result{targets.read(0), targets.read(1)};
  // The results were already read into vectors, so the input textures can be deleted.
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
  // The layers are, in order: colour and distance; normal and metallic; emission and roughness;
  // and a fourth layer whose last channel is -1 for the two pre-lit texels.
  auto out = deferredOf(program, gbuffer);
  // The pre-lit texel's result is its emission (1, 2, 3) plus the fourth layer's colour (0.25,
  // 0.5, 0.75).
  EXPECT_NEAR(out[0][0], 1.25f, 1e-5);
  EXPECT_NEAR(out[0][1], 2.5f, 1e-5);
  EXPECT_NEAR(out[0][2], 3.75f, 1e-5);
  // The distance passes through unchanged.
  EXPECT_EQ(out[0][3], 10.0f);
  EXPECT_NEAR(out[1][0], 0.25f, 1e-6) << "environment goes to the second output";
  EXPECT_EQ(out[1][3], 0.0f);
  // The guard zeroes a negative colour and keeps the distance.
  EXPECT_EQ(out[0][4], 0.0f);
  // Channel 6 is 0 even though that texel's emission there is 3, so the whole colour is zeroed,
  // not only its negative channel.
  EXPECT_EQ(out[0][6], 0.0f);
  EXPECT_EQ(out[0][7], 12.0f);
  // Sky from the light probe, scaled by the background multiplier.
  const std::array<float, 3> sky = {out[0][8], out[0][9], out[0][10]};
  EXPECT_EQ(out[0][11], 1000.0f);
  // The sky puts nothing into the second output.
  EXPECT_EQ(out[1][8], 0.0f);
  // The lit surface is finite, non-negative and not black.
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isfinite(out[0][12 + c]));
    EXPECT_GE(out[0][12 + c], 0.0f);
  }
  EXPECT_GT(out[0][12] + out[0][13] + out[0][14], 0.0f);
  EXPECT_EQ(out[0][15], 9.0f);

  glUseProgram(program);
  // Location 30 multiplies the background per channel: red by 2, green by 3 and blue by 4.
  glUniform3f(30, 2, 3, 4);
  out = deferredOf(program, gbuffer);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[0][8 + c], sky[c] * (2 + c), 1e-4 * sky[c] * (2 + c)) << c;

  // The distance view: a heat ramp of the log distance with rings every tenth of a unit.
  glUseProgram(program);
  // Debug value 8.5 selects the distance view.
  glUniform1f(24, 8.5f);
  out = deferredOf(program, gbuffer);
  for (int k = 0; k < 4; ++k) {
    const double distance = gbuffer[0][k * 4 + 3];
    // For distance 10, t = log2(1.01) = 0.0144 and s = 0.120. A distance of 1000 or more saturates
    // t at 1.
    const double t = std::clamp(std::log2(1 + distance / 1000), 0.0, 1.0), s = std::sqrt(t);
    const double fusion[3] = {std::sqrt(s), s * s * s, std::max(std::sin(M_PI * 1.75 * s), std::pow(s, 12))};
    // The ring factor is 2.25 at a crest and 0.25 at a trough. Every stored distance here is a
    // whole number, so in exact arithmetic the sine is 0 and the factor is 1.
    const double rings = std::pow(1 + 0.5 * std::sin(10 * 2 * M_PI * distance), 2);
    for (int c = 0; c < 3; ++c)
      // The ring phase at large distances carries the float rounding of its argument.
      EXPECT_NEAR(out[0][k * 4 + c], std::clamp(fusion[c], 0.0, 1.0) * (0.5 + 2 * t) * rings, 1e-3 + 1e-5 * distance)
          << k << " " << c;
    // All four texels keep their stored distance in the fourth channel.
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
  // Compiles a fresh program with the four headers in order and the expression assigned to out0,
  // so the expression must be a vec4.
  const GLuint program =
      buildProbeProgram({{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")},
                         {GL_FRAGMENT_SHADER,
                          "#version 430\n#include \"prelude.glsl\"\n#include \"lib/sceneSdf.glsl\"\n"
                          "#include \"lib/sceneMaterials.glsl\"\n#include \"lib/sceneLighting.glsl\"\n"
                          "out vec4 out0;\nvoid main() { out0 = " +
                              expression + "; }\n"}});
  // A failed build yields four NaNs, so the expectations fail instead of the test aborting.
  if (!program) return std::vector<float>(4, NAN);
  // One pixel is enough because the expression does not depend on position.
  auto result = renderProbe(program, 1, 1);
  // Deleting the program at once keeps the many probe programs from piling up.
  glDeleteProgram(program);
  return result;
}

TEST(MainSceneTest, GenericAndEmissiveMaterials) {
  ASSERT_TRUE(useHeadlessGl());
  // w is the fourth component of the parameter vec4. albedo and emission are the results expected
  // for that w.
  struct Case {
    float w;
    std::array<float, 3> albedo, emission;
  };
  // At w = 0.5 the albedo lies halfway between (0.2, 0.4, 0.8) and grey 0.5, giving (0.35, 0.45,
  // 0.65). At w = 1.5 it is fully grey, and at w = 0 it is the colour itself.
  const Case cases[] = {
      {1.5f, {0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.4f}},  // fully grey, glowing at half its colour
      {0.5f, {0.35f, 0.45f, 0.65f}, {0, 0, 0}},
      {0.0f, {0.2f, 0.4f, 0.8f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string def =
        "makeGenericMaterial(MaterialDef(0, vec3(0.2, 0.4, 0.8), vec3(0.3, 0.1, 0.7), 1.0, "
        "vec4(0.25, 0.6, 0.0, " +
        std::to_string(c.w) + ")))";
    // Two probes are needed, since each returns one vec4: colour with metallic, then emission with
    // roughness.
    const auto albedo = probeScene("vec4(" + def + ".color, " + def + ".metallic)");
    const auto rest = probeScene("vec4(" + def + ".emission, " + def + ".roughness)");
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(albedo[k], c.albedo[k], 1e-6) << "w " << c.w;
      EXPECT_NEAR(rest[k], c.emission[k], 1e-6) << "w " << c.w;
    }
    // Metallic and roughness come straight from the vec4's first two components in every case.
    EXPECT_NEAR(albedo[3], 0.25f, 1e-6);
    EXPECT_NEAR(rest[3], 0.6f, 1e-6);
  }
  // The height bump is a small noise scaled by h / 100.
  const auto height = probeScene(
      "vec4(makeGenericMaterial(MaterialDef(0, vec3(1.0), vec3(0.3, 0.1, 0.7), 1.0, vec4(0.0, 0.5, 2.208, 0.0)))"
      ".height, makeGenericMaterial(MaterialDef(0, vec3(1.0), vec3(0.3, 0.1, 0.7), 1.0, vec4(0.0))).height, 0.0, 0.0)");
  // With a third component of 2.208, the height stays within 2.208 / 100 and is non-zero. With all
  // zeros it is exactly 0.
  EXPECT_LE(std::abs(height[0]), 0.02208f);
  EXPECT_NE(height[0], 0.0f);
  EXPECT_EQ(height[1], 0.0f);
  const auto emissive = probeScene(
      "vec4(makeEmissiveMaterial(MaterialDef(23, vec3(3.0, 2.0, 1.0), vec3(0.0), 1.0, vec4(0.0))).emission, "
      "makeEmissiveMaterial(MaterialDef(23, vec3(3.0), vec3(0.0), 1.0, vec4(0.0))).roughness)");
  // The emissive maker passes the colour through as the emission and sets the roughness to 1.
  EXPECT_EQ(emissive[0], 3.0f);
  EXPECT_EQ(emissive[2], 1.0f);
  EXPECT_EQ(emissive[3], 1.0f);
}

TEST(MainSceneTest, EnvironmentBrdfFitMatchesItsFormula) {
  ASSERT_TRUE(useHeadlessGl());
  // The cases include the ends of both ranges: a mirror seen head-on and a fully rough surface
  // seen edge-on.
  for (auto [roughness, dotNV] : {std::pair{0.0, 1.0}, {0.3, 0.5}, {0.85, 0.1}, {1.0, 0.0}}) {
    const auto px =
        probeScene("vec4(envBRDFApprox(" + std::to_string(roughness) + ", " + std::to_string(dotNV) + "), 0.0, 0.0)");
    // The fit's four coefficients are linear in roughness. At roughness 0 they are (1, 0.0425,
    // 1.04, -0.04).
    const double r[4] = {roughness * -1 + 1, roughness * -0.0275 + 0.0425, roughness * -0.572 + 1.04,
                         roughness * 0.022 - 0.04};
    // At roughness 0 and dotNV 1: min(1, 2^-9.28 = 0.0016) + 0.0425 = 0.0441. The expected pair is
    // then (0.994, 0.0059).
    const double a = std::min(r[0] * r[0], std::exp2(-9.28 * dotNV)) * r[0] + r[1];
    EXPECT_NEAR(px[0], -1.04 * a + r[2], 1e-5) << roughness << " " << dotNV;
    EXPECT_NEAR(px[1], 1.04 * a + r[3], 1e-5) << roughness << " " << dotNV;
  }
}

// CPU reference of the two light models.
namespace lightReference {

// Component-wise product, used to tint the light by its colour.
V3 mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
double sat(double x) { return std::clamp(x, 0.0, 1.0); }
// Schlick's interpolation from f0 at u = 1 to f90 at u = 0.
double schlick(double f0, double f90, double u) { return f0 + (f90 - f0) * std::pow(1 - u, 5); }

// r is v reflected across the surface's plane. The light models use r only in products with
// itself, so its sign does not matter.
struct Surface {
  V3 p, n, v, r, albedo, specular;
  double roughness, alpha, F0;
};

Surface surface(V3 p, V3 n, V3 v, V3 albedo, V3 specular, double roughness, double F0) {
  // A mirror's roughness of 0 becomes 0.07, so alpha = 0.0049 and the highlight stays finite.
  roughness = std::clamp(roughness, 0.07, 1.0);
  const V3 r = normalize(v - n * (2 * dot(n, v)));
  return {p, n, v, r, albedo, specular, roughness, roughness * roughness, F0};
}

// The ending shared by both light models: a GGX distribution, Smith-Schlick visibility with k =
// alpha / 2, and Schlick Fresnel, all evaluated towards toLight, the light's representative point.
V3 ending(const Surface& s, V3 toLight, V3 color, double intensity, double distBySize, double attenuation, double NL,
          double specularEnergy) {
  const V3 l = normalize(toLight), h = normalize(s.v + l);
  const double nv = sat(dot(s.n, s.v)), nl = sat(dot(s.n, l)), nh = sat(dot(s.n, h)), vh = sat(dot(s.v, h));
  const double a2 = s.alpha * s.alpha, k = s.alpha / 2;
  const double D = a2 / std::pow((nh * a2 - nh) * nh + 1, 2);
  const double V = 0.25 / (((1 - k) * nl + k) * ((1 - k) * nv + k));
  // F90 = sat(50 × F0), so any F0 of 0.02 or more reaches full reflectance at grazing angles.
  const double F = schlick(s.F0, sat(50 * s.F0), vh);
  const double fd90 = 0.5 * s.roughness + 2 * dot(l, h) * dot(l, h) * s.roughness;
  // At roughness 1 the energy factor 1 + (1 / 1.51 - 1) is 0.662.
  const double disney = schlick(1, fd90, nl) * schlick(1, fd90, nv) * (1 + (1 / 1.51 - 1) * s.roughness);
  // A distBySize of 4 or less keeps the plain diffuse term, 6 or more switches fully to the Disney
  // term, and 5 gives half of each.
  const double blend = sat((distBySize - 4) / 2);
  const V3 diffuse = s.albedo * (1 + (disney - 1) * blend);
  const V3 lit = diffuse + s.specular * (F * V * D * specularEnergy);
  // NL comes from the caller, not from toLight. The division by pi applies to the diffuse and
  // specular terms alike.
  return mul(lit, color) * (intensity * attenuation * NL / M_PI);
}

// L is the unit direction to the sun, and rho is its angular radius.
V3 directional(const Surface& s, V3 L, double rho, V3 color, double intensity) {
  V3 toLight = L;
  // NL uses the sun's centre, taken before the representative point moves.
  const double NL = sat(dot(s.n, L));
  // c runs from L to the nearest point on the line along r. The step below moves at most rho along
  // c and never past that line.
  const V3 c = s.r * dot(toLight, s.r) - toLight;
  toLight = toLight + c * sat(rho / std::sqrt(dot(c, c)));
  // Energy normalisation for the widened highlight: (alpha / (alpha + rho / 2)) squared, which is
  // 1 for rho = 0.
  const double energy = std::pow(sat(s.alpha / sat(0.5 * sat(rho) + s.alpha)), 2);
  // For the show's sun, distBySize is about 1 / 0.003 ≈ 333, so the sun's diffuse always uses the
  // Disney term.
  return ending(s, toLight, color, intensity, std::sqrt(dot(toLight, toLight)) / rho, 1, NL, energy);
}

// A closed form along the segment a + u t. Its difference between two parameters gives the
// segment's diffuse integral, and tube() first clips that range to the part above the surface.
double diffuseIntegral(V3 n, V3 a, V3 u, double t) {
  const V3 at = a + u * t;
  const double lu = std::sqrt(dot(u, u)), lat = std::sqrt(dot(at, at));
  return lat * dot(n, u) / dot(u, u) +
         std::log(lu * lat + t * dot(u, u) + dot(a, u)) * dot(cross(cross(u, a), u), n) / (lu * lu * lu);
}

// P is the tube's centre, U its unit axis, rho its radius and lambda its length. a and b are its
// two ends as seen from the surface.
V3 tube(const Surface& s, V3 P, V3 U, double rho, double lambda, V3 color, double intensity) {
  V3 toLight = P - s.p;
  const double dist = std::sqrt(dot(toLight, toLight));
  const V3 u = U * lambda, a = toLight - u * 0.5, b = toLight + u * 0.5;
  const double rDotU = dot(s.r, u);
  // The parameter of the segment point nearest the line along r, clamped to the segment.
  const double t = sat(dot(a, s.r * rDotU - u) / (lambda * lambda - rDotU * rDotU));
  toLight = a + u * t;
  double energy = sat(s.alpha / sat(0.5 * sat(lambda / dist) + s.alpha));
  // tc is where the segment crosses the surface's plane. An end below the plane is replaced by tc,
  // so with both ends below NL becomes 0.
  const double tc = sat(dot(s.n, a * -1) / dot(s.n, u));
  const double tMin = dot(s.n, a) > 0 ? 0 : tc, tMax = dot(s.n, b) > 0 ? 1 : tc;
  const double NL = sat(diffuseIntegral(s.n, a, u, tMax) - diffuseIntegral(s.n, a, u, tMin));
  // For the fixture's tube at (18, 12, 0) seen from (1, 0.5, -2): |a|² = 437.25, |b|² = 485.25 and
  // a·b = 389.25. The attenuation is 1 / 425.9, close to one over the squared centre distance,
  // 425.25.
  const double attenuation = 1 / (0.5 * (std::sqrt(dot(a, a) * dot(b, b)) + dot(a, b)) + 1);
  const V3 c = s.r * dot(toLight, s.r) - toLight;
  // The point then moves towards the reflection line by at most the radius, as for the sun.
  toLight = toLight + c * sat(rho / std::sqrt(dot(c, c)));
  energy *= std::pow(sat(s.alpha / sat(0.5 * sat(rho / dist) + s.alpha)), 2);
  // Here distBySize is at most about 22.5 / 12.5, under 4, so the tube lights keep the plain
  // diffuse term.
  return ending(s, toLight, color, intensity, std::sqrt(dot(toLight, toLight)) / (lambda + rho), attenuation, NL,
                energy);
}

}  // namespace lightReference

TEST(MainSceneTest, SunAndTubeLightsMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  const V3 p{1, 0.5, -2}, n = normalize({0.2, 1, 0.1}), v = normalize({-0.3, 0.5, 1});
  // sun is the four-place vector that skyReference::sunDirection returns with its defaults.
  const V3 albedo{0.5, 0.3, 0.2}, specular{0.9, 0.8, 0.7}, sun = normalize({-0.6967, 0.6295, -0.3439});
  // The first five lightSurface arguments, matching p, n, v, albedo and specular above. Roughness
  // and F0 are appended per case.
  const std::string surface =
      "lightSurface(vec3(1.0, 0.5, -2.0), normalize(vec3(0.2, 1.0, 0.1)), normalize(vec3(-0.3, 0.5, 1.0)), "
      "vec3(0.5, 0.3, 0.2), vec3(0.9, 0.8, 0.7), ";
  // A rough dielectric-ish surface, and a mirror whose roughness the models raise to 0.07.
  for (auto [roughness, F0] : {std::pair{0.4, 0.6}, {0.0, 1.0}}) {
    const auto s = lightReference::surface(p, n, v, albedo, specular, roughness, F0);
    const std::string args = surface + std::to_string(roughness) + ", " + std::to_string(F0) + ")";
    // The sun as the deferred pass uses it: angular radius 0.003, white, intensity 800.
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
      // The GPU must agree to 0.2 percent. The CPU values are checked to be positive first,
      // because a relative tolerance means nothing otherwise.
      EXPECT_NEAR(gpuSun[c], sunRgb[c], 2e-3 * sunRgb[c]) << "sun, roughness " << roughness << " channel " << c;
      EXPECT_GT(tubeRgb[c], 0.0);
      EXPECT_NEAR(gpuTube[c], tubeRgb[c], 2e-3 * tubeRgb[c]) << "tube, roughness " << roughness << " channel " << c;
    }
  }
}

// The show's settings of the two scene passes that differ from the defaults.
void useShowParameters(GLuint program, bool geometry) {
  glUseProgram(program);
  // Pass 2 is the geometry pass, and 5.337 is the deferred one.
  glUniform1f(1023, geometry ? 2.0f : 5.337f);
  glUniform1f(34, 1);
  glUniform1f(897, 1);
  if (geometry) {
    // The text plane's placement and albedo. The show test finds text pixels by the albedo's blue
    // value, 5.50366.
    glUniform3f(892, -0.637f, 2.485f, -0.364f);
    glUniform1f(893, 1.534f);
    glUniform1f(894, 0.867f);
    glUniform3f(896, 0.58928f, 1.10036f, 5.50366f);
    glUniform3f(201, 0.0350432f, 0.0302016f, 0.0257534f);
    // The building's dimensions, the same as in the building and cone tests.
    glUniform4f(204, 0.303f, 2.236f, 1.315f, 3.375f);
    glUniform3f(205, 0, 0, 0);
    glUniform1f(206, 0.133f);
    glUniform1f(207, 0.208f);
    glUniform1f(208, 2.208f);
    glUniform3f(659, 1, 1, 1);
    glUniform1f(665, 1);
  } else {
    // The deferred pass gets its own values at some of the same locations.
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
      // Ink fills rows 25 to 39 in three blocks: columns 5 to 17, 25 to 37 and 45 to 57. The first
      // block has a hole at columns 9 to 13, rows 29 to 35.
      const bool band = y > 24 && y < 40;
      const bool letter = (x > 4 && x < 18) || (x > 24 && x < 38) || (x > 44 && x < 58);
      const bool hole = (x > 8 && x < 14 && y > 28 && y < 36);
      red[y * w + x] = band && letter && !hole ? 1.0f : 0.0f;
    }
  return makeFontTexture(w, h, red);
}

// Renders both passes with the show's settings; returns the G-buffer and the lit image.
struct ScenePicture {
  // The four geometry attachments, read back before the deferred draw.
  std::array<std::vector<float>, 4> gbuffer;
  std::vector<float> lit;
  // GPU query time and wall-clock time of each pass, in milliseconds.
  double geometryMs = 0, deferredMs = 0, geometryWallMs = 0, deferredWallMs = 0;
};

// The geometry and deferred passes may be drawn by different program objects
// (the library's builds per pass); each gets every setting.
ScenePicture renderShowScene(GLuint geometryProgram, GLuint deferredProgram, const Camera& cam, int w, int h) {
  // Made fresh for each picture and deleted at the end. It stays bound on unit 0 through both
  // draws.
  const GLuint font = makeShowFont();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font);
  // Both programs get the geometry settings first. When one program serves both passes, this sets
  // the same program twice.
  for (GLuint program : {geometryProgram, deferredProgram}) {
    resetScene(program);
    setCamera(program, cam);
    useShowParameters(program, true);
  }
  ScenePicture picture;
  // Two targets, because the deferred pass reads the G-buffer textures while it writes the lit
  // image.
  Targets gbuffer(w, h), lit(w, h);
  picture.geometryMs = gbuffer.draw(geometryProgram);
  picture.geometryWallMs = gbuffer.lastWallMs;
  for (int k = 0; k < 4; ++k) picture.gbuffer[k] = gbuffer.read(k);
  // Switches to the deferred settings only after the geometry draw, which matters when one program
  // serves both passes.
  useShowParameters(deferredProgram, false);
  // As in the show, the fourth G-buffer texture is left unbound.
  gbuffer.bindAsGbuffer(false);
  picture.deferredMs = lit.draw(deferredProgram);
  picture.deferredWallMs = lit.lastWallMs;
  picture.lit = lit.read(0);
  // Units 0 to 4 are emptied, so later tests see no leftover textures.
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

// A linear map for viewing G-buffer values. Scale 0.5 and offset 0.5 take normals from [-1, 1] to
// [0, 1], and alpha is mapped as well.
std::vector<float> shownAsColour(const std::vector<float>& values, float scale, float offset) {
  std::vector<float> out(values);
  for (float& v : out) v = v * scale + offset;
  return out;
}

TEST(MainSceneTest, ShowPictureHasBuildingGroundAndSky) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  // A 480 × 202 view. BRANTIVO_BUILD_DIR comes from the build and receives three pictures for
  // inspection.
  const int w = 480, h = 202;
  const ScenePicture picture = renderShowScene(program, program, showCamera, w, h);
  const std::string dir = BRANTIVO_BUILD_DIR;
  // Exposure 0.02 brings the show's radiances into the middle of the tone curve.
  writeProbePng((dir + "/mainScene-lit.png").c_str(), w, h, toneMapped(picture.lit, 0.02f));
  writeProbePng((dir + "/mainScene-albedo.png").c_str(), w, h, shownAsColour(picture.gbuffer[0], 4.0f, 0.0f));
  writeProbePng((dir + "/mainScene-normal.png").c_str(), w, h, shownAsColour(picture.gbuffer[1], 0.5f, 0.5f));

  // Top centre is sky, the centre is the building, the bottom is ground.
  const float* sky = pixel(picture.gbuffer[0], w, w / 2, h - 2);
  EXPECT_EQ(sky[3], 1000.0f);
  const float* building = pixel(picture.gbuffer[0], w, w / 2, h / 2);
  // The building's front must lie between 3 and 8 units from the camera.
  EXPECT_LT(building[3], 8.0f);
  EXPECT_GT(building[3], 3.0f);
  const float* groundNormal = pixel(picture.gbuffer[3], w, w / 2, 2);
  EXPECT_NEAR(groundNormal[1], 1.0f, 1e-6);
  int text = 0;
  for (int k = 0; k < w * h; ++k) {
    const float* a = &picture.gbuffer[0][k * 4];
    // Text pixels are hits whose stored blue equals 5.50366, the blue of the text albedo.
    if (a[3] < 1000 && std::abs(a[2] - 5.50366f) < 1e-4) ++text;
    const float* n = &picture.gbuffer[1][k * 4];
    if (a[3] < 1000) {
      // Every hit must store a unit-length shading normal.
      EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-3) << k;
    }
    for (int c = 0; c < 4; ++c) {
      const float v = picture.lit[k * 4 + c];
      // ASSERT stops at the first bad lit value instead of reporting thousands of them.
      ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << "pixel " << k << " channel " << c;
    }
  }
  EXPECT_GT(text, 0) << "the text plane shows";
  // The lit sky is brighter than the dark building.
  EXPECT_GT(pixel(picture.lit, w, w / 2, h - 2)[2], pixel(picture.lit, w, w / 2, h / 2)[2]);
}

// The show's scene nodes draw with builds that have their constants compiled
// in (the pass index and the switches of sky, nebula, debug views, ground
// plane and clouds). Those builds draw, bit for bit, what the general build
// draws with the same values as uniforms.
TEST(MainSceneTest, BuildsWithConstantsCompiledInDrawWhatTheGeneralBuildDraws) {
  ASSERT_TRUE(useHeadlessGl());
  // graph is created once for the process, and later tests find it already there.
  if (!graph) createGraph();
  uint32_t cursor = firstStage(44);
  // Builds the general object of program 44, from which the variants are made.
  buildProgram(44, cursor);
  const GLuint general = programObject(44);
  ASSERT_NE(general, 0u);
  // The values that renderShowScene sets.
  auto build = [](float pass) -> const ProgramVariant& {
    // Locations in order: the pass, 570, 34, debug value 24, 42 and 665.
    SpecialisedValue values[] = {{1023, {}}, {570, {}}, {34, {}}, {24, {}}, {42, {}}, {665, {}}};
    const float settings[] = {pass, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 6; ++k) values[k].value.f = settings[k];
    // Returns a reference to a build that is cached per set of values. The references stay valid
    // across the calls below.
    return programVariant(44, values, 6);
  };
  const ProgramVariant& geometry = build(2.0f);
  const ProgramVariant& deferred = build(5.337f);
  EXPECT_EQ(geometry.count, 5);
  EXPECT_TRUE(geometry.compiledIn(1023) && geometry.compiledIn(42));
  EXPECT_FALSE(geometry.compiledIn(665)) << "the program does not list it";
  // The general build and the two variants must be three distinct program objects.
  EXPECT_EQ(std::set<GLuint>({general, geometry.object, deferred.object}).size(), 3u);
  EXPECT_EQ(build(2.0f).object, geometry.object) << "a build is made once per set of values";

  const int w = 96, h = 40;
  // The expected picture comes from the general build serving both passes.
  const ScenePicture expected = renderShowScene(general, general, showCamera, w, h);
  const ScenePicture actual = renderShowScene(geometry.object, deferred.object, showCamera, w, h);
  // (Setting the compiled-in uniforms on those builds above was refused; the
  // player's binding never sets them.)
  while (glGetError() != GL_NO_ERROR) {
  }
  // Every float must be equal: compiling the values in must change no result.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(actual.gbuffer[k], expected.gbuffer[k]) << "G-buffer attachment " << k;
  EXPECT_EQ(actual.lit, expected.lit);

  // Nothing to compile in: values that are not finite, uniforms the program
  // does not list, and programs without a list draw with the general build.
  SpecialisedValue odd[] = {{1023, {}}, {201, {}}};
  // NaN is not finite and location 201 is not listed, so nothing is compiled in and the general
  // object comes back.
  odd[0].value.f = std::nanf("");
  odd[1].value.f = 1.0f;
  EXPECT_EQ(programVariant(44, odd, 2).object, general);
  EXPECT_EQ(programVariant(44, odd, 2).count, 0);
  // Program 9 has no list, so its variant is its own general object.
  uint32_t blendCursor = firstStage(9);
  buildProgram(9, blendCursor);
  SpecialisedValue mode{100, {}};
  mode.value.f = 2.0f;
  EXPECT_EQ(programVariant(9, &mode, 1).object, programObject(9));
  // Leaves no program current.
  glUseProgram(0);
}

// GPU time of the two passes at the show's resolution. Slow on a CPU
// renderer, so run by hand: --gtest_also_run_disabled_tests.
TEST(MainSceneTest, DISABLED_GpuTimeAtShowResolution) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  // The first frame includes the renderer's compilation of the program.
  for (int frame = 0; frame < 3; ++frame) {
    // The show's resolution, 1920 × 810.
    const ScenePicture picture = renderShowScene(program, program, showCamera, 1920, 810);
    std::printf("frame %d: geometry pass %.1f ms (wall %.1f ms), deferred pass %.1f ms (wall %.1f ms)\n", frame,
                picture.geometryMs, picture.geometryWallMs, picture.deferredMs, picture.deferredWallMs);
    EXPECT_GT(picture.geometryMs, 0.0);
    EXPECT_GT(picture.deferredMs, 0.0);
  }
}

// CPU reference of the analytic sky, its clouds, sun disc and nebula, with
// the uniforms' declared defaults.
namespace skyReference {

// Nine coefficient sets with one value per colour channel, remapped inside hosek.
const V3 skyA{0.82, 0.82, 0.7}, skyB{0.78, 0.75, 0.52}, skyC{0.6, 0.55, 0.1}, skyD{0.7, 0.45, 0.47},
    skyE{0.2, 0.3, 0.95}, skyF{0.522, 0.520, 0.498}, skyG{0.250, 0.142, 0.033}, skyH{0.4, 0.07, 0.08},
    skyI{0.684, 0.682, 0.673};

// Rotation of a pair of components in place, x' = x cos a + y sin a.
void rotate(double& x, double& y, double a) {
  // Angle 0 leaves the pair unchanged. A positive angle turns (1, 0) to (cos a, -sin a).
  const double nx = x * std::cos(a) + y * std::sin(a), ny = y * std::cos(a) - x * std::sin(a);
  x = nx, y = ny;
}

// With the defaults, (-1, 0, 0) becomes (-0.6967, 0.7174, 0) after the 0.8 turn, then (-0.6967,
// 0.6295, -0.3439) after the tilt. south = 0 leaves it there, and each step is a rotation, so the
// length stays 1.
V3 sunDirection(double south = 0, double tilt = -0.5, double period = 0.8) {
  V3 d{-1, 0, 0};
  rotate(d.x, d.y, period);
  rotate(d.z, d.y, tilt);
  rotate(d.x, d.z, south);
  return d;
}

double channel(V3 v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

V3 hosek(double theta, double gamma, V3 multiplier) {
  V3 out;
  for (int c = 0; c < 3; ++c) {
    // Each channel's coefficients are remapped before use, for example A = a - 2, C = 2c - 1 and E
    // = 3e - 3.
    const double A = channel(skyA, c) - 2, B = channel(skyB, c) - 1, C = 2 * channel(skyC, c) - 1,
                 D = 2 * channel(skyD, c), E = 3 * channel(skyE, c) - 3, F = channel(skyF, c), G = channel(skyG, c),
                 H = 3 * (1 - channel(skyH, c)), I = channel(skyI, c);
    const double cg = std::cos(gamma), ct = std::cos(theta);
    // chi peaks where gamma, the angle to the sun, is 0.
    const double chi = (1 + cg * cg) / std::pow(1 + H * H - 2 * H * cg, 1.5);
    // The form of the Hošek–Wilkie sky model. Clamping at 0 keeps the 2.2 power below defined.
    const double value = std::max(0.0, (1 + A * std::exp(B / (ct + 0.01))) *
                                           (C + D * std::exp(E * gamma) + F * cg * cg + G * chi + I * std::sqrt(ct)));
    // The multiplier applies before the 2.2 power, so a multiplier of 2 raises a channel by a
    // factor of 2^2.2 = 4.6.
    const double scaled = std::pow(value * channel(multiplier, c), 2.2);
    (c == 0 ? out.x : c == 1 ? out.y : out.z) = scaled;
  }
  return out;
}

V3 env(V3 dir, V3 sun, V3 multiplier = {1, 1, 1}) {
  double elevation = M_PI / 2 - std::acos(std::clamp(dir.y, -1.0, 1.0));
  // Below 0.1 rad the elevation is replaced by 0.01 / (0.2 - e): 0.1 at e = 0.1, 0.05 at the
  // horizon, about 0.0056 straight down. It stays positive, so cos theta > 0 and its square root
  // is defined.
  if (elevation < 0.1) elevation = 0.01 / (0.2 - elevation);
  return hosek(1.570795 - elevation, std::acos(std::clamp(dot(dir, sun), -1.0, 1.0)), multiplier);
}

// A pseudo-random value in [-1, 1] for a lattice id, the same for the same id.
double hash(double n) { return std::sin(std::cos(n) * n); }

double pn(V3 p) {
  const V3 i{std::floor(p.x), std::floor(p.y), std::floor(p.z)};
  // Lattice id of the cell's corner. +1 steps one cell in x, +57 in y and +21 in z.
  const double base = dot(i, {1, 57, 21});
  const double a[4] = {base, base + 57, base + 21, base + 78};
  // Cosine easing of the position within the cell, 0 and 1 at the corners with zero slope there.
  const V3 f{0.5 - 0.5 * std::cos(M_PI * (p.x - i.x)), 0.5 - 0.5 * std::cos(M_PI * (p.y - i.y)),
             0.5 - 0.5 * std::cos(M_PI * (p.z - i.z))};
  double m[4];
  // Blends along x first, then y, then z.
  for (int k = 0; k < 4; ++k) m[k] = hash(a[k]) + (hash(a[k] + 1) - hash(a[k])) * f.x;
  const double x = m[0] + (m[1] - m[0]) * f.y, y = m[2] + (m[3] - m[2]) * f.y;
  return x + (y - x) * f.z;
}

double fpn(V3 p) {
  // The octave weights 0.5, 0.25 and 0.125 sum to 0.875, which the final factor 1.142857 ≈ 1 /
  // 0.875 undoes.
  double r = 0, scale = 0.06125, weight = 0.5;
  for (int octave = 0; octave < 3; ++octave) {
    r += pn(p * scale) * weight;
    scale *= 2;
    weight /= 2;
    // Each octave after the first samples a rotated, reordered point rather than the same lattice.
    rotate(p.x, p.y, 1);
    p = octave == 0 ? V3{p.x, p.z, p.y} : V3{p.z, p.x, p.y};
  }
  return r * 1.142857;
}

V3 sunDisc(V3 dir, V3 sun, double sizeDegrees, V3 colour, double strength) {
  // sizeDegrees is the disc's diameter, so 0.5 degrees gives a radius of 0.00436 rad. Inside it
  // the disc adds colour × strength × 100, which is 80000 for the sky's sun.
  if (std::acos(dot(normalize(dir), sun)) < sizeDegrees / 180 * 3.1415 * 0.5) return colour * (strength * 100);
  return {0, 0, 0};
}

V3 cloudySky(V3 dir, double cloudStrength, V3 multiplier) {
  const V3 sun = sunDirection();
  V3 sky = env(dir, sun, multiplier);
  // k is 0.01 at the horizon (dir.y = 0) and 1.01 - cos 1 = 0.47 straight up, so the noise scale 3
  // / k grows towards the horizon.
  const double k = 1.01 - std::cos(dir.y);
  const double first = cloudStrength * 0.2 * fpn(dir * (3 / k));
  V3 e = normalize(dir + V3{first, first, first});
  const double second = cloudStrength * 1.5 * fpn(e * (1 / k));
  e = normalize(e + V3{second, second, second});
  const V3 clouds = env(e, sun, multiplier);
  // Cloud cover is 0 both at the horizon and straight up.
  const double cover = std::max(0.0, std::pow(1 - dir.y, 0.1) * std::pow(dir.y, 0.4));
  // 10 percent of the clear sky stays. The other 90 percent blends towards the sky seen along the
  // warped direction.
  sky = sky * 0.1 + (sky + (clouds - sky) * cover) * 0.9;
  return sky + sunDisc(dir, sun, 0.5, {1, 1, 1}, 800);
}

// seed offsets the noise, frequency scales the direction, and spread separates the frequencies of
// the three layers; a, b and c are the layers' colours.
struct Nebula {
  double seed, frequency, spread;
  V3 a, b, c;
};

V3 nebula(V3 dir, const Nebula& n) {
  const V3 r = dir * n.frequency + V3{n.seed, n.seed, n.seed};
  auto shift = [](V3 v, double s) { return v + V3{s, s, s}; };
  V3 q = r * 1.5;
  // Three nested warps of the domain before the layers are sampled.
  q = shift(q, 0.03 * fpn(q * 200));
  q = shift(q, 0.2 * fpn(q * 40));
  q = shift(q, fpn(r * 10));
  const double layers[3] = {1.9 * std::pow(0.5 + 0.5 * fpn(q * (12 + n.spread)), 2.5),
                            1.55 * std::pow(0.5 + 0.5 * fpn(q * 12), 2.0),
                            1.2 * std::pow(0.5 + 0.5 * fpn(q * (12 - n.spread)), 0.8)};
  const double scale = 0.5 + 0.5 * fpn(q * 5);
  double w[3];
  // Negative layers count as 0 before the 3.2 power.
  for (int k = 0; k < 3; ++k) w[k] = scale * std::pow(std::max(0.0, layers[k]), 3.2);
  return n.a * w[0] + n.b * w[1] + n.c * w[2];
}

}  // namespace skyReference

// CPU reference of the deferred shading of one ordinary G-buffer texel
// (occlusion 1, no cube map): the image-based light from the analytic sky
// along the dominant direction, the sun and the two tube lights.
struct Shaded {
  // analytic holds sun, tubes and emission; environment holds the image-based specular; tubes
  // holds the two tube lights alone, already scaled.
  V3 analytic, environment, tubes;
};

Shaded shadeReference(V3 p, V3 n, V3 v, V3 albedo, double metallic, double roughness, V3 emission) {
  using lightReference::sat;
  const double dotNV = sat(dot(n, v));
  // g grows towards 1 as the view grazes: dotNV 1 gives 0, and dotNV 0.1 gives 0.656.
  const double g = std::pow(1 - dotNV, 4);
  roughness = roughness + (std::min(roughness, 1 - g) - roughness) * 0.5;
  // At dotNV 0.1, a roughness of 0.3 becomes 0.5 × 0.3 + 0.5 × 0.3^1.656 = 0.218. Seen head-on it
  // stays 0.3.
  roughness = 0.5 * roughness + 0.5 * std::pow(roughness, 1 + g);
  // metal runs from 0 at metallic 0.3 to 1 at metallic 1 and is then smoothstepped: metallic 0.6
  // gives 0.429, then 0.394.
  const double F0 = metallic, metal = std::clamp((metallic - 0.3) / 0.7, 0.0, 1.0);
  const double smooth = metal * metal * (3 - 2 * metal);
  const V3 diffuseColour = albedo * ((1 - smooth) * (1 - smooth));
  const double grey = 1 - std::pow(smooth, 0.15);
  // The specular colour goes from white for a dielectric to the albedo for a full metal.
  const V3 specularColour = V3{grey, grey, grey} + (albedo - V3{grey, grey, grey}) * smooth;
  // Image-based specular: split-sum fit, dominant direction between normal and mirror.
  const double r = sat(roughness), F90 = sat(50 * F0);
  const double c[4] = {-r + 1, -0.0275 * r + 0.0425, -0.572 * r + 1.04, 0.022 * r - 0.04};
  const double a = std::min(c[0] * c[0], std::exp2(-9.28 * dotNV)) * c[0] + c[1];
  const double A = -1.04 * a + c[2], B = 1.04 * a + c[3];
  // k blends the lookup direction from the normal (k = 0, at roughness 1) to the mirror direction
  // (k = 1, at roughness 0).
  const double sigma = sat(1 - r), k = sigma * (std::sqrt(sigma) + r);
  const V3 reflected = v * -1 - n * (2 * dot(n, v * -1));
  const V3 dominant = n + (reflected - n) * k;
  const V3 sky = skyReference::env(dominant, normalize(skyReference::sunDirection()));
  Shaded out;
  // The split-sum scale A and bias B weight F0 × specular colour and F90 respectively.
  out.environment = {sky.x * (F0 * specularColour.x * A + F90 * B), sky.y * (F0 * specularColour.y * A + F90 * B),
                     sky.z * (F0 * specularColour.z * A + F90 * B)};
  const auto s = lightReference::surface(p, n, v, diffuseColour, specularColour, roughness, F0);
  const V3 sun = lightReference::directional(s, skyReference::sunDirection(), 0.003, {1, 1, 1}, 800);
  // Two mirrored tube lights, warm at x = 18 and cool at x = -18, summed and scaled by 20.
  out.tubes = (lightReference::tube(s, {18, 12, 0}, {0, 0, 1}, 0.5, 12, {1000, 300, 50}, 1) +
               lightReference::tube(s, {-18, 12, 0}, {0, 0, 1}, 0.5, 12, {50, 300, 1000}, 1)) *
              20;
  // environment stays separate, since the deferred pass also writes it to its second output.
  out.analytic = sun + out.tubes + emission;
  return out;
}

// Ordinary surfaces through the deferred pass: a dielectric (F0 = 0, so no
// image-based specular at all), a nearly dielectric one seen at a grazing
// angle (F90 = 0.5, roughness lowered at the rim), a mirror window and a
// glowing half-metal, all near the warm tube light.
TEST(MainSceneTest, DeferredShadingMatchesItsReferenceAtTheShowsIntensities) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  // A high camera near the warm tube at (18, 12, 0), looking down towards (16, 10, 0).
  const Camera cam = lookAt({14, 14, 7}, {16, 10, 0}, 60);
  setCamera(program, cam);
  struct Texel {
    double distance;
    V3 normalBias, albedo;
    double metallic, roughness;
    V3 emission;
  };
  // Each entry is a distance, a normal offset from the reversed view ray, an albedo, metallic,
  // roughness and emission.
  const Texel texels[4] = {{6, {0, 1, 0}, {0.5, 0.4, 0.3}, 0.0, 0.4, {0, 0, 0}},
                           {7, {0, 0, 0}, {0.3, 0.3, 0.3}, 0.01, 0.3, {0, 0, 0}},
                           {8, {0.3, 0.5, 0}, {0.035, 0.03, 0.026}, 1.0, 0.0, {0, 0, 0}},
                           {9, {1, 0.2, 0}, {0.6, 0.2, 0.1}, 0.6, 0.7, {0.5, 1.5, 2.5}}};
  std::array<std::vector<float>, 4> gbuffer;
  std::array<V3, 4> normals;
  for (int x = 0; x < 4; ++x) {
    const Texel& t = texels[x];
    // Each texel's view ray is the ray of its pixel in a 4 × 1 target.
    const V3 d = viewRay(cam, x, 0, 4, 1);
    // The second texel's normal is almost perpendicular to the view.
    const V3 side = normalize(cross(d, {0, 1, 0}));
    // The -0.12 tilts the side vector slightly towards the viewer, giving a dotNV of about 0.12.
    normals[x] = x == 1 ? normalize(side + d * -0.12) : normalize(d * -1 + t.normalBias);
    const V3& n = normals[x];
    gbuffer[0].insert(gbuffer[0].end(), {float(t.albedo.x), float(t.albedo.y), float(t.albedo.z), float(t.distance)});
    gbuffer[1].insert(gbuffer[1].end(), {float(n.x), float(n.y), float(n.z), float(t.metallic)});
    gbuffer[2].insert(gbuffer[2].end(),
                      {float(t.emission.x), float(t.emission.y), float(t.emission.z), float(t.roughness)});
    // The fourth layer repeats the normal with 0 in its last channel, not the -1 of the pre-lit
    // texels.
    gbuffer[3].insert(gbuffer[3].end(), {float(n.x), float(n.y), float(n.z), 0.0f});
  }
  const auto out = deferredOf(program, gbuffer);
  for (int x = 0; x < 4; ++x) {
    const Texel& t = texels[x];
    const V3 d = viewRay(cam, x, 0, 4, 1);
    // The hit point comes from the camera, the ray and the stored distance, with v pointing back
    // towards the camera.
    const Shaded ref =
        shadeReference(cam.pos + d * t.distance, normals[x], d * -1, t.albedo, t.metallic, t.roughness, t.emission);
    const double total[3] = {ref.analytic.x + ref.environment.x, ref.analytic.y + ref.environment.y,
                             ref.analytic.z + ref.environment.z};
    const double env[3] = {ref.environment.x, ref.environment.y, ref.environment.z};
    // The tube lights carry a real share of every texel's light.
    EXPECT_GT(ref.tubes.x, 0.1 * total[0]) << "texel " << x;
    for (int c = 0; c < 3; ++c) {
      // The first output holds all of the light, the second only the image-based part.
      EXPECT_NEAR(out[0][x * 4 + c], total[c], 2e-3 * total[c] + 1e-5) << "texel " << x << " channel " << c;
      EXPECT_NEAR(out[1][x * 4 + c], env[c], 2e-3 * env[c] + 1e-6) << "texel " << x << " channel " << c;
    }
    EXPECT_EQ(out[0][x * 4 + 3], float(t.distance));
  }
  EXPECT_EQ(out[1][0], 0.0f) << "F0 = 0 leaves no image-based specular";
  EXPECT_GT(out[1][4], 0.0f) << "F0 = 0.01 gives F90 = 0.5";
}

// The background of the deferred pass with the sky dome on: cloudy sky at a
// few directions, the sun disc, and the nebula that can replace the sky.
TEST(MainSceneTest, SkyDomeCloudsSunDiscAndNebulaMatchTheirReference) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  const V3 sun = skyReference::sunDirection();
  std::array<std::vector<float>, 4> gbuffer;
  // Every texel is sky: distance 1000, with all other layers zero.
  for (int x = 0; x < 4; ++x) {
    gbuffer[0].insert(gbuffer[0].end(), {0, 0, 0, 1000});
    for (int k = 1; k < 4; ++k) gbuffer[k].insert(gbuffer[k].end(), {0, 0, 0, 0});
  }
  // Four rising directions a quarter of the view apart; then a narrow view
  // of the sun, whose third pixel lies inside the disc and the others outside.
  struct Case {
    Camera cam;
    float cloudStrength, multiplier;
    int sunPixels;
  };
  // In the third case, at 0.3 degrees, the pixel rays are (-4, -1), (-2, -1), (0, -1) and (2, -1)
  // over a depth of 382. Only the third lies inside the disc's 0.00436 rad, at 1 / 382 = 0.0026
  // rad.
  const Case cases[] = {{lookAt({0, 0, 0}, {1, 1.2, 0.3}, 60), 1.0f, 1.0f, 0},
                        {lookAt({0, 0, 0}, {-0.4, 1.2, 1}, 60), 0.702f, 12.0502f, 0},
                        {lookAt({0, 0, 0}, sun, 0.3), 1.0f, 1.0f, 1}};
  for (const Case& c : cases) {
    setCamera(program, c.cam);
    // Location 34 turns the sky dome on, 665 sets the cloud strength and 659 the sky multiplier.
    glUniform1f(34, 1);
    glUniform1f(665, c.cloudStrength);
    glUniform3f(659, c.multiplier, c.multiplier, c.multiplier);
    const auto out = deferredOf(program, gbuffer);
    const V3 multiplier{c.multiplier, c.multiplier, c.multiplier};
    int sunPixels = 0;
    for (int x = 0; x < 4; ++x) {
      const V3 d = viewRay(c.cam, x, 0, 4, 1);
      const V3 ref = skyReference::cloudySky(d, c.cloudStrength, multiplier);
      const V3 plain = skyReference::env(d, sun, multiplier);
      // Only a ray inside the disc exceeds 1000, because the disc adds 80000.
      if (ref.x > 1000) {
        ++sunPixels;
      } else if (c.sunPixels == 0) {
        // Away from the sun, the clouds must change the sky by more than 2 percent, or the
        // comparison would not test them.
        EXPECT_GT(std::abs(ref.x - plain.x), 0.02 * plain.x) << "clouds show at pixel " << x;
      }
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[0][x * 4 + k], skyReference::channel(ref, k), 2e-3 * skyReference::channel(ref, k))
            << "pixel " << x << " channel " << k << " clouds " << c.cloudStrength;
    }
    EXPECT_EQ(sunPixels, c.sunPixels);
  }

  const skyReference::Nebula nebula{3.7, 1.3, 0.35, {0.4, 0.05, 0.1}, {0.02, 0.3, 0.05}, {0.1, 0.02, 0.5}};
  glUseProgram(program);
  // Location 570 replaces the sky with the nebula, and 571 to 576 take its parameters.
  glUniform1f(570, 1);
  glUniform1f(571, nebula.seed);
  glUniform1f(572, nebula.frequency);
  glUniform1f(573, nebula.spread);
  glUniform3f(574, nebula.a.x, nebula.a.y, nebula.a.z);
  glUniform3f(575, nebula.b.x, nebula.b.y, nebula.b.z);
  glUniform3f(576, nebula.c.x, nebula.c.y, nebula.c.z);
  setCamera(program, lookAt({0, 0, 0}, {1, -0.3, 0.4}, 90));
  const auto out = deferredOf(program, gbuffer);
  for (int x = 0; x < 4; ++x) {
    const V3 ref = skyReference::nebula(viewRay(lookAt({0, 0, 0}, {1, -0.3, 0.4}, 90), x, 0, 4, 1), nebula);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(out[0][x * 4 + k], skyReference::channel(ref, k), 5e-3 * skyReference::channel(ref, k) + 1e-6)
          << "nebula pixel " << x << " channel " << k;
  }
  // The shared program keeps these values and resetScene does not touch 570, so both switches are
  // turned off here.
  glUniform1f(570, 0);
  glUniform1f(34, 0);
}

// CPU reference of the building's distance field and of the geometry pass's
// trace, refinement and normal, in double precision.
namespace geometryReference {

// The building's four dimensions, in the order location 204 takes them.
struct Params {
  double x, y, z, w;
};

// Exact distance to a box with half-extents b centred at the origin: positive outside, negative
// inside.
double fBox(V3 p, V3 b) {
  const V3 d{std::abs(p.x) - b.x, std::abs(p.y) - b.y, std::abs(p.z) - b.z};
  const V3 outside{std::max(d.x, 0.0), std::max(d.y, 0.0), std::max(d.z, 0.0)};
  return std::sqrt(dot(outside, outside)) + std::min(std::max({d.x, d.y, d.z}), 0.0);
}

// Behaves like GLSL mod, where the result takes y's sign: glslMod(-0.03, 0.1) = 0.07, whereas
// std::fmod gives -0.03.
double glslMod(double x, double y) { return x - y * std::floor(x / y); }

double unionColumns(double a, double b, double r, double n) {
  // A point at least r away from either surface gets a plain union.
  if (!(a < r && b < r)) return std::min(a, b);
  // Column radius for n columns across the band of width r. For r = 1.012 and n = 3, cr = 1.431 /
  // 5.414 = 0.264.
  const double cr = r * std::sqrt(2.0) / ((n - 1) * 2 + std::sqrt(2.0));
  // Rotates 45 degrees so that qy runs along the seam, where the columns repeat every 2 cr.
  double qx = (a + b) * std::sqrt(0.5), qy = (b - a) * std::sqrt(0.5);
  qx -= std::sqrt(2.0) / 2 * r;
  qx += cr * std::sqrt(2.0);
  // An odd n shifts the repetition by one radius.
  if (glslMod(n, 2) == 1) qy += cr;
  qy = glslMod(qy + cr, 2 * cr) - cr;
  return std::min({std::hypot(qx, qy) - cr, qx, a, b});
}

double building(V3 p, const Params& s) {
  // Folding by abs and ordering x ≤ z makes the field mirror-symmetric about each coordinate plane
  // and symmetric under swapping x and z.
  V3 q{std::abs(p.x), std::abs(p.y), std::abs(p.z)};
  if (q.x > q.z) std::swap(q.x, q.z);
  // Two crossing boxes, the second with its x and z extents swapped. With the show's values they
  // are (0.303, 2.236, 1.315) and the taller (1.315, 3.375, 0.303), joined by columns over r =
  // 1.012.
  return unionColumns(fBox(q, {s.x, s.y, s.z}), fBox(q, {s.z, s.w, s.x}), std::abs(s.x - s.z), 3);
}

// A window where every coordinate within its 0.1 cell is at most 0.025.
bool window(V3 p) {
  // Each coordinate's position in its cell runs from -0.05 to 0.05 and counts as window only up to
  // 0.025. So c = 0.03 (position 0.03) is no window, while c = 0.07 (position -0.03) is.
  for (double c : {p.x, p.y, p.z})
    if (20 * (glslMod(c + 0.05, 0.1) - 0.05) > 0.5) return false;
  return true;
}

// How close p lies to a window edge, in cell coordinates.
double windowEdgeMargin(V3 p) {
  double margin = 1;
  for (double c : {p.x, p.y, p.z}) {
    const double local = glslMod(c + 0.05, 0.1) - 0.05;
    // Distance to the 0.025 threshold or to the cell's wrap at ±0.05, the two places where the
    // window flag flips.
    margin = std::min({margin, std::abs(local - 0.025), 0.05 - std::abs(local)});
  }
  return margin;
}

struct Hit {
  // borderline marks rays whose decision lies within 2 percent of a threshold, where rounding may
  // settle it either way. rejected marks candidates dropped for too large an error.
  bool surface = false, ground = false, borderline = false, rejected = false;
  double distance = 1000;
  V3 p{}, n{}, shadingNormal{};
  double gradientError = 0;
};

Hit trace(V3 o, V3 d, double pixelRadius, const Params& s, double ground, int numSteps) {
  Hit hit;
  // The march starts at 0.001, or at the ground if that is nearer.
  double nearSphere = 0.001, tGround = 99999999.0;
  if (d.y < 0) {
    tGround = (o.y - ground) / -d.y;
    nearSphere = std::min(nearSphere, tGround);
  }
  // The ground ends every march that reaches it, and far = 1000 bounds the rest.
  const double maxTrace = tGround, far = 1000, maxError = 10;
  double t = nearSphere, candidate = nearSphere, candidateError = 99999999.0;
  auto near = [&](double a, double b) { return std::abs(a - b) < 0.02 * b; };
  bool returned = false;
  for (int k = 0; k < numSteps; ++k) {
    // error is the distance bound as a fraction of the ray length, so it can be compared with the
    // pixel footprint.
    const double signedRadius = building(o + d * t, s), error = std::abs(signedRadius) / t;
    if (near(error, pixelRadius)) hit.borderline = true;
    // The best point so far is kept, even when the loop ends by running out of steps.
    if (error < candidateError) candidate = t, candidateError = error;
    // A point counts as a hit once its error falls below one footprint.
    if (error < pixelRadius || t > far) break;
    t += signedRadius;
    if (t >= maxTrace) {
      // Reaching the ground gives its distance and sets returned, so the rejection below does not
      // apply.
      candidate = maxTrace, candidateError = 0, returned = true;
      break;
    }
    if (t > far) {
      candidate = far, candidateError = 0;
      break;
    }
  }
  // A best error above ten footprints is no hit, and the candidate becomes the nearer of the
  // ground and far distances.
  if (!returned && candidateError > pixelRadius * maxError) {
    hit.rejected = true;
    if (near(candidateError, pixelRadius * maxError)) hit.borderline = true;
    candidate = std::min(far, maxTrace), candidateError = 0;
  }
  // The candidate counts as ground when it lies within 1e-4, relative, of the ground distance.
  hit.ground = std::abs(candidate - tGround) / candidate < 0.0001;
  hit.distance = candidate;
  if (!(candidate < far) || hit.ground) return hit;
  hit.surface = true;
  // Refinement along the ray, then the unnormalised central differences.
  V3 p = o + d * candidate;
  double error = candidateError;
  for (int k = 0; k < 3; ++k) {
    // Each of three steps moves along the ray by the field minus the current error, then resets
    // the error to the footprint at the new distance.
    p = p - d * (error - building(p, s));
    error = pixelRadius * std::sqrt(dot(p - o, p - o));
  }
  hit.p = p;
  hit.distance = std::sqrt(dot(p - o, p - o));
  // The difference step is at least 1e-4 and grows with both the error and the footprint.
  const double e = std::max({0.0001, std::abs(error) * 0.1, candidate * pixelRadius});
  const V3 n{building(p + V3{e, 0, 0}, s) - building(p - V3{e, 0, 0}, s),
             building(p + V3{0, e, 0}, s) - building(p - V3{0, e, 0}, s),
             building(p + V3{0, 0, e}, s) - building(p - V3{0, 0, e}, s)};
  const double length = std::sqrt(dot(n, n));
  // An exact distance field has a gradient of unit length, so the unnormalised differences have
  // length 2e. gradientError measures how far the length strays from that, which it does at seams
  // and corners.
  hit.gradientError = length - 2 * e;
  // A degenerate gradient shorter than e / 2 falls back to (1, 0, 0).
  hit.n = length > 0.5 * e ? n * (1 / length) : V3{1, 0, 0};
  // With no height map the shading normal is the normal, turned towards the
  // viewer where it faces away.
  hit.shadingNormal = hit.n;
  // Subtracting 1.01 times the along-view part leaves n·d at -0.01 times its old value, so the
  // turned normal faces the viewer slightly.
  if (dot(hit.n, d) > 0) hit.shadingNormal = normalize(hit.n - d * (1.01 * dot(hit.n, d)));
  return hit;
}

}  // namespace geometryReference

// The show's building seen across the seam of its two wings, where the
// columns join them, and up its taller wing: stored distance, normal,
// windows and edge roughness of every pixel against the CPU trace. A tight
// step budget makes the rays that skim past the walls run out of steps, and
// the tracer must reject those whose best error stays above ten footprints.
TEST(MainSceneTest, BuildingGeometryMatchesACpuTrace) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  const geometryReference::Params params{0.303, 2.236, 1.315, 3.375};
  struct Case {
    Camera cam;
    int steps;
  };
  // The first and third cases share a view across the seam; the third cuts the step budget to 12.
  const Case cases[] = {{lookAt({3.2, 2.4, 4.1}, {0.6, 1.6, 0.7}, 60), 80},
                        {lookAt({-4.5, 1.0, 1.5}, {0, 3.0, 0.3}, 60), 80},
                        {lookAt({3.2, 2.4, 4.1}, {0.6, 1.6, 0.7}, 60), 12}};
  const int w = 48, h = 32;
  Targets targets(w, h);
  // tan 30° / 32 = 0.018, computed with 3.1415 for pi.
  const double pixelRadius = std::tan(0.5 * 3.1415 * 60 / 180) / h;
  for (const Case& c : cases) {
    resetScene(program);
    setCamera(program, c.cam);
    glUniform1f(1023, 2);
    // The ground lies far below, so within 1000 only the building stops the rays.
    glUniform1f(53, -100);
    glUniform4f(204, params.x, params.y, params.z, params.w);
    // Location 201 sets the building's albedo, and its red value of 0.25 is checked below.
    glUniform3f(201, 0.25f, 0.5f, 0.75f);
    // Location 10 sets the GPU trace's step budget.
    glUniform1f(10, float(c.steps));
    targets.draw(program);
    const auto colorDepth = targets.read(0), normalMetallic = targets.read(1), emissiveRoughness = targets.read(2),
               geometric = targets.read(3);
    int surfaces = 0, windows = 0, rough = 0, rejected = 0, turned = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const V3 d = viewRay(c.cam, x, y, w, h);
        const auto hit = geometryReference::trace(c.cam.pos, d, pixelRadius, params, -100, c.steps);
        // Borderline rays are skipped, since float and double could settle them differently.
        if (hit.borderline) continue;
        const std::string at = std::to_string(x) + "," + std::to_string(y) + " steps " + std::to_string(c.steps);
        const float* cd = pixel(colorDepth, w, x, y);
        if (!hit.surface) {
          rejected += hit.rejected;
          // A miss stores the ground, far or rejected distance, capped at 1000.
          EXPECT_NEAR(cd[3], std::min(hit.distance, 1000.0), 1e-4 * hit.distance) << at;
          continue;
        }
        ++surfaces;
        // Refined hits agree to 2e-4 relative. Attachment 3 holds the geometric normal, and
        // attachment 1 the shading normal with the window flag in its fourth channel.
        EXPECT_NEAR(cd[3], hit.distance, 2e-4 * hit.distance) << at;
        EXPECT_NEAR(cd[0], 0.25f, 1e-6) << at;
        const float* n = pixel(geometric, w, x, y);
        const float* sn = pixel(normalMetallic, w, x, y);
        EXPECT_NEAR(n[0], hit.n.x, 2e-3) << at;
        EXPECT_NEAR(n[1], hit.n.y, 2e-3) << at;
        EXPECT_NEAR(n[2], hit.n.z, 2e-3) << at;
        EXPECT_NEAR(sn[0], hit.shadingNormal.x, 2e-3) << at;
        EXPECT_NEAR(sn[1], hit.shadingNormal.y, 2e-3) << at;
        EXPECT_NEAR(sn[2], hit.shadingNormal.z, 2e-3) << at;
        turned += dot(hit.n, d) > 0;
        // Edge roughness grows with the gradient error: 0.1 gives 0.35, and 0.2 or more gives 0.7.
        const double edge = 0.7 * std::clamp(std::abs(hit.gradientError) * 5, 0.0, 1.0);
        rough += edge > 0.01;
        // Points within 2e-3 of a window edge could flip both flag and roughness, so only their
        // normals are checked.
        if (geometryReference::windowEdgeMargin(hit.p) < 2e-3) continue;
        const bool window = geometryReference::window(hit.p);
        windows += window;
        EXPECT_EQ(sn[3], window ? 1.0f : 0.0f) << at << " window";
        // Roughness is 0 on windows and 0.85 elsewhere, unless the edge value is larger.
        EXPECT_NEAR(pixel(emissiveRoughness, w, x, y)[3], std::max(window ? 0.0 : 0.85, edge), 2e-3) << at;
      }
    // At least a sixth of the 1536 pixels must be building, and at least a tenth of those must be
    // windows.
    EXPECT_GT(surfaces, w * h / 6);
    EXPECT_GT(windows, surfaces / 10);
    if (c.steps < 80) {
      // The short budget must make more than 10 rays fail the ten-footprint test.
      EXPECT_GT(rejected, 10) << "the fixture skims the walls";
    }
    if (c.steps == 80) {
      EXPECT_GT(rough, 5) << "the seams roughen";
    }
    EXPECT_GT(turned, 0) << "some silhouette normals face away and are turned";
  }
}

// The bumped ground close up: its shading normal is the plane's normal
// tilted by the screen-space gradient of the material's height (fine
// derivatives: differences within each pair of pixels of a 2x2 quad), where
// the distance varies slowly enough across the pixel.
TEST(MainSceneTest, GroundShadingNormalFollowsTheHeightMap) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  resetScene(program);
  // Near the origin, where the noise's float arguments are small, looking
  // away from a building shrunk to a speck.
  const Camera cam = lookAt({0.6, 0.25, 0.6}, {0.75, 0, 0.75}, 60);
  setCamera(program, cam);
  const double bump = 1.5;
  glUniform1f(1023, 2);
  // Setting all four dimensions to 0.01 shrinks the building.
  glUniform4f(204, 0.01f, 0.01f, 0.01f, 0.01f);
  // Location 208 sets the bump strength and 205 the ground's material colour.
  glUniform1f(208, float(bump));
  glUniform3f(205, 0.3f, 0.2f, 0.1f);
  const int w = 32, h = 16;
  Targets targets(w, h);
  targets.draw(program);
  const auto normalMetallic = targets.read(1), geometric = targets.read(3);
  // Hit points, distances and heights at every pixel centre.
  std::vector<V3> position(w * h);
  std::vector<double> distance(w * h), height(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const V3 d = viewRay(cam, x, y, w, h);
      ASSERT_LT(d.y, 0.0);
      // resetScene leaves the ground at y = 0, so t is the camera's height divided by -d.y.
      const double t = cam.pos.y / -d.y;
      position[y * w + x] = cam.pos + d * t;
      distance[y * w + x] = t;
      // The reference height: fpn of 200 × position, scaled by bump × 0.01 and by the square root
      // of the ray's downward slope.
      height[y * w + x] = skyReference::fpn(position[y * w + x] * 200) * bump * 0.01 * std::sqrt(-d.y);
    }
  int tilted = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // x0 and y0 are the even corner of the pixel's 2 × 2 quad. The differences are taken within
      // the pixel's own row pair and column pair, as fine derivatives are.
      const int x0 = x & ~1, y0 = y & ~1, k = y * w + x;
      const int left = y * w + x0, below = y0 * w + x;
      const V3 dpdx = position[left + 1] - position[left], dpdy = position[below + w] - position[below];
      const double dhdx = height[left + 1] - height[left], dhdy = height[below + w] - height[below];
      const double dtdx = distance[left + 1] - distance[left], dtdy = distance[below + w] - distance[below];
      // The relative change of distance across the pair. Above 0.05 the shading normal stays flat.
      const double spread = std::max(std::abs(dtdx), std::abs(dtdy)) / distance[k];
      const std::string at = std::to_string(x) + "," + std::to_string(y);
      EXPECT_NEAR(pixel(geometric, w, x, y)[1], 1.0f, 1e-6) << at;
      // Pixels within 0.002 of that threshold are skipped, since rounding decides them.
      if (std::abs(spread - 0.05) < 0.002) continue;
      const V3 n{0, 1, 0};
      V3 expected = n;
      if (spread <= 0.05) {
        const V3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
        // The surface gradient of the height, built from the position and height differences and
        // divided by the parallelogram's determinant.
        const V3 g = (r1 * dhdx + r2 * dhdy) * (1 / dot(dpdx, r1));
        V3 tiltedNormal = normalize(n - g);
        const double cosine = dot(tiltedNormal, n);
        // A tilt past the limit is pulled halfway back towards the plane's normal. Tilts within
        // 2e-3 of the limit are skipped.
        if (std::abs(cosine - std::acos(2 * M_PI / 8)) < 2e-3) continue;
        if (cosine < std::acos(2 * M_PI / 8)) tiltedNormal = (n + normalize(tiltedNormal - n * cosine)) * 0.5;
        expected = normalize(tiltedNormal);
        tilted += expected.y < 0.999;
      }
      const float* sn = pixel(normalMetallic, w, x, y);
      EXPECT_NEAR(sn[0], expected.x, 2e-3) << at;
      EXPECT_NEAR(sn[1], expected.y, 2e-3) << at;
      EXPECT_NEAR(sn[2], expected.z, 2e-3) << at;
    }
  // More than 128 of the 512 pixels must tilt measurably.
  EXPECT_GT(tilted, w * h / 4) << "the bumps tilt many normals";
}

// Rays blended between perspective and orthographic meet the ground where
// the blended origin and the blended, unnormalised direction say; the
// fragment depth is that of a 0.01 .. 10000 projection of the distance
// along the view.
TEST(MainSceneTest, OrthographicBlendAndFragmentDepthFollowTheRay) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = sceneProgram();
  ASSERT_NE(program, 0u);
  const Camera cam = lookAt({2, 3, 6}, {0, 0.5, 0}, 50);
  const int w = 24, h = 12;
  Targets targets(w, h);
  targets.addDepth();
  // A blend of 1.3 carries the origin beyond the orthographic one, while the direction blend stops
  // at 1.
  for (const double ortho : {0.0, 0.4, 1.0, 1.3}) {
    resetScene(program);
    setCamera(program, cam);
    glUniform1f(1023, 2);
    glUniform1f(42, 1);
    glUniform1f(53, 0.2f);
    glUniform1f(44, float(ortho));
    // Location 44 sets the blend, and 45 the orthographic view size, here 30.
    glUniform1f(45, 30);
    targets.draw(program);
    const auto colorDepth = targets.read(0);
    const auto depth = targets.readDepth();
    const V3 u = cross(cam.dir, cam.up);
    // Half the orthographic view per screen unit: 0.5 × tan 25° × 30 = 6.99.
    const double s = 0.5 * std::tan(0.5 * 3.1415 * cam.fov / 180) * 30;
    // The terms of a standard OpenGL perspective projection with near 0.01 and far 10000.
    const double near = 0.01, far = 10000, A = -(far + near) / (far - near), B = -2 * far * near / (far - near);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double scx = (-1.0 + (2.0 * x + 1.0) / w) * w / h - 1.0 / h, scy = -1.0 + (2.0 * y + 1.0) / h - 1.0 / h;
        const V3 orthoOrigin = cam.pos + normalize(u) * (s * scx) + normalize(cam.up) * (s * scy);
        const V3 o = cam.pos + (orthoOrigin - cam.pos) * ortho;
        const double blend = std::min(ortho, 1.0);
        // The direction is blended but not renormalised, so t is measured in units of that shorter
        // vector.
        const V3 d = viewRay(cam, x, y, w, h) + (normalize(cam.dir) - viewRay(cam, x, y, w, h)) * blend;
        const std::string at = std::to_string(x) + "," + std::to_string(y) + " ortho " + std::to_string(ortho);
        if (d.y >= 0) continue;
        // Orthographic rays that start below the ground meet it behind them.
        const double t = (o.y - 0.2) / -d.y;
        // Hits nearer than 0.01, or at 1000 and beyond, are not compared.
        if (t <= 0.01 || t >= 1000) continue;
        EXPECT_NEAR(pixel(colorDepth, w, x, y)[3], t, 1e-4 * t) << at;
        // z is the hit's distance along the view axis, the value the projection uses.
        const double z = dot(o + d * t - cam.pos, cam.dir);
        // Window depth from normalised device coordinates. At z = 10 it is about 0.999, which is
        // why the check compares 1 - depth.
        const double expected = 0.5 * (-A * z + B) / z + 0.5;
        // Near 1 the depth carries the float rounding of its last few bits.
        EXPECT_NEAR(1 - depth[y * w + x], 1 - expected, 1e-3 * (1 - expected) + 3e-7) << at;
      }
  }
}

}  // namespace
