// The library of 48 shader programs: building them and binding a node's
// parameters to them. Nodes name a program only by its index, 0 to 47.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/dynArray.h"
#include "graph/node.h"

class ProgramNode;
struct NodeGraph;

constexpr int programCount = 48;
constexpr int32_t maxSpecialised = 8;

// Called after each program is built (step, steps), then for the closing
// steps; start-up passes the loading screen here.
using BuildProgress = void (*)(uint32_t step, uint32_t steps);

// A set of programs by index.
using ProgramSet = std::bitset<programCount>;
inline constexpr ProgramSet everyProgram{~0ULL};

// The programs the nodes of `shown` draw with (every one when a node's program
// is fed through a link).
ProgramSet programsUsedBy(const NodeGraph& shown);

// Compiles and links every program in index order, recording each program's
// active uniform locations and reporting progress after each (null: none). A
// stage of a program in `used` that fails to compile (or cannot be read), or
// such a program that fails to link, ends the process with exit code 1 after
// reporting it. Any other program that fails is said in one line and left
// without a build (programObject 0, which binds and draws nothing), since
// nothing draws it.
void buildAllPrograms(BuildProgress progress = nullptr, const ProgramSet& used = everyProgram);

// Compiles the stages from stage-table entry `cursor` on, attaches them in
// order, links them as the given program and makes it current; the cursor
// ends past the program's stages. Failure ends the process as above.
void buildProgram(int32_t programIndex, uint32_t& cursor);

// Builds a program again from the shader files as they are now (after an
// edit). A build that compiles and links replaces the old one, its uniform
// locations and specialised builds made afresh; on a fault the last good
// build stays and `error` says where, as "FILE:LINE: program N: ..." on its
// first line and the compiler's log, placed in the files, after it.
bool rebuildProgram(int32_t programIndex, std::string& error);

// The programs one of whose stage files is in `stageFiles`, in index order.
std::vector<int32_t> programsUsingStages(const std::vector<std::string>& stageFiles);

// Locations of one program's active uniforms, each above 0, in GL's order.
// The programs own them: they change only when a program is built again.
using UniformLocationList = DynArray<int32_t>;

// Rebuilds the list of active uniform locations of one program.
void refreshUniformLocations(int32_t programIndex);

// The list of a program index; null before its first refresh.
const UniformLocationList* uniformLocationList(int32_t programIndex);
// How many program indices have a list (the highest refreshed, plus one).
int32_t uniformLocationListCount();

// The GL program name of a program index; 0 when there is none.
uint32_t programObject(int32_t programIndex);

// A uniform's value to be compiled into a program (see specialisables):
// `value.f` for a float uniform, `value.i` for an int one.
struct SpecialisedValue {
  int32_t location;
  Cell value;
};

// A build of a program with some of its uniforms compiled in as constants;
// the general build has none. Uniforms compiled in no longer exist there, so
// nothing may set them on this object.
struct ProgramVariant {
  uint32_t object;
  int32_t count;
  SpecialisedValue values[maxSpecialised];

  bool compiledIn(int32_t location) const {
    for (int32_t k = 0; k < count; ++k)
      if (values[k].location == location) return true;
    return false;
  }
};

// The build of a program with these values compiled in, made on first use and
// kept. Values for uniforms the program does not list are passed over; with
// none left, or when a build fails or too many exist, the general build.
const ProgramVariant& programVariant(int32_t programIndex, const SpecialisedValue* values, int32_t count);

// The build that draws a program's pixel pattern (see pixelPatterns); 0 when
// it has none.
uint32_t patternProgramObject(int32_t programIndex);

// True when the program has an active uniform at this location.
bool programUsesLocation(int32_t programIndex, int32_t location);

// Makes the node's program current and feeds its parameter inputs to the
// program's uniforms, texture units, image units and storage buffers. `extra`
// values that the node itself decides (see nodeSetLocations) join its
// constants in choosing the build.
void bindProgramParameters(ProgramNode& node, const SpecialisedValue* extra = nullptr, int32_t extraCount = 0);

// After the node has drawn: makes its program current again and binds 0 on
// every unit its parameters bound; sends no uniform.
void releaseProgramParameters(ProgramNode& node);
