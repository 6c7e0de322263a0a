// Pixel probes of the post-processing programs against CPU references of
// their formulas, on small targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

using Pixels = std::vector<float>;

GLuint buildPass(const char* fragment) {
  return buildProbeProgram({{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")},
                            {GL_FRAGMENT_SHADER, stageFile(fragment)}});
}

GLuint buildScopes() {
  return buildProbeProgram({{GL_VERTEX_SHADER, stageFile("00_Scopes.vert.glsl")},
                            {GL_GEOMETRY_SHADER, stageFile("00_Scopes.geom.glsl")},
                            {GL_FRAGMENT_SHADER, stageFile("00_Scopes.frag.glsl")}});
}

// Leaves a spare unit active, since the probe harness and texture creation
// bind on whichever unit is active.
const GLenum spareUnit = GL_TEXTURE15;

void bindTexture(int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(spareUnit);
}

// Deterministic pseudo-random values in [lo, hi).
struct Lcg {
  uint32_t state;
  float next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  }
};

Pixels randomPicture(int w, int h, uint32_t seed, float maxColour, float minAlpha, float maxAlpha) {
  Lcg rng{seed};
  Pixels px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t k = 0; k < px.size(); k += 4) {
    for (int c = 0; c < 3; ++c) px[k + c] = rng.next(0.0f, maxColour);
    px[k + 3] = rng.next(minAlpha, maxAlpha);
  }
  return px;
}

