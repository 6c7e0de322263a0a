// Start-up steps whose pictures and programs are not written yet: the
// loading screen draws nothing and no program is built, but the window's
// messages are still handled while start-up runs.
#include "app/loadingScreen.h"
#include "app/shell.h"
#include "programs/programs.h"

void createLoadingFont() {}

void showLoadingProgress(uint32_t, uint32_t) { pumpWaitingMessages(); }

void drawLoadingScreen(float) {}

void buildAllPrograms() { showLoadingProgress(programCount, programCount); }

uint32_t programObject(int32_t) { return 0; }

bool programUsesLocation(int32_t, int32_t) { return false; }

void refreshUniformLocations(int32_t) {}

void bindProgramParameters(ProgramNode&, bool) {}
