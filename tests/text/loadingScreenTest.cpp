/*
 * Draws the loading screen into the default framebuffer of a headless context at several progress
 * values and checks which pixels are lit at chosen radii and angles around the picture's centre.
 * Radii are in model units of 144 pixels, so a probe at radius 0.5 along 0 degrees lands at x =
 * 512 + 72 = 584, y = 288. The font is made once per process, after the context exists and before
 * any test draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gl/glFunctions.h"
#include "app/loadingScreen.h"
#include "tests/support/headlessGl.h"
#include "tests/text/pixels.h"

namespace {

// A 16:9 picture inside the test context; one model unit of the picture is
// 144 pixels both ways.
constexpr int width = 1024, height = 576;
constexpr double unit = 144, pi = 3.14159265358979;

struct LoadingScreenTest : ::testing::Test {
  static void SetUpTestSuite() {
    // The context is 1024 square; the picture uses only its lower-left 1024 x 576 through the
    // viewport.
    ASSERT_TRUE(useHeadlessGl(1024, 1024));
    static bool fontMade = false;
    // The static flag keeps createLoadingFont to one call even if the suite set-up runs again.
    if (!fontMade) createLoadingFont();
    fontMade = true;
  }
  static Pixels draw(float progress) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // Depth writes are turned on first, so the check in StartsWithTheGlyphAlone sees
    // drawLoadingScreen itself turn them off.
    glDepthMask(GL_TRUE);
    drawLoadingScreen(progress);
    return Pixels::read(0, 0, width, height);
  }
  // Whether the picture is lit at a radius along a direction, in model units.
  static bool litAt(const Pixels& p, double radius, double degrees) {
    const double a = degrees * pi / 180;
    // Angles grow counterclockwise from the positive x axis, since rows count bottom up.
    return p.lit(static_cast<int>(width / 2 + unit * radius * std::cos(a)),
                 static_cast<int>(height / 2 + unit * radius * std::sin(a)));
  }
  static int litOutside(const Pixels& p, double radius) {
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        count += p.lit(x, y) && std::hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > radius * unit;
    return count;
  }
};

TEST_F(LoadingScreenTest, StartsWithTheGlyphAlone) {
  const Pixels p = draw(0);
  p.writePng(std::string(BRANTIVO_BUILD_DIR) + "/loading-0.png");
  // 0.45 units is 64.8 pixels; the glyph alone must fit inside that circle.
  EXPECT_EQ(litOutside(p, 0.45), 0) << "no bar and no rays";
  // 0.2 square units is about 4147 pixels.
  EXPECT_GT(p.litCount(), 0.2 * unit * unit) << "the glyph";
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_FALSE(depthWrites) << "depth writes stay off after the loading screen";
}

TEST_F(LoadingScreenTest, BarGrowsFromTheRightEndAndIsFullAtHalfway) {
  const Pixels quarter = draw(0.25f);
  // At a quarter the bar reaches in from the right end past 0.55 units but not to 0.45.
  EXPECT_TRUE(litAt(quarter, 0.95, 0));
  EXPECT_TRUE(litAt(quarter, 0.55, 0));
  EXPECT_FALSE(litAt(quarter, 0.45, 0));
  const Pixels half = draw(0.5f);
  for (double r : {0.5, 0.7, 0.99}) EXPECT_TRUE(litAt(half, r, 0)) << r;
  EXPECT_FALSE(litAt(half, 1.02, 0));
  // Rays at 15 to 345 degrees must still be dark at halfway.
  for (int ray = 1; ray < 24; ++ray) EXPECT_FALSE(litAt(half, 0.5, 15 * ray)) << "no ray yet at " << 15 * ray;
}

TEST_F(LoadingScreenTest, FullPictureHasShortAndLongRays) {
  const Pixels p = draw(1.5f);
  p.writePng(std::string(BRANTIVO_BUILD_DIR) + "/loading-1.5.png");
  for (int ray = 1; ray <= 24; ++ray) {
    const int degrees = 15 * ray;
    // Even rays, every 30 degrees, are the long ones that reach past 0.63 units.
    const bool isLong = ray % 2 == 0;
    SCOPED_TRACE(std::to_string(degrees) + " degrees");
    EXPECT_TRUE(litAt(p, 0.47, degrees));
    EXPECT_TRUE(litAt(p, 0.58, degrees));
    EXPECT_EQ(litAt(p, 0.63, degrees), isLong);
    if (isLong) {
      EXPECT_TRUE(litAt(p, 0.78, degrees));
    }
    // At 360 degrees the full bar lies along the same direction, so 0.83 is lit there.
    if (degrees != 360) {
      EXPECT_FALSE(litAt(p, 0.83, degrees));
    }
    // Half way between two rays, 7.5 degrees on, stays dark at 0.55.
    EXPECT_FALSE(litAt(p, 0.55, degrees + 7.5)) << "between rays";
  }
}

}  // namespace
