// Pixel probes of the 2D generators and filters against CPU references of
// their formulas. Targets are small; inputs are float textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

using Rgba = std::array<float, 4>;
// Single-precision pi, used for the quarter turn of the rotation cases and for the 60 degree field
// of view of the plane scenes.
constexpr float pi = 3.14159265f;

// clang-format off
const char* const filterStages[] = {
    "08_AddInputs.frag.glsl",      "10_SsaoUpsample.frag.glsl",       "11_BlurVertical.frag.glsl",
    "12_BlurHorizontal.frag.glsl", "15_CopyTwo.frag.glsl",            "16_VectorSmear.frag.glsl",
    "18_FlipVertical.frag.glsl",   "19_ValueNoise.frag.glsl",         "22_LumaMask.frag.glsl",
    "23_LumaGradient.frag.glsl",   "24_MirrorHorizontal.frag.glsl",   "27_MultiplyInputs.frag.glsl",
    "28_SsaoApply.frag.glsl",      "29_AlphaOver.frag.glsl",          "30_RotateImage.frag.glsl",
    "31_Scanlines.frag.glsl",      "32_Sharpen.frag.glsl",            "33_WaveDistort.frag.glsl",
    "34_HorizonAo.frag.glsl",      "38_Checkerboard.frag.glsl",       "39_CubeTunnel.frag.glsl",
    "40_ScalePattern.frag.glsl",   "41_FourCornerGradient.frag.glsl", "42_HalfPlane.frag.glsl",
    "43_NoiseImage.frag.glsl",     "45_SolidColor.frag.glsl",         "47_Arrows.frag.glsl",
};
// clang-format on

