// Pixel probes of the post-processing programs against CPU references of
// their formulas, on small targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

using Pixels = std::vector<float>;

// Pairs the shared fullscreen vertex stage with one fragment stage from the stage files; the tests
// treat a result of 0 as a failed build.
GLuint buildPass(const char* fragment) {
  return buildProbeProgram(
      {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, stageFile(fragment)}});
}

// The scopes program adds a geometry stage between vertex and fragment; drawScopes feeds it
// points.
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
  // Returning to the spare unit keeps the texture just placed on `unit` from being replaced when a
  // later makeFloatTexture or makeLevelTexture binds on the active unit.
  glActiveTexture(spareUnit);
}

// Deterministic pseudo-random values in [lo, hi).
struct Lcg {
  // Seeded by the caller; equal seeds give equal sequences, so every random picture is
  // reproducible.
  uint32_t state;
  float next(float lo, float hi) {
    // Unsigned arithmetic wraps modulo 2^32, which this update relies on.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, scaled by 2^-24, give a fraction in [0, 1), which is then
    // stretched onto lo..hi.
    return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// Returns w * h RGBA floats, row-major from y = 0. Each pixel draws its three colours in [0,
// maxColour) and then its alpha, which is exactly minAlpha when minAlpha equals maxAlpha (alpha 1
// for the (1, 1) pictures below).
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
    // Each level halves the side, floored at 1: size 32 gives 32, 16, 8, 4, 2 and 1, and any
    // further level stays 1.
    const int s = std::max(1, size >> level);
    Pixels px;
    // The level's colour repeated s * s times, one RGBA block per texel.
    for (int k = 0; k < s * s; ++k) px.insert(px.end(), colours[level].begin(), colours[level].end());
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA32F, s, s, 0, GL_RGBA, GL_FLOAT, px.data());
  }
  // Limiting the maximum level to the last supplied one lets the texture be complete without a
  // full chain; for example, 6 levels from 128 stop at 4 x 4.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(colours.size()) - 1);
  // Trilinear minification. Since each level is one flat colour, any fetch that resolves to a
  // single level returns exactly that level's colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

// Index of the first channel of pixel (x, y) in a row-major RGBA buffer of width w; at(8, 3, 5) =
// (5 * 8 + 3) * 4 = 172. The cast makes the product size_t-wide.
std::size_t at(int w, int x, int y) { return (static_cast<std::size_t>(y) * w + x) * 4; }

TEST(PostProgramsTest, EveryPostProgramBuilds) {
  ASSERT_TRUE(useHeadlessGl());
  // EXPECT rather than ASSERT, so a stage that fails to build still lets the others report.
  for (const char* fragment :
       {"09_BlendModes.frag.glsl", "13_BokehFirstPass.frag.glsl", "14_BokehSecondPass.frag.glsl",
        "17_PostMixer.frag.glsl", "20_BloomPyramid.frag.glsl", "21_BloomCombine.frag.glsl", "25_AlphaMix.frag.glsl",
        "26_MotionBlur.frag.glsl", "35_TemporalAa.frag.glsl", "36_ColorGrade.frag.glsl"})
    EXPECT_NE(buildPass(fragment), 0u) << fragment;
  EXPECT_NE(buildScopes(), 0u);
}

// CPU reference of the grade up to (not including) the dither.
struct Grade {
  // The defaults make the colour steps neutral: lift 1 gives a lift term of 0, gamma and gain 1
  // leave x unchanged, and saturations of 1 keep the saturation factor at 1.
  std::array<float, 3> lift{1, 1, 1}, gamma{1, 1, 1}, gain{1, 1, 1};
  float saturation = 1, liftSaturation = 1, gammaSaturation = 1, gainSaturation = 1;
  std::array<float, 3> overlayA{1, 1, 1}, overlayB{1, 1, 1};
  // With vignetteOffset 0 both screen offsets are 0, so the vignette is 1; exponent 0 makes e =
  // 20^0 = 1. Strength 0 turns the overlay off.
  float overlayAngle = 0, overlayStrength = 0, vignetteOffset = 0, vignetteExponent = 0;

  // glUniform writes into the program in use, so callers must glUseProgram the grade pass first;
  // the locations are that pass's explicit ones.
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

  // `in` points at the RGB of one input pixel, and u and v are that pixel's centre in texture
  // coordinates. The result is the graded colour before dithering.
  std::array<double, 3> apply(const float* in, double u, double v) const {
    // Rational tone curve through 0: tone(0) = 0.025 / 0.25 - 0.1 = 0.
    auto tone = [](double c) { return (c * (0.15 * c + 0.064) + 0.025) / (c * (0.15 * c + 0.4) + 0.25) - 0.1; };
    // Turns the exponent parameter into a power of 20: 0 gives 1, and the shipped 0.512 gives
    // about 4.6.
    const double e = std::pow(20.0, vignetteExponent);
    const double sx = std::abs((u - 0.5) * 2 * vignetteOffset), sy = std::abs((v - 0.5) * 2 * vignetteOffset);
    // Falloff from the screen centre, floored at 0; at u = v = 0.5 both terms vanish and the
    // vignette is 1.
    const double vignette = std::max(0.0, 1 - std::pow(sx, e) - std::pow(sy, e));
    std::array<double, 3> c;
    for (int k = 0; k < 3; ++k) {
      // Dividing by tone(8) maps an input of 8 to 1 before the vignette, and the clamp holds
      // brighter values at 1.
      const double x = std::clamp(tone(in[k]) / tone(8.0) * vignette, 0.0, 1.0);
      // Lift moves the black point: lift 1.05 gives l = 0.01, so x = 0 becomes 0.01 while gain * x
      // = 1 stays 1.
      const double l = (lift[k] - 1) * 0.2;
      // Gain scales and lift raises the dark end; the result is clamped to [0, 1] and then raised
      // to 1 / gamma.
      c[k] = std::pow(std::clamp(gain[k] * x + l * (1 - gain[k] * x), 0.0, 1.0), 1.0 / gamma[k]);
    }
    // Rec. 709 luma weights, applied to the lifted, gained and gamma-corrected colour.
    const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    // Three band weights (dark below luma 0.5, middle peaking at 0.5, bright above it) add up to 1
    // at every luma. With the three band saturations at 1 the factor is just `saturation`; at luma
    // 0.5 only gammaSaturation counts.
    const double s = saturation * (liftSaturation * std::clamp(1 - 2 * luma, 0.0, 1.0) +
                                   gammaSaturation * std::clamp(1 - 2 * std::abs(0.5 - luma), 0.0, 1.0) +
                                   gainSaturation * std::clamp(2 * luma - 1, 0.0, 1.0));
    // Sign of the strength; strength 0 gives g = 0 and, below, no overlay at all.
    const double sign = overlayStrength > 0 ? 1.0 : overlayStrength < 0 ? -1.0 : 0.0;
    // Linear gradient across the screen along overlayAngle, running from -1 to 1 and flipped by a
    // negative strength.
    const double g =
        std::clamp(sign * (std::cos(overlayAngle) * (u * 2 - 1) + std::sin(overlayAngle) * (v * 2 - 1)), -1.0, 1.0);
    for (int k = 0; k < 3; ++k) {
      // Saturation is scaled about luma and kept strictly inside (0, 1) before the power below.
      const double x = std::clamp(luma + s * (c[k] - luma), 0.000001, 0.9999);
      // Tint runs from overlayA at g = -1 to overlayB at g = 1, with the two halfway at g = 0.
      const double tint = overlayA[k] + (overlayB[k] - overlayA[k]) * (0.5 + 0.5 * g);
      // Moves x towards x^(1 / tint) by |strength|: strength 0.225 takes it 22.5% of the way.
      const double overlaid = x + (std::pow(x, 1 / tint) - x) * std::abs(overlayStrength);
      // Final encode with exponent 1 / 2.2.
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
  // Colours go up to 6, so some reach the bright part of the tone curve; alpha is exactly 1.
  const Pixels picture = randomPicture(w, h, 7, 6.0f, 1.0f, 1.0f);
  GLuint input = makeFloatTexture(w, h, picture);
  // The neutral grade runs first, then the shipped one; the same input texture serves both.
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
        // Pixel centres, (x + 0.5) / w, so the reference's vignette and overlay are evaluated at
        // each pixel's centre.
        const auto ref = grade.apply(&picture[i], (x + 0.5) / w, (y + 0.5) / h);
        float d[3];
        // Inverts the dither term per channel: d = (out - ref) * 64 / 1.4 + 1 - 0.5 * saturate(128
        // ref). Once ref is at least 1/128, the saturate term is 1 and d = (out - ref) * 45.7 +
        // 0.5.
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<float>((out[i + k] - ref[k]) * 64 / 1.4 + 1 - 0.5 * std::clamp(128 * ref[k], 0.0, 1.0));
        // One dither value per pixel means all three channels give the same d.
        EXPECT_NEAR(d[0], d[1], 0.01) << x << "," << y;
        EXPECT_NEAR(d[0], d[2], 0.01) << x << "," << y;
        EXPECT_GE(d[0], -0.01f);
        EXPECT_LE(d[0], 1.01f);
        // The graded output's alpha is exactly 1, even though the reference ignores alpha.
        EXPECT_EQ(out[i + 3], 1.0f);
        lowest = std::min(lowest, d[0]);
        highest = std::max(highest, d[0]);
      }
    // Across 512 pixels, d must spread over more than half of 0..1, so a constant offset would not
    // pass.
    EXPECT_GT(highest - lowest, 0.5f) << "the dither varies from pixel to pixel";
  }
}

