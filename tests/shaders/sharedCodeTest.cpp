/*
 * Renders small probe shaders in a headless GL context and checks what the shared GLSL library
 * computes. Each test builds a program from the fullscreen vertex stage and a fragment stage that
 * writes one vec4 expression at every pixel. It then reads back four floats per pixel through
 * renderProbe. Every test first requires useHeadlessGl to succeed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

// The vertex stage every probe shares; the first test checks the texcoord and vp values it hands
// to the fragment stage.
const char* const fullscreen = "fullscreen.vert.glsl";

// A fragment stage that writes `expression` (a vec4) at every pixel, with the
// prelude and the given library files.
ProbeStage probeFragment(const std::string& includes, const std::string& expression) {
  // Each includes string is spliced straight before the in declarations, so callers end it with a
  // newline; an empty string adds only the prelude.
  return {GL_FRAGMENT_SHADER, "#version 430\n#include \"prelude.glsl\"\n" + includes +
                                  "in vec2 vp;\nin vec2 texcoord;\nout vec4 out0;\nvoid main() { out0 = " + expression +
                                  "; }\n"};
}

std::vector<float> probe(const std::string& includes, const std::string& expression, int w = 1, int h = 1) {
  GLuint program = buildProbeProgram({{GL_VERTEX_SHADER, stageFile(fullscreen)}, probeFragment(includes, expression)});
  // On a failed build the NaN filler keeps the full w*h*4 size, so later indexing stays in range
  // and every comparison fails instead.
  if (!program) return std::vector<float>(static_cast<std::size_t>(w) * h * 4, NAN);
  return renderProbe(program, w, h);
}

TEST(SharedCodeTest, FullscreenStageCoversTheViewportWithPixelCentres) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 8, h = 4;
  // For w = 8, h = 4 the first pixel's centre is texcoord (0.0625, 0.125) and vp (-0.875, -0.75);
  // the last pixel starts at float offset 124 with texcoord.x 0.9375.
  const auto px = probe("", "vec4(texcoord, vp)", w, h);
  EXPECT_NEAR(px[0], 0.5f / w, 1e-6);
  EXPECT_NEAR(px[1], 0.5f / h, 1e-6);
  EXPECT_NEAR(px[2], -1.0f + 1.0f / w, 1e-6);
  EXPECT_NEAR(px[3], -1.0f + 1.0f / h, 1e-6);
  const std::size_t last = (static_cast<std::size_t>(w) * h - 1) * 4;
  EXPECT_NEAR(px[last], 1.0f - 0.5f / w, 1e-6);
}

TEST(SharedCodeTest, HashNoiseAndHammersleyMatchTheirIntegerFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  auto px = probe("#include \"lib/hashNoise.glsl\"\n",
                  "vec4(float(noise1i(0) == 1376312589), noise3f(vec3(0.2, 0.7, 0.9)), float(noise1i(1)), 0.0)");
  // For n = 0 the shift and xor leave 0, so the formula reduces to 1376312589 masked to 31 bits,
  // which is why an exact match is required.
  EXPECT_EQ(px[0], 1.0f) << "noise1i(0) must be exactly 1376312589";
  // noise3f is expected to give that same hash divided by 2^30 and shifted by -0.5, about 0.7818.
  EXPECT_NEAR(px[1], 1376312589.0 / 1073741824.0 - 0.5, 1e-6);
  // CPU reference of the 32-bit hash with wrap-around.
  uint32_t n = 1;
  n = (n << 13) ^ n;
  const uint32_t expected = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  // The masked result can reach 2^31 - 1, but a float keeps only 24 significant bits, so the check
  // allows 256 instead of demanding equality.
  EXPECT_NEAR(px[2], static_cast<float>(expected), 256.0f);
  px = probe("#include \"lib/hammersley.glsl\"\n", "vec4(modifiedHammersley(0u, 64u), modifiedHammersley(1u, 64u))");
  // Exact float comparison suits these values, since each is a short binary fraction (0.15625 is
  // 5/32) that a float holds without rounding.
  EXPECT_FLOAT_EQ(px[0], -1.0f);
  EXPECT_FLOAT_EQ(px[1], -1.0f);
  EXPECT_FLOAT_EQ(px[2], 0.15625f);
  EXPECT_FLOAT_EQ(px[3], 0.28125f);
}

TEST(SharedCodeTest, SunDirectionAndHorizonFloorOfTheSky) {
  ASSERT_TRUE(useHeadlessGl());
  auto px = probe("#include \"lib/sun.glsl\"\n", "vec4(computeSunDir(), 0.0)");
  EXPECT_NEAR(px[0], -0.6967f, 1e-4);
  EXPECT_NEAR(px[1], 0.6295f, 1e-4);
  EXPECT_NEAR(px[2], -0.3439f, 1e-4);
  // The straight-down direction is lit as if at elevation 0.01 / (0.2 + pi/2).
  px = probe("#include \"lib/sky.glsl\"\n",
             "vec4(env_hosek(vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, 1.0)) - "
             "pow(hosek3(1.570795 - 0.01 / (0.2 + 1.570795), acos(0.0)) * skymodel_multiplier, vec3(2.2)), 0.0)");
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], 0.0f, 1e-3) << c;
}

TEST(SharedCodeTest, ValueNoiseStaysWithinItsRange) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 32, h = 32;
  const auto px = probe("#include \"lib/valueNoise.glsl\"\n",
                        "vec4(fpn(vec3(vp * 300.0, 17.0)), pn(vec3(vp * 9.0, 3.3)), 0.0, 0.0)", w, h);
  // lo starts at 1 and hi at -1, so lo < hi holds only if the red channel takes at least two
  // different values across the 1024 pixels; a constant output fails.
  float lo = 1, hi = -1;
  for (int k = 0; k < w * h; ++k) {
    EXPECT_LE(std::abs(px[k * 4]), 1.0f);
    EXPECT_LE(std::abs(px[k * 4 + 1]), 1.0f);
    lo = std::min(lo, px[k * 4]);
    hi = std::max(hi, px[k * 4]);
  }
  EXPECT_LT(lo, hi) << "the noise varies";
}

TEST(SharedCodeTest, BicubicFilteringReproducesALinearRamp) {
  ASSERT_TRUE(useHeadlessGl());
  // A cubic B-spline reproduces linear data exactly away from the edges.
  const int w = 8;
  std::vector<float> ramp;
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) ramp.insert(ramp.end(), {float(x), float(y), 1.0f, 1.0f});
  // Selecting unit 0 before makeFloatTexture leaves the ramp where the ramp sampler reads, because
  // a sampler uniform that is never set refers to unit 0.
  glActiveTexture(GL_TEXTURE0);
  makeFloatTexture(w, w, ramp);
  const auto px = probe("uniform sampler2D ramp;\n",
                        "vec4(textureBicubic(ramp, vec2(3.5, 4.25) / 8.0).rg, "
                        "textureBicubic(ramp, vec2(2.75, 5.5) / 8.0, 0.0).rg)");
  // Texel centres lie at i + 0.5, so 3.5 texels gives 3.0 and 4.25 gives 3.75; the second sample
  // gives 2.25 and 5.0 in the same way.
  EXPECT_NEAR(px[0], 3.0f, 1e-3);
  EXPECT_NEAR(px[1], 3.75f, 1e-3);
  EXPECT_NEAR(px[2], 2.25f, 1e-3);
  EXPECT_NEAR(px[3], 5.0f, 1e-3);
}

}  // namespace
