#include <gtest/gtest.h>

#include <memory>

#include "music/music.h"
#include "tests/nodes/nodeFixtures.h"

namespace {

TEST(ValueNodesTest, FloatToIntRoundsHalfToEven) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {{7.5f, 8}, {6.5f, 6}, {-0.4f, 0}, {0.6f, 1}, {2.5f, 2}, {-2.5f, -2}, {3.5f, 4}};
  for (const auto& c : cases) {
    std::unique_ptr<FloatToIntNode> node(makeNode<FloatToIntNode>({floatInput(c.in)}, {slotInt}));
    node->evaluate();
    EXPECT_EQ(node->outputs[0].value.i, c.out) << c.in;
  }
}

TEST(ValueNodesTest, ValueNodeRepeatsItsInputs) {
  std::unique_ptr<ValueNode> node(makeNode<ValueNode>({floatInput(5.59f), intInput(-7)}, {slotFloat, slotInt}));
  node->evaluate();
  EXPECT_EQ(node->outputs[0].value.f, 5.59f);
  EXPECT_EQ(node->outputs[1].value.i, -7);
}

// Outputs beyond the inputs keep their values, as the delay node's do,
// instead of repeating whatever the unused input slots hold.
TEST(ValueNodesTest, ValueNodeWritesNoMoreOutputsThanItHasInputs) {
  std::unique_ptr<ValueNode> node(makeNode<ValueNode>({floatInput(1.5f)}, {slotFloat, slotFloat, slotFloat}));
  node->inputs[1].value.f = 99;  // a slot past inputCount
  node->outputs[1].value.f = 7;
  node->outputs[2].value.f = 8;
  node->evaluate();
  EXPECT_EQ(node->outputs[0].value.f, 1.5f);
  EXPECT_EQ(node->outputs[1].value.f, 7);
  EXPECT_EQ(node->outputs[2].value.f, 8);
}

// A switch over eight single-input groups fed by eight value nodes; returns
// which sources ran in the frame.
struct SwitchFixture {
  GraphScope scope;
  SwitchNode* node = nullptr;
  ValueNode* sources[8];
  explicit SwitchFixture(int32_t groups, int32_t selector) {
    for (int k = 0; k < 8; ++k) sources[k] = scope.add<ValueNode>({floatInput(10.0f + k)}, {slotFloat});
    node = scope.add<SwitchNode>({intInput(groups), intInput(selector)}, {slotFloat, slotFloat, slotFloat, slotFloat,
                                                                          slotFloat, slotFloat, slotFloat, slotFloat});
    for (int k = 0; k < 8; ++k) node->inputs[node->inputCount++] = linked(k, 0, slotFloat);
    outputNode = 8;
  }
};

TEST(ValueNodesTest, SwitchSelectsOneGroup) {
  {
    SwitchFixture selected(8, 3);
    runFrame();
    EXPECT_EQ(selected.node->outputs[0].value.f, 13) << "selector 3 outputs input 5";
  }
  {
    // Selector 11 outputs group 11 mod 8 = 3, but the evaluation pulls no group.
    SwitchFixture wrapped(8, 11);
    wrapped.sources[3]->outputs[0].value.f = 99;  // stale: what the source held before
    evaluateNode(outputNode);
    EXPECT_EQ(wrapped.node->outputs[0].value.f, 99);
    for (ValueNode* source : wrapped.sources) EXPECT_FALSE(source->evaluated) << "no source is pulled";
  }
  {
    SwitchFixture oneGroup(0, 0);
    runFrame();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(oneGroup.node->outputs[k].value.f, 10.0f + k);
  }
  {
    SwitchFixture negative(8, -1);
    negative.node->outputs[0].value.f = 42;
    runFrame();
    EXPECT_EQ(negative.node->outputs[0].value.f, 42) << "a negative selector selects nothing";
  }
}

TEST(ValueNodesTest, DelayLagsOneFrame) {
  GraphScope scope;
  auto* counter = scope.add<ValueNode>({floatInput(0)}, {slotFloat});
  auto* delay = scope.add<DelayNode>({linked(0, 0, slotFloat)}, {slotFloat});
  // No output node: the delay runs once per frame on its own dirty flag.
  for (int frame = 0; frame < 5; ++frame) {
    counter->inputs[0].value.f = static_cast<float>(frame * 10);
    runFrame();
    EXPECT_EQ(delay->outputs[0].value.f, frame == 0 ? 0 : (frame - 1) * 10) << frame;
    EXPECT_TRUE(delay->dirty);
  }
}

TEST(ValueNodesTest, MusicTimeIsPositionInBeats) {
  MusicOptions options;
  options.clock = MusicClockKind::FrameStepped;
  options.startBeat = 20834645.0 / samplesPerBeat;
  configureMusic(options);
  startMusic();
  ASSERT_EQ(musicPosition(), 20834645u);
  std::unique_ptr<MusicTimeNode> node(makeNode<MusicTimeNode>({}, {slotFloat}));
  node->evaluate();
  EXPECT_NEAR(node->outputs[0].value.f, 1000.0f, 0.01f);
  stopMusic();
}

}  // namespace