TEST(PostProgramsTest, TwoLayerMixesMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint blend = buildPass("09_BlendModes.frag.glsl"), alphaMix = buildPass("25_AlphaMix.frag.glsl");
  ASSERT_NE(blend, 0u);
  ASSERT_NE(alphaMix, 0u);
  const int w = 4, h = 4;
  // Alphas are spread over [0, 1) so that the second layer's alpha visibly weights mode 0.
  const Pixels a = randomPicture(w, h, 1, 1.0f, 0.0f, 1.0f), b = randomPicture(w, h, 2, 1.0f, 0.0f, 1.0f);
  bindTexture(0, makeFloatTexture(w, h, a));
  bindTexture(1, makeFloatTexture(w, h, b));
  struct Case {
    // The mode is sent as a float and the pass uses its integer part, so 0.9 behaves as mode 0.
    float mode, amount;
  };
  // Modes 0 and 0.9 mix, 6 takes the minimum whatever the amount, and 13 and -1 lie outside the
  // modes, where every channel, alpha included, is 1.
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
          // Mode 0 moves the first layer towards the second by amount times the second layer's
          // alpha: amount 0.7 and alpha 0.5 take it 35% of the way.
          if (c.mode >= 0 && c.mode < 1 && k < 3) expected = t1[k] + (t2[k] - t1[k]) * c.amount * t2[3];
          // Darken ignores the amount, which is why mode 6 is tried with both 0 and 0.8.
          if (c.mode == 6 && k < 3) expected = std::min(t1[k], t2[k]);
          // Alpha (k = 3) is expected to be 1 in every case here.
          EXPECT_NEAR(out[at(w, x, y) + k], expected, 1e-5) << "mode " << c.mode << " at " << x << "," << y;
        }
      }
  }
  glUseProgram(alphaMix);
  // Weight of the second layer: each value becomes 0.75 of a plus 0.25 of b.
  glUniform1f(200, 0.25f);
  const Pixels mixed = renderProbe(alphaMix, w, h);
  // All four channels mix, and b is read at the same index as a, unlike in the blend pass.
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_NEAR(mixed[i], a[i] * 0.75f + b[i] * 0.25f, 1e-5);
}

TEST(PostProgramsTest, BloomPyramidSamplesTheLevelAboveInPassZeroAndItsOwnInPassOne) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("20_BloomPyramid.frag.glsl");
  ASSERT_NE(program, 0u);
  std::vector<std::array<float, 4>> levels;
  // Level k has red 0.1 (k + 1) and green 0.05 k, so each level's colour is distinct; alpha 0.5
  // checks that the pass writes 1 instead.
  for (int k = 0; k < 6; ++k) levels.push_back({0.1f * (k + 1), 0.05f * k, 0.0f, 0.5f});
  // Size 32 gives six levels, 32 down to 1.
  GLuint pyramid = makeLevelTexture(32, levels);
  bindTexture(0, pyramid);
  struct Case {
    int level, pass, sampled;
  };
  // Pass 0 samples the level above, one index lower, floored at 0 (level 3 reads 2; levels 0 and 1
  // read 0). Pass 1 samples the level itself.
  for (const Case c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{1, 0, 0}, Case{3, 0, 2}, Case{3, 1, 3}, Case{5, 1, 5}}) {
    glUseProgram(program);
    glUniform1i(750, c.level);
    glUniform1i(751, c.pass);
    glUniform2f(1000, 1.0f / 8, 1.0f / 8);
    const Pixels out = renderProbe(program, 8, 8);
    // Each level is flat, so any pixel shows the sampled level's colour; (3, 5) is one of them.
    EXPECT_NEAR(out[at(8, 3, 5) + 0], levels[c.sampled][0], 1e-5) << c.level << "/" << c.pass;
    EXPECT_NEAR(out[at(8, 3, 5) + 1], levels[c.sampled][1], 1e-5) << c.level << "/" << c.pass;
    EXPECT_EQ(out[at(8, 3, 5) + 3], 1.0f);
  }

  // One bright texel spreads as a Gaussian of sigma 2.4 above level 0; at
  // sample level 0 every tap is also weighted by 1 / (1 + luma).
  const int w = 32;
  Pixels line(static_cast<std::size_t>(w) * 4, 0.0f);
  // A single red texel of 4 at x = 16 on an otherwise black 32 x 1 row.
  line[16 * 4 + 0] = 4.0f;
  bindTexture(0, makeFloatTexture(w, 1, line));
  glUseProgram(program);
  // Level 1 in pass 0 reads level 0 (the row texture), where the luma weighting applies.
  glUniform1i(750, 1);
  glUniform1i(751, 0);
  glUniform2f(1000, 1.0f / w, 1.0f);
  const Pixels out = renderProbe(program, w, 1);
  // hot = 1 / (1 + 0.2126 * 4) ≈ 0.540, the extra weight of the bright tap; black taps have luma 0
  // and keep weight 1.
  const double sigma = 2.4, hot = 1.0 / (1.0 + 0.2126 * 4.0);
  // Only pixels within 8 of the hot texel, so each of them has it among its 17 taps.
  for (int x = 8; x < 25; ++x) {
    double weightSum = 0, value = 0;
    for (int i = -8; i <= 8; ++i) {
      const double weight = std::exp(-i * i / (2 * sigma * sigma));
      const bool onHot = x + i == 16;
      weightSum += weight * (onHot ? hot : 1.0);
      // The hot texel lies under exactly one tap, so its contribution is assigned rather than
      // summed; at x = 16 it is the centre tap, with Gaussian weight 1.
      if (onHot) value = weight * hot * 4.0;
    }
    // The pass normalises by the sum of the luma-adjusted weights.
    EXPECT_NEAR(out[x * 4], value / weightSum, 1e-5) << x;
  }
}

TEST(PostProgramsTest, BloomCombineAddsTintedLevelsToThePicture) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("21_BloomCombine.frag.glsl");
  ASSERT_NE(program, 0u);
  std::vector<std::array<float, 4>> levels;
  // Eight distinct levels: red rises and green falls with k.
  for (int k = 0; k < 8; ++k) levels.push_back({0.1f * (k + 1), 1.0f - 0.1f * k, 0.3f, 1.0f});
  // The bloom chain (128 down to 1) goes on unit 1, and the 1 x 1 picture with alpha 7 on unit 0.
  bindTexture(1, makeLevelTexture(128, levels));
  bindTexture(0, makeFloatTexture(1, 1, {0.2f, 0.4f, 0.6f, 7.0f}));
  glUseProgram(program);
  // In the reference below, 0.5 scales the bloom, 1.5 is the exponent of the level weights and 0.2
  // is the tint strength.
  glUniform1f(202, 0.5f);
  glUniform1f(204, 1.5f);
  glUniform1f(205, 0.2f);
  const Pixels out = renderProbe(program, 4, 4);
  const double tau = 2 * 3.14159265;
  std::array<double, 3> bloom{};
  double weightSum = 0;
  for (int i = 0; i < 8; ++i) {
    // Level i weighs (i + 1)^1.5: level 0 counts 1, level 7 about 22.6.
    const double weight = std::pow(i + 1.0, 1.5), x = 2.0 * i;
    // The tint phase advances 2 radians per level, with the channels a third of a turn apart.
    const double tint[3] = {std::sin(x), std::sin(x + tau / 3), std::sin(x - tau / 3)};
    for (int k = 0; k < 3; ++k) bloom[k] += levels[i][k] * weight * (1 + 0.2 * tint[k]);
    weightSum += weight;
  }
  const float raw[4] = {0.2f, 0.4f, 0.6f, 7.0f};
  // The 1 x 1 picture covers the whole target, so pixel (1, 2) sees the same picture value as any
  // other pixel.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[at(4, 1, 2) + k], raw[k] + 0.5 * bloom[k] / weightSum, 1e-5) << k;
  EXPECT_EQ(out[at(4, 1, 2) + 3], 7.0f) << "alpha passes through";
}