// A texture whose mip level k is filled with colours[k].
GLuint makeLevelTexture(int size, const std::vector<std::array<float, 4>>& colours) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (std::size_t level = 0; level < colours.size(); ++level) {
    const int s = std::max(1, size >> level);
    Pixels px;
    for (int k = 0; k < s * s; ++k) px.insert(px.end(), colours[level].begin(), colours[level].end());
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA32F, s, s, 0, GL_RGBA, GL_FLOAT, px.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(colours.size()) - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

std::size_t at(int w, int x, int y) { return (static_cast<std::size_t>(y) * w + x) * 4; }

TEST(PostProgramsTest, EveryPostProgramBuilds) {
  ASSERT_TRUE(useHeadlessGl());
  for (const char* fragment :
       {"09_BlendModes.frag.glsl", "13_BokehFirstPass.frag.glsl", "14_BokehSecondPass.frag.glsl",
        "17_PostMixer.frag.glsl", "20_BloomPyramid.frag.glsl", "21_BloomCombine.frag.glsl",
        "25_AlphaMix.frag.glsl", "26_MotionBlur.frag.glsl", "35_TemporalAa.frag.glsl", "36_ColorGrade.frag.glsl"})
    EXPECT_NE(buildPass(fragment), 0u) << fragment;
  EXPECT_NE(buildScopes(), 0u);
}

// CPU reference of the grade up to (not including) the dither.
struct Grade {
  std::array<float, 3> lift{1, 1, 1}, gamma{1, 1, 1}, gain{1, 1, 1};
  float saturation = 1, liftSaturation = 1, gammaSaturation = 1, gainSaturation = 1;
  std::array<float, 3> overlayA{1, 1, 1}, overlayB{1, 1, 1};
  float overlayAngle = 0, overlayStrength = 0, vignetteOffset = 0, vignetteExponent = 0;

  void send() const {
    glUniform3fv(900, 1, lift.data());
    glUniform3fv(901, 1, gamma.data());
    glUniform3fv(902, 1, gain.data());
    glUniform1f(903, saturation);
    glUniform1f(992, liftSaturation);
    glUniform1f(993, gammaSaturation);
    glUniform1f(994, gainSaturation);
    glUniform3fv(929, 1, overlayA.data());
    glUniform3fv(930, 1, overlayB.data());
    glUniform1f(931, overlayAngle);
    glUniform1f(932, overlayStrength);
    glUniform1f(807, vignetteOffset);
    glUniform1f(808, vignetteExponent);
  }

  std::array<double, 3> apply(const float* in, double u, double v) const {
    auto tone = [](double c) { return (c * (0.15 * c + 0.064) + 0.025) / (c * (0.15 * c + 0.4) + 0.25) - 0.1; };
    const double e = std::pow(20.0, vignetteExponent);
    const double sx = std::abs((u - 0.5) * 2 * vignetteOffset), sy = std::abs((v - 0.5) * 2 * vignetteOffset);
    const double vignette = std::max(0.0, 1 - std::pow(sx, e) - std::pow(sy, e));
    std::array<double, 3> c;
    for (int k = 0; k < 3; ++k) {
      const double x = std::clamp(tone(in[k]) / tone(8.0) * vignette, 0.0, 1.0);
      const double l = (lift[k] - 1) * 0.2;
      c[k] = std::pow(std::clamp(gain[k] * x + l * (1 - gain[k] * x), 0.0, 1.0), 1.0 / gamma[k]);
    }
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double s = saturation * (liftSaturation * std::clamp(1 - 2 * luma, 0.0, 1.0) +
                                   gammaSaturation * std::clamp(1 - 2 * std::abs(0.5 - luma), 0.0, 1.0) +
                                   gainSaturation * std::clamp(2 * luma - 1, 0.0, 1.0));
    const double sign = overlayStrength > 0 ? 1.0 : overlayStrength < 0 ? -1.0 : 0.0;
    const double g = std::clamp(sign * (std::cos(overlayAngle) * (u * 2 - 1) + std::sin(overlayAngle) * (v * 2 - 1)), -1.0, 1.0);
    for (int k = 0; k < 3; ++k) {
      const double x = std::clamp(luma + s * (c[k] - luma), 0.000001, 0.9999);
      const double tint = overlayA[k] + (overlayB[k] - overlayA[k]) * (0.5 + 0.5 * g);
      const double overlaid = x + (std::pow(x, 1 / tint) - x) * std::abs(overlayStrength);
      c[k] = std::pow(overlaid, 1 / 2.2);
    }
    return c;
  }
};

// The dither adds 1.4 * (d - 1 + 0.5 * saturate(128 c)) / 64 with one d in
// 0..1 per pixel; recovering d from each channel checks everything else.
TEST(PostProgramsTest, ColorGradeMatchesItsReferenceUpToOneDitherValuePerPixel) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("36_ColorGrade.frag.glsl");
  ASSERT_NE(program, 0u);
  Grade shipped;
  shipped.lift = {1.05f, 1.0f, 0.9f};
  shipped.gamma = {1.1f, 1.0f, 0.85f};
  shipped.gain = {1.2f, 0.95f, 1.0f};
  shipped.saturation = 0.729f;
  shipped.liftSaturation = 1.3f;
  shipped.gammaSaturation = 0.8f;
  shipped.gainSaturation = 1.1f;
  shipped.overlayA = {1, 0.355579f, 0.355579f};
  shipped.overlayB = {0.320422f, 0.70528f, 1};
  shipped.overlayAngle = -4.072f;
  shipped.overlayStrength = 0.225f;
  shipped.vignetteOffset = -0.797f;
  shipped.vignetteExponent = 0.512f;
  const int w = 32, h = 16;
  const Pixels picture = randomPicture(w, h, 7, 6.0f, 1.0f, 1.0f);
  GLuint input = makeFloatTexture(w, h, picture);
  for (const Grade& grade : {Grade{}, shipped}) {
    glUseProgram(program);
    grade.send();
    glUniform1i(100, 17);
    bindTexture(0, input);
    const Pixels out = renderProbe(program, w, h);
    float lowest = 1, highest = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = at(w, x, y);
        const auto ref = grade.apply(&picture[i], (x + 0.5) / w, (y + 0.5) / h);
        float d[3];
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<float>((out[i + k] - ref[k]) * 64 / 1.4 + 1 - 0.5 * std::clamp(128 * ref[k], 0.0, 1.0));
        EXPECT_NEAR(d[0], d[1], 0.01) << x << "," << y;
        EXPECT_NEAR(d[0], d[2], 0.01) << x << "," << y;
        EXPECT_GE(d[0], -0.01f);
        EXPECT_LE(d[0], 1.01f);
        EXPECT_EQ(out[i + 3], 1.0f);
        lowest = std::min(lowest, d[0]);
        highest = std::max(highest, d[0]);
      }
    EXPECT_GT(highest - lowest, 0.5f) << "the dither varies from pixel to pixel";
  }
}