GLuint buildFragment(const std::string& fragmentText) {
  // Pairs the shared fullscreen vertex stage with the given fragment text; callers treat a result
  // of 0 as a failed build.
  return buildProbeProgram({{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")}, {GL_FRAGMENT_SHADER, fragmentText}});
}

// An RGBA float image, bottom row first, as GL stores it.
struct Image {
  // `px` holds w * h * 4 floats, pixel (x, y) starting at (y * w + x) * 4.
  int w = 0, h = 0;
  std::vector<float> px;
  Rgba at(int x, int y) const {
    // Clamping makes reads past an edge repeat the border texel, as clamp to edge does; the
    // Sharpen, VectorSmear and SsaoUpsample references rely on it at the borders.
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const float* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Bilinear filtering with clamp to edge, as a GL_LINEAR texture reads.
  Rgba sample(float u, float v) const {
    // Moves from 0..1 coordinates to texel-centre space: u = tcOf(x, w) gives fx = x exactly, so
    // ax = 0 and the sample returns texel x unfiltered. With w = 8 and u = 0.5, fx = 3.5 and the
    // result lies halfway between texels 3 and 4.
    const float fx = u * w - 0.5f, fy = v * h - 0.5f;
    // floor rather than truncation, so fx = -0.3 gives x0 = -1, which `at` clamps to 0, instead of
    // 0 with a negative weight.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - x0, ay = fy - y0;
    Rgba out{};
    for (int c = 0; c < 4; ++c) {
      const float bottom = at(x0, y0)[c] * (1 - ax) + at(x0 + 1, y0)[c] * ax;
      const float top = at(x0, y0 + 1)[c] * (1 - ax) + at(x0 + 1, y0 + 1)[c] * ax;
      // Blends the two interpolated rows, bottom (y0) and top (y0 + 1), by the vertical fraction.
      out[c] = bottom * (1 - ay) + top * ay;
    }
    return out;
  }
};

// The fixed seed gives the same image on every run; all four channels, alpha included, lie in [0,
// 1).
Image randomImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  Image image{w, h, std::vector<float>(static_cast<std::size_t>(w) * h * 4)};
  for (float& v : image.px) v = value(rng);
  return image;
}

Image imageOf(int w, int h, const std::function<Rgba(int, int)>& texel) {
  // Calls `texel` once per pixel, bottom row first and left to right; fixtures whose texel
  // function draws from a shared generator depend on that order.
  Image image{w, h, std::vector<float>(static_cast<std::size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::copy_n(texel(x, y).begin(), 4, &image.px[(static_cast<std::size_t>(y) * w + x) * 4]);
  return image;
}

// A unit no program reads: texture set-up (here and in the probe's targets)
// binds on the active unit, which must not disturb the inputs.
constexpr int scratchUnit = 15;

// Uploads the images and binds them to texture units in order of `units`.
void bindInputs(const std::vector<std::pair<int, const Image*>>& units) {
  // makeFloatTexture binds on the active unit, so it runs on the scratch unit, leaving the inputs
  // bound earlier in this loop where they are.
  for (const auto& [unit, image] : units) {
    glActiveTexture(GL_TEXTURE0 + scratchUnit);
    const GLuint texture = makeFloatTexture(image->w, image->h, image->px);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  // Left active so the target set-up inside renderProbe binds its textures on the scratch unit and
  // not on an input unit.
  glActiveTexture(GL_TEXTURE0 + scratchUnit);
}

// Renders a program into a w x h target after `setUniforms` (program current);
// the pixel size is set as the pass nodes set it.
// Every run builds the program afresh, so that its uniforms start from their
// declared defaults.
Image run(const char* file, int w, int h, const std::function<void()>& setUniforms = {}, int attachments = 1,
          int readAttachment = 0) {
  // The program is built afresh on each call and deleted after the readback, so uniforms set by
  // one case never carry into the next.
  const GLuint prog = buildFragment(stageFile(file));
  // A failed build returns an image of NaN, which fails every comparison in expectImage.
  if (!prog) return Image{w, h, std::vector<float>(static_cast<std::size_t>(w) * h * 4, NAN)};
  glUseProgram(prog);
  // Only a program whose linker places `pixelSize` at location 1000 receives it; for w = 8, h = 4
  // that is (0.125, 0.25). Other programs are left untouched.
  if (glGetUniformLocation(prog, "pixelSize") == 1000) glUniform2f(1000, 1.0f / w, 1.0f / h);
  // Runs with the program current, so glUniform calls at explicit locations reach this program.
  if (setUniforms) setUniforms();
  // With two attachments, `readAttachment` picks which output is read back; CopyTwo reads 0 and
  // then 1.
  Image out{w, h, renderProbe(prog, w, h, attachments, readAttachment)};
  glDeleteProgram(prog);
  return out;
}

// Compares every pixel with the reference within `tolerance` per channel and
// allows at most `allowedMisses` pixels to differ (for shapes whose edges may
// fall either way on a pixel centre).
void expectImage(const Image& actual, const std::function<Rgba(int, int)>& reference, float tolerance,
                 const std::string& label, int allowedMisses = 0) {
  int misses = 0;
  std::string firstMiss;
  for (int y = 0; y < actual.h; ++y)
    for (int x = 0; x < actual.w; ++x) {
      const Rgba got = actual.at(x, y), want = reference(x, y);
      for (int c = 0; c < 4; ++c)
        if (!(std::abs(got[c] - want[c]) <= tolerance)) {
          // Only the first differing pixel is described; `misses` still counts every one.
          if (misses++ == 0)
            firstMiss = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) +
                        ": got " + std::to_string(got[c]) + ", want " + std::to_string(want[c]);
          // Stops at the first bad channel, so a pixel counts once however many of its channels
          // differ.
          break;
        }
    }
  EXPECT_LE(misses, allowedMisses) << label << ": " << misses << " pixels differ; first " << firstMiss;
}

// The centre of pixel i of n as a 0..1 coordinate: i = 0, n = 8 gives 0.0625.
float tcOf(int i, int n) { return (i + 0.5f) / n; }

// Where the tests leave pictures to look at.
std::string lookPath(const char* name) { return std::string(BRANTIVO_BUILD_DIR) + "/" + name; }

// The rotation R(p, a) of the shader prelude.
std::array<float, 2> rotated(float x, float y, float a) {
  // With a = pi / 2 the point (1, 0) goes to (0, -1): a positive angle turns clockwise in this
  // convention.
  return {x * std::cos(a) + y * std::sin(a), y * std::cos(a) - x * std::sin(a)};
}

TEST(FilterProgramsTest, EveryProgramCompilesAndLinks) {
  // Every test needs a current GL context; without one it stops here rather than failing at each
  // draw.
  ASSERT_TRUE(useHeadlessGl());
  for (const char* file : filterStages) {
    // Each listed stage must link against the fullscreen vertex stage; each program is deleted
    // once checked.
    const GLuint prog = buildFragment(stageFile(file));
    EXPECT_NE(prog, 0u) << file;
    glDeleteProgram(prog);
  }
}

TEST(FilterProgramsTest, GeometricRemapsMoveTexelsWhereTheyBelong) {
  ASSERT_TRUE(useHeadlessGl());
  // Square on purpose: the quarter-turn reference out(x, y) = in(y, w - 1 - x) only lands on texel
  // centres when width equals height.
  const int w = 8, h = 8;
  const Image input = randomImage(w, h, 7);
  struct Case {
    const char* file;
    float angle;
    std::function<Rgba(int, int)> reference;
  };
  const Case cases[] = {
      {"18_FlipVertical.frag.glsl", 0, [&](int x, int y) { return input.at(x, h - 1 - y); }},
      {"24_MirrorHorizontal.frag.glsl", 0, [&](int x, int y) { return input.at(x < w / 2 ? x : w - 1 - x, y); }},
      // A quarter turn maps texel centres of a square image onto texel centres.
      {"30_RotateImage.frag.glsl", pi / 2, [&](int x, int y) { return input.at(y, w - 1 - x); }},
      {"30_RotateImage.frag.glsl", 0.4f,
       [&](int x, int y) {
         // Rotates the pixel centre about the image centre by 0.4 rad and reads the input
         // bilinearly there, as most such points fall between texels.
         const auto p = rotated(tcOf(x, w) - 0.5f, tcOf(y, h) - 0.5f, 0.4f);
         return input.sample(0.5f + p[0], 0.5f + p[1]);
       }},
  };
  bindInputs({{0, &input}});
  for (const Case& c : cases) {
    // Every case writes its angle to location 200; the flip and mirror cases pass 0.
    const Image out = run(c.file, w, h, [&] { glUniform1f(200, c.angle); });
    // Filtered reads between texels carry llvmpipe's 8-bit filter weights.
    expectImage(out, c.reference, c.angle == 0.4f ? 4e-3f : 1e-5f, c.file + std::string(" ") + std::to_string(c.angle));
  }
}

TEST(FilterProgramsTest, AddAndMultiplyCombineTheFirstInputs) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 4, h = 4;
  std::vector<Image> inputs;
  for (int k = 0; k < 8; ++k)
    inputs.push_back(imageOf(w, h, [k](int x, int y) {
      // Each of the eight inputs differs in red (1 + k), scales green with k and alternates alpha
      // between 0.5 and 2, so a missing, repeated or misordered input changes both sums and
      // products.
      return Rgba{1.0f + k, 0.5f * (k + 1) + 0.01f * x, 0.1f * y, k % 2 ? 2.0f : 0.5f};
    }));
  std::vector<std::pair<int, const Image*>> units;
  for (int k = 0; k < 8; ++k) units.push_back({k, &inputs[k]});
  bindInputs(units);
  // The reference adds or multiplies the first min(count, 8) inputs per channel; a count of 0
  // gives transparent black for a sum and white for a product.
  auto combine = [&](int count, bool multiply) {
    return [&inputs, count, multiply](int x, int y) {
      Rgba r = multiply ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 0};
      for (int k = 0; k < std::min(count, 8); ++k)
        for (int c = 0; c < 4; ++c) r[c] = multiply ? r[c] * inputs[k].at(x, y)[c] : r[c] + inputs[k].at(x, y)[c];
      return r;
    };
  };
  // numInputs is a float parameter whose integer part counts; beyond eight it stops.
  for (float numInputs : {0.0f, 1.0f, 3.7f, 8.0f, 12.0f}) {
    // 3.7 must combine three inputs and 12 the same eight as 8.
    const Image out = run("08_AddInputs.frag.glsl", w, h, [&] { glUniform1f(101, numInputs); });
    expectImage(out, combine(static_cast<int>(numInputs), false), 1e-5f, "AddInputs " + std::to_string(numInputs));
  }
  EXPECT_EQ(run("08_AddInputs.frag.glsl", w, h).at(1, 1), inputs[0].at(1, 1)) << "default numInputs is 1";
  // Nothing feeds the integer count of MultiplyInputs, so it is white unless set.
  expectImage(run("27_MultiplyInputs.frag.glsl", w, h), combine(0, true), 0, "MultiplyInputs unset");
  // An integer uniform here, so glUniform1i; a float setter would not set it.
  const Image three = run("27_MultiplyInputs.frag.glsl", w, h, [] { glUniform1i(101, 3); });
  expectImage(three, combine(3, true), 1e-5f, "MultiplyInputs 3");
}

TEST(FilterProgramsTest, PerPixelCombinationsMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 8, h = 6;
  // a and b sit on units 0 and 1; every case below reads them in that order.
  const Image a = randomImage(w, h, 11);
  const Image b = randomImage(w, h, 12);
  bindInputs({{0, &a}, {1, &b}});
  struct Case {
    const char* file;
    std::function<void()> uniforms;
    std::function<Rgba(int, int)> reference;
  };
  const Case cases[] = {
      {"22_LumaMask.frag.glsl",
       {},
       [&](int x, int y) {
         const Rgba m = b.at(x, y), c = a.at(x, y);
         // The mask is the mean of b's red, green and blue, clamped to 0..1, and scales all four
         // channels of a.
         const float k = std::clamp((m[0] + m[1] + m[2]) / 3.0f, 0.0f, 1.0f);
         return Rgba{c[0] * k, c[1] * k, c[2] * k, c[3] * k};
       }},
      {"29_AlphaOver.frag.glsl",
       {},
       [&](int x, int y) {
         const Rgba bg = a.at(x, y), over = b.at(x, y);
         Rgba r;
         // Colour moves from the background toward the overlay by the overlay's alpha; the
         // result's alpha is the larger of the two.
         for (int c = 0; c < 3; ++c) r[c] = bg[c] + (over[c] - bg[c]) * over[3];
         r[3] = std::max(bg[3], over[3]);
         return r;
       }},
      {"28_SsaoApply.frag.glsl",
       {},  // defaults: falloff 2, strength 0.95
       [&](int x, int y) {
         const Rgba c = a.at(x, y);
         // The defaults as a formula: an occlusion value of 1 leaves the colour as it is, 0
         // darkens it to 5% of itself; alpha is passed through.
         const float shade = 1.0f - 0.95f * (1.0f - std::pow(b.at(x, y)[0], 2.0f));
         return Rgba{c[0] * shade, c[1] * shade, c[2] * shade, c[3]};
       }},
      {"28_SsaoApply.frag.glsl", [] { glUniform1f(200, 0.5f), glUniform1f(201, 0.3f); },
       [&](int x, int y) {
         const Rgba c = a.at(x, y);
         // Location 200 at 0.5 turns the power into a square root and 201 at 0.3 sets the
         // strength, matching the defaults of 2 and 0.95.
         const float shade = 1.0f - 0.3f * (1.0f - std::sqrt(b.at(x, y)[0]));
         return Rgba{c[0] * shade, c[1] * shade, c[2] * shade, c[3]};
       }},
      {"31_Scanlines.frag.glsl", [] { glUniform1f(101, 0.2f), glUniform1f(102, 0.7f); },
       [&](int x, int y) {
         const Rgba c = a.at(x, y);
         // The stripe factor depends only on the row; each channel moves 70% of the way toward its
         // striped value and gains 0.2 times the stripe.
         const float s = std::abs(std::sin(350.0f * tcOf(y, h)));
         Rgba r;
         for (int k = 0; k < 4; ++k) r[k] = c[k] + (c[k] * s - c[k]) * 0.7f + s * 0.2f;
         return r;
       }},
      {"32_Sharpen.frag.glsl", [] { glUniform1f(102, 1.5f); },
       [&](int x, int y) {
         Rgba r;
         for (int k = 0; k < 4; ++k) {
           const float centre = a.at(x, y)[k];
           // The neighbourhood weighs the centre 4/8 and each of the four neighbours 1/8; border
           // reads repeat the edge texel through `at`.
           const float average =
               (a.at(x - 1, y)[k] + a.at(x + 1, y)[k] + a.at(x, y - 1)[k] + a.at(x, y + 1)[k] + 4 * centre) / 8;
           // The pull away from the average by 1.5 can go negative, which the shader is expected
           // to stop at 0.
           r[k] = std::max(0.0f, centre + (average - centre) * -1.5f);
         }
         return r;
       }},
      {"33_WaveDistort.frag.glsl", [] { glUniform1f(101, 3.0f), glUniform1f(102, 0.05f), glUniform1f(103, 0.4f); },
       [&](int x, int y) {
         const float u = tcOf(x, w), v = tcOf(y, h);
         // Only u is shifted, by at most 0.05, and by an amount set by the row; the shifted point
         // falls between texels, hence the bilinear sample.
         return a.sample(u + (std::sin((8 * v + 0.4f) * 3.0f)) * 0.05f, v);
       }},
  };
  // One tolerance covers every case, wide enough for the filtered reads of WaveDistort.
  for (const Case& c : cases) expectImage(run(c.file, w, h, c.uniforms), c.reference, 4e-3f, c.file);
  // Sharpening by 0 and distorting by mixval 0 pass the image through.
  expectImage(
      run("32_Sharpen.frag.glsl", w, h, [] { glUniform1f(102, 0.0f); }), [&](int x, int y) { return a.at(x, y); },
      1e-6f, "Sharpen 0");
  expectImage(
      run("33_WaveDistort.frag.glsl", w, h, [] { glUniform1f(102, 0.0f); }), [&](int x, int y) { return a.at(x, y); },
      1e-6f, "WaveDistort mixval 0");
}

TEST(FilterProgramsTest, CopyTwoWritesBothInputsToTheirTargets) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 6, h = 5;
  const Image first = randomImage(w, h, 21), second = randomImage(w, h, 22), decoy = randomImage(w, h, 23);
  // The decoy on unit 1 makes sure the second output reads unit 2: reading unit 1 would copy the
  // decoy and fail.
  bindInputs({{0, &first}, {1, &decoy}, {2, &second}});  // the second input sits on unit 2
  expectImage(
      run("15_CopyTwo.frag.glsl", w, h, {}, 2, 0), [&](int x, int y) { return first.at(x, y); }, 0, "out0");
  expectImage(
      run("15_CopyTwo.frag.glsl", w, h, {}, 2, 1), [&](int x, int y) { return second.at(x, y); }, 0, "out1");
}

TEST(FilterProgramsTest, BlursSpreadAnImpulseOverThirtyNineTapsWithTheirFixedGain) {
  ASSERT_TRUE(useHeadlessGl());
  // 1280 texels along the blur axis puts every tap on a texel centre.
  const int length = 1280, across = 2, spike = 640;
  struct Case {
    const char* file;
    bool horizontal;
  };
  for (const Case& c : {Case{"12_BlurHorizontal.frag.glsl", true}, Case{"11_BlurVertical.frag.glsl", false}}) {
    const int w = c.horizontal ? length : across, h = c.horizontal ? across : length;
    const Image impulse = imageOf(w, h, [&](int x, int y) {
      // Green at twice red checks that channels are scaled independently; blue stays zero
      // throughout.
      const float v = (c.horizontal ? x : y) == spike ? 1.0f : 0.0f;
      return Rgba{v, 2 * v, 0, v};
    });
    bindInputs({{0, &impulse}});
    const Image out = run(c.file, w, h);
    expectImage(
        out,
        [&](int x, int y) {
          const int distance = std::abs((c.horizontal ? x : y) - spike);
          // Distances 0 to 19 on both sides make 39 taps, each of gain 1 / 31.5, so the impulse's
          // total grows by 39 / 31.5, about 1.24, rather than being kept.
          const float v = distance < 20 ? 1.0f / 31.5f : 0.0f;
          return Rgba{v, 2 * v, 0, v};
        },
        2e-4f, c.file);  // taps at i/1280 land within float rounding of texel centres
  }
}

TEST(FilterProgramsTest, VectorSmearAveragesAlongTheField) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 128, h = 2;
  const Image input = randomImage(w, h, 31);
  // Field x = 0.75 gives a direction of 0.25; with multiplier 4 each step moves one pixel right.
  const Image field = imageOf(w, h, [](int, int) { return Rgba{0.75f, 0.3f, 0, 1}; });
  bindInputs({{0, &input}, {1, &field}});
  const Image out = run("16_VectorSmear.frag.glsl", w, h, [] { glUniform1f(101, 4.0f); });
  expectImage(
      out,
      [&](int x, int y) {
        Rgba sum{};
        // The average of the 100 texels to the right of x, not including x; near the right edge
        // `at` repeats the last column, as the texture's clamp does.
        for (int k = 1; k <= 100; ++k)
          for (int c = 0; c < 4; ++c) sum[c] += input.at(x + k, y)[c] / 100;
        return sum;
      },
      1e-4f, "VectorSmear");
}

TEST(FilterProgramsTest, LumaGradientEncodesTheSlopeAroundHalf) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 8, h = 8;
  // Brightness l = 0.5 r + 0.3 g + 0.2 b rises by 0.01 per pixel in x and 0.02 in y.
  const Image ramp = imageOf(w, h, [](int x, int y) { return Rgba{0.02f * x, 0.02f / 0.3f * y, 0.0f, 1}; });
  bindInputs({{0, &ramp}});
  const Image out = run("23_LumaGradient.frag.glsl", w, h);
  expectImage(
      out,
      [](int, int) {
        // Slope times 50 around 0.5: x gives 0.5 + 0.5 = 1.0 and y gives 0.5 + 1.0 = 1.5, a value
        // the float target keeps above 1.
        return Rgba{50 * 0.01f + 0.5f, 50 * 0.02f + 0.5f, 0, 1};
      },
      1e-4f, "LumaGradient");
}