// Aperture, focus, maxSize and fudge factor go to locations 9 to 12, followed by the texel size of
// a w x h target.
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
  // Colours go up to 4 and distances from 0.5 to 30, far from the focus of 2.
  const Pixels picture = randomPicture(w, h, 3, 4.0f, 0.5f, 30.0f);
  bindTexture(0, makeFloatTexture(w, h, picture));
  glUseProgram(first);
  sendBokeh(3, 2, 1, 2, w, h);
  // Exact equality: with maxSize 1 the first pass returns every value unchanged, alpha included,
  // whatever the distance.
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
  // Runs both passes on one picture. The first writes two full-size textures, which the second
  // reads on units 0 and 1, with unit 2 left empty.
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
  // Random distances from 0.5 to 40 under one flat colour, so circle sizes differ strongly from
  // pixel to pixel.
  Pixels flat = randomPicture(w, h, 4, 1.0f, 0.5f, 40.0f);
  for (std::size_t i = 0; i < flat.size(); i += 4) {
    flat[i] = 0.3f;
    flat[i + 1] = 0.6f;
    flat[i + 2] = 0.9f;
  }
  const Pixels out = run(flat);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    // ASSERT, so the first wrong pixel stops the loop instead of flooding the log.
    ASSERT_NEAR(out[i], 0.3f, 1e-4) << i / 4;
    ASSERT_NEAR(out[i + 1], 0.6f, 1e-4) << i / 4;
    ASSERT_NEAR(out[i + 2], 0.9f, 1e-4) << i / 4;
  }

  // A far-away (blurred) vertical edge: white on the right spreads left.
  Pixels edge(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // White from x = 24 on, black to the left of it.
      edge[at(w, x, y)] = x >= w / 2 ? 1.0f : 0.0f;
      // Distance 20 for every pixel, far from the focus of 2, so the whole picture blurs.
      edge[at(w, x, y) + 3] = 20.0f;
    }
  const Pixels blurred = run(edge);
  // `left` is three pixels into the black side, `right` two pixels into the white side.
  const float left = blurred[at(w, w / 2 - 3, h / 2)], right = blurred[at(w, w / 2 + 2, h / 2)];
  EXPECT_GT(left, 0.05f) << "light reaches across the edge";
  EXPECT_LT(right, 0.95f);
  EXPECT_GT(right, left);
  // Written for inspection only; the image is not checked.
  writeProbePng(BRANTIVO_BUILD_DIR "/post-bokehEdge.png", w, h, blurred);
}

struct Camera {
  // World-space position, view direction and up vector, as the passes receive them.
  std::array<float, 3> pos, dir, up;
};

// The current camera goes to locations 1 to 4 (fov at 4), the previous camera to 11 to 13.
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
  // Unit view direction (s, -s, -s) with an up vector orthogonal to it: 0 * s + sqrt(0.5) * (-s) +
  // (-sqrt(0.5)) * (-s) = 0.
  const Camera tilted{{1, 2, 3}, {s, -s, -s}, {0.0f, std::sqrt(0.5f), -std::sqrt(0.5f)}};
  struct Case {
    float shutter, debug;
  };
  // Full shutter without debug, then a shorter shutter with a small debug value; both must return
  // the input when nothing moved.
  for (const Case c : {Case{1, 0}, Case{0.4f, 0.064f}}) {
    glUseProgram(program);
    sendMotionBlurCameras(tilted, tilted, 60, w, h);
    glUniform1f(20, c.shutter);
    glUniform1f(991, c.debug);
    const Pixels out = renderProbe(program, w, h);
    // Rounding in the reprojection moves samples by a hair of a pixel.
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(out[i], picture[i], 1e-4 * std::max(1.0f, picture[i])) << i;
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
      // White from x = 38 on, black to the left of it.
      step[at(w, x, y)] = x >= 38 ? 1.0f : 0.0f;
      // Distance 10, the D of the comment above.
      step[at(w, x, y) + 3] = 10.0f;
    }
  bindTexture(0, makeFloatTexture(w, h, step));
  struct Expect {
    float pixels, shutter, debug, white;
  };
  // 20 pixels give 0.2 (two of ten samples on white); 40 pixels are limited to 25 and give 0.3;
  // debug 1 or shutter 0 leave pixel (32, 8) black.
  for (const Expect e :
       {Expect{20, 1, 0, 0.2f}, Expect{40, 1, 0, 0.3f}, Expect{20, 1, 1, 0.0f}, Expect{20, 0, 0, 0.0f}}) {
    // Inverts the comment's formula with D = 10 and fov 60: 20 pixels give 20 / 64 * 2 * 10 * tan
    // 30 * 4 ≈ 14.4 world units.
    const float dx = e.pixels / w * 2 * 10 * std::tan(3.14159265f / 6) * (float(w) / h);
    // Both cameras look down -z from z = 5; only x differs.
    const Camera now{{dx, 1, 5}, {0, 0, -1}, {0, 1, 0}}, before{{0, 1, 5}, {0, 0, -1}, {0, 1, 0}};
    glUseProgram(program);
    sendMotionBlurCameras(now, before, 60, w, h);
    glUniform1f(20, e.shutter);
    glUniform1f(991, e.debug);
    const Pixels out = renderProbe(program, w, h);
    EXPECT_NEAR(out[at(w, 32, 8)], e.white, 1e-3)
        << e.pixels << " pixels, shutter " << e.shutter << " debug " << e.debug;
    // Alpha, the distance, passes through unchanged.
    EXPECT_NEAR(out[at(w, 32, 8) + 3], 10.0f, 1e-4);
  }
}

// The current camera goes to 1 to 3 and the previous one to 11 to 13, with fov 60 at location 10,
// which some tests overwrite afterwards.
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
  // Green above 1 and distance 12, so the check covers values outside 0..1.
  const float colour[4] = {0.8f, 2.5f, 0.1f, 12.0f};
  Pixels flat;
  for (int k = 0; k < w * h; ++k) flat.insert(flat.end(), colour, colour + 4);
  bindTexture(0, makeFloatTexture(w, h, flat));
  const Camera still{{1, 1, 1}, {0, 0, -1}, {0, 1, 0}};
  // A black history, one close to the colour and one far above it.
  for (const float history : {0.0f, 0.8f, 40.0f}) {
    // All four channels of the history hold the same value, so its stored velocity equals that
    // value too.
    bindTexture(1, makeFloatTexture(w, h, Pixels(static_cast<std::size_t>(w) * h * 4, history)));
    glUseProgram(program);
    sendTemporalCameras(still, still, w, h);
    // Output 0, the picture, and output 1, the history for the next frame, are each rendered in
    // their own frame.
    const Pixels result = renderProbe(program, w, h, 2, 0);
    const Pixels stored = renderProbe(program, w, h, 2, 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(result[at(w, 5, 4) + k], colour[k], 1e-4) << "history " << history;
      EXPECT_NEAR(stored[at(w, 5, 4) + k], colour[k], 1e-4) << "history " << history;
    }
    EXPECT_FLOAT_EQ(result[at(w, 5, 4) + 3], 12.0f) << "the distance passes through";
    // With a still camera the velocity is 0, so the stored alpha is half the old one: 20 for
    // history 40.
    EXPECT_FLOAT_EQ(stored[at(w, 5, 4) + 3], std::max(0.5f * history, 0.0f)) << "stored velocity";
  }

  // A camera turned far since the last frame finds no history on screen:
  // the history restarts with velocity 0.
  bindTexture(1, makeFloatTexture(w, h, Pixels(static_cast<std::size_t>(w) * h * 4, 3.0f)));
  glUseProgram(program);
  // The previous camera looked along +x, a quarter turn away from the current one.
  sendTemporalCameras(still, {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, w, h);
  const Pixels stored = renderProbe(program, w, h, 2, 1);
  // The stored velocity restarts at 0 instead of halving the history's 3.
  EXPECT_EQ(stored[at(w, 5, 4) + 3], 0.0f);
  EXPECT_NEAR(stored[at(w, 5, 4) + 1], colour[1], 1e-4);
}

// CPU references of every blend mode, per channel.
double blendChannel(int mode, double t1, double t2, double b) {
  // Moves a blend result v back towards the first layer by b: amount 0.35 keeps 65% of the blend
  // and 35% of t1.
  auto mixed = [b, t1](double v) { return v + (t1 - v) * b; };
  // c equal to 1 returns 1 before the division by 1 - c; otherwise the result is a^2 / (1 - c),
  // capped at 1, so a = c = 0.5 gives 0.5.
  auto reflect = [](double a, double c) { return c == 1 ? c : std::min(a * a / (1 - c), 1.0); };
  switch (mode) {
    case 0: return t1 + (t2 - t1) * b;  // the caller folds in the second layer's alpha
    case 1: return mixed(t1 + t2);
    case 2: return mixed(t1 * t2);
    case 3: return mixed(t1 < 0.5 ? 2 * t1 * t2 : 1 - 2 * (1 - t1) * (1 - t2));
    case 4: return mixed(1 - (1 - t1) * (1 - t2));
    case 5: return mixed(std::max(t1, t2));
    // Darken is not mixed, so the amount has no effect.
    case 6: return std::min(t1, t2);
    case 7: return mixed(std::max(t1 + t2 - 1, 0.0));
    case 8: return mixed(std::abs(t1 - t2));
    case 9: return mixed((t1 + t2) / 2);
    case 10: return mixed(std::min(t1, t2) - std::max(t1, t2) + 1);
    // Mode 11 reflects the first layer off the second; mode 12 does it the other way round.
    case 11: return mixed(reflect(t1, t2));
    case 12: return mixed(reflect(t2, t1));
  }
  // Any mode outside 0..12 yields 1.
  return 1;
}