TEST(PostProgramsTest, TwoLayerMixesMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint blend = buildPass("09_BlendModes.frag.glsl"), alphaMix = buildPass("25_AlphaMix.frag.glsl");
  ASSERT_NE(blend, 0u);
  ASSERT_NE(alphaMix, 0u);
  const int w = 4, h = 4;
  const Pixels a = randomPicture(w, h, 1, 1.0f, 0.0f, 1.0f), b = randomPicture(w, h, 2, 1.0f, 0.0f, 1.0f);
  bindTexture(0, makeFloatTexture(w, h, a));
  bindTexture(1, makeFloatTexture(w, h, b));
  struct Case {
    float mode, amount;
  };
  for (const Case c : {Case{0, 0.7f}, Case{0.9f, 0.3f}, Case{6, 0.0f}, Case{6, 0.8f}, Case{13, 0.5f}, Case{-1, 0.5f}}) {
    glUseProgram(blend);
    glUniform1f(100, c.mode);
    glUniform1f(101, c.amount);
    const Pixels out = renderProbe(blend, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float* t1 = &a[at(w, x, y)];
        const float* t2 = &b[at(w, x, h - 1 - y)];  // the second layer is read upside down
        for (int k = 0; k < 4; ++k) {
          float expected = 1;
          if (c.mode >= 0 && c.mode < 1 && k < 3) expected = t1[k] + (t2[k] - t1[k]) * c.amount * t2[3];
          if (c.mode == 6 && k < 3) expected = std::min(t1[k], t2[k]);
          EXPECT_NEAR(out[at(w, x, y) + k], expected, 1e-5) << "mode " << c.mode << " at " << x << "," << y;
        }
      }
  }
  glUseProgram(alphaMix);
  glUniform1f(200, 0.25f);
  const Pixels mixed = renderProbe(alphaMix, w, h);
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_NEAR(mixed[i], a[i] * 0.75f + b[i] * 0.25f, 1e-5);
}

TEST(PostProgramsTest, BloomPyramidSamplesTheLevelAboveInPassZeroAndItsOwnInPassOne) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("20_BloomPyramid.frag.glsl");
  ASSERT_NE(program, 0u);
  std::vector<std::array<float, 4>> levels;
  for (int k = 0; k < 6; ++k) levels.push_back({0.1f * (k + 1), 0.05f * k, 0.0f, 0.5f});
  GLuint pyramid = makeLevelTexture(32, levels);
  bindTexture(0, pyramid);
  struct Case {
    int level, pass, sampled;
  };
  for (const Case c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{1, 0, 0}, Case{3, 0, 2}, Case{3, 1, 3}, Case{5, 1, 5}}) {
    glUseProgram(program);
    glUniform1i(750, c.level);
    glUniform1i(751, c.pass);
    glUniform2f(1000, 1.0f / 8, 1.0f / 8);
    const Pixels out = renderProbe(program, 8, 8);
    EXPECT_NEAR(out[at(8, 3, 5) + 0], levels[c.sampled][0], 1e-5) << c.level << "/" << c.pass;
    EXPECT_NEAR(out[at(8, 3, 5) + 1], levels[c.sampled][1], 1e-5) << c.level << "/" << c.pass;
    EXPECT_EQ(out[at(8, 3, 5) + 3], 1.0f);
  }

  // One bright texel spreads as a Gaussian of sigma 2.4 above level 0; at
  // sample level 0 every tap is also weighted by 1 / (1 + luma).
  const int w = 32;
  Pixels line(static_cast<std::size_t>(w) * 4, 0.0f);
  line[16 * 4 + 0] = 4.0f;
  bindTexture(0, makeFloatTexture(w, 1, line));
  glUseProgram(program);
  glUniform1i(750, 1);
  glUniform1i(751, 0);
  glUniform2f(1000, 1.0f / w, 1.0f);
  const Pixels out = renderProbe(program, w, 1);
  const double sigma = 2.4, hot = 1.0 / (1.0 + 0.2126 * 4.0);
  for (int x = 8; x < 25; ++x) {
    double weightSum = 0, value = 0;
    for (int i = -8; i <= 8; ++i) {
      const double weight = std::exp(-i * i / (2 * sigma * sigma));
      const bool onHot = x + i == 16;
      weightSum += weight * (onHot ? hot : 1.0);
      if (onHot) value = weight * hot * 4.0;
    }
    EXPECT_NEAR(out[x * 4], value / weightSum, 1e-5) << x;
  }
}

