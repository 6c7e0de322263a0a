/*
 * Drives runFrame over small hand-built graphs and checks which nodes run in each frame, and in
 * what order. Each RecordingNode appends its id, which equals its index in graph->nodes, to the
 * shared runLog whenever it is evaluated. The fixture resets the graph, frameCounter, outputNode
 * and runLog before every test. The cases cover change detection on inputs, grouped inputs,
 * cycles, the output node's second visit and mirrored outputs. Last, the shipped project is loaded
 * with each node type's work replaced by an (index, frame) record, so its wiring and its
 * allocations per frame can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "nodes/nodeTypes.h"
#include "show/shippedProject.h"
#include "tests/support/allocationCounter.h"

namespace {

// Every RecordingNode shares this log and frame() clears it, so a test reads the order of a single
// frame.
std::vector<int32_t> runLog;  // indices of the nodes whose evaluate ran, in order

class RecordingNode : public Node {
 public:
  explicit RecordingNode(int32_t id) : id(id) {}
  void evaluate() override {
    runLog.push_back(id);
    ++runs;
    // Marking itself dirty again after running makes the next frame's dirty pass pick the node up
    // once more.
    if (stayDirty) dirty = true;
  }
  int32_t id;
  int runs = 0;
  bool stayDirty = false;
};

class GroupedRecordingNode : public RecordingNode {
 public:
  using RecordingNode::RecordingNode;
  // This override is the only difference: evaluation then treats inputs 0 and 1 as group count and
  // selection, and pulls only the selected group's inputs.
  bool inputsAreGrouped() const override { return true; }
};

struct EvaluationTest : ::testing::Test {
  void SetUp() override {
    createGraph();
    frameCounter = 0;
    outputNode = -1;
    runLog.clear();
  }
  void TearDown() override { destroyGraph(); }

  template <class T = RecordingNode>
  T& add(int32_t inputCount = 0, int32_t outputCount = 1) {
    // The id is the index the node is about to take, which link and outputNode rely on.
    auto* n = new T(graph->nodes.size());
    n->inputCount = inputCount;
    n->outputCount = outputCount;
    // Inputs start unlinked with a zero float, so they stay constant until a test changes or links
    // them.
    for (int32_t k = 0; k < inputCount; ++k) n->inputs[k] = InputSlot{notLinked, Cell{}, slotFloat};
    graph->nodes.push(n);
    return *n;
  }
  static void link(Node& to, int32_t input, const RecordingNode& from, int32_t output, int32_t type = slotFloat) {
    // A linked input keeps the source's output index in its int value, the same form the loader
    // produces.
    to.inputs[input] = InputSlot{from.id, Cell{.i = output}, type};
  }
  // Runs a frame and returns which nodes ran in it.
  std::vector<int32_t> frame() {
    runLog.clear();
    runFrame();
    return runLog;
  }
};

using Runs = std::vector<int32_t>;

TEST_F(EvaluationTest, ConstantInputsRunOnceAndNodesWithoutInputsRunWheneverReached) {
  auto& constant = add(1);
  auto& source = add(0);
  auto& sink = add(1);
  link(sink, 0, source, 0);
  outputNode = sink.id;
  // The first frame's dirty pass runs every fresh node in index order.
  EXPECT_EQ(frame(), (Runs{0, 1, 2}));
  EXPECT_EQ(frameCounter, 1);
  EXPECT_EQ(frame(), (Runs{1})) << "the source has no inputs; its unchanged float output does not rerun the sink";
  source.outputs[0].value.f = 3;
  EXPECT_EQ(frame(), (Runs{1, 2}));
  // Nothing reaches the constant from the sink, and its inputs never change, so it ran only in the
  // first frame.
  EXPECT_EQ(constant.runs, 1);
}

TEST_F(EvaluationTest, FloatComparisonRules) {
  auto& n = add(1);
  outputNode = n.id;
  frame();
  n.inputs[0].value.f = -0.0f;
  EXPECT_EQ(frame(), Runs{}) << "0.0 to -0.0 is no change";
  EXPECT_FALSE(std::signbit(n.lastInputValues[0].f)) << "the stored last value stays 0.0";
  // NaN never compares equal, so it reads as a change on every visit and the node reruns each
  // frame.
  n.inputs[0].value.f = NAN;
  EXPECT_EQ(frame(), (Runs{0}));
  EXPECT_EQ(frame(), (Runs{0})) << "NaN counts as changed on every visit";
}

TEST_F(EvaluationTest, ResourceInputChangesWhenItsSourceRanThisFrame) {
  auto& texture = add(0);  // no inputs: runs whenever reached
  auto& consumer = add(1);
  link(consumer, 0, texture, 0, slotTexture);
  outputNode = consumer.id;
  frame();
  EXPECT_EQ(frame(), (Runs{0, 1})) << "same texture name, but the source ran";
}

TEST_F(EvaluationTest, GroupedNodePullsOnlyTheSelectedGroup) {
  // Input 0 gives the group count, 8, and input 1 the selection, 3; inputs 2 to 9 are the eight
  // grouped inputs, one per group.
  auto& sw = add<GroupedRecordingNode>(10);
  sw.inputs[0] = InputSlot{notLinked, Cell{.i = 8}, slotInt};
  sw.inputs[1] = InputSlot{notLinked, Cell{.i = 3}, slotInt};
  std::vector<RecordingNode*> sources;
  for (int k = 0; k < 8; ++k) {
    auto& s = add(0);
    // Clearing dirty keeps the sources out of the dirty pass, so a source runs only when the
    // switch pulls it; source k is node k + 1, fed to input k + 2.
    s.dirty = false;
    link(sw, 2 + k, s, 0, slotTexture);
    sources.push_back(&s);
  }
  outputNode = sw.id;
  EXPECT_EQ(frame(), (Runs{4, 0, 0})) << "selection 3 pulls input 5 only; the output step runs it again";
  sw.inputs[1].value.i = 11;
  EXPECT_EQ(frame(), (Runs{0})) << "a selection outside 0..7 pulls none, yet the changed selection runs the node";
  sw.inputs[0].value.i = 9;  // more groups than grouped inputs: empty groups select nothing
  sw.inputs[1].value.i = 0;
  EXPECT_EQ(frame(), (Runs{0}));
  sw.inputs[0].value.i = 0;  // raised to 1 group: every grouped input belongs to group 0
  EXPECT_EQ(frame(), (Runs{1, 2, 3, 4, 5, 6, 7, 8, 0})) << "one group of all eight, selected by 0";
}

TEST_F(EvaluationTest, CycleReturnsThroughBusyAndReadsTheOldValue) {
  auto& a = add(1);
  auto& b = add(1);
  link(a, 0, b, 0);
  link(b, 0, a, 0);
  outputNode = a.id;
  // a pulls b, b finds a busy and reads a's old output instead of recursing, then b runs before a;
  // a ends the frame evaluated and no longer busy.
  EXPECT_EQ(frame(), (Runs{1, 0}));
  EXPECT_TRUE(a.evaluated);
  EXPECT_FALSE(a.busy);
}

TEST_F(EvaluationTest, OutputNodeIsVisitedAgainAndInvalidOutputBecomesMinusOne) {
  auto& texture = add(0);
  auto& out = add(1);
  link(out, 0, texture, 0, slotTexture);
  outputNode = out.id;
  EXPECT_EQ(frame(), (Runs{0, 1, 1})) << "dirty run in the first pass, then again for the texture source that ran";
  // Index 7 is past the two nodes, so runFrame drops it to -1 and only dirty nodes could still
  // run.
  outputNode = 7;
  EXPECT_EQ(frame(), Runs{});
  EXPECT_EQ(outputNode, -1);
  const int32_t before = frameCounter;
  frame();
  EXPECT_EQ(frameCounter, before + 1) << "frames count even without an output node";
}

TEST_F(EvaluationTest, SelfDirtyingNodeRunsEveryFrameFromTheDirtyPass) {
  auto& n = add(1);
  n.stayDirty = true;
  EXPECT_EQ(frame(), (Runs{0}));
  EXPECT_EQ(frame(), (Runs{0}));
  // lastRunFrame holds frameCounter as it stood during the run, 0 and then 1, so the counter only
  // advances after a frame's runs.
  EXPECT_EQ(n.lastRunFrame, 1);
}

TEST_F(EvaluationTest, MirroredOutputRerunsItsUpstreamAndCopiesTheValue) {
  auto& producer = add(1, 1);  // e.g. a target node: constant inputs, runs once
  producer.outputs[0].value.i = 42;
  auto& consumer = add(2, 1);
  link(consumer, 1, producer, 0, slotFramebuffer);
  // Output 0 repeats input 1, and because that input is linked, the value copied is the producer's
  // output, 42.
  consumer.outputs[0].mirrorInput = 1;
  outputNode = consumer.id;
  frame();
  EXPECT_EQ(consumer.outputs[0].value.i, 42);
  consumer.inputs[0].value.f = 1;  // something else changes
  EXPECT_EQ(frame(), (Runs{0, 1})) << "the framebuffer's producer reruns before its consumer";
  // Nothing has changed since the last frame, so neither node reruns.
  EXPECT_EQ(frame(), Runs{});
}

TEST_F(EvaluationTest, ConsumerSeesAChangeMadeDuringThePullOnlyNextFrame) {
  class Counter : public RecordingNode {
   public:
    using RecordingNode::RecordingNode;
    // Each run adds one to the output and leaves the node dirty, so it runs in every dirty pass.
    void evaluate() override {
      RecordingNode::evaluate();
      outputs[0].value.f += 1;
      dirty = true;
    }
  };
  auto& counter = add<Counter>(0);
  auto& consumer = add(1);
  link(consumer, 0, counter, 0);
  outputNode = consumer.id;
  frame();
  runLog.clear();
  runFrame();  // counter runs first (dirty pass): consumer compares after, sees it
  // The stored last input equals the counter's current output, so the consumer compared after this
  // frame's increment.
  EXPECT_EQ(consumer.lastInputValues[0].f, counter.outputs[0].value.f);
}

// A source whose output changes only when it runs: its run sets the output
// to its own input.
class Follower : public RecordingNode {
 public:
  using RecordingNode::RecordingNode;
  // The output is copied from the input only here, so a change to the input reaches consumers only
  // after this node has run.
  void evaluate() override {
    RecordingNode::evaluate();
    outputs[0].value = inputs[0].value;
  }
};

TEST_F(EvaluationTest, InputIsComparedBeforeItsSourceRuns) {
  auto& consumer = add(1);  // index 0: visited first, pulls the source itself
  auto& source = add<Follower>(1);
  link(consumer, 0, source, 0);
  outputNode = consumer.id;
  frame();
  source.inputs[0].value.f = 5;
  EXPECT_EQ(frame(), (Runs{1})) << "the consumer compared 0 with 0 before the source ran and produced 5";
  // The consumer's stored last value is still the old 0.
  EXPECT_EQ(consumer.lastInputValues[0].f, 0.0f);
  EXPECT_EQ(frame(), (Runs{0})) << "the change is seen one frame later";
  EXPECT_EQ(consumer.lastInputValues[0].f, 5.0f);
}

TEST_F(EvaluationTest, MirroredOutputsAreCopiedAfterEveryVisitNotOnlyAfterARun) {
  auto& chain = add(1);  // passes its input 0 on through output 0
  chain.outputs[0].mirrorInput = 0;
  auto& source = add<Follower>(1);
  link(chain, 0, source, 0, slotInt);
  // The source's own input becomes an int holding 0, to match the int link.
  source.inputs[0] = InputSlot{notLinked, Cell{.i = 0}, slotInt};
  outputNode = chain.id;
  frame();
  source.inputs[0].value.i = 7;
  EXPECT_EQ(frame(), (Runs{1})) << "the chain does not run: it compared before its source changed";
  EXPECT_EQ(chain.outputs[0].value.i, 7) << "yet its mirrored output already repeats the new value";
}

// Each node type of the show with its own work replaced by a record of the
// run, so that the shipped wiring is evaluated without a GL context.
std::vector<std::pair<int32_t, int32_t>> shippedRuns;  // (node index, frame)

template <class T>
class Recorded : public T {
 public:
  void evaluate() override {
    // The loader-made node has no id field, so it finds its index by scanning graph->nodes on
    // every run.
    for (int32_t n = 0; n < graph->nodes.size(); ++n)
      if (graph->nodes[n] == this) shippedRuns.emplace_back(n, frameCounter);
  }
};

template <class T>
Node* recorded() {
  return new Recorded<T>();
}

// Passed to the loader in place of its own factories, so each entry must stand at its node type's
// code, with nodeTypeCount entries in all.
const NodeFactory recordingFactories[nodeTypeCount] = {
    recorded<PyramidPassNode>, recorded<ClearNode>,       recorded<ValueNode>,     recorded<DelayNode>,
    recorded<TargetNode>,      recorded<ScreenPassNode>,  recorded<PassNode>,      recorded<FloatToIntNode>,
    recorded<TextNode>,        recorded<AttachmentNode>,  recorded<SwitchNode>,    recorded<CameraFrameNode>,
    recorded<ScopesNode>,      recorded<OrbitCameraNode>, recorded<MusicTimeNode>, recorded<FeedbackPassNode>,
    recorded<ImageNode>,       recorded<TimelineNode>,
};

struct ShippedGraphTest : ::testing::Test {
  void SetUp() override {
    createGraph();
    loadProjectFrom(shippedProjectStreams(), nullptr, recordingFactories);
    // The counter is reset and the log cleared after loading, so only runs made by runFrame are
    // counted, starting at frame 0.
    frameCounter = 0;
    shippedRuns.clear();
  }
  void TearDown() override { destroyGraph(); }
  int runsOf(int32_t node, int32_t frame) const {
    int runs = 0;
    // The comparison adds 0 or 1 for each recorded run.
    for (const auto& [n, f] : shippedRuns) runs += n == node && f == frame;
    return runs;
  }
};

TEST_F(ShippedGraphTest, FirstFrameRunsEveryNodeAndTheOutputNodeTwice) {
  runFrame();
  // Node 20 is the shipped output node: it runs in the dirty pass and again in the output step,
  // because a texture source ran.
  for (int32_t n = 0; n < graph->nodes.size(); ++n) EXPECT_EQ(runsOf(n, 0), n == 20 ? 2 : 1) << "node " << n;
  EXPECT_EQ(shippedRuns.front().first, 0) << "the dirty pass starts at node 0";
  runFrame();
  EXPECT_EQ(runsOf(13, 1), 0) << "value nodes do not run again";
  EXPECT_EQ(runsOf(19, 1), 1) << "the music-time node has no inputs";
  EXPECT_EQ(runsOf(20, 1), 1) << "the output node is reached, its texture source ran";
}

TEST_F(ShippedGraphTest, RunFrameAllocatesNothing) {
  runFrame();
  // Reserving first keeps the log's own growth out of the count, and counting starts only after
  // one frame has already run.
  shippedRuns.reserve(100000);
  allocationCounter::start();
  for (int k = 0; k < 100; ++k) runFrame();
  EXPECT_EQ(allocationCounter::stop(), 0u);
}

}  // namespace