TEST(FilterProgramsTest, GeneratorsMatchTheirFormulas) {
  ASSERT_TRUE(useHeadlessGl());
  // No checkerboard cell edge below falls on a pixel centre at this size.
  const int w = 32, h = 24;
  struct Case {
    const char* file;
    std::function<void()> uniforms;
    std::function<Rgba(int, int)> reference;
  };
  auto fourCorner = [](const float* a, const float* b, const float* c, const float* d) {
    // Corner a is bottom left, b bottom right, c top left and d top right, since row 0 is the
    // bottom; colours mix linearly along u and then along v.
    return [=](int x, int y) {
      const float u = tcOf(x, w), v = tcOf(y, h);
      Rgba r{0, 0, 0, 1};
      for (int k = 0; k < 3; ++k) {
        const float bottom = a[k] + (b[k] - a[k]) * u, top = c[k] + (d[k] - c[k]) * u;
        r[k] = bottom + (top - bottom) * v;
      }
      return r;
    };
  };
  // Static so that the pointers the returned lambdas capture stay valid after this scope.
  static const float cornerA[] = {0.8f, 0.3f, 0}, cornerB[] = {0, 1, 0}, cornerC[] = {0, 0.3f, 0.8f},
                     cornerD[] = {0.5f, 0, 0.5f}, red[] = {1, 0, 0}, blue[] = {0, 0, 1};
  auto checker = [](int cellsX, int cellsY) {
    return [=](int x, int y) {
      // The cell is floor(tc * cells) and its colour the parity of cx xor cy: at 8 cells across 32
      // pixels, pixel 3 (tc 0.109) is in cell 0 and pixel 4 (tc 0.141) in cell 1.
      const int cx = static_cast<int>(tcOf(x, w) * cellsX), cy = static_cast<int>(tcOf(y, h) * cellsY);
      const float g = static_cast<float>((cx ^ cy) & 1);
      return Rgba{g, g, g, 1};
    };
  };
  auto halfPlane = [](float angle, float displace, Rgba colour) {
    return [=](int x, int y) {
      // Rotation about the origin of the 0..1 square, not its centre; pixels where the rotated y
      // plus the displacement is positive get the colour, the rest transparent black.
      const auto p = rotated(tcOf(x, w), tcOf(y, h), angle);
      return p[1] + displace > 0 ? colour : Rgba{0, 0, 0, 0};
    };
  };
  const Case cases[] = {
      {"45_SolidColor.frag.glsl",
       {},
       [](int, int) {
         // What the program draws with its colour uniform left at its default.
         return Rgba{1, 0, 1, 1};
       }},
      {"45_SolidColor.frag.glsl", [] { glUniform4f(200, 0.25f, 0.5f, 0.75f, 0.1f); },
       [](int, int) {
         return Rgba{0.25f, 0.5f, 0.75f, 0.1f};
       }},
      {"38_Checkerboard.frag.glsl", {}, checker(8, 8)},
      {"38_Checkerboard.frag.glsl", [] { glUniform1f(200, 3.0f), glUniform1f(201, 5.0f); }, checker(3, 5)},
      {"41_FourCornerGradient.frag.glsl", {}, fourCorner(cornerA, cornerB, cornerC, cornerD)},
      {"41_FourCornerGradient.frag.glsl",
       [] {
         glUniform3f(200, 1, 0, 0), glUniform3f(201, 0, 0, 1), glUniform3f(202, 0, 0, 1), glUniform3f(203, 1, 0, 0);
       },
       fourCorner(red, blue, blue, red)},
      {"42_HalfPlane.frag.glsl", [] { glUniform1f(201, -0.5f); }, halfPlane(0, -0.5f, {1, 1, 1, 1})},
      {"42_HalfPlane.frag.glsl",
       [] { glUniform1f(200, 0.6f), glUniform1f(201, -0.1f), glUniform3f(202, 0.2f, 0.4f, 0.6f); },
       halfPlane(0.6f, -0.1f, {0.2f, 0.4f, 0.6f, 1})},
  };
  for (const Case& c : cases) {
    // The edge of a half plane may land on a pixel centre; allow one such pixel.
    expectImage(run(c.file, w, h, c.uniforms), c.reference, 1e-5f, c.file, 1);
  }
}

