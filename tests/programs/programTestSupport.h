// Helpers shared by the program library's tests: test nodes, stand-in
// programs with a program's declared float parameters, and GL queries that
// the player's function table does not carry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The stage-suffix word of a GL shader type, as the stage files spell it.
inline std::string stageSuffix(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "vert";
    case GL_TESS_CONTROL_SHADER: return "tesc";
    case GL_TESS_EVALUATION_SHADER: return "tese";
    case GL_GEOMETRY_SHADER: return "geom";
    case GL_FRAGMENT_SHADER: return "frag";
    case GL_COMPUTE_SHADER: return "comp";
    default: return "?";
  }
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

// A linked program that declares, at their locations and with their sizes,
// the float parameters of `rows`, all of them active.
inline GLuint standInProgram(const ParameterRows& rows) {
  static const char* const types[] = {"", "float", "vec2", "vec3", "vec4"};
  std::string declarations, sum = "0.0";
  for (int32_t s = 0; s < rows.slotCount; ++s) {
    const UniformSlot& slot = rows.slots[s];
    const std::string name = "u" + std::to_string(slot.location);
    declarations += "layout(location = " + std::to_string(slot.location) + ") uniform " +
                    types[slot.components] + " " + name + ";\n";
    sum += " + dot(" + name + ", " + name + ")";
  }
  const std::string fragment = "#version 430\n" + declarations +
                               "out vec4 color;\nvoid main() { color = vec4(" + sum + "); }\n";
  return buildProbeProgram({{GL_VERTEX_SHADER, stageFile(fullscreenStageFile)}, {GL_FRAGMENT_SHADER, fragment}});
}

// Builds one program of the library unless it exists, with its location
// list; false when its stage files are not all there.
inline bool ensureProgramBuilt(int32_t program) {
  if (!graph) createGraph();
  if (programObject(program)) return true;
  const uint32_t first = firstStage(program);
  for (uint32_t s = first; s < first + static_cast<uint32_t>(stageCounts[program]); ++s)
    if (!shaderSource(stageTable[s].file)) return false;
  uint32_t cursor = first;
  buildProgram(program, cursor);
  refreshUniformLocations(program);
  return true;
}
