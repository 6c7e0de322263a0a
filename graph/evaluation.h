// The change-tracked pull evaluation that runs the graph once per frame.
#pragma once

#include <cstdint>

extern int32_t frameCounter;  // frames driven so far; 0 during the first frame
extern int32_t outputNode;    // node that runFrame pulls from; -1 none

// Clears the per-frame flags, runs every dirty node, evaluates outputNode and
// advances frameCounter. Allocates nothing.
void runFrame();

// The next frame runs as the first one did: every node forgets its history
// (Node::forgetHistory) and runs, and frameCounter starts again from 0.
void forgetHistories();

// Every node that runs program `program` runs at the next frame, and what
// reads it after it through the usual change tracking: a program built again
// draws something else from the same inputs.
void markProgramUsersDirty(int32_t program);

// Brings one node up to date in the current frame: its sources first, then its
// own work if something it depends on changed.
void evaluateNode(int32_t index);

// Someone who watches the evaluation (the profiler): while one is set,
// runFrame brackets each frame with frameBegin/frameEnd and hands every node
// that must run to evaluate, which runs the node's own work. Without one the
// evaluation makes no call beyond the nodes' own.
class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;
  virtual void frameBegin(int32_t frame) = 0;
  virtual void frameEnd() = 0;
  virtual void evaluate(int32_t index, class Node& node) = 0;
};
// Installs the observer (null: none); not owned.
void setEvaluationObserver(EvaluationObserver* observer);

void resetFrameFlags();
void runDirtyNodes();
// Copies into each mirrored output the current value of its input.
void copyMirroredOutputs(class Node& n);