TEST(PostProgramsTest, BloomCombineAddsTintedLevelsToThePicture) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("21_BloomCombine.frag.glsl");
  ASSERT_NE(program, 0u);
  std::vector<std::array<float, 4>> levels;
  for (int k = 0; k < 8; ++k) levels.push_back({0.1f * (k + 1), 1.0f - 0.1f * k, 0.3f, 1.0f});
  bindTexture(1, makeLevelTexture(128, levels));
  bindTexture(0, makeFloatTexture(1, 1, {0.2f, 0.4f, 0.6f, 7.0f}));
  glUseProgram(program);
  glUniform1f(202, 0.5f);
  glUniform1f(204, 1.5f);
  glUniform1f(205, 0.2f);
  const Pixels out = renderProbe(program, 4, 4);
  const double tau = 2 * 3.14159265;
  std::array<double, 3> bloom{};
  double weightSum = 0;
  for (int i = 0; i < 8; ++i) {
    const double weight = std::pow(i + 1.0, 1.5), x = 2.0 * i;
    const double tint[3] = {std::sin(x), std::sin(x + tau / 3), std::sin(x - tau / 3)};
    for (int k = 0; k < 3; ++k) bloom[k] += levels[i][k] * weight * (1 + 0.2 * tint[k]);
    weightSum += weight;
  }
  const float raw[4] = {0.2f, 0.4f, 0.6f, 7.0f};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[at(4, 1, 2) + k], raw[k] + 0.5 * bloom[k] / weightSum, 1e-5) << k;
  EXPECT_EQ(out[at(4, 1, 2) + 3], 7.0f) << "alpha passes through";
}

void sendBokeh(float aperture, float focus, float maxSize, float fudge, int w, int h) {
  glUniform1f(9, aperture);
  glUniform1f(10, focus);
  glUniform1f(11, maxSize);
  glUniform1f(12, fudge);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
}

TEST(PostProgramsTest, BokehWithMaxSizeOneCopiesItsInput) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint first = buildPass("13_BokehFirstPass.frag.glsl");
  ASSERT_NE(first, 0u);
  const int w = 16, h = 8;
  const Pixels picture = randomPicture(w, h, 3, 4.0f, 0.5f, 30.0f);
  bindTexture(0, makeFloatTexture(w, h, picture));
  glUseProgram(first);
  sendBokeh(3, 2, 1, 2, w, h);
  EXPECT_EQ(renderProbe(first, w, h), picture);
}