// Every mode, at a fractional mode value (the mode is its integer part), on
// layers that include exact ones where reflect and glow take their branch.
TEST(PostProgramsTest, EveryBlendModeMatchesItsFormula) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint blend = buildPass("09_BlendModes.frag.glsl");
  ASSERT_NE(blend, 0u);
  const int w = 4, h = 4;
  Pixels a = randomPicture(w, h, 11, 1.0f, 0.0f, 1.0f), b = randomPicture(w, h, 12, 1.0f, 0.0f, 1.0f);
  // An exact 1 in the first layer's red at (1, 1), where mode 12 takes reflect's branch.
  a[at(w, 1, 1)] = 1.0f;
  // Row h - 1 - 2 because the second layer is read upside down: this is t2's green at pixel (2,
  // 2), where mode 11 takes its branch.
  b[at(w, 2, h - 1 - 2) + 1] = 1.0f;
  bindTexture(0, makeFloatTexture(w, h, a));
  bindTexture(1, makeFloatTexture(w, h, b));
  const float amount = 0.35f;
  for (int mode = 0; mode <= 12; ++mode) {
    glUseProgram(blend);
    // The extra 0.6 checks that only the integer part picks the mode.
    glUniform1f(100, mode + 0.6f);
    glUniform1f(101, amount);
    const Pixels out = renderProbe(blend, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float* t1 = &a[at(w, x, y)];
        const float* t2 = &b[at(w, x, h - 1 - y)];
        // Only mode 0 folds in the second layer's alpha.
        const double b0 = mode == 0 ? amount * t2[3] : amount;
        for (int k = 0; k < 4; ++k) {
          // Modes 1 and 2 blend alpha like the colour channels; every other mode writes alpha 1.
          const bool computedAlpha = mode == 1 || mode == 2;
          const double expected = k < 3 || computedAlpha ? blendChannel(mode, t1[k], t2[k], b0) : 1.0;
          EXPECT_NEAR(out[at(w, x, y) + k], expected, 1e-5)
              << "mode " << mode << " at " << x << "," << y << " channel " << k;
        }
      }
  }
}

// The analytic glow of a sun just off the right edge of the screen: with no
// lens dirt the lens layer is exactly that glow times the bloom amount.
struct SunView {
  std::array<float, 3> pos, dir, up;
  // Full vertical field of view in degrees.
  float fov;
};

std::array<double, 3> normalized(std::array<double, 3> v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

double dot3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Where the sun lands in normalised device coordinates, and dot(view, sun).
std::array<double, 3> sunOnScreen(const SunView& view, std::array<double, 3> sun, int w, int h) {
  // Built from the view's normalised dir, with right = dir x up; up is used as given.
  const std::array<double, 3> dir = normalized({view.dir[0], view.dir[1], view.dir[2]});
  const std::array<double, 3> up{view.up[0], view.up[1], view.up[2]};
  const std::array<double, 3> right =
      normalized({dir[1] * up[2] - dir[2] * up[1], dir[2] * up[0] - dir[0] * up[2], dir[0] * up[1] - dir[1] * up[0]});
  std::array<double, 3> rel;
  // The sun direction is pushed 1e6 units away, so the camera's position barely shifts where the
  // sun lands.
  for (int k = 0; k < 3; ++k) rel[k] = sun[k] * 1e6 - view.pos[k];
  // f = 1 / tan(fov / 2), so a point at the edge of the vertical field has NDC y 1.
  const double f = 1 / std::tan(view.fov * M_PI / 360), depth = dot3(dir, rel);
  // x is divided by the aspect w / h. The third value uses the unnormalised dir and is 1 when the
  // view looks straight at the sun.
  return {f / (double(w) / h) * dot3(right, rel) / depth, f * dot3(up, rel) / depth,
          view.dir[0] * sun[0] + view.dir[1] * sun[1] + view.dir[2] * sun[2]};
}

double smoothstep(double e0, double e1, double x) {
  // Hermite smoothstep: 0 at e0, 1 at e1 and 3t^2 - 2t^3 in between.
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// sun_strength * flare alpha of the glow at pixel (x, y).
double sunGlow(const std::array<double, 3>& ndc, int x, int y, int w, int h, double strength, double offscreen) {
  // Signed distance from the sun's NDC point to the screen square [-1, 1]^2: negative inside,
  // positive outside; ndc (1.08, 0) gives 0.08.
  const double dx = std::abs(ndc[0]) - 1, dy = std::abs(ndc[1]) - 1;
  const double box = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
  // 1 well inside the screen and 0 from 0.05 outside it, so a sun at NDC x 1.08 or 1.5 glows
  // fully.
  const double onscreen = 1 - smoothstep(-0.1, 0.05, box);
  const double aspect = double(h) / w;
  // Offset of the pixel centre from the sun in NDC, with y scaled by h / w so that equal distances
  // look equal on screen.
  const double px = ((x + 0.5) / w * 2 - 1) - ndc[0], py = (((y + 0.5) / h * 2 - 1) - ndc[1]) * aspect;
  const double r = std::hypot(px, py);
  // A sharp core plus a wide, faint halo, both falling off with distance r.
  const double b = 1.7 * std::exp(-100 * std::pow(r, 1.25)) + 0.05 * std::exp(-5.35 * std::pow(r, 0.55));
  // Clamping ndc[2] at 0 removes the glow when the view faces away from the sun.
  return strength * b * (1 - onscreen) * offscreen * std::clamp(ndc[2], 0.0, 1.0);
}

void sendSunView(const SunView& view, int w, int h) {
  glUniform3fv(1, 1, view.pos.data());
  glUniform3fv(2, 1, view.dir.data());
  glUniform3fv(3, 1, view.up.data());
  glUniform1f(4, view.fov);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
}

// A fixed unit sun direction, shared by the reference and viewBesideTheSun.
const std::array<double, 3> defaultSun = normalized({-0.69670, 0.62948, -0.34391});

// A level view turned away from the sun so that the sun lands at `ndcX` in
// normalised device coordinates, right of the screen for values above 1.
SunView viewBesideTheSun(double ndcX, float fov, int w, int h) {
  const std::array<double, 3> s = defaultSun;
  // Length of the sun direction's horizontal part; together with s[1] it keeps each view's dir at
  // unit length and at the sun's elevation.
  const double flat = std::hypot(s[0], s[2]);
  auto view = [&](double yaw) {
    const std::array<double, 3> dir = normalized({std::sin(yaw) * flat, s[1], -std::cos(yaw) * flat});
    // A horizontal right vector, so the views have no roll and the sun stays at NDC y 0.
    const std::array<double, 3> right = normalized({-dir[2], 0, dir[0]});
    const std::array<double, 3> up{right[1] * dir[2] - right[2] * dir[1], right[2] * dir[0] - right[0] * dir[2],
                                   right[0] * dir[1] - right[1] * dir[0]};
    return SunView{
        {2, 1, 3}, {float(dir[0]), float(dir[1]), float(dir[2])}, {float(up[0]), float(up[1]), float(up[2])}, fov};
  };
  // The yaw at which the view looks straight at the sun.
  const double sunYaw = std::atan2(s[0], -s[2]);
  // Bisection over the yaw offset in 0..1.5 radians. Turning further away moves the sun further
  // right, so the offset where its NDC x equals ndcX lies in between; 60 halvings shrink 1.5 well
  // below double precision.
  double lo = 0, hi = 1.5;
  for (int k = 0; k < 60; ++k) {
    const double mid = 0.5 * (lo + hi);
    (sunOnScreen(view(sunYaw - mid), s, w, h)[0] < ndcX ? lo : hi) = mid;
  }
  // lo ends just below the target, so the sun lands at ndcX up to rounding.
  return view(sunYaw - lo);
}

TEST(PostProgramsTest, PostMixerSunGlowMatchesItsReference) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("17_PostMixer.frag.glsl");
  ASSERT_NE(program, 0u);
  const int w = 48, h = 24;
  // Seven flat levels, from 64 down to 1, on unit 1.
  bindTexture(1, makeLevelTexture(64, std::vector<std::array<float, 4>>(7, {0.2f, 0.3f, 0.4f, 1.0f})));
  // The sun just past the right edge, and then half a screen beyond it.
  for (const double beyond : {1.08, 1.5}) {
    const SunView view = viewBesideTheSun(beyond, 50, w, h);
    glUseProgram(program);
    sendSunView(view, w, h);
    // Dirt 0, so the lens layer is the glow alone.
    glUniform1f(816, 0);
    // Bloom amount 0.1, the factor applied to the glow in the reference.
    glUniform1f(811, 0.1f);
    // Sun colour, which multiplies the glow per channel.
    glUniform3f(663, 1.0f, 0.8f, 0.6f);
    const Pixels out = renderProbe(program, w, h);
    const auto ndc = sunOnScreen(view, defaultSun, w, h);
    ASSERT_GT(ndc[0], 1.0) << "the sun is off screen";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Strength 800 and offscreen factor 0.3, as the reference writes them, times the bloom
        // amount of 0.1.
        const double glow = sunGlow(ndc, x, y, w, h, 800, 0.3) * 0.1;
        const double colour[3] = {1.0, 0.8, 0.6};
        for (int k = 0; k < 3; ++k)
          ASSERT_NEAR(out[at(w, x, y) + k], glow * colour[k], 2e-3 * glow + 1e-6) << x << "," << y << " " << beyond;
        ASSERT_EQ(out[at(w, x, y) + 3], 1.0f);
      }
    // The right edge, nearer the sun, must show at least ten times the left edge's glow.
    EXPECT_GT(out[at(w, w - 1, h / 2)], 10 * out[at(w, 0, h / 2)]) << "the glow grows towards the sun";
  }
}

