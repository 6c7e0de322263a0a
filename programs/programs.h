// The library of 48 shader programs: building them and binding a node's
// parameters to them. Nodes name a program only by its index, 0 to 47.
#pragma once

#include <cstdint>

class ProgramNode;

constexpr int programCount = 48;

// Called after each program is built (step, steps), then for the closing
// steps; start-up passes the loading screen here.
using BuildProgress = void (*)(uint32_t step, uint32_t steps);

// Compiles and links every program in index order, recording each program's
// active uniform locations and reporting progress after each (null: none). A
// stage that fails to compile or a program that fails to link ends the
// process with exit code 1 after reporting it.
void buildAllPrograms(BuildProgress progress = nullptr);

// Compiles the stages from stage-table entry `cursor` on, attaches them in
// order, links them as the given program and makes it current; the cursor
// ends past the program's stages. Failure ends the process as above.
void buildProgram(int32_t programIndex, uint32_t& cursor);

// Rebuilds the list of active uniform locations of one program.
void refreshUniformLocations(int32_t programIndex);

// The GL program name of a program index; 0 when there is none.
uint32_t programObject(int32_t programIndex);

// The GL program to draw with when the program's selector uniform (see
// roleSelectors) holds this value: the build of that role, or the general
// build when the value has none or the program has no selector.
uint32_t programObjectForRole(int32_t programIndex, double selectorValue);

// True when the program has an active uniform at this location.
bool programUsesLocation(int32_t programIndex, int32_t location);

// Makes the node's program current and feeds its parameter inputs to the
// program's uniforms, texture units, image units and storage buffers; with
// release set, unbinds what the parameters bound instead.
void bindProgramParameters(ProgramNode& node, bool release);
