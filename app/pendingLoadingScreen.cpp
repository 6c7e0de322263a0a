// The loading screen's picture is not drawn yet; the window's messages are
// still handled while start-up runs.
#include "app/loadingScreen.h"
#include "app/shell.h"

void createLoadingFont() {}

void showLoadingProgress(uint32_t, uint32_t) { pumpWaitingMessages(); }

void drawLoadingScreen(float) {}
