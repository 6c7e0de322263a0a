#include "nodes/bounds.h"

#include <cstdio>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/graph.h"
#include "platform/messages.h"

namespace {

// The node's place in the show's node list, which is the file's order; -1
// for a node outside the graph.
int32_t nodeIndex(const Node& node) {
  if (!graph) return -1;
  for (int32_t i = 0; i < graph->nodes.size(); ++i)
    if (graph->nodes[i] == &node) return i;
  return -1;
}

// One line per node, however many values and frames go wrong after it.
void sayOnce(Node& node, int32_t value, int32_t low, int32_t high, const char* type, const char* what,
             const char* outcome) {
  if (node.boundReported) return;
  node.boundReported = true;
  const int32_t index = nodeIndex(node);
  if (index >= 0)
    platform::say(platform::MessageLevel::Warning, "node %d (%s): %s %d lies outside %d to %d; %s", index, type, what,
                  value, low, high, outcome);
  else
    platform::say(platform::MessageLevel::Warning, "a %s: %s %d lies outside %d to %d; %s", type, what, value, low,
                  high, outcome);
}

GLint queried(GLenum name) {
  GLint values[2] = {0, 0};  // GL_MAX_VIEWPORT_DIMS gives two
  glGetIntegerv(name, values);
  return values[1] > 0 && values[1] < values[0] ? values[1] : values[0];
}

}  // namespace

int32_t heldWithin(Node& node, int32_t value, int32_t low, int32_t high, const char* type, const char* what) {
  if (value >= low && value <= high) return value;
  const int32_t held = value < low ? low : high;
  char outcome[40];
  std::snprintf(outcome, sizeof outcome, "%d is used", held);
  sayOnce(node, value, low, high, type, what, outcome);
  return held;
}

void sayRefused(Node& node, int32_t value, int32_t low, int32_t high, const char* type, const char* what,
                const char* outcome) {
  sayOnce(node, value, low, high, type, what, outcome);
}

int32_t driverTargetSizeLimit() {
  static GLint limit = 0;  // fixed for the context
  if (limit == 0) {
    limit = queried(GL_MAX_TEXTURE_SIZE);
    for (GLenum name : {GL_MAX_RENDERBUFFER_SIZE, GL_MAX_VIEWPORT_DIMS}) {
      const GLint other = queried(name);
      if (other > 0 && other < limit) limit = other;
    }
    // GL guarantees far more than this; a driver that answers nothing is
    // held to the smallest size every GL 3 driver takes.
    if (limit < 1024) limit = 1024;
  }
  return limit;
}

int32_t boundedTargetSize(Node& node, int32_t authored, const char* type, const char* what) {
  const int32_t size = scaledTargetSize(heldWithin(node, authored, 1, maxRenderTargetSize, type, what));
  return size > driverTargetSizeLimit() ? heldWithin(node, size, 1, driverTargetSizeLimit(), type, what) : size;
}

int32_t boundedViewportSize(Node& node, int32_t size, const char* type, const char* what) {
  static GLint limit = 0;  // fixed for the context
  if (limit == 0) limit = queried(GL_MAX_VIEWPORT_DIMS);
  return heldWithin(node, size, 0, limit > 0 ? limit : maxRenderTargetSize, type, what);
}