// The arrow cell of the pattern programs.
bool arrowCell(float x, float y, float scalyness) {
  // Folds the cell about y = 0.5, then stretches distances from 0.5 by 1 / scalyness, clamped to
  // at most 3.
  if (y > 0.5f) y = 1.0f - y;
  y = (y - 0.5f) / std::clamp(scalyness, 0.0f, 3.0f) + 0.5f;
  // The right half is a triangle whose width grows with y; the left half is a band above y = 0.25.
  return (x > 0.5f && x - 0.5f < y) || (x <= 0.5f && y > 0.25f);
}

TEST(FilterProgramsTest, ScalePatternAndArrowsDrawOnlyTheirShapes) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 64, h = 32;
  const Rgba colour{0.1f, 0.9f, 0.2f, 1};
  const Rgba cleared{0, 0, 0, 0};  // discarded pixels keep the cleared target
  const Image pattern = run("40_ScalePattern.frag.glsl", w, h, [&] {
    glUniform1f(200, 5.0f), glUniform1f(201, 3.0f), glUniform2f(202, 0.1f, 0.05f), glUniform1f(203, 0.3f);
    glUniform4fv(204, 1, colour.data()), glUniform1f(206, 1.5f);
  });
  expectImage(
      pattern,
      [&](int x, int y) {
        // Multiplying y by h / w makes the pattern's cells square on this 2:1 target before the
        // 0.3 rad turn.
        const auto c = rotated(tcOf(x, w), tcOf(y, h) * h / w, 0.3f);
        float cx = (c[0] - 0.1f) * 5.0f, cy = (c[1] - 0.05f) * 3.0f;
        // Keeps only the fraction of each coordinate, so every cell is tested in its own 0..1
        // square.
        cx -= std::floor(cx), cy -= std::floor(cy);
        return arrowCell(cx, cy, 1.5f) ? colour : cleared;
      },
      1e-6f, "ScalePattern", 3);
  // A picture left in the build folder to look at; only its writing is checked.
  EXPECT_TRUE(writeProbePng(lookPath("filterLook_ScalePattern.png").c_str(), w, h, pattern.px));

  // Arrows: the left quarter of in0 is red and masks them out.
  const Image mask = imageOf(w, h, [&](int x, int) { return Rgba{x < w / 4 ? 1.0f : 0.0f, 0, 0, 1}; });
  bindInputs({{0, &mask}});
  const float pos1[] = {0.3f, 0.12f}, pos2[] = {0.6f, 0.2f}, global[] = {0.05f, 0.02f};
  const Image arrows = run("47_Arrows.frag.glsl", w, h, [&] {
    glUniform2fv(200, 1, pos1), glUniform1f(202, 0.0f), glUniform1f(207, 0.2f);
    glUniform2fv(201, 1, pos2), glUniform1f(203, 1.0f), glUniform1f(208, 0.15f);
    glUniform4fv(204, 1, colour.data()), glUniform2fv(209, 1, global), glUniform1f(206, 1.0f);
  });
  int drawn = 0;
  expectImage(
      arrows,
      [&](int x, int y) {
        // The global offset moves both arrows together; v is scaled by h / w so they keep their
        // shape on the wide target.
        const float u = tcOf(x, w) - global[0], v = (tcOf(y, h) - global[1]) * h / w;
        auto arrow = [&](const float* pos, float angle, float scale) {
          auto c = rotated(u - pos[0], v - pos[1], angle);
          // Dividing by the scale sizes the arrow, and the 0.5 added to y puts its axis through
          // the middle of the cell.
          c[0] /= scale, c[1] = c[1] / scale + 0.5f;
          // Only cell x from -1 on counts, so each arrow ends one scale unit behind its position.
          return c[0] >= -1.0f && arrowCell(c[0], c[1], 1.0f) ? 1.0f : 0.0f;
        };
        // Where the two arrows overlap the sum is clamped, so a pixel is never drawn twice as
        // strongly.
        const float shapes = std::clamp(arrow(pos1, 0.0f, 0.2f) + arrow(pos2, 1.0f, 0.15f), 0.0f, 1.0f);
        const float amount =
            shapes - mask.sample(std::clamp(u, 0.0f, 1.0f), std::clamp(tcOf(y, h) - global[1], 0.0f, 1.0f))[0];
        drawn += amount > 0.5f;
        return amount > 0.5f ? colour : cleared;
      },
      1e-6f, "Arrows", 3);
  EXPECT_GT(drawn, 40) << "the arrows cover part of the target";
}

