/*
 * Runs the graph as a pull evaluation with change tracking. runFrame clears each node's evaluated
 * and busy flags, evaluates every dirty node, then pulls outputNode. evaluateNode first brings the
 * linked sources up to date that are not yet evaluated this frame. It then compares each input
 * with lastInputValues and runs the node's own work, through the observer if one is set, only when
 * something changed. A node that runs is stamped with frameCounter in lastRunFrame, which later
 * readers use to notice that a resource source produced something new this frame.
 */
#include "graph/evaluation.h"

#include <cstring>

#include "graph/graph.h"

int32_t frameCounter = 0;
int32_t outputNode = -1;

namespace {

// Set through setEvaluationObserver and never deleted here.
EvaluationObserver* observer = nullptr;

// Inputs of these types count as changed whenever their source ran this frame, even when the cell
// value is the same.
bool isResourceType(int32_t type) {
  return type == slotTexture || type == slotImage || type == slotBuffer || type == slotFramebuffer;
}

// Floats compare as floats (NaN always differs, 0 equals -0); the rest as integers.
bool differs(int32_t type, Cell current, Cell last) {
  if (type == slotFloat) return !(current.f == last.f);
  return current.i != last.i;
}

// A grouped node looks only at the inputs of its selected group. A group
// count above inputCount - 2 would make groups empty; then nothing is
// selected rather than dividing by zero.
bool skippedByGroup(Node& n, int32_t i) {
  // Inputs 0 and 1 hold the group count and the selected group and are never skipped. For example,
  // with inputCount 8 and 3 groups, groupSize is (8-2)/3 = 2, so inputs 2..7 fall in groups
  // 0,0,1,1,2,2, and with selected 1 only inputs 4 and 5 are looked at.
  if (!n.inputsAreGrouped() || i < 2) return false;
  int32_t groups = n.inputValue(0).i;
  if (groups < 1) groups = 1;
  const int32_t selected = n.inputValue(1).i;
  const int32_t groupSize = (n.inputCount - 2) / groups;
  if (groupSize == 0) return true;
  return (i - 2) / groupSize != selected;
}

// Runs before a node's own work: each linked source feeding a mirrored output is forced dirty and
// evaluated if it has not run this frame, even when it was already evaluated without running.
void rerunMirroredSources(Node& n) {
  for (int32_t j = 0; j < n.outputCount; ++j) {
    const int32_t m = n.outputs[j].mirrorInput;
    if (m == -1 || n.inputs[m].link < 0) continue;
    const int32_t source = n.inputs[m].link;
    Node* s = graph->nodes[source];
    if (s && s->lastRunFrame != frameCounter) {
      s->dirty = true;
      evaluateNode(source);
    }
  }
}

}  // namespace

void copyMirroredOutputs(Node& n) {
  for (int32_t j = 0; j < n.outputCount; ++j) {
    const int32_t m = n.outputs[j].mirrorInput;
    if (m != -1) n.outputs[j].value = n.inputValue(m);
  }
}

void evaluateNode(int32_t index) {
  Node* n = graph->nodes[index];
  // busy stops a cycle: a node reached again while it is still being evaluated returns at once and
  // leaves its outputs as they were.
  if (!n || n->busy) return;
  n->busy = true;
  bool changed = false;
  for (int32_t i = 0; i < n->inputCount; ++i) {
    if (skippedByGroup(*n, i)) continue;
    InputSlot& input = n->inputs[i];
    const Cell current = n->inputValue(i);
    if (differs(input.type, current, n->lastInputValues[i])) {
      n->lastInputValues[i] = current;
      changed = true;
    }
    if (input.link >= 0) {
      Node* s = graph->nodes[input.link];
      // A source already evaluated this frame is not evaluated again, so a node shared by several
      // readers does its work at most once per frame here.
      if (!s->evaluated) evaluateNode(input.link);
      if (isResourceType(input.type) && s->lastRunFrame == frameCounter) changed = true;
    }
  }
  // A node with no inputs has nothing to compare, so it runs each time it is evaluated.
  if (n->dirty || n->inputCount == 0) changed = true;
  if (changed) {
    rerunMirroredSources(*n);
    n->dirty = false;
    if (observer)
      observer->evaluate(index, *n);
    else
      n->evaluate();
    n->lastRunFrame = frameCounter;
  }
  n->busy = false;
  // Set whether or not the node ran, so runDirtyNodes and other readers skip it for the rest of
  // the frame.
  n->evaluated = true;
  // Done after the node's own work, so a mirrored output ends up with the input's value whatever
  // evaluate wrote into it.
  copyMirroredOutputs(*n);
}

void forgetHistories() {
  // Dirty: a node whose inputs stay the same would otherwise keep what it
  // drew before (into a target just cleared, say) and not draw it again.
  for (int32_t i = 0; i < graph->nodes.size(); ++i) {
    if (Node* n = graph->nodes[i]) {
      n->forgetHistory();
      n->dirty = true;
    }
  }
  frameCounter = 0;
}

// dynamic_cast yields null both for empty slots and for nodes that are not ProgramNodes, and both
// are skipped.
void markProgramUsersDirty(int32_t program) {
  if (!graph) return;
  for (int32_t i = 0; i < graph->nodes.size(); ++i) {
    auto* n = dynamic_cast<ProgramNode*>(graph->nodes[i]);
    if (n && n->programIndex() == program) n->dirty = true;
  }
}

void setEvaluationObserver(EvaluationObserver* watcher) { observer = watcher; }

void resetFrameFlags() {
  for (int32_t i = 0; i < graph->nodes.size(); ++i) {
    if (Node* n = graph->nodes[i]) {
      n->evaluated = false;
      n->busy = false;
    }
  }
}

// Goes in index order; a dirty node already pulled in as someone's source is evaluated and is
// passed over.
void runDirtyNodes() {
  for (int32_t i = 0; i < graph->nodes.size(); ++i) {
    Node* n = graph->nodes[i];
    if (n && !n->evaluated && n->dirty) evaluateNode(i);
  }
}

void runFrame() {
  if (observer) observer->frameBegin(frameCounter);
  resetFrameFlags();
  runDirtyNodes();
  // An index outside the node list is cleared to -1 for good, so later frames pull nothing.
  if (outputNode < 0 || outputNode >= graph->nodes.size()) outputNode = -1;
  if (outputNode != -1) evaluateNode(outputNode);
  if (observer) observer->frameEnd();
  // Advanced only after frameEnd, so the observer and every lastRunFrame stamp in this frame see
  // the same number.
  frameCounter += 1;
}