// The passes carry colour * coc and divide it out again, so a picture of one
// colour stays that colour however strongly its distances blur it.
TEST(PostProgramsTest, BokehPassesKeepAFlatColourAndBlurAnEdge) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint first = buildPass("13_BokehFirstPass.frag.glsl"), second = buildPass("14_BokehSecondPass.frag.glsl");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  const int w = 48, h = 24;
  auto run = [&](const Pixels& picture) {
    bindTexture(0, makeFloatTexture(w, h, picture));
    glUseProgram(first);
    sendBokeh(8, 2, 10, 2, w, h);
    const std::vector<GLuint> half = renderToTextures(first, w, h, 2);
    bindTexture(0, half[0]);
    bindTexture(1, half[1]);
    bindTexture(2, 0);
    glUseProgram(second);
    sendBokeh(8, 2, 10, 2, w, h);
    return renderProbe(second, w, h);
  };
  Pixels flat = randomPicture(w, h, 4, 1.0f, 0.5f, 40.0f);
  for (std::size_t i = 0; i < flat.size(); i += 4) {
    flat[i] = 0.3f;
    flat[i + 1] = 0.6f;
    flat[i + 2] = 0.9f;
  }
  const Pixels out = run(flat);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    ASSERT_NEAR(out[i], 0.3f, 1e-4) << i / 4;
    ASSERT_NEAR(out[i + 1], 0.6f, 1e-4) << i / 4;
    ASSERT_NEAR(out[i + 2], 0.9f, 1e-4) << i / 4;
  }

  // A far-away (blurred) vertical edge: white on the right spreads left.
  Pixels edge(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      edge[at(w, x, y)] = x >= w / 2 ? 1.0f : 0.0f;
      edge[at(w, x, y) + 3] = 20.0f;
    }
  const Pixels blurred = run(edge);
  const float left = blurred[at(w, w / 2 - 3, h / 2)], right = blurred[at(w, w / 2 + 2, h / 2)];
  EXPECT_GT(left, 0.05f) << "light reaches across the edge";
  EXPECT_LT(right, 0.95f);
  EXPECT_GT(right, left);
  writeProbePng(BRANTIVO_BUILD_DIR "/post-bokehEdge.png", w, h, blurred);
}

struct Camera {
  std::array<float, 3> pos, dir, up;
};

void sendMotionBlurCameras(const Camera& now, const Camera& before, float fov, int w, int h) {
  glUniform3fv(1, 1, now.pos.data());
  glUniform3fv(2, 1, now.dir.data());
  glUniform3fv(3, 1, now.up.data());
  glUniform1f(4, fov);
  glUniform3fv(11, 1, before.pos.data());
  glUniform3fv(12, 1, before.dir.data());
  glUniform3fv(13, 1, before.up.data());
  glUniform2f(1000, 1.0f / w, 1.0f / h);
}

TEST(PostProgramsTest, MotionBlurFollowsTheCameraAndIsStillForAStillCamera) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("26_MotionBlur.frag.glsl");
  ASSERT_NE(program, 0u);
  const int w = 64, h = 16;
  const Pixels picture = randomPicture(w, h, 5, 3.0f, 1.0f, 50.0f);
  GLuint input = makeFloatTexture(w, h, picture);
  bindTexture(0, input);
  const float s = 1.0f / std::sqrt(3.0f);
  const Camera tilted{{1, 2, 3}, {s, -s, -s}, {0.0f, std::sqrt(0.5f), -std::sqrt(0.5f)}};
  struct Case {
    float shutter, debug;
  };
  for (const Case c : {Case{1, 0}, Case{0.4f, 0.064f}}) {
    glUseProgram(program);
    sendMotionBlurCameras(tilted, tilted, 60, w, h);
    glUniform1f(20, c.shutter);
    glUniform1f(991, c.debug);
    const Pixels out = renderProbe(program, w, h);
    // Rounding in the reprojection moves samples by a hair of a pixel.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], picture[i], 1e-4 * std::max(1.0f, picture[i])) << i;
  }

  // The camera moved right by dx since the last frame: at distance D a point
  // in the middle of the screen was dx / (D tan 30) * 0.5 / aspect further
  // right in texcoord. Travelling 20 pixels puts the samples at pixel centres
  // 32.5 + 20 * (0.45, 0.35, ..., -0.45), two of them right of x = 38, where
  // the picture is white. The motion is limited to 100 in units of the
  // aspect-scaled screen times the resolution, which is 160 for 40 pixels:
  // those become 25 pixels, and three samples land on white.
  Pixels step(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      step[at(w, x, y)] = x >= 38 ? 1.0f : 0.0f;
      step[at(w, x, y) + 3] = 10.0f;
    }
  bindTexture(0, makeFloatTexture(w, h, step));
  struct Expect {
    float pixels, shutter, debug, white;
  };
  for (const Expect e : {Expect{20, 1, 0, 0.2f}, Expect{40, 1, 0, 0.3f}, Expect{20, 1, 1, 0.0f}, Expect{20, 0, 0, 0.0f}}) {
    const float dx = e.pixels / w * 2 * 10 * std::tan(3.14159265f / 6) * (float(w) / h);
    const Camera now{{dx, 1, 5}, {0, 0, -1}, {0, 1, 0}}, before{{0, 1, 5}, {0, 0, -1}, {0, 1, 0}};
    glUseProgram(program);
    sendMotionBlurCameras(now, before, 60, w, h);
    glUniform1f(20, e.shutter);
    glUniform1f(991, e.debug);
    const Pixels out = renderProbe(program, w, h);
    EXPECT_NEAR(out[at(w, 32, 8)], e.white, 1e-3) << e.pixels << " pixels, shutter " << e.shutter << " debug " << e.debug;
    EXPECT_NEAR(out[at(w, 32, 8) + 3], 10.0f, 1e-4);
  }
}

