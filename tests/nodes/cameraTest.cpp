/*
 * Checks the camera nodes and Vec3 normalization. Each camera node is built with constant inputs
 * through makeNode, evaluated once, and its ten float outputs are compared: position from index 0,
 * direction from 3, up from 6, and at 9 the node's last input copied through. The orbit cases each
 * set one or two values to quarter turns, so every output lands on an axis. One further run sets
 * every input and checks the result against the same camera worked out in double precision. A last
 * test covers normalizing a zero vector, an ordinary vector and a NaN.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "graph/vec3.h"
#include "tests/nodes/nodeFixtures.h"

namespace {

// π/2 as a float; its cosine is about -4e-8 rather than 0, well inside the tolerance.
constexpr float halfPi = 1.5707963267948966f;
constexpr float tolerance = 1e-6f;

// Compares the three consecutive outputs starting at index first with expected; what and the
// component index label any failure.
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
  // Traced with distance 5 and centre and target at the origin: azimuth 0 gives offset (0,0,-1)
  // and position (0,0,-5); azimuth π/2 gives (-sin, 0, -cos) = (-1,0,0) and position (-5,0,0);
  // weight 1 aims at the centre, (0,0,1); roll π/2 turns the look-at up (0,1,0) about that view
  // into (0,0,1)×(0,1,0) = (-1,0,0), while the free frame's up becomes (sin roll, 0, 0) = (1,0,0).
  const OrbitCase cases[] = {
      {"at rest", 0, 0, 0, {0, 0, -5}, {0, 0, -1}, {0, 1, 0}},
      {"azimuth turns position and free view", halfPi, 0, 0, {-5, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"looking at the centre", 0, 0, 1, {0, 0, -5}, {0, 0, 1}, {0, 1, 0}},
      {"looking at the centre, rolled", 0, halfPi, 1, {0, 0, -5}, {0, 0, 1}, {-1, 0, 0}},
      {"free view, rolled", 0, halfPi, 0, {0, 0, -5}, {0, 0, -1}, {1, 0, 0}},
  };
  for (const OrbitCase& c : cases) {
    // Inputs in order: an int, centre x, y, z, elevation, azimuth, distance, roll, pitch, yaw
    // offset, look-at weight, target x, y, z, and the value copied to output 9; only azimuth, roll
    // and weight change between cases.
    std::unique_ptr<OrbitCameraNode> node(makeNode<OrbitCameraNode>(
        {intInput(1), floatInput(0), floatInput(0), floatInput(0), floatInput(0), floatInput(c.azimuth), floatInput(5),
         floatInput(c.roll), floatInput(0), floatInput(0), floatInput(c.weight), floatInput(0), floatInput(0),
         floatInput(0), floatInput(60)},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    node->evaluate();
    SCOPED_TRACE(c.name);
    expectVec3(*node, 0, c.position, "position");
    expectVec3(*node, 3, c.direction, "direction");
    expectVec3(*node, 6, c.up, "up");
    // Exact equality, because the value is copied and not computed.
    EXPECT_EQ(node->outputs[9].value.f, 60);
  }
}

// Every input non-zero and a look-at weight of 0.3, against the camera
// written out in closed form: the orbit offset and the free frame as
// spherical angles, the look-at up turned about the view by the roll.
TEST(CameraTest, OrbitCameraWithEveryInputAgainstClosedForms) {
  using V = std::array<double, 3>;
  // Returns a + s·b; s = -1 turns it into a difference.
  auto add = [](V a, V b, double s) { return V{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; };
  auto cross = [](V a, V b) {
    return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto unit = [](V a) {
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return V{a[0] / l, a[1] / l, a[2] / l};
  };
  const V centre{0.4, 1.7, -0.9}, target{-1.2, 0.6, 2.3};
  const double elevation = 0.35, azimuth = 1.1, distance = 4.2, roll = 0.27, pitch = -0.41, yawOffset = 0.63,
               weight = 0.3;
  std::unique_ptr<OrbitCameraNode> node(makeNode<OrbitCameraNode>(
      {intInput(1), floatInput(centre[0]), floatInput(centre[1]), floatInput(centre[2]), floatInput(elevation),
       floatInput(azimuth), floatInput(distance), floatInput(roll), floatInput(pitch), floatInput(yawOffset),
       floatInput(weight), floatInput(target[0]), floatInput(target[1]), floatInput(target[2]), floatInput(47)},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  node->evaluate();

  // Unit offset of the camera from the centre: elevation lifts it toward +y, and azimuth 0 points
  // it along -z.
  const V offset{-std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                 -std::cos(elevation) * std::cos(azimuth)};
  const V position = add(centre, offset, distance);
  // The free view's yaw follows the orbit azimuth plus its own offset, so the free view turns with
  // the camera.
  const double yaw = yawOffset + azimuth;
  const V freeDirection{-std::cos(pitch) * std::sin(yaw), -std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
  const V freeUp{std::sin(roll) * std::cos(yaw) - std::cos(roll) * std::sin(pitch) * std::sin(yaw),
                 std::cos(roll) * std::cos(pitch),
                 -std::cos(roll) * std::sin(pitch) * std::cos(yaw) - std::sin(roll) * std::sin(yaw)};
  const V view = unit(add(target, position, -1));
  // Built from world up (0,1,0); this would degenerate only for a vertical view, which these
  // inputs avoid.
  const V right = unit(cross(view, V{0, 1, 0}));
  const V lookUp = cross(right, view);
  // Rotates lookUp about view by roll; the term along the axis drops out because lookUp is
  // perpendicular to view.
  const V rolledUp = add(V{lookUp[0] * std::cos(roll), lookUp[1] * std::cos(roll), lookUp[2] * std::cos(roll)},
                         cross(view, lookUp), std::sin(roll));
  // With weight 0.3 the direction is 0.7 of the free direction plus 0.3 of the view, then
  // renormalized.
  const V direction =
      unit(add(V{freeDirection[0] * (1 - weight), freeDirection[1] * (1 - weight), freeDirection[2] * (1 - weight)},
               view, weight));
  const V blendedUp =
      unit(add(V{freeUp[0] * (1 - weight), freeUp[1] * (1 - weight), freeUp[2] * (1 - weight)}, rolledUp, weight));
  // Two cross products remove blendedUp's part along direction, leaving a unit up perpendicular to
  // the view on blendedUp's side.
  const V up = cross(unit(cross(direction, blendedUp)), direction);

  for (int k = 0; k < 3; ++k) {
    // The tolerance is 2e-6 because the node works in float while this reference works in double.
    EXPECT_NEAR(node->outputs[k].value.f, position[k], 2e-6) << "position " << k;
    EXPECT_NEAR(node->outputs[3 + k].value.f, direction[k], 2e-6) << "direction " << k;
    EXPECT_NEAR(node->outputs[6 + k].value.f, up[k], 2e-6) << "up " << k;
  }
  EXPECT_EQ(node->outputs[9].value.f, 47);
}

// Inputs are position, direction, up, then a copied value. In the first case (0,0,2) normalizes to
// (0,0,1), and up (0,1,1) loses its part along that direction to give (0,1,0). In the second a
// zero direction becomes (1,0,0), as Vec3::normalize does below.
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

// A zero vector becomes (1,0,0) instead of dividing by zero; (3,0,4) has length 5, giving 0.6 and
// 0.8; a NaN component stays NaN because only a length comparing equal to zero takes the fallback.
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
