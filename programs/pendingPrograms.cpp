// No program is built yet: every program index has no program, and binding
// does nothing.
#include "app/loadingScreen.h"
#include "programs/programs.h"

void buildAllPrograms() { showLoadingProgress(programCount, programCount); }

uint32_t programObject(int32_t) { return 0; }

bool programUsesLocation(int32_t, int32_t) { return false; }

void refreshUniformLocations(int32_t) {}

void bindProgramParameters(ProgramNode&, bool) {}