void sendTemporalCameras(const Camera& now, const Camera& before, int w, int h) {
  glUniform3fv(1, 1, now.pos.data());
  glUniform3fv(2, 1, now.dir.data());
  glUniform3fv(3, 1, now.up.data());
  glUniform1f(10, 60);
  glUniform3fv(11, 1, before.pos.data());
  glUniform3fv(12, 1, before.dir.data());
  glUniform3fv(13, 1, before.up.data());
  glUniform1f(15, 1);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
}

// On a flat picture the neighbourhood box is a single colour, so any history,
// black (the first frame) or far off, is clipped onto it.
TEST(PostProgramsTest, TemporalAaClipsAnyHistoryOntoAFlatPicture) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("35_TemporalAa.frag.glsl");
  ASSERT_NE(program, 0u);
  const int w = 16, h = 8;
  const float colour[4] = {0.8f, 2.5f, 0.1f, 12.0f};
  Pixels flat;
  for (int k = 0; k < w * h; ++k) flat.insert(flat.end(), colour, colour + 4);
  bindTexture(0, makeFloatTexture(w, h, flat));
  const Camera still{{1, 1, 1}, {0, 0, -1}, {0, 1, 0}};
  for (const float history : {0.0f, 0.8f, 40.0f}) {
    bindTexture(1, makeFloatTexture(w, h, Pixels(static_cast<std::size_t>(w) * h * 4, history)));
    glUseProgram(program);
    sendTemporalCameras(still, still, w, h);
    const Pixels result = renderProbe(program, w, h, 2, 0);
    const Pixels stored = renderProbe(program, w, h, 2, 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(result[at(w, 5, 4) + k], colour[k], 1e-4) << "history " << history;
      EXPECT_NEAR(stored[at(w, 5, 4) + k], colour[k], 1e-4) << "history " << history;
    }
    EXPECT_FLOAT_EQ(result[at(w, 5, 4) + 3], 12.0f) << "the distance passes through";
    EXPECT_FLOAT_EQ(stored[at(w, 5, 4) + 3], std::max(0.5f * history, 0.0f)) << "stored velocity";
  }

  // A camera turned far since the last frame finds no history on screen:
  // the history restarts with velocity 0.
  bindTexture(1, makeFloatTexture(w, h, Pixels(static_cast<std::size_t>(w) * h * 4, 3.0f)));
  glUseProgram(program);
  sendTemporalCameras(still, {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, w, h);
  const Pixels stored = renderProbe(program, w, h, 2, 1);
  EXPECT_EQ(stored[at(w, 5, 4) + 3], 0.0f);
  EXPECT_NEAR(stored[at(w, 5, 4) + 1], colour[1], 1e-4);
}