// The dirt pattern is the same in every render; only its envelope changes.
// The bloom texture's levels 6 and 7 light the envelope, levels 4 and 5 the
// centre envelope, and the sun's glow adds half of itself: ratios of renders
// check each against the envelope formula whatever the pattern.
TEST(PostProgramsTest, PostMixerLensDirtFollowsItsEnvelope) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("17_PostMixer.frag.glsl");
  ASSERT_NE(program, 0u);
  const int w = 48, h = 24;
  // The pattern, drawn once by the stage built as PATTERN_PASS, as the pass node draws it.
  std::string patternSource = stageFile("17_PostMixer.frag.glsl");
  // #define PATTERN_PASS is inserted right after the first line of the source, so the same stage
  // file builds as the pattern pass.
  patternSource.insert(patternSource.find('\n') + 1, "#define PATTERN_PASS\n");
  const GLuint patternProgram =
      buildProbeProgram({{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, patternSource}});
  ASSERT_NE(patternProgram, 0u);
  glUseProgram(patternProgram);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
  // The pattern is rendered once and bound on unit 2, so every render below uses the same texture.
  bindTexture(2, makeFloatTexture(w, h, renderProbe(patternProgram, w, h)));
  const float bloomAmount = 0.25f;
  const SunView view = viewBesideTheSun(1.08, 50, w, h);
  // Each render lights only bloom levels 4 and 5 (centreLevels) and 6 and 7 (outerLevels); the
  // other levels are black.
  auto render = [&](float outerLevels, float centreLevels, float strength, float dirt = 0.5f) {
    std::vector<std::array<float, 4>> levels(8, {0, 0, 0, 1});
    for (int k : {4, 5}) levels[k] = {centreLevels, centreLevels, centreLevels, 1};
    for (int k : {6, 7}) levels[k] = {outerLevels, outerLevels, outerLevels, 1};
    bindTexture(1, makeLevelTexture(128, levels));
    glUseProgram(program);
    sendSunView(view, w, h);
    glUniform1f(816, dirt);
    glUniform1f(811, bloomAmount);
    // Sun strength at location 664; 0 removes the glow.
    glUniform1f(664, strength);
    return renderProbe(program, w, h);
  };
  // outer lights the outer envelope alone and centre the centre envelope alone. withSun adds a sun
  // of strength 800, and glowOnly repeats that with dirt 0, leaving the glow that does not pass
  // through the dirt.
  const Pixels outer = render(1, 0, 0), centre = render(0, 1, 0), withSun = render(1, 0, 800),
               glowOnly = render(1, 0, 800, 0);
  const auto ndc = sunOnScreen(view, defaultSun, w, h);
  int dirty = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        const std::size_t i = at(w, x, y) + k;
        // Skips channels where the pattern is about 0, where the ratios below would divide by
        // almost nothing.
        if (outer[i] < 1e-4) continue;
        ++dirty;
        // Distance of the pixel centre from the screen centre, with y scaled by h / w.
        const double sc = std::hypot((x + 0.5) / w * 2 - 1, ((y + 0.5) / h * 2 - 1) * h / w);
        // Expected ratio 0.05 / (amount (1 + 2 sc)^2): at the very centre, sc = 0, it is 0.05 /
        // 0.25 = 0.2, falling towards the edges.
        EXPECT_NEAR(centre[i] / outer[i], 0.5 * 0.1 / (bloomAmount * std::pow(1 + 2 * sc, 2)),
                    1e-3 * centre[i] / outer[i])
            << x << "," << y;
        const double glow = sunGlow(ndc, x, y, w, h, 800, 0.3);
        // Subtracting glowOnly leaves the dirt layer, which grows from bloomAmount by half the
        // glow.
        EXPECT_NEAR((withSun[i] - glowOnly[i]) / outer[i], (0.5 * glow + bloomAmount) / bloomAmount,
                    2e-3 * (0.5 * glow + bloomAmount) / bloomAmount)
            << x << "," << y;
      }
  // dirty counts channels, up to 3 w h, and must exceed w h / 4.
  EXPECT_GT(dirty, w * h / 4) << "the dirt covers a good part of the lens";
}

// On a picture at one distance every gathered sample has the same circle of
// confusion, so the first pass's second output carries it in alpha.
TEST(PostProgramsTest, BokehCircleOfConfusionScalesWithApertureAndHeight) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint first = buildPass("13_BokehFirstPass.frag.glsl");
  ASSERT_NE(first, 0u);
  struct Case {
    float distance, aperture, focus, maxSize;
    int height;
  };
  for (const Case c : {Case{6, 0.02f, 2, 10, 24}, Case{3, 0.05f, 2.5f, 10, 36}, Case{40, 0.004f, 2, 10, 24},
                       Case{2.05f, 0.02f, 2, 10, 24}, Case{30, 0.5f, 2, 6, 24}}) {
    const int w = 16, h = c.height;
    // Colours are random; alpha is set to the case's distance just below.
    Pixels flat = randomPicture(w, h, 9, 1.0f, 0.0f, 0.0f);
    for (std::size_t i = 3; i < flat.size(); i += 4) flat[i] = c.distance;
    bindTexture(0, makeFloatTexture(w, h, flat));
    glUseProgram(first);
    sendBokeh(c.aperture, c.focus, c.maxSize, 2, w, h);
    // The first pass's second output, whose alpha carries the circle of confusion.
    const Pixels out = renderProbe(first, w, h, 2, 1);
    // |(distance - focus) / focus * aperture| * 720 / height, clamped to [1, maxSize]. The first
    // case gives 4 / 2 * 0.02 * 720 / 24 = 1.2; the fourth gives 0.015, clamped up to 1; the last
    // gives 210, clamped down to 6.
    const double coc =
        std::clamp<double>(std::abs((c.distance - c.focus) / c.focus * c.aperture) / h * 720, 1.0, double(c.maxSize));
    EXPECT_NEAR(out[at(w, w / 2, h / 2) + 3], coc, 1e-4 * coc) << "distance " << c.distance << " height " << h;
  }
}

// CPU reference of one gather of the second pass over a premultiplied
// texture (colour times coc, coc in alpha), bilinear with clamped edges.
std::array<double, 4> secondPassGather(const Pixels& tex, int w, int h, int x, int y, double dx, double dy,
                                       double maxSize, double fudge, bool rejectSmall) {
  auto texel = [&](int tx, int ty, int k) {
    // Clamp-to-edge texel fetch.
    return tex[at(w, std::clamp(tx, 0, w - 1), std::clamp(ty, 0, h - 1)) + k];
  };
  std::array<double, 4> sum{};
  double weightSum = 0;
  // Samples at 0.5, 1.5, and so on, below maxSize: ten of them for maxSize 10.
  for (double i = 0.5; i < maxSize; i += 1) {
    // Steps 0.98 pixel per sample along (dx, dy), in texel units where whole numbers sit on texel
    // centres.
    const double u = x + dx * 0.98 * i, v = y + dy * 0.98 * i;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    std::array<double, 4> s;
    for (int k = 0; k < 4; ++k)
      s[k] = (texel(x0, y0, k) * (1 - fx) + texel(x0 + 1, y0, k) * fx) * (1 - fy) +
             (texel(x0, y0 + 1, k) * (1 - fx) + texel(x0 + 1, y0 + 1, k) * fx) * fy;
    // The sample's coc, taken from the bilinear alpha.
    const double c = s[3];
    // A sample counts only if its own circle reaches this far, and it is weighted by 1 / coc^2, so
    // large circles count less per sample.
    double weight = (c >= i ? 1.0 : 0.0) / (c * c);
    if (i > 0.5) {
      // Running weighted mean coc of the samples so far.
      const double average = sum[3] / weightSum;
      // The negated comparisons also reject the sample when the average is NaN, as it is when
      // every earlier sample had weight 0.
      if (!(c <= fudge * average)) weight = 0;
      // The second rule, active only with rejectSmall, drops samples smaller than the average
      // divided by the fudge factor.
      if (rejectSmall && !(c >= average / fudge)) weight = 0;
    }
    // The last distance the circle covers (i + 1 > c) counts double.
    if (i + 1 > c) weight *= 2;
    for (int k = 0; k < 4; ++k) sum[k] += weight * s[k];
    weightSum += weight;
  }
  // Unnormalised weighted sums of premultiplied colour and coc; the caller divides.
  return sum;
}

