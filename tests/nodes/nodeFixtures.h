// Building single nodes and small graphs by hand for the node tests.
#pragma once

#include <initializer_list>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "nodes/nodeTypes.h"

// A constant input of the given type.
inline InputSlot constant(int32_t type, float f) { return InputSlot{notLinked, Cell{.f = f}, type}; }
inline InputSlot constantInt(int32_t type, int32_t i) { return InputSlot{notLinked, Cell{.i = i}, type}; }
inline InputSlot floatInput(float f) { return constant(slotFloat, f); }
inline InputSlot intInput(int32_t i) { return constantInt(slotInt, i); }
inline InputSlot linked(int32_t node, int32_t output, int32_t type) { return InputSlot{node, Cell{.i = output}, type}; }

// A node of type T with these inputs and outputs of these types; the caller owns it.
template <class T>
T* makeNode(std::initializer_list<InputSlot> inputs, std::initializer_list<int32_t> outputTypes) {
  T* node = new T();
  for (const InputSlot& input : inputs) node->inputs[node->inputCount++] = input;
  for (int32_t type : outputTypes) node->outputs[node->outputCount++].type = type;
  return node;
}

// A fresh graph for each test that builds one; nodes added to it are the graph's.
struct GraphScope {
  GraphScope() {
    createGraph();
    frameCounter = 0;
    outputNode = -1;
  }
  ~GraphScope() { destroyGraph(); }
  template <class T>
  T* add(std::initializer_list<InputSlot> inputs, std::initializer_list<int32_t> outputTypes) {
    T* node = makeNode<T>(inputs, outputTypes);
    graph->nodes.push(node);
    return node;
  }
};
