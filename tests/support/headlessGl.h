// One headless GL context per test process, with the function table loaded.
#pragma once

// Opens the offscreen window (width x height on first use; later calls reuse
// it whatever they ask) and loads the GL function table. False with a gtest
// failure when the machine cannot give a 4.3 context.
bool useHeadlessGl(int width = 64, int height = 64);