// The lattice hash and octaves of the value noise program, in the same float
// arithmetic.
float noiseLattice(float px, float py) {
  auto fract = [](float v) { return v - std::floor(v); };
  const float qx = 40.5f * fract(px * 0.3183099f + 0.51f), qy = 40.5f * fract(py * 0.3183099f + 0.113f);
  // The hash's result lies in [-1, 1) for any lattice point.
  return -1.0f + 2.0f * fract(qx * qy * (qx + qy));
}

float valueNoise(float x, float y) {
  const float ix = std::floor(x), iy = std::floor(y), fx = x - ix, fy = y - iy;
  // Smoothstep weights 3f^2 - 2f^3: f = 0.5 gives 0.5, and f = 0 or 1 gives exactly the corner
  // value.
  const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  const float bottom = noiseLattice(ix, iy) + (noiseLattice(ix + 1, iy) - noiseLattice(ix, iy)) * ux;
  const float top = noiseLattice(ix, iy + 1) + (noiseLattice(ix + 1, iy + 1) - noiseLattice(ix, iy + 1)) * ux;
  // Bilinear blend of the four corner hashes with the smoothed weights.
  return bottom + (top - bottom) * uy;
}

TEST(FilterProgramsTest, ValueNoiseFollowsItsOctaves) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 48, h = 32;
  const float size = 6, contrast = 1.2f, driftX = 0.3f, driftY = -0.7f;
  const Image out = run("19_ValueNoise.frag.glsl", w, h, [&] {
    glUniform1f(101, size), glUniform1f(102, contrast), glUniform1f(104, driftX), glUniform1f(105, driftY);
  });
  // Five octaves with these amplitudes; the reference below runs the same five.
  const float amplitude[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.0425f};
  // The lattice is evaluated at whole numbers, so GPU and CPU agree except
  // where an octave's coordinate sits within rounding of a cell edge.
  expectImage(
      out,
      [&](int x, int y) {
        // u is scaled by w / h so the noise cells are square on this 3:2 target.
        float u = tcOf(x, w) * w / h * size, v = tcOf(y, h) * size, f = 0;
        for (int octave = 0; octave < 5; ++octave) {
          if (octave > 0) {
            // The drift enters with alternating sign: added on odd octaves, subtracted on even
            // ones.
            const float sign = octave % 2 ? 1.0f : -1.0f;
            // Each octave after the first turns and enlarges the coordinates by the same matrix
            // before adding the drift.
            const float nu = 1.6f * u - 1.2f * v + sign * driftX, nv = 1.2f * u + 1.6f * v + sign * driftY;
            u = nu, v = nv;
          }
          f += amplitude[octave] * contrast * valueNoise(u, v);
        }
        // Maps the sum f to a grey around 0.5; contrast scales f, so contrast 0 gives exactly 0.5.
        const float g = 0.5f + 0.5f * f;
        return Rgba{g, g, g, 1};
      },
      2e-3f, "ValueNoise", w * h / 50);
  // Contrast 0 is flat mid grey.
  expectImage(
      run("19_ValueNoise.frag.glsl", w, h, [] { glUniform1f(102, 0.0f); }),
      [](int, int) {
        return Rgba{0.5f, 0.5f, 0.5f, 1};
      },
      0, "ValueNoise contrast 0");
}