// Above a band of large circles lie rows of small ones: gathering upwards
// from the band, the second pass drops samples far smaller than the running
// average, which the first pass's rule alone would keep.
TEST(PostProgramsTest, BokehSecondPassRejectsSamplesFarBelowTheAverage) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint second = buildPass("14_BokehSecondPass.frag.glsl");
  ASSERT_NE(second, 0u);
  const int w = 8, h = 24;
  Pixels lower(static_cast<std::size_t>(w) * h * 4), side(lower.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows below 10 have coc 8; rows from 10 on have coc 2.5.
      const double coc = y < 10 ? 8.0 : 2.5;
      const double colour[3] = {y < 10 ? 1.0 : 0.1, 0.5, y < 10 ? 0.2 : 0.9};
      // Stored premultiplied by coc, as the first pass writes it.
      for (int k = 0; k < 3; ++k) lower[at(w, x, y) + k] = float(colour[k] * coc);
      lower[at(w, x, y) + 3] = float(coc);
      // The side texture is one flat colour with coc 4, also premultiplied.
      const float sideColour[4] = {0.6f * 4, 0.4f * 4, 0.3f * 4, 4.0f};
      for (int k = 0; k < 4; ++k) side[at(w, x, y) + k] = sideColour[k];
    }
  bindTexture(0, makeFloatTexture(w, h, lower));
  bindTexture(1, makeFloatTexture(w, h, side));
  bindTexture(2, 0);
  glUseProgram(second);
  // Fudge 2 and maxSize 10, matching the reference gathers.
  sendBokeh(0.1f, 2, 10, 2, w, h);
  const Pixels out = renderProbe(second, w, h);
  // Rows 4 to 13 in column 4, so the upward gathers from the lower rows cross into the small-coc
  // rows.
  for (int y = 4; y < 14; ++y) {
    const int x = 4;
    auto combined = [&](bool rejectSmall) {
      // side is gathered along (-cos 30°, -sin 30°), lower straight up along +y.
      const auto c1 = secondPassGather(side, w, h, x, y, -0.8660254, -0.5, 10, 2, rejectSmall);
      const auto c2 = secondPassGather(lower, w, h, x, y, 0, 1, 10, 2, rejectSmall);
      std::array<double, 3> rgb;
      // The side gather counts half, and the combined sum is divided by the combined coc.
      for (int k = 0; k < 3; ++k) rgb[k] = (0.5 * c1[k] + c2[k]) / (0.5 * c1[3] + c2[3]);
      return rgb;
    };
    // ref applies both rules; firstRuleOnly applies only the rule against samples above fudge
    // times the average.
    const auto ref = combined(true), firstRuleOnly = combined(false);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(out[at(w, x, y) + k], ref[k], 1e-3 * ref[k]) << "row " << y << " channel " << k;
    // From row 9, samples of coc 2.5 fall below half the running average built from the larger
    // circles, so only the second rule drops them.
    if (y == 9) {
      EXPECT_GT(std::abs(ref[0] - firstRuleOnly[0]), 0.01) << "the fixture shows the rejection";
    }
    // Alpha is the pixel's own coc from the lower input, not a gathered value.
    EXPECT_EQ(out[at(w, x, y) + 3], lower[at(w, x, y) + 3]) << "the distance is the pixel's own";
  }
}

// CPU reference of temporal antialiasing at one pixel of a picture at one
// distance (so no neighbour is nearer), with a history whose colour and
// velocity are linear ramps, which bilinear filtering reproduces exactly.
struct TemporalCase {
  Camera now, before;
  // Field of view in degrees, sent to location 10.
  float fov;
};

using Rgb = std::array<double, 3>;

// Rec. 709 luma, floored at 0.
double luma(const Rgb& c) { return std::max(0.0, 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]); }
// Compresses bright colours by 1 / (1 + luma), and the final division by 1 - luma undoes it: luma
// 3 becomes 0.75, and 1 / (1 - 0.75) restores the factor of 4.
Rgb karis(const Rgb& c) {
  const double l = luma(c);
  return {c[0] / (1 + l), c[1] / (1 + l), c[2] / (1 + l)};
}

