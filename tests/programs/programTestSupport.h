// Helpers shared by the program library's tests: test nodes, building single
// programs, and GL queries that the player's function table does not carry.
#pragma once

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "graph/node.h"
#include "platform/platform.h"
#include "programs/programTable.h"
#include "shaders/shaderSources.h"
#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

template <class Fn>
Fn glQuery(const char* name) {
  return reinterpret_cast<Fn>(platform::getProcAddress(name));
}

// A program node whose inputs are all unlinked values, appended in order.
struct TestNode {
  ProgramNode* node = new ProgramNode();
  explicit TestNode(int32_t program) { add(slotProgram, program); }
  ~TestNode() { delete node; }
  TestNode& add(int32_t type, int32_t value) {
    InputSlot& input = node->inputs[node->inputCount++];
    input.link = notLinked;
    input.type = type;
    input.value.i = value;
    return *this;
  }
  TestNode& addFloat(float value) {
    add(slotFloat, 0);
    node->inputs[node->inputCount - 1].value.f = value;
    return *this;
  }
};

// Builds one program of the library unless it exists, with its location list.
inline void ensureProgramBuilt(int32_t program) {
  if (!graph) createGraph();
  if (programObject(program)) return;
  uint32_t cursor = firstStage(program);
  buildProgram(program, cursor);
  refreshUniformLocations(program);
}