TEST(FilterProgramsTest, NoiseImageSamplesFractalNoiseInSquarePixels) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 96, h = 48;
  const float scale[] = {300.0f, 200.0f}, offset = 7.5f;
  const Image out =
      run("43_NoiseImage.frag.glsl", w, h, [&] { glUniform2fv(200, 1, scale), glUniform1f(201, offset); });
  // Reference from the pixel position itself: x runs 0..scale.x across the
  // width, y by the same step per pixel times scale.y / scale.x.
  const GLuint reference = buildFragment(
      "#version 430\n#include \"prelude.glsl\"\n#include \"lib/valueNoise.glsl\"\n"
      "layout(location = 0) out vec4 out0;\nuniform vec2 scale;\nuniform float offset;\nuniform float width;\n"
      "void main() { out0 = vec4(vec3(0.5 + 0.5 * fpn(vec3(gl_FragCoord.xy * scale / width, offset))), 1.0); }\n");
  ASSERT_NE(reference, 0u);
  glUseProgram(reference);
  // The reference program declares no explicit locations, so its uniforms are set by name.
  glUniform2fv(glGetUniformLocation(reference, "scale"), 1, scale);
  glUniform1f(glGetUniformLocation(reference, "offset"), offset);
  glUniform1f(glGetUniformLocation(reference, "width"), static_cast<float>(w));
  // The library noise run directly: a difference from it measures only how the program maps pixels
  // to noise coordinates.
  const Image expected{w, h, renderProbe(reference, w, h)};
  expectImage(
      out, [&](int x, int y) { return expected.at(x, y); }, 1e-3f, "NoiseImage");
  EXPECT_TRUE(writeProbePng(lookPath("filterLook_NoiseImage.png").c_str(), w, h, out.px));
  float lo = 1, hi = 0;
  // Only the red channel is scanned for the range of values.
  for (int k = 0; k < w * h; ++k) lo = std::min(lo, out.px[k * 4]), hi = std::max(hi, out.px[k * 4]);
  EXPECT_GT(hi - lo, 0.2f) << "the noise has visible contrast at this scale";
}