// Draws n scope points with additive blending into a new 924 x 256 target.
Pixels drawScopes(GLuint program, GLuint picture, int n, float brightness) {
  const int w = 924, h = 256;
  GLint savedFramebuffer = 0, savedViewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  GLuint framebuffer = 0, target = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  bindTexture(0, picture);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  glUniform1f(102, brightness);
  glUniform1i(100, 0);
  glUniform1f(101, static_cast<float>(n));
  glUniform2f(1000, 1.0f / w, 1.0f / h);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDrawArrays(GL_POINTS, 0, n);
  glDisable(GL_BLEND);
  glUseProgram(0);
  Pixels px(static_cast<std::size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &target);
  return px;
}

// Black samples sit on the bottom row of the three parade columns and at the
// vectorscope centre in grey 0.6; white ones on the top row and within a
// pixel of the centre. Each point adds half its colour.
TEST(ScopesProgramTest, BlackAndWhiteSamplesLandWhereTheScopesPutThem) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildScopes();
  ASSERT_NE(program, 0u);
  const int w = 924, n = 1729;  // the shipped count; with fewer than 256 points all share one column
  const float columnEdges[4] = {0.0f, 197.1f, 394.2f, 591.4f};  // window x of the three parade columns
  struct Case {
    float value, brightness;
    int row;
    float scopeGrey;
  };
  for (const Case c : {Case{0, 1, 0, 0.6f}, Case{1, 1, 255, 0.57735f}, Case{1, 0, 255, 0.0f}}) {
    const Pixels px = drawScopes(program, makeFloatTexture(2, 2, Pixels(16, c.value)), n, c.brightness);
    double energy[3] = {0, 0, 0};
    int columnsHit[3] = {0, 0, 0};
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) {
        const float* p = &px[at(w, x, y)];
        if (p[0] + p[1] + p[2] == 0) continue;
        for (int k = 0; k < 3; ++k) energy[k] += p[k];
        if (x > 700) {
          EXPECT_EQ(x, 757) << "vectorscope point off centre";
          EXPECT_TRUE(y == 127 || y == 128) << y;
          EXPECT_NEAR(p[0], p[1], 1e-5);
          EXPECT_NEAR(p[0], p[2], 1e-5);
          continue;
        }
        EXPECT_EQ(y, c.row) << "parade point at x " << x;
        const int dominant = p[0] > p[1] && p[0] > p[2] ? 0 : p[1] > p[2] ? 1 : 2;
        EXPECT_GE(x + 1.0f, columnEdges[dominant]) << "channel " << dominant;
        EXPECT_LE(x, columnEdges[dominant + 1]) << "channel " << dominant;
        ++columnsHit[dominant];
      }
    const double perSample = 0.5 * c.brightness * (1 + 0.02 + 0.02 + c.scopeGrey);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(energy[k], n * perSample, 1e-2) << "channel " << k << ", every point lands in the target";
      if (c.brightness > 0) EXPECT_GT(columnsHit[k], 1) << "samples spread across the column";
    }
  }

  // For looking at: the scopes of a picture of all hues and brightnesses.
  const int pw = 64, ph = 64;
  Pixels hues(static_cast<std::size_t>(pw) * ph * 4, 1.0f);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      for (int k = 0; k < 3; ++k)
        hues[at(pw, x, y) + k] =
            (0.5f + 0.5f * std::cos(6.2831853f * (float(x) / pw - k / 3.0f))) * float(y) / (ph - 1);
  const Pixels scopes = drawScopes(program, makeFloatTexture(pw, ph, hues), n, 1.0f);
  EXPECT_TRUE(writeProbePng(BRANTIVO_BUILD_DIR "/post-scopes.png", w, 256, scopes));
}

}  // namespace

namespace {

bool allFinite(const Pixels& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](float v) { return std::isfinite(v); });
}

// Colour with alpha (the distance the post chain reads) set to one value.
Pixels withDistance(Pixels picture, float distance) {
  for (std::size_t i = 3; i < picture.size(); i += 4) picture[i] = distance;
  return picture;
}

}  // namespace

