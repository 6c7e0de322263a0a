// What each built-in program's parameters are called and hold, as the
// program's own shader files declare them: made by the build from the
// shader folder and the program table (tools/programReference.cpp). A
// program-using node's parameter inputs are, in this order, the program's
// texture, image and buffer units, then its float uniforms, each uniform
// taking as many inputs as it has components. Show files name parameters
// by these names; the reference (--list-programs, docs/programs.md) lists them.
#pragma once

#include <cstdint>

#include "programs/programs.h"

struct ParameterInfo {
  const char* name;    // as the shader declares it
  int32_t kind;        // slotTexture, slotImage or slotBuffer for a unit; slotFloat for a uniform
  int32_t components;  // 1 for a unit or a float, 2 to 4 for a vec2 to vec4
  float defaults[4];   // the declared initial value; zero where the declaration gives none
  const char* about;   // what it does in a few words; empty where the shader says nothing
};

struct ProgramInfo {
  const char* about;       // what the program draws in a few words
  int32_t firstParameter;  // into programParameters
  int32_t parameterCount;  // units first, then floats
  int32_t unitCount;
};

extern const ProgramInfo programInfos[programCount];
extern const ParameterInfo programParameters[];

inline const ParameterInfo* parametersOf(int32_t program) {
  return programParameters + programInfos[program].firstParameter;
}

// The number of node inputs a parameter takes.
inline int32_t inputsOf(const ParameterInfo& parameter) {
  return parameter.kind == slotFloat ? parameter.components : 1;
}