// Camera to world: right = dir x up, and the camera looks down its -z, so the z component
// subtracts dir.
std::array<double, 3> basisApply(const Camera& cam, const std::array<double, 3>& c) {
  const std::array<double, 3> d{cam.dir[0], cam.dir[1], cam.dir[2]}, u{cam.up[0], cam.up[1], cam.up[2]};
  const std::array<double, 3> r{d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
  return {r[0] * c[0] + u[0] * c[1] - d[0] * c[2], r[1] * c[0] + u[1] * c[1] - d[1] * c[2],
          r[2] * c[0] + u[2] * c[1] - d[2] * c[2]};
}

// World to camera by the transpose, which inverts basisApply when dir, up and right are
// orthonormal.
std::array<double, 3> basisInverse(const Camera& cam, const std::array<double, 3>& p) {
  const std::array<double, 3> d{cam.dir[0], cam.dir[1], cam.dir[2]}, u{cam.up[0], cam.up[1], cam.up[2]};
  const std::array<double, 3> r{d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
  return {dot3(r, p), dot3(u, p), -dot3(d, p)};
}

struct TemporalResult {
  Rgb colour;
  // historyAlpha is the velocity stored for the next frame; ptcX and ptcY are the previous texture
  // coordinates.
  double historyAlpha, ptcX, ptcY;
};

TemporalResult temporalReference(const TemporalCase& c, const Pixels& picture, double depth,
                                 const std::function<std::array<double, 4>(double, double)>& history, int w, int h,
                                 int x, int y) {
  // Pixel centre in texture coordinates, and the tangent of half the fov.
  const double tcx = (x + 0.5) / w, tcy = (y + 0.5) / h, tanHalf = std::tan(c.fov * M_PI / 360);
  // Screen coordinates in -1..1 vertically, with x stretched by the aspect w / h.
  const double scx = (tcx * 2 - 1) * w / h, scy = tcy * 2 - 1;
  const auto ray = normalized({scx * tanHalf, scy * tanHalf, -1});
  auto p = basisApply(c.now, ray);
  // The point at distance `depth` along the normalised ray, so the picture's alpha is a distance
  // along the ray rather than a z value.
  for (int k = 0; k < 3; ++k) p[k] = p[k] * depth + c.now.pos[k];
  for (int k = 0; k < 3; ++k) p[k] -= c.before.pos[k];
  // The same point, seen from the previous camera.
  const auto q = basisInverse(c.before, p);
  // Screen-space motion: where the point is now, minus where the previous camera projected it.
  const double svx = scx - q[0] / tanHalf / -q[2], svy = scy - q[1] / tanHalf / -q[2];
  // Halved because the screen spans 2 in screen coordinates but 1 in texture coordinates; x is
  // also divided by the aspect.
  const double ptcx = tcx - 0.5 * svx * h / w, ptcy = tcy - 0.5 * svy;
  // blur reaches 1 once |svx| + |svy| is 0.1.
  const double velocity = std::hypot(svx, svy), blur = std::clamp(10 * (std::abs(svx) + std::abs(svy)), 0.0, 1.0);
  // Neighbourhood, filtered with the jittered weights of frame 0.
  Rgb samples[9], filtered{}, lowAll{1e30, 1e30, 1e30}, highAll{-1e30, -1e30, -1e30};
  double weightSum = 0;
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox) {
      const float* px = &picture[at(w, std::clamp(x + ox, 0, w - 1), std::clamp(y + oy, 0, h - 1))];
      const Rgb s = karis({px[0], px[1], px[2]});
      samples[(oy + 1) * 3 + ox + 1] = s;
      const double jx = (ox - 1) * 0.875, jy = (oy - 1) * 0.875;
      // The int64_t cast truncates the weight to a whole number; only the ratios matter after the
      // division by weightSum.
      const double weight = double(int64_t(-2.217 * 12102203 * (jx * jx + jy * jy) + 1064866805));
      for (int k = 0; k < 3; ++k) {
        filtered[k] += weight * s[k];
        lowAll[k] = std::min(lowAll[k], s[k]);
        highAll[k] = std::max(highAll[k], s[k]);
      }
      weightSum += weight;
    }
  const Rgb centre = samples[4];
  Rgb low, high, boxMin, boxMax;
  for (int k = 0; k < 3; ++k) {
    filtered[k] /= weightSum;
    double lowPlus = centre[k], highPlus = centre[k];
    // Indices 1, 3, 5 and 7 are the four edge neighbours in the 3 x 3 grid, so the plus shape is
    // these four and the centre.
    for (int n : {1, 3, 5, 7}) lowPlus = std::min(lowPlus, samples[n][k]), highPlus = std::max(highPlus, samples[n][k]);
    // The bounds are the average of the full box's extremes and the plus shape's extremes.
    low[k] = 0.5 * lowAll[k] + 0.5 * lowPlus;
    high[k] = 0.5 * highAll[k] + 0.5 * highPlus;
    // The box is widened to contain the filtered colour.
    boxMin[k] = std::min(filtered[k], low[k]);
    boxMax[k] = std::max(filtered[k], high[k]);
  }
  // Converted to texel coordinates minus 0.5, so texel centres are whole numbers, as in the
  // history ramps.
  const auto stored = history(ptcx * w - 0.5, ptcy * h - 0.5);
  Rgb hist = karis({stored[0], stored[1], stored[2]});
  const double lumaHistory = luma(hist), lumaDelta = luma(high) - luma(low);
  double entry = -1e30;
  for (int k = 0; k < 3; ++k) {
    const double dir = filtered[k] - hist[k];
    // For each channel, the parameter at which the line from hist towards filtered enters that
    // channel's slab; the largest one is where it enters the box.
    entry = std::max(entry, std::min((boxMin[k] - hist[k]) / dir, (boxMax[k] - hist[k]) / dir));
  }
  // A history already inside the box gives a negative entry, which is clamped to 0, so the history
  // keeps its colour.
  entry = std::clamp(entry, 0.0, 1.0);
  // Pulls the target further towards the centre sample where the neighbourhood's luma contrast is
  // small or the motion is large.
  const double towardsCentre = std::clamp(0.5 * blur + 1 / (1 + 128 * lumaDelta), 0.0, 1.0);
  // Runs from 0.125 with no blur to 0.25 with full blur.
  const double amount = 0.125 * blur + 0.125;
  // Scales the amount by the history's luma over that luma plus the contrast, clamped to [0, 1].
  double blendNew = std::clamp(lumaHistory * amount * (1 + 8 * blur * amount) / (lumaHistory + lumaDelta), 0.0, 1.0);
  // A change in velocity raises the weight to at least 0.125 times the relative change; the result
  // is capped at 0.5.
  blendNew =
      std::min(std::max(blendNew, 0.125 * std::abs(stored[3] - velocity) / std::max({1.0, stored[3], velocity})), 0.5);
  Rgb mixed;
  for (int k = 0; k < 3; ++k) {
    hist[k] += (filtered[k] - hist[k]) * entry;
    const double target = filtered[k] + (centre[k] - filtered[k]) * towardsCentre;
    mixed[k] = hist[k] + (target - hist[k]) * blendNew;
  }
  const double l = luma(mixed);
  // Undoes karis. The stored velocity is the larger of half the old one and twice the new one.
  return {{mixed[0] / (1 - l), mixed[1] / (1 - l), mixed[2] / (1 - l)},
          std::max(0.5 * stored[3], 2 * velocity),
          ptcx,
          ptcy};
}

// After a camera move each pixel finds its history where the point it shows
// was a frame ago; the history's alpha (its velocity, large here) reads that
// place back directly. A still camera, a small and a large move, which hit
// the lower and upper bounds of the blend.
// Where the input has the target's size and mirrors at its edges, the pass
// node has TemporalAa and MotionBlur built with their taps at whole-pixel
// offsets fetched on texel centres: that build draws what the filtered taps
// draw, at the edges too, with the camera moving.
TEST(PostProgramsTest, TapsOnTexelCentresDrawWhatFilteredTapsDraw) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 20, h = 10;
  // Distances from 3 to 40 and colours up to 2.
  const Pixels picture = randomPicture(w, h, 11, 2.0f, 3.0f, 40.0f);
  // The history's alpha, its velocity, lies between 0 and 2.
  const Pixels history = randomPicture(w, h, 12, 2.0f, 0.0f, 2.0f);
  const Camera now{{0, 1, 5}, {0.1f, 0, -0.995f}, {0, 1, 0}}, before{{-0.3f, 0.8f, 5.2f}, {0, 0, -1}, {0, 1, 0}};
  for (const char* file : {"35_TemporalAa.frag.glsl", "26_MotionBlur.frag.glsl"}) {
    SCOPED_TRACE(file);
    const std::string general = stageFile(file);
    std::string aligned = general;
    const std::string declaration = "layout(location = 752) uniform int tapsOnTexels = 0;";
    // The exact declaration text must be present; otherwise the test stops before building.
    ASSERT_NE(aligned.find(declaration), std::string::npos);
    // Turns the uniform into a compile-time 1 for the aligned build; k = 0 builds the unmodified
    // source.
    aligned.replace(aligned.find(declaration), declaration.size(), "const int tapsOnTexels = 1;");
    Pixels out[2];
    for (int k = 0; k < 2; ++k) {
      const GLuint program = buildProbeProgram(
          {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, k ? aligned : general}});
      ASSERT_NE(program, 0u);
      // As render targets wrap.
      for (const auto& [unit, pixels] : {std::pair{0, &picture}, std::pair{1, &history}}) {
        bindTexture(unit, makeFloatTexture(w, h, *pixels));
        // bindTexture leaves the spare unit active, so the unit is made active again before its
        // wrap modes are set.
        glActiveTexture(GL_TEXTURE0 + unit);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
      }
      glUseProgram(program);
      // '3' picks 35_TemporalAa and anything else 26_MotionBlur; each gets its own camera
      // uniforms.
      if (file[0] == '3') {
        sendTemporalCameras(now, before, w, h);
        glUniform1f(10, 60);
      } else {
        sendMotionBlurCameras(now, before, 60, w, h);
      }
      out[k] = renderProbe(program, w, h);
    }
    int moved = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i) {
      // The two builds must agree on every value to 1e-4 relative.
      ASSERT_NEAR(out[1][i], out[0][i], 1e-4 * std::max(1.0f, std::abs(out[0][i]))) << "pixel " << i / 4;
      // Counts values that differ from the input; more than w h of the 4 w h values must change.
      moved += std::abs(out[0][i] - picture[i]) > 1e-3f;
    }
    EXPECT_GT(moved, w * h) << "the camera's motion shows";
  }
}

TEST(PostProgramsTest, TemporalAaReprojectsTheHistoryAndCapsTheBlend) {
  ASSERT_TRUE(useHeadlessGl());
  GLuint program = buildPass("35_TemporalAa.frag.glsl");
  ASSERT_NE(program, 0u);
  const int w = 24, h = 12;
  const double depth = 10;
  // A low-contrast checker, so that the history is clipped only part way.
  Pixels picture(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Checker colours that differ only slightly; the alpha is the common depth.
      const bool odd = (x + y) % 2;
      const float c[4] = {odd ? 0.62f : 0.55f, odd ? 0.48f : 0.52f, odd ? 0.3f : 0.36f, float(depth)};
      std::copy(c, c + 4, &picture[at(w, x, y)]);
    }
  auto history = [](double u, double v) {
    // Linear in texel coordinates: RGB ramps, plus an alpha ramp from 4 upwards that serves as the
    // stored velocity.
    return std::array<double, 4>{0.3 + 0.02 * u, 0.6 - 0.01 * v, 0.2 + 0.01 * u + 0.02 * v, 4 + 0.5 * u + 0.25 * v};
  };
  Pixels stored(picture.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at whole texel indices, where bilinear filtering returns the ramp exactly.
      const auto s = history(x, y);
      for (int k = 0; k < 4; ++k) stored[at(w, x, y) + k] = float(s[k]);
    }
  bindTexture(0, makeFloatTexture(w, h, picture));
  bindTexture(1, makeFloatTexture(w, h, stored));
  const Camera still{{0, 1, 5}, {0, 0, -1}, {0, 1, 0}};
  const float s = std::sqrt(0.5f);
  // A still camera, a small sideways-and-up shift, a turn with a move, and a second turn at fov
  // 50.
  const TemporalCase cases[] = {
      {still, still, 60},
      {still, {{0.15f, 1.05f, 5}, {0, 0, -1}, {0, 1, 0}}, 60},
      {{{0, 1, 5}, {0.1f, 0, -0.995f}, {0, 1, 0}}, {{-0.3f, 0.8f, 5.2f}, {0, 0, -1}, {0, 1, 0}}, 60},
      {{{1, 2, 3}, {s, 0, -s}, {0, 1, 0}}, {{1.1f, 2, 3}, {0.6f, 0, -0.8f}, {0, 1, 0}}, 50}};
  for (const TemporalCase& c : cases) {
    glUseProgram(program);
    sendTemporalCameras(c.now, c.before, w, h);
    // Overrides the 60 that sendTemporalCameras sent, for the fov 50 case.
    glUniform1f(10, c.fov);
    // Both outputs of one frame are read back and then deleted.
    const std::vector<GLuint> outputs = renderToTextures(program, w, h, 2);
    const Pixels result = readTexture(outputs[0], w, h), next = readTexture(outputs[1], w, h);
    glDeleteTextures(2, outputs.data());
    int checked = 0;
    // Pixels within two of the border are skipped; the reference clamps its 3 x 3 box at the
    // edges.
    for (int y = 2; y < h - 2; ++y)
      for (int x = 2; x < w - 2; ++x) {
        const TemporalResult ref = temporalReference(c, picture, depth, history, w, h, x, y);
        // The history's ramps hold only between its texel centres.
        if (ref.ptcX * w < 1 || ref.ptcX * w > w - 1 || ref.ptcY * h < 1 || ref.ptcY * h > h - 1) continue;
        ++checked;
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(result[at(w, x, y) + k], ref.colour[k], 1e-3 * ref.colour[k]) << x << "," << y << " " << k;
          EXPECT_NEAR(next[at(w, x, y) + k], ref.colour[k], 1e-3 * ref.colour[k]) << x << "," << y << " " << k;
        }
        EXPECT_NEAR(next[at(w, x, y) + 3], ref.historyAlpha, 1e-3 * ref.historyAlpha) << x << "," << y;
        // Output 0's alpha is the input distance, unchanged.
        EXPECT_EQ(result[at(w, x, y) + 3], float(depth));
      }
    // At least half of the inner pixels must land where the ramps hold.
    EXPECT_GT(checked, (w - 4) * (h - 4) / 2);
  }
}

