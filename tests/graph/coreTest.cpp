/*
 * Checks the growable array's capacity rule, self-assignment and deep copying, then a fresh node's
 * defaults and the way it reads its inputs. The graph tests run against a graph made by
 * createGraph in SetUp and released by destroyGraph in TearDown. Their nodes are pushed straight
 * into graph->nodes, with no loader involved.
 */
#include <gtest/gtest.h>

#include "graph/dynArray.h"
#include "graph/graph.h"
#include "graph/node.h"

namespace {

// Nodes added with add sit in graph->nodes only for the one test, since every test gets its own
// graph.
struct GraphFixture : ::testing::Test {
  void SetUp() override { createGraph(); }
  void TearDown() override { destroyGraph(); }
  Node& add(Node* node) {
    graph->nodes.push(node);
    return *node;
  }
};

// Growth happens when a push would use the last free element: one to four pushes give capacities
// 2, 4, 4 and 8, because three elements still leave one free in four.
TEST(DynArrayTest, StartsAtOneAndDoublesKeepingAFreeElement) {
  DynArray<int32_t> array;
  EXPECT_EQ(array.capacity, 1);
  EXPECT_EQ(array.size(), 0);
  const int32_t expected[] = {2, 4, 4, 8};
  for (int32_t k = 0; k < 4; ++k) {
    array.push(10 + k);
    EXPECT_EQ(array.capacity, expected[k]) << "after " << k + 1 << " pushes";
  }
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(array[k], 10 + k);
}

TEST(DynArrayTest, SelfAssignmentKeepsContentsAndStorage) {
  DynArray<int32_t> array;
  for (int32_t k = 0; k < 3; ++k) array.push(k);
  int32_t* storage = array.data;
  // Assigning an array to itself must keep its storage, so the pointer compare catches a copy made
  // through new storage.
  array.assign(array);
  EXPECT_EQ(array.data, storage);
  ASSERT_EQ(array.size(), 3);
  EXPECT_EQ(array[2], 2);
}

TEST(DynArrayTest, RecordsAreCopiedDeeply) {
  struct Record {
    DynArray<float> values;
  };
  DynArray<Record> records;
  Record r;
  r.values.push(1.5f);
  for (int k = 0; k < 5; ++k) records.push(r);  // grows twice, copying the nested arrays
  DynArray<Record> copy = records;
  copy[0].values[0] = 9;
  EXPECT_EQ(records[0].values[0], 1.5f);
  EXPECT_EQ(records[4].values[0], 1.5f);
  // Distinct data pointers show that the nested array of each record was copied, not shared
  // between the two outer arrays.
  EXPECT_NE(copy[4].values.data, records[4].values.data);
}

TEST_F(GraphFixture, NewNodeIsZeroedDirtyAndUnmirrored) {
  Node& n = add(new Node());
  EXPECT_EQ(n.inputCount, 0);
  EXPECT_TRUE(n.dirty);
  EXPECT_FALSE(n.evaluated);
  // Slot 1023 is past any count set here: a fresh node has link 0 and a zero cell there, but
  // mirrorInput -1.
  EXPECT_EQ(n.inputs[1023].link, 0);
  EXPECT_EQ(n.outputs[1023].mirrorInput, -1);
  EXPECT_EQ(n.lastInputValues[500].i, 0);
}

TEST_F(GraphFixture, InputValueReadsOwnOrLinkedValueAndCountsFromTheEnd) {
  Node& source = add(new Node());
  source.outputCount = 2;
  source.outputs[1].value.f = 4.5f;
  Node& n = add(new Node());
  n.inputCount = 7;
  for (int k = 0; k < 7; ++k) n.inputs[k] = InputSlot{notLinked, Cell{.i = 100 + k}, slotInt};
  // With 7 inputs, index -1 reads slot 6 and -3 reads slot 4, giving 106 and 104.
  EXPECT_EQ(n.inputValue(-1).i, 106);
  EXPECT_EQ(n.inputValue(-3).i, 104);
  // Link 0 reads node 0's output named by the input's own int value, here output 1 holding 4.5.
  n.inputs[2] = InputSlot{0, Cell{.i = 1}, slotFloat};
  EXPECT_EQ(n.inputValue(2).f, 4.5f);
  n.inputs[3] = InputSlot{-31337, Cell{.i = 0}, slotFramebuffer};
  EXPECT_EQ(n.inputValue(3).i, 0) << "a link below -1 reads the input's own value";
}

TEST_F(GraphFixture, FramebufferConnectedLooksAtTheThirdInputFromTheEnd) {
  Node& n = add(new Node());
  n.inputCount = 7;
  for (int k = 0; k < 7; ++k) n.inputs[k].link = notLinked;
  // With 7 inputs the third from the end is slot 4, and any link other than notLinked, -31337 or 0
  // alike, counts as connected.
  n.inputs[4].link = -31337;
  EXPECT_TRUE(n.framebufferConnected());
  n.inputs[4].link = notLinked;
  EXPECT_FALSE(n.framebufferConnected());
  n.inputs[4].link = 0;
  EXPECT_TRUE(n.framebufferConnected());
}

}  // namespace
