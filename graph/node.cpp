/*
 * Node construction and input reading: an input with a non-negative link reads output value.i of
 * node graph->nodes[link], otherwise its own value.
 */
#include "graph/node.h"

#include <cstdlib>

#include "graph/graph.h"
#include "graph/heap.h"
#include "graph/vec3.h"

Node::Node() {
  // The allocation arrives zero-filled, so without this every output would mirror input 0.
  for (OutputSlot& output : outputs) output.mirrorInput = -1;
  dirty = true;
}

void* Node::operator new(std::size_t size) noexcept { return allocateZeroed(1, size, "a node"); }

void Node::operator delete(void* block) noexcept { std::free(block); }

Cell& Node::inputValue(int32_t i) {
  // With inputCount 10, i = -3 reads input 7, the framebuffer.
  if (i < 0) i += inputCount;
  InputSlot& input = inputs[i];
  if (input.link < 0) return input.value;
  return graph->nodes[input.link]->outputs[input.value.i].value;
}

bool Node::framebufferConnected() const { return inputs[inputCount - 3].link != notLinked; }

void Node::readVec3(Vec3& v, int32_t i) {
  v.x = inputValue(i).f;
  v.y = inputValue(i + 1).f;
  v.z = inputValue(i + 2).f;
}

void Node::writeVec3(const Vec3& v, int32_t j) {
  outputs[j].value.f = v.x;
  outputs[j + 1].value.f = v.y;
  outputs[j + 2].value.f = v.z;
}