// A parameter at 0 that a pass divides by gives no NaN or infinity, which
// would spread through the rest of the chain. llvmpipe's clamp and texture
// fetches turn some NaNs back into numbers, so where they would, the probe
// checks the value the pass should give.
TEST(PostProgramsTest, PassesStayFiniteWithAParameterAtZero) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 8, h = 8;
  const Pixels picture = randomPicture(w, h, 11, 3.0f, 1.0f, 1.0f);

  // Motion blur of distance 0 under a still camera: every point sits on the
  // previous camera's plane (q.z 0), and nothing moved.
  GLuint motionBlur = buildPass("26_MotionBlur.frag.glsl");
  ASSERT_NE(motionBlur, 0u);
  const Pixels atZero = withDistance(picture, 0.0f);
  bindTexture(0, makeFloatTexture(w, h, atZero));
  glUseProgram(motionBlur);
  const Camera still{{0, 1, 5}, {0, 0, -1}, {0, 1, 0}};
  sendMotionBlurCameras(still, still, 60, w, h);
  glUniform1f(20, 1.0f);
  glUniform1f(991, 0.0f);
  const Pixels blurred = renderProbe(motionBlur, w, h);
  for (std::size_t i = 0; i < blurred.size(); ++i)
    ASSERT_NEAR(blurred[i], atZero[i], 1e-4 * std::max(1.0f, atZero[i])) << "MotionBlur, q.z 0, value " << i;

  // Colour grade with gamma 0: colours that the gain takes to 1 stay white.
  GLuint colorGrade = buildPass("36_ColorGrade.frag.glsl");
  ASSERT_NE(colorGrade, 0u);
  bindTexture(0, makeFloatTexture(w, h, withDistance(Pixels(picture.size(), 40.0f), 1.0f)));
  glUseProgram(colorGrade);
  Grade infinitePower;
  infinitePower.gamma = {0, 0, 0};
  infinitePower.gain = {4, 4, 4};
  infinitePower.send();
  glUniform1i(100, 3);
  const Pixels graded = renderProbe(colorGrade, w, h);
  EXPECT_TRUE(allFinite(graded)) << "ColorGrade, gamma 0";
  for (std::size_t i = 0; i < graded.size(); ++i) ASSERT_GT(graded[i], 0.95f) << "ColorGrade, gamma 0, value " << i;

  // Bokeh focused at 0: sharp at distance 0 or with no aperture, blurred elsewhere.
  GLuint bokeh = buildPass("13_BokehFirstPass.frag.glsl");
  ASSERT_NE(bokeh, 0u);
  for (const float distance : {0.0f, 5.0f})
    for (const float aperture : {0.0f, 8.0f}) {
      bindTexture(0, makeFloatTexture(w, h, withDistance(picture, distance)));
      glUseProgram(bokeh);
      sendBokeh(aperture, 0, 4, 2, w, h);
      EXPECT_TRUE(allFinite(renderProbe(bokeh, w, h, 2, 0))) << "Bokeh, focus 0, distance " << distance
                                                              << ", aperture " << aperture;
    }

  // Occlusion smoothing around a centre at distance 0.
  GLuint ssaoUpsample = buildPass("10_SsaoUpsample.frag.glsl");
  ASSERT_NE(ssaoUpsample, 0u);
  Pixels normals(static_cast<std::size_t>(w) * h * 4, 0.0f);
  for (std::size_t i = 0; i < normals.size(); i += 4) normals[i + 2] = 1.0f;
  bindTexture(0, makeFloatTexture(w / 2, h / 2, randomPicture(w / 2, h / 2, 13, 1.0f, 1.0f, 1.0f)));
  bindTexture(1, makeFloatTexture(w, h, atZero));
  bindTexture(2, makeFloatTexture(w, h, normals));
  glUseProgram(ssaoUpsample);
  glUniform1f(13, 1.0f);
  EXPECT_TRUE(allFinite(renderProbe(ssaoUpsample, w / 2, h / 2))) << "SsaoUpsample, centre distance 0";
  for (int unit : {0, 1, 2}) bindTexture(unit, 0);
}