TEST(FilterProgramsTest, CubeTunnelAnimatesAFiniteNonTrivialPicture) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 240, h = 135;
  // The two pictures differ only in the value at location 101.
  const Image early = run("39_CubeTunnel.frag.glsl", w, h, [] { glUniform1f(101, 0.0f); });
  const Image later = run("39_CubeTunnel.frag.glsl", w, h, [] { glUniform1f(101, 2.5f); });
  EXPECT_TRUE(writeProbePng(lookPath("filterLook_CubeTunnel_t0.png").c_str(), w, h, early.px));
  EXPECT_TRUE(writeProbePng(lookPath("filterLook_CubeTunnel_t2.5.png").c_str(), w, h, later.px));
  double sum = 0, sumSquares = 0, change = 0;
  for (int k = 0; k < w * h; ++k) {
    // ASSERT stops the test at the first non-finite value rather than reporting every pixel.
    for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(early.px[k * 4 + c]) && std::isfinite(later.px[k * 4 + c]));
    EXPECT_EQ(early.px[k * 4 + 3], 1.0f);
    const float luma = early.px[k * 4] + early.px[k * 4 + 1] + early.px[k * 4 + 2];
    sum += luma, sumSquares += luma * luma;
    change += std::abs(later.px[k * 4] - early.px[k * 4]);
  }
  const double mean = sum / (w * h);
  // The standard deviation of the summed red, green and blue over the early picture.
  EXPECT_GT(std::sqrt(sumSquares / (w * h) - mean * mean), 0.05) << "the picture has structure";
  // The mean change of the red channel per pixel between the two values.
  EXPECT_GT(change / (w * h), 0.01) << "time moves the picture";
  // The tumbling cube sits ahead of the camera, in the middle of the view.
  const Rgba centre = early.at(w / 2, h / 2);
  // At the centre, red must exceed blue.
  EXPECT_GT(centre[0], centre[2]) << "the orange cube is in the centre";
}

TEST(FilterProgramsTest, SsaoUpsampleWeighsNeighboursByNormalAndDepth) {
  ASSERT_TRUE(useHeadlessGl());
  const int w = 5, h = 4;  // half resolution; the G-buffer textures are twice the size
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const Image occlusion = randomImage(w, h, 42);
  // Depth in alpha lies in [1, 3); colour is constant. The generator is shared with the normals
  // below, so the order of these two fixtures fixes both.
  const Image colours = imageOf(2 * w, 2 * h, [&](int, int) { return Rgba{0.3f, 0.3f, 0.3f, 2.0f + unit(rng)}; });
  // Some texels carry no surface (zero normal): at the pixel itself, and among neighbours.
  const Image normals = imageOf(2 * w, 2 * h, [&](int x, int y) {
    // Texels where x + 3y is a multiple of 7 have a zero normal, marking no surface.
    if ((x + 3 * y) % 7 == 0) return Rgba{0, 0, 0, 0};
    // A random normal with z = 1 before normalising, so every surface faces +z.
    float n[3] = {unit(rng), unit(rng), 1.0f};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return Rgba{n[0] / length, n[1] / length, n[2] / length, 0};
  });
  bindInputs({{0, &occlusion}, {1, &colours}, {2, &normals}});
  auto squared = [](const Rgba& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
  int surfaceless = 0;
  expectImage(
      run("10_SsaoUpsample.frag.glsl", w, h),
      [&](int x, int y) {
        // Each half-resolution pixel reads the full-resolution G-buffer at (2x, 2y).
        const Rgba n = normals.at(2 * x, 2 * y);
        // A pixel without a surface is white, fully open, whatever its neighbours hold.
        if (squared(n) < 0.2f) return ++surfaceless, Rgba{1, 1, 1, 1};
        const float depth = colours.at(2 * x, 2 * y)[3];
        float weights = 0, sum = 0;
        // A 4x4 window from -2 to +1 in each direction, one sided around the pixel.
        for (int dy = -2; dy <= 1; ++dy)
          for (int dx = -2; dx <= 1; ++dx) {
            // Clamped at the edges, so a border neighbour can be counted more than once.
            const int qx = std::clamp(x + dx, 0, w - 1), qy = std::clamp(y + dy, 0, h - 1);
            const Rgba m = normals.at(2 * qx, 2 * qy);
            // Neighbours without a surface take no part in the weighted mean.
            if (squared(m) <= 0.001f) continue;
            const Rgba difference{n[0] - m[0], n[1] - m[1], n[2] - m[2], 0};
            // Weight falls with the distance between normals and with the depth difference
            // relative to the pixel's depth; an identical neighbour weighs 1.
            const float weight = 1.0f / (1.0f + 5.0f * std::sqrt(squared(difference))) /
                                 (1.0f + 50.0f * std::abs(colours.at(2 * qx, 2 * qy)[3] - depth) / depth);
            weights += weight, sum += weight * occlusion.at(qx, qy)[0];
          }
        // The window includes the pixel itself at weight 1, so `weights` is never 0 here.
        return Rgba{sum / weights, sum / weights, sum / weights, 1};
      },
      1e-4f, "SsaoUpsample");
  // Guards the fixture: a change to it that leaves no surfaceless pixel would leave that branch
  // untested.
  EXPECT_GT(surfaceless, 0) << "the fixture covers a pixel without a surface";
  // With no strength nothing is written: the cleared target shows through.
  expectImage(
      run("10_SsaoUpsample.frag.glsl", w, h, [] { glUniform1f(13, 0.0f); }),
      [](int, int) {
        // Transparent black: the cleared target, with nothing written.
        return Rgba{0, 0, 0, 0};
      },
      0, "SsaoUpsample strength 0");
}

// A G-buffer (distance along the ray in alpha, world normals) of planes seen
// from the origin looking down -z with a 60 degree field of view.
struct Plane {
  // Unit length in the scenes used here, so ray distances come out in world units.
  float normal[3];
  float offset;  // points p with dot(normal, p) = offset
};

void planeScene(int size, const std::vector<Plane>& planes, Image& colours, Image& normals) {
  // The focal length for a 60 degree field of view, 1 / tan(30 degrees), about 1.73.
  const float focal = 1.0f / std::tan(60.0f * pi / 360.0f);
  // Pixels that hit no plane keep distance 1000 and a zero normal, the no-surface mark.
  colours = imageOf(size, size, [](int, int) { return Rgba{0, 0, 0, 1000.0f}; });
  normals = imageOf(size, size, [](int, int) { return Rgba{0, 0, 0, 0}; });
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The ray through the pixel centre, screen coordinates -1..1 at distance `focal` down -z.
      float d[3] = {2 * tcOf(x, size) - 1, 2 * tcOf(y, size) - 1, -focal};
      const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (float& c : d) c /= length;
      float nearest = 1000.0f;
      const Plane* hit = nullptr;
      for (const Plane& plane : planes) {
        const float facing = plane.normal[0] * d[0] + plane.normal[1] * d[1] + plane.normal[2] * d[2];
        // Only planes facing the ray can be hit; for the wall with normal (0, 0, 1) and offset -5,
        // the central ray (0, 0, -1) gives facing -1 and t = 5.
        const float t = facing < 0 ? plane.offset / facing : -1.0f;
        // Keeps the nearest positive hit, so a nearer plane hides a farther one.
        if (t > 0 && t < nearest) nearest = t, hit = &plane;
      }
      if (!hit) continue;
      const std::size_t k = (static_cast<std::size_t>(y) * size + x) * 4;
      // The distance along the ray goes in alpha, not the z depth; normals fill red to blue, with
      // alpha 0.
      colours.px[k + 3] = nearest;
      std::copy_n(hit->normal, 3, &normals.px[k]);
    }
}

