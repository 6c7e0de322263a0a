/*
 * Tests evaluateTrack across modes 0 to 4, an unknown mode, tracks with no keys, one key or keys
 * sharing a time, Hermite tangent flags, and keys short of values. It then tests TimelineNode
 * through TimelineFixture and through node 43 of the shipped project. TimelineFixture sets the
 * time and loop-length inputs, clears dirty and evaluates, so each run shows what the node writes.
 * ShippedTimeline gives node 43 a plain time input so that runAt can step it by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "graph/loader.h"
#include "show/shippedProject.h"
#include "tests/nodes/nodeFixtures.h"

namespace {

// One key of a single-component track; its flags go onto Key::flags and are read as tangent flags
// in the Hermite test.
struct KeySpec {
  float time;
  float value;
  int8_t flags = 0;
};

// Builds a single-component track whose first driven output is target, as the three-component test
// shows with target 2 driving outputs 2 to 4.
Track track(std::initializer_list<KeySpec> keys, int32_t target = 0) {
  Track t;
  t.target = target;
  t.componentCount = 1;
  for (const KeySpec& spec : keys) {
    Key key;
    key.time = spec.time;
    key.flags = spec.flags;
    key.values.push(spec.value);
    t.keys.push(key);
  }
  return t;
}

float valueAt(const Track& t, int32_t mode, float u) {
  // This sentinel matches no expected value, so a call that leaves the value unwritten fails its
  // check.
  float value = -12345;
  evaluateTrack(t, mode, u, &value, 1);
  return value;
}

// Mode 0 holds the previous key, and before the first key it holds the first. Mode 1 is linear: u
// 0.25 on the 0-to-10 segment gives 2.5, and it carries that segment on to -5 at u -0.5. For these
// keys mode 4 matches mode 1 in every row, and every mode gives 10 at u 1.
TEST(TimelineTest, EveryModeOnFourKeys) {
  const Track keys = track({{0, 0}, {1, 10}, {2, 20}, {3, 0}});
  struct Row {
    float u;
    float byMode[5];
  } rows[] = {
      {-0.5f, {0, -5, -5, -5, -5}},          {0.25f, {0, 2.5f, 1.796875f, 1.43306f, 2.5f}},
      {0.5f, {0, 5, 4.375f, 3.75f, 5}},      {1.0f, {10, 10, 10, 10, 10}},
      {1.5f, {10, 15, 16.875f, 18.75f, 15}}, {2.5f, {20, 10, 10.625f, 11.25f, 10}},
      {3.5f, {0, -10, 6.875f, 3.75f, -10}},
  };
  // The 1e-4 tolerance covers rounded expected values such as 1.43306.
  for (const Row& row : rows)
    for (int32_t mode = 0; mode < 5; ++mode)
      EXPECT_NEAR(valueAt(keys, mode, row.u), row.byMode[mode], 1e-4) << "u " << row.u << " mode " << mode;
  // With four keys, mode 8 evaluates to 0, although FewKeys expects it to return a lone key's
  // value and a linear result on two keys.
  EXPECT_EQ(valueAt(keys, 8, 1.5f), 0) << "unknown modes yield 0";
}

// Two keys at one time make a segment of no length: every mode stays
// finite around it (the time has crossed it: its later key holds).
TEST(TimelineTest, KeysSharingATimeDivideByNothing) {
  // The three shapes are a shared time mid-track, only two keys sharing one time, and a shared
  // time at the end.
  for (const Track& keys :
       {track({{0, 0}, {1, 10}, {1, 20}, {2, 30}}), track({{1, 10}, {1, 20}}), track({{0, 0}, {1, 10}, {1, 20}})}) {
    for (float u : {-0.5f, 0.5f, 1.0f, 1.5f, 2.5f})
      for (int32_t mode = 0; mode < 5; ++mode) {
        const float value = valueAt(keys, mode, u);
        EXPECT_TRUE(std::isfinite(value)) << "keys " << keys.keys.size() << " u " << u << " mode " << mode;
      }
  }
  EXPECT_EQ(valueAt(track({{1, 10}, {1, 20}}), 1, 1.5f), 20) << "the later key holds";
}

TEST(TimelineTest, HermiteTangentFlags) {
  struct Case {
    int8_t flagsKey1, flagsKey2;
    float expected;
  } cases[] = {{3, 3, 7.75f}, {2, 1, 8.5f}, {0, 0, 7.0f}};
  for (const Case& c : cases) {
    // Keys 1 and 3 carry the flags under test. At u 2, midway between them, mode 4 gives 7 with
    // both flags 0, the plain midpoint of 10 and 4, and 7.75 or 8.5 with the other flag pairs.
    const Track keys = track({{0, 0}, {1, 10, c.flagsKey1}, {3, 4, c.flagsKey2}, {4, 8}});
    EXPECT_NEAR(valueAt(keys, 4, 2), c.expected, 1e-5) << int(c.flagsKey1) << "/" << int(c.flagsKey2);
  }
}

TEST(TimelineTest, FewKeys) {
  const Track none = track({});
  const Track single = track({{2, 7}});
  const Track two = track({{1, 10}, {3, 20}});
  // Modes 0 to 8 include the unknown ones: in every mode an empty track reads 0 and a single key
  // reads its value at every time.
  for (int32_t mode = 0; mode <= 8; ++mode)
    for (float u : {-1.0f, 2.0f, 5.0f}) {
      EXPECT_EQ(valueAt(none, mode, u), 0);
      EXPECT_EQ(valueAt(single, mode, u), 7) << "mode " << mode << " u " << u;
    }
  for (int32_t mode : {1, 2, 3, 4, 8}) {
    EXPECT_NEAR(valueAt(two, mode, 0), 5, 1e-5) << "extrapolates before, mode " << mode;
    EXPECT_NEAR(valueAt(two, mode, 2), 15, 1e-5) << mode;
    EXPECT_NEAR(valueAt(two, mode, 4), 25, 1e-5) << "extrapolates after, mode " << mode;
  }
  // Mode 0 holds the first value before the first key, then holds the earlier key until the later
  // key's time is reached.
  EXPECT_EQ(valueAt(two, 0, 0), 10);
  EXPECT_EQ(valueAt(two, 0, 2), 10);
  EXPECT_EQ(valueAt(two, 0, 3), 20);
}

TEST(TimelineTest, KeysWithFewerValuesThanComponentsReadZero) {
  Track t = track({{0, 4}, {1, 8}});
  t.componentCount = 3;
  float values[3] = {-1, -1, -1};
  // Linear interpolation at u 0.5 between 4 and 8 gives 6. Components 1 and 2 have no key values,
  // so they read 0, replacing the -1 preset.
  evaluateTrack(t, 1, 0.5f, values, 3);
  EXPECT_FLOAT_EQ(values[0], 6);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], 0);
}

// A timeline node with one output and the given clips, fed time and loop length.
struct TimelineFixture {
  std::unique_ptr<TimelineNode> node{makeNode<TimelineNode>({floatInput(0), floatInput(0)}, {slotFloat})};
  void addClip(float start, float length, int32_t interpolation, int32_t blend, const Track& t) {
    Clip clip;
    clip.start = start;
    clip.length = length;
    clip.interpolation = interpolation;
    clip.blendMode = blend;
    clip.tracks.push(t);
    node->clips.push(clip);
  }
  float run(float time, float loopLength = 0) {
    node->inputs[0].value.f = time;
    node->inputs[1].value.f = loopLength;
    // Dirty is cleared first so the check after evaluate shows that evaluate itself sets it again.
    node->dirty = false;
    node->evaluate();
    EXPECT_TRUE(node->dirty) << "the timeline runs every frame";
    return node->outputs[0].value.f;
  }
};

// A track of three components drives three consecutive outputs from its
// target, each from its own column of key values, in every blend mode.
TEST(TimelineTest, ThreeComponentTrackWritesAllItsOutputs) {
  Track t;
  t.target = 2;
  t.componentCount = 3;
  const float keyValues[2][3] = {{1, 10, 100}, {3, 30, 300}};
  for (int k = 0; k < 2; ++k) {
    Key key;
    key.time = static_cast<float>(k);
    for (float v : keyValues[k]) key.values.push(v);
    t.keys.push(key);
  }
  const float halfway[3] = {2, 20, 200};
  for (int32_t blend : {0, 1, 2}) {
    // Six outputs, all preset to 4 below, so that outputs 0, 1 and 5, which the track does not
    // drive, must still read 4.
    std::unique_ptr<TimelineNode> node(makeNode<TimelineNode>({floatInput(0.5f), floatInput(0)}, {1, 1, 1, 1, 1, 1}));
    for (int j = 0; j < 6; ++j) node->outputs[j].value.f = 4;
    Clip clip;
    clip.length = 10;
    clip.interpolation = 1;
    clip.blendMode = blend;
    clip.tracks.push(t);
    node->clips.push(clip);
    node->evaluate();
    SCOPED_TRACE(blend);
    for (int j = 0; j < 6; ++j) {
      const bool driven = j >= 2 && j < 5;
      const float v = driven ? halfway[j - 2] : 0;
      // Blend 0 sets the output, 1 adds to the previous value and 2 multiplies it. Component 1
      // halfway is 20, so the expected values are 20, 24 or 80.
      const float expected = !driven ? 4 : blend == 0 ? v : blend == 1 ? 4 + v : 4 * v;
      EXPECT_FLOAT_EQ(node->outputs[j].value.f, expected) << "output " << j;
    }
  }
}

TEST(TimelineTest, LoopLengthWrapsTime) {
  TimelineFixture f;
  f.addClip(0, 1000, 1, 0, track({{0, 0}, {1, 1}}));  // output = local time
  // Here 150 wraps by 141.458 to 8.542, while a loop length of zero or below leaves the time
  // unwrapped.
  EXPECT_NEAR(f.run(150, 141.458f), 8.542f, 1e-4);
  EXPECT_NEAR(f.run(150, 0), 150, 1e-4);
  EXPECT_NEAR(f.run(150, -3), 150, 1e-4);
}

TEST(TimelineTest, ClipIsActiveFromStartUntilItsEnd) {
  TimelineFixture f;
  f.addClip(4, 2, 0, 0, track({{0, 1}}));
  // The clip is active over [4, 6), with the end excluded; outside it the preset 0 remains.
  for (float t : {4.0f, 5.999f, 6.0f, 3.999f}) {
    f.node->outputs[0].value.f = 0;
    EXPECT_EQ(f.run(t), t < 6 && t >= 4 ? 1 : 0) << t;
  }
}

TEST(TimelineTest, BlendModesCombineWithTheOutputs) {
  TimelineFixture setThenMultiply;
  setThenMultiply.addClip(0, 10, 0, 0, track({{0, 2}}));
  setThenMultiply.addClip(0, 10, 0, 2, track({{0, 3}}));
  // Set writes 2 and multiply then makes 6, so the clips apply in the order they were added.
  EXPECT_EQ(setThenMultiply.run(1), 6);
  EXPECT_EQ(setThenMultiply.run(2), 6) << "set restarts the product each run";

  TimelineFixture add;
  add.node->outputs[0].value.f = 0.5f;
  add.addClip(0, 10, 0, 1, track({{0, 1}}));
  // Ten runs, each adding 1 to the output's own value starting from 0.5, give 10.5, because add
  // accumulates across runs.
  for (int frame = 0; frame < 10; ++frame) add.run(frame * 0.5f);
  EXPECT_EQ(add.node->outputs[0].value.f, 10.5f);
  EXPECT_EQ(add.run(20), 10.5f) << "outside its clip the output keeps its value";

  TimelineFixture unknownBlend;
  unknownBlend.node->outputs[0].value.f = 4;
  // The node does not recognise blend mode 7, so the output keeps its 4.
  unknownBlend.addClip(0, 10, 0, 7, track({{0, 1}}));
  EXPECT_EQ(unknownBlend.run(1), 4);
}

// The shipped show's timeline, driven by hand through the beats in order.
struct ShippedTimeline : ::testing::Test {
  GraphScope scope;
  TimelineNode* timeline = nullptr;
  void SetUp() override {
    loadProjectFrom(shippedProjectStreams(), nullptr);
    // The test relies on node 43 of the shipped graph being its timeline.
    timeline = static_cast<TimelineNode*>(graph->nodes[43]);
    timeline->inputs[0] = floatInput(0);  // unlinked from the music clock
  }
  float output(int32_t j) const { return timeline->outputs[j].value.f; }
  void runAt(float beat) {
    timeline->inputs[0].value.f = beat;
    timeline->evaluate();
  }
};

TEST_F(ShippedTimeline, CameraSwitchesToTheNextClipOnItsFirstSegmentsExtension) {
  // At 46.99 clip 1 still drives output 3. By 47, one beat before clip 2's first key, clip 2
  // drives it.
  runAt(46.99f);
  EXPECT_LT(output(3), -4) << "clip 1 near its last key";
  runAt(47.0f);
  // Clip 2's output 3 runs from 1.746 (beat 48) to -4.511 (beat 64): one beat before.
  EXPECT_NEAR(output(3), 1.746f + (1.746f + 4.511f) / 16, 1e-4);
  EXPECT_NEAR(output(6), 2.797f, 1e-6);
}

TEST_F(ShippedTimeline, ImageLayerAndGradingOverTheShow) {
  // Steps of 0.37 beats visit the checked ranges in increasing beat order up to 140.
  for (float beat = 0; beat < 140; beat += 0.37f) {
    runAt(beat);
    if (beat < 17) {
      EXPECT_EQ(output(8), 0) << beat;
      EXPECT_EQ(output(9), 0) << beat;
      EXPECT_FLOAT_EQ(output(10), 0.5f) << beat;
    }
    if (beat >= 31 && beat < 48) {
      EXPECT_EQ(output(8), 0) << "layer faded out at " << beat;
    }
    if (beat > 131.5f) {
      EXPECT_LT(output(17), 0) << "gain below 0 at " << beat;
    }
  }
}

}  // namespace
