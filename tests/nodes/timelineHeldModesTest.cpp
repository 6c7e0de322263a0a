// The interpolations that stay between the keys around the time: hold, ease
// and linear-clamped. Past either end they hold the end key's value, where
// linear and the curves carry their end segment on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/nodes/nodeFixtures.h"

namespace {

constexpr int32_t linearMode = 1, holdMode = 5, easeMode = 6, linearClampedMode = 7;

// One key: time and the values of its components.
struct KeySpec {
  float time;
  std::vector<float> values;
};

Track track(std::initializer_list<KeySpec> keys) {
  Track t;
  t.componentCount = keys.size() ? static_cast<int32_t>(keys.begin()->values.size()) : 1;
  for (const KeySpec& spec : keys) {
    Key key;
    key.time = spec.time;
    for (float v : spec.values) key.values.push(v);
    t.keys.push(key);
  }
  return t;
}

float valueAt(const Track& t, int32_t mode, float u) {
  float value = -12345;
  evaluateTrack(t, mode, u, &value, 1);
  return value;
}

const char* modeName(int32_t mode) {
  return mode == holdMode ? "hold" : mode == easeMode ? "ease" : mode == linearClampedMode ? "linear-clamped" : "?";
}

// Each row: a set of keys, a time and the value under hold, ease and
// linear-clamped. Ease at a quarter of a span is 3/16 - 2/64 = 0.15625 of it.
TEST(TimelineHeldModes, ValuesAtBetweenBeforeAndAfterKeys) {
  const Track three = track({{1, {10}}, {2, {20}}, {4, {0}}});
  const Track one = track({{2, {7}}});
  const Track two = track({{1, {10}}, {3, {20}}});
  // Two keys at time 1: the later one holds from then on.
  const Track shared = track({{0, {0}}, {1, {10}}, {1, {20}}, {2, {30}}});
  const Track allShared = track({{1, {10}}, {1, {20}}});
  struct Row {
    const char* keys;
    const Track& track;
    float u;
    float hold, ease, linearClamped;
  } rows[] = {
      {"three", three, -1, 10, 10, 10},
      {"three", three, 0.99f, 10, 10, 10},
      {"three", three, 1, 10, 10, 10},
      {"three", three, 1.25f, 10, 11.5625f, 12.5f},
      {"three", three, 1.5f, 10, 15, 15},
      {"three", three, 2, 20, 20, 20},
      {"three", three, 2.5f, 20, 16.875f, 15},
      {"three", three, 3, 20, 10, 10},
      {"three", three, 4, 0, 0, 0},
      {"three", three, 100, 0, 0, 0},
      {"one", one, -1, 7, 7, 7},
      {"one", one, 2, 7, 7, 7},
      {"one", one, 5, 7, 7, 7},
      {"two", two, 0, 10, 10, 10},
      {"two", two, 2, 10, 15, 15},
      {"two", two, 3, 20, 20, 20},
      {"two", two, 4, 20, 20, 20},
      {"shared", shared, 0.5f, 0, 5, 5},
      {"shared", shared, 1, 20, 20, 20},
      {"shared", shared, 1.5f, 20, 25, 25},
      {"shared", shared, 3, 30, 30, 30},
      {"allShared", allShared, 0.5f, 10, 10, 10},
      {"allShared", allShared, 1, 20, 20, 20},
      {"allShared", allShared, 2, 20, 20, 20},
  };
  for (const Row& row : rows) {
    const float expected[] = {row.hold, row.ease, row.linearClamped};
    for (int32_t m = 0; m < 3; ++m) {
      const int32_t mode = holdMode + m;
      EXPECT_FLOAT_EQ(valueAt(row.track, mode, row.u), expected[m])
          << modeName(mode) << ", keys " << row.keys << ", u " << row.u;
    }
  }
  EXPECT_FLOAT_EQ(valueAt(two, linearMode, 4), 25) << "where linear carries on past the last key";
}

// Ease leaves a key flat and reaches the next one flat; neither it nor
// linear-clamped ever overshoots: each span is monotonic between its keys.
TEST(TimelineHeldModes, EaseAndLinearClampedStayWithinEachSpan) {
  const Track keys = track({{0, {0}}, {0.5f, {1}}, {0.75f, {-3}}, {3, {-3}}, {3.001f, {5}}, {7, {4.5f}}});
  for (int32_t mode : {easeMode, linearClampedMode}) {
    for (int32_t k = 0; k + 1 < keys.keys.size(); ++k) {
      const Key& a = keys.keys[k];
      const Key& b = keys.keys[k + 1];
      const float low = std::min(a.values[0], b.values[0]), high = std::max(a.values[0], b.values[0]);
      float previous = a.values[0];
      for (int32_t step = 0; step <= 256; ++step) {
        const float u = a.time + (b.time - a.time) * static_cast<float>(step) / 256;
        const float v = valueAt(keys, mode, u);
        ASSERT_TRUE(v >= low && v <= high) << modeName(mode) << " u " << u << " gives " << v;
        ASSERT_TRUE(b.values[0] >= a.values[0] ? v >= previous : v <= previous) << modeName(mode) << " u " << u;
        previous = v;
      }
    }
  }
  // Flat at both ends of a span: a hundredth of the way moves ease 0.0298% of it.
  EXPECT_NEAR(valueAt(keys, easeMode, 0.005f), 3 * 1e-4 - 2 * 1e-6, 1e-7);
  EXPECT_NEAR(valueAt(keys, easeMode, 0.495f), 1 - (3 * 1e-4 - 2 * 1e-6), 1e-6);
}

// Every component follows its own column of key values; a key holding fewer
// values than the track claims reads 0 for the rest, as in every mode.
TEST(TimelineHeldModes, EveryComponentOfATrack) {
  const Track t = track({{0, {1, 10, 100}}, {2, {3, 30}}});  // three components, from the first key
  struct Row {
    int32_t mode;
    float u;
    float expected[3];
  } rows[] = {
      {holdMode, 1, {1, 10, 100}},
      {holdMode, 2, {3, 30, 0}},
      {easeMode, 0.5f, {1.3125f, 13.125f, 84.375f}},
      {easeMode, 1, {2, 20, 50}},
      {linearClampedMode, 1, {2, 20, 50}},
      {linearClampedMode, -1, {1, 10, 100}},
      {linearClampedMode, 3, {3, 30, 0}},
  };
  for (const Row& row : rows) {
    float values[3] = {-1, -1, -1};
    evaluateTrack(t, row.mode, row.u, values, 3);
    for (int j = 0; j < 3; ++j)
      EXPECT_FLOAT_EQ(values[j], row.expected[j]) << modeName(row.mode) << " u " << row.u << " component " << j;
  }
}

// Through the node: a clip that outlasts its keys holds the end values over
// the rest of its length, while a linear one carries its end segment on.
TEST(TimelineHeldModes, AClipHoldsItsEndKeysWhileActive) {
  const Track keys = track({{1, {10}}, {3, {20}}});
  struct Row {
    int32_t mode;
    float time;
    float expected;
  } rows[] = {
      {linearClampedMode, 4, 10}, {linearClampedMode, 6, 15}, {linearClampedMode, 12, 20}, {easeMode, 4.5f, 10},
      {easeMode, 6, 15},          {easeMode, 13.9f, 20},      {holdMode, 6.9f, 10},        {holdMode, 7, 20},
      {holdMode, 13.9f, 20},      {linearMode, 4, 5},         {linearMode, 12, 45},
  };
  for (const Row& row : rows) {
    std::unique_ptr<TimelineNode> node(makeNode<TimelineNode>({floatInput(row.time), floatInput(0)}, {slotFloat}));
    Clip clip;
    clip.start = 4;
    clip.length = 10;
    clip.interpolation = row.mode;
    clip.tracks.push(keys);
    node->clips.push(clip);
    node->evaluate();
    EXPECT_FLOAT_EQ(node->outputs[0].value.f, row.expected) << "mode " << row.mode << " at beat " << row.time;
  }
}

}  // namespace