// Draws n scope points with additive blending into a new 924 x 256 target.
Pixels drawScopes(GLuint program, GLuint picture, int n, float brightness) {
  const int w = 924, h = 256;
  // The current framebuffer and viewport are saved here and restored before returning.
  GLint savedFramebuffer = 0, savedViewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  GLuint framebuffer = 0, target = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  // A float target, so additive sums above 1 are kept.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  bindTexture(0, picture);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  glUniform1f(102, brightness);
  glUniform1i(100, 0);
  // Point count as a float at location 101, the same n as drawn.
  glUniform1f(101, static_cast<float>(n));
  glUniform2f(1000, 1.0f / w, 1.0f / h);
  glEnable(GL_BLEND);
  // Additive blending, weighted by source alpha.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  // Lets the vertex stage set the point size.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Draws n points with no vertex attributes set here.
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
  // Black at brightness 1, white at brightness 1, and white at brightness 0, which draws nothing.
  for (const Case c : {Case{0, 1, 0, 0.6f}, Case{1, 1, 255, 0.57735f}, Case{1, 0, 255, 0.0f}}) {
    // A flat 2 x 2 picture, so every sample has the case's value.
    const Pixels px = drawScopes(program, makeFloatTexture(2, 2, Pixels(16, c.value)), n, c.brightness);
    double energy[3] = {0, 0, 0};
    int columnsHit[3] = {0, 0, 0};
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) {
        const float* p = &px[at(w, x, y)];
        if (p[0] + p[1] + p[2] == 0) continue;
        for (int k = 0; k < 3; ++k) energy[k] += p[k];
        // Right of x = 700 lies the vectorscope, where a grey picture lands at the centre: x 757,
        // row 127 or 128.
        if (x > 700) {
          EXPECT_EQ(x, 757) << "vectorscope point off centre";
          EXPECT_TRUE(y == 127 || y == 128) << y;
          EXPECT_NEAR(p[0], p[1], 1e-5);
          EXPECT_NEAR(p[0], p[2], 1e-5);
          continue;
        }
        EXPECT_EQ(y, c.row) << "parade point at x " << x;
        // The strongest channel names the parade column the point belongs to.
        const int dominant = p[0] > p[1] && p[0] > p[2] ? 0 : p[1] > p[2] ? 1 : 2;
        // One pixel of slack at the column's left edge.
        EXPECT_GE(x + 1.0f, columnEdges[dominant]) << "channel " << dominant;
        EXPECT_LE(x, columnEdges[dominant + 1]) << "channel " << dominant;
        ++columnsHit[dominant];
      }
    // Each point's expected contribution per channel; n times it must arrive in the target, so any
    // point drawn outside would lower the total.
    const double perSample = 0.5 * c.brightness * (1 + 0.02 + 0.02 + c.scopeGrey);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(energy[k], n * perSample, 1e-2) << "channel " << k << ", every point lands in the target";
      if (c.brightness > 0) {
        // More than one pixel per column shows that the points spread out.
        EXPECT_GT(columnsHit[k], 1) << "samples spread across the column";
      }
    }
  }

  // For looking at: the scopes of a picture of all hues and brightnesses.
  const int pw = 64, ph = 64;
  // Alpha is 1 everywhere. The colours vary hue by x, each channel a cosine a third of a turn from
  // the next, and brightness rises with y from 0 to 1.
  Pixels hues(static_cast<std::size_t>(pw) * ph * 4, 1.0f);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      for (int k = 0; k < 3; ++k)
        hues[at(pw, x, y) + k] =
            (0.5f + 0.5f * std::cos(6.2831853f * (float(x) / pw - k / 3.0f))) * float(y) / (ph - 1);
  const Pixels scopes = drawScopes(program, makeFloatTexture(pw, ph, hues), n, 1.0f);
  // The PNG is written for looking at; only the write's success is checked.
  EXPECT_TRUE(writeProbePng(BRANTIVO_BUILD_DIR "/post-scopes.png", w, 256, scopes));
}

}  // namespace

namespace {

bool allFinite(const Pixels& pixels) {
  // False as soon as any value is NaN or infinite.
  return std::all_of(pixels.begin(), pixels.end(), [](float v) { return std::isfinite(v); });
}

// Colour with alpha (the distance the post chain reads) set to one value.
Pixels withDistance(Pixels picture, float distance) {
  // Works on a copy, setting every fourth value, the alpha, to the distance.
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
  // The output must equal the input, as for any still camera.
  for (std::size_t i = 0; i < blurred.size(); ++i)
    ASSERT_NEAR(blurred[i], atZero[i], 1e-4 * std::max(1.0f, atZero[i])) << "MotionBlur, q.z 0, value " << i;

  // Colour grade with gamma 0: colours that the gain takes to 1 stay white.
  GLuint colorGrade = buildPass("36_ColorGrade.frag.glsl");
  ASSERT_NE(colorGrade, 0u);
  // Colour 40 in every channel, with distance 1.
  bindTexture(0, makeFloatTexture(w, h, withDistance(Pixels(picture.size(), 40.0f), 1.0f)));
  glUseProgram(colorGrade);
  Grade infinitePower;
  // Gamma 0 makes the exponent 1 / gamma infinite. Gain 4 lifts x to 4, which is clamped to 1, and
  // 1 raised to any power stays 1: white.
  infinitePower.gamma = {0, 0, 0};
  infinitePower.gain = {4, 4, 4};
  infinitePower.send();
  glUniform1i(100, 3);
  const Pixels graded = renderProbe(colorGrade, w, h);
  EXPECT_TRUE(allFinite(graded)) << "ColorGrade, gamma 0";
  // Checks every value, alpha included.
  for (std::size_t i = 0; i < graded.size(); ++i) ASSERT_GT(graded[i], 0.95f) << "ColorGrade, gamma 0, value " << i;

  // Bokeh focused at 0: sharp at distance 0 or with no aperture, blurred elsewhere.
  GLuint bokeh = buildPass("13_BokehFirstPass.frag.glsl");
  ASSERT_NE(bokeh, 0u);
  // Distances 0 and 5 against apertures 0 and 8, all with focus 0.
  for (const float distance : {0.0f, 5.0f})
    for (const float aperture : {0.0f, 8.0f}) {
      bindTexture(0, makeFloatTexture(w, h, withDistance(picture, distance)));
      glUseProgram(bokeh);
      // Focus 0, so the reference's (distance - focus) / focus divides by 0.
      sendBokeh(aperture, 0, 4, 2, w, h);
      EXPECT_TRUE(allFinite(renderProbe(bokeh, w, h, 2, 0)))
          << "Bokeh, focus 0, distance " << distance << ", aperture " << aperture;
    }

  // Occlusion smoothing around a centre at distance 0.
  GLuint ssaoUpsample = buildPass("10_SsaoUpsample.frag.glsl");
  ASSERT_NE(ssaoUpsample, 0u);
  Pixels normals(static_cast<std::size_t>(w) * h * 4, 0.0f);
  // Every normal points along +z.
  for (std::size_t i = 0; i < normals.size(); i += 4) normals[i + 2] = 1.0f;
  // A half-size random picture on unit 0; the distances and normals are full size.
  bindTexture(0, makeFloatTexture(w / 2, h / 2, randomPicture(w / 2, h / 2, 13, 1.0f, 1.0f, 1.0f)));
  bindTexture(1, makeFloatTexture(w, h, atZero));
  bindTexture(2, makeFloatTexture(w, h, normals));
  glUseProgram(ssaoUpsample);
  glUniform1f(13, 1.0f);
  // Rendered at half resolution, the size of the unit 0 input.
  EXPECT_TRUE(allFinite(renderProbe(ssaoUpsample, w / 2, h / 2))) << "SsaoUpsample, centre distance 0";
  // Unbinds the three units so that later tests start with none of these textures.
  for (int unit : {0, 1, 2}) bindTexture(unit, 0);
}