TEST(FilterProgramsTest, HorizonAoDarkensACreaseAndLeavesFlatSurfacesOpen) {
  ASSERT_TRUE(useHeadlessGl());
  const int full = 64, half = 32;
  auto camera = [] {
    // Locations 1 to 3 get the origin, the -z view direction and +y, matching the camera
    // planeScene traces from.
    glUniform3f(1, 0, 0, 0), glUniform3f(2, 0, 0, -1), glUniform3f(3, 0, 1, 0);
    glUniform1f(11, 0.5f), glUniform1f(14, 6.0f);
  };
  Image colours, normals;
  // A wall facing the camera: every sample lies in its plane.
  planeScene(full, {{{0, 0, 1}, -5}}, colours, normals);
  bindInputs({{0, &colours}, {1, &normals}});
  // The AO target is half the G-buffer's size: 32 against 64.
  expectImage(
      run("34_HorizonAo.frag.glsl", half, half, camera),
      [](int, int) {
        return Rgba{1, 1, 1, 1};
      },
      1e-3f, "HorizonAo flat wall");

  // The floor y = -1 meets the wall z = -4; the upper part of the frame is
  // wall far above the crease, and the crease itself is occluded.
  planeScene(full, {{{0, 0, 1}, -4}, {{0, 1, 0}, -1}}, colours, normals);
  bindInputs({{0, &colours}, {1, &normals}});
  const Image ao = run("34_HorizonAo.frag.glsl", half, half, camera);
  EXPECT_TRUE(writeProbePng(lookPath("filterLook_HorizonAo_crease.png").c_str(), half, half, ao.px));
  // The crease projects to y = -1/4 * focal on the screen.
  const float creaseScreenY = -0.25f / std::tan(60.0f * pi / 360.0f);
  // creaseScreenY is about -0.144, so (-0.072 + 0.5) * 32 = 13.7, truncated to row 13.
  const int creaseRow = static_cast<int>((creaseScreenY * 0.5f + 0.5f) * half);
  float creaseVisibility = 0;
  // The average visibility along the crease row, which must fall below 0.85.
  for (int x = 0; x < half; ++x) creaseVisibility += ao.at(x, creaseRow)[0] / half;
  EXPECT_LT(creaseVisibility, 0.85f) << "row " << creaseRow;
  for (int x = 0; x < half; ++x) {
    // The top row sees only wall far above the crease and must stay fully open.
    EXPECT_NEAR(ao.at(x, half - 1)[0], 1.0f, 1e-3f) << "top row, x " << x;
    EXPECT_EQ(ao.at(x, creaseRow)[3], 1.0f);
    // Visibility must not go negative along the crease row.
    EXPECT_GE(ao.at(x, creaseRow)[0], 0.0f);
  }
  // Without strength the output is plain white.
  expectImage(
      run("34_HorizonAo.frag.glsl", half, half, [&] { camera(), glUniform1f(13, 0.0f); }),
      [](int, int) {
        // Location 13 at 0 turns the effect off, as it does for SsaoUpsample.
        return Rgba{1, 1, 1, 1};
      },
      0, "HorizonAo strength 0");
}

}  // namespace
