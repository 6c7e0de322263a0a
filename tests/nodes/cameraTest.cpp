#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nodes/vec3.h"
#include "tests/nodes/nodeFixtures.h"

namespace {

constexpr float halfPi = 1.5707963267948966f;
constexpr float tolerance = 1e-6f;

void expectVec3(const Node& node, int32_t first, Vec3 expected, const char* what) {
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(node.outputs[first + k].value.f, expected[k], tolerance) << what << " component " << k;
}

struct OrbitCase {
  const char* name;
  float azimuth, roll, weight;
  Vec3 position, direction, up;
};

TEST(CameraTest, OrbitCameraCases) {
  const OrbitCase cases[] = {
      {"at rest", 0, 0, 0, {0, 0, -5}, {0, 0, -1}, {0, 1, 0}},
      {"azimuth turns position and free view", halfPi, 0, 0, {-5, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"looking at the centre", 0, 0, 1, {0, 0, -5}, {0, 0, 1}, {0, 1, 0}},
      {"looking at the centre, rolled", 0, halfPi, 1, {0, 0, -5}, {0, 0, 1}, {-1, 0, 0}},
      {"free view, rolled", 0, halfPi, 0, {0, 0, -5}, {0, 0, -1}, {1, 0, 0}},
  };
  for (const OrbitCase& c : cases) {
    std::unique_ptr<OrbitCameraNode> node(makeNode<OrbitCameraNode>(
        {intInput(1), floatInput(0), floatInput(0), floatInput(0), floatInput(0), floatInput(c.azimuth),
         floatInput(5), floatInput(c.roll), floatInput(0), floatInput(0), floatInput(c.weight), floatInput(0),
         floatInput(0), floatInput(0), floatInput(60)},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    node->evaluate();
    SCOPED_TRACE(c.name);
    expectVec3(*node, 0, c.position, "position");
    expectVec3(*node, 3, c.direction, "direction");
    expectVec3(*node, 6, c.up, "up");
    EXPECT_EQ(node->outputs[9].value.f, 60);
  }
}

TEST(CameraTest, CameraFrameMakesDirectionAndUpOrthonormal) {
  struct Case {
    Vec3 direction, up, expectedDirection, expectedUp;
  } cases[] = {
      {{0, 0, 2}, {0, 1, 1}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CameraFrameNode> node(makeNode<CameraFrameNode>(
        {floatInput(1), floatInput(2), floatInput(3), floatInput(c.direction.x), floatInput(c.direction.y),
         floatInput(c.direction.z), floatInput(c.up.x), floatInput(c.up.y), floatInput(c.up.z), floatInput(45)},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    node->evaluate();
    expectVec3(*node, 0, {1, 2, 3}, "position");
    expectVec3(*node, 3, c.expectedDirection, "direction");
    expectVec3(*node, 6, c.expectedUp, "up");
    EXPECT_EQ(node->outputs[9].value.f, 45);
  }
}

TEST(CameraTest, NormalizeKeepsZeroVectorsUsable) {
  Vec3 zero{0, 0, 0};
  zero.normalize();
  EXPECT_EQ(zero.x, 1);
  EXPECT_EQ(zero.y, 0);
  EXPECT_EQ(zero.z, 0);
  const Vec3 unit = Vec3{3, 0, 4}.normalized();
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
  EXPECT_EQ(unit.y, 0);
  EXPECT_FLOAT_EQ(unit.z, 0.8f);
  Vec3 nan{std::nanf(""), 0, 0};
  nan.normalize();
  EXPECT_TRUE(std::isnan(nan.x)) << "a NaN length is not a zero length";
}

}  // namespace
