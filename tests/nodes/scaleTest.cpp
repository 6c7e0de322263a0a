// --scale: render targets at a fraction of their authored size, and the
// sizes the nodes hand on following them.
#include <gtest/gtest.h>

#include "gl/displayMode.h"
#include "nodes/renderTarget.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/headlessGl.h"

namespace {

struct TargetScale : ::testing::Test {
  void TearDown() override { targetScale = 1; }
};

TEST_F(TargetScale, SizesRoundAndNeverVanish) {
  struct Case {
    double scale;
    int32_t authored, scaled;
  } cases[] = {{1, 1920, 1920}, {1, 810, 810},   {0.5, 1920, 960}, {0.25, 810, 203},  // 202.5 rounds up
               {0.5, 1, 1},     {0.001, 924, 1}, {0.1, 1024, 102}};
  for (const Case& c : cases) {
    targetScale = c.scale;
    EXPECT_EQ(scaledTargetSize(c.authored), c.scaled) << c.scale << " x " << c.authored;
  }
}

TEST_F(TargetScale, TargetAndPassNodesMakeScaledTargetsAndHandOnTheirSize) {
  ASSERT_TRUE(useHeadlessGl());
  GraphScope scope;
  targetScale = 0.25;
  TargetNode* target = scope.add<TargetNode>({intInput(96), intInput(54), intInput(1), intInput(0)},
                                             {slotFramebuffer, slotInt, slotInt});
  PassNode* pass = scope.add<PassNode>({intInput(-1), intInput(64), intInput(36)}, {slotTexture});
  target->evaluate();
  pass->evaluate();
  EXPECT_EQ(target->outputs[1].value.i, 24);
  EXPECT_EQ(target->outputs[2].value.i, 14);  // 13.5 rounds up
  ASSERT_NE(pass->target, nullptr);
  EXPECT_EQ(pass->target->width, 16);
  EXPECT_EQ(pass->target->height, 9);

  // Back at the authored size the pass makes its target anew.
  targetScale = 1;
  pass->evaluate();
  EXPECT_EQ(pass->target->width, 64);
  EXPECT_EQ(pass->target->height, 36);
}

}  // namespace
