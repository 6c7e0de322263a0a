// Programs a show brings with it: built from the show's own stage texts, at
// the program indices after the built-in ones, their parameters found from
// the linked program (glGetActiveUniform) instead of a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/programTable.h"
#include "shaders/shaderJoin.h"

// A stage of a show's program, joined with what it includes; `file` names it
// in messages.
struct OwnStage {
  uint32_t type;  // GL shader type
  std::string file;
  JoinedShader joined;
};

// A parameter of a built program: a float uniform (float to vec4) or a
// sampler2D. Units are the program's own, handed out in the parameters' order.
struct OwnParameter {
  std::string name;
  int32_t kind;        // slotFloat or slotTexture
  int32_t components;  // 1 to 4 for a float; 1 for a texture
  int32_t location;    // the uniform's location
  float defaults[4];   // as the program starts out
};

constexpr int32_t maxOwnParameters = 256;

struct OwnProgramBuild {
  uint32_t object = 0;
  std::vector<uint32_t> stages;
  // Textures first, then floats, each by name: the order a node's inputs
  // feed them.
  std::vector<OwnParameter> parameters;
  std::vector<UniformSlot> slots;
  std::vector<int32_t> units;
  ProgramVariant general{};

  OwnProgramBuild() = default;
  OwnProgramBuild(OwnProgramBuild&&) noexcept;
  OwnProgramBuild& operator=(OwnProgramBuild&&) noexcept;
  OwnProgramBuild(const OwnProgramBuild&) = delete;
  ~OwnProgramBuild();  // gives the GL objects back unless installed
};

// Compiles and links `stages` (a vertex stage first, where the list has
// none the full-screen triangle's) and finds their parameters. False with
// "STAGE_FILE:LINE: ..." on the first line of `error` and the compiler's
// log, placed in the files, after it.
bool buildOwnProgram(const std::string& name, const std::vector<OwnStage>& stages, OwnProgramBuild& build,
                     std::string& error);

// Makes `builds` the programs from index programCount on, in order, giving
// back those of the show before. Nodes that drew with them must be built
// again (a show's graph is, whenever it is chosen).
void installOwnPrograms(std::vector<OwnProgramBuild>&& builds);

// How many there are now.
int32_t ownProgramCount();

// The installed build of program index `program` (programCount and up);
// null for any other.
const OwnProgramBuild* ownProgram(int32_t program);

// A program's rows of units and float slots, built-in or the show's own;
// empty for an index that is neither.
ParameterRows programRows(int32_t program);
