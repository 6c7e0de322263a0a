// What the plain build and the specialised builds (variants.cpp) of the
// program library give each other; nothing outside programs/ includes it.
#pragma once

#include <cstdint>

#include "programs/programTable.h"

// The shader object of stage `stage` (0 for the program's first) of the
// general build; specialised builds share all but their fragment stage.
GLuint generalStage(int32_t program, int32_t stage);

// Called once a program's general build has linked as `object`: builds its
// pixel pattern, if it has one, and starts its cache of specialised builds
// afresh, since those of an earlier build (or context) are not this one's.
// False, with the fault when asked for it, when the pattern does not build;
// the program then has no pattern build.
bool startSpecialisedBuilds(int32_t program, GLuint object, BuildFault* fault = nullptr);

// Deletes the specialised builds and the pattern build of a program that is
// about to be built again in the same context, or that has no build.
void dropSpecialisedBuilds(int32_t program);
