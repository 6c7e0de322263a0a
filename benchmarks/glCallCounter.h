// Counts the OpenGL calls the player makes: every entry of the function
// table, and the OpenGL 1.1 functions the node types call directly (this
// program defines those itself and forwards them to the driver). Calls that
// a display list replays inside the driver are not seen.
#pragma once

#include <cstdint>

struct GlCallCounts {
  uint64_t tableCalls = 0;   // through the function table (OpenGL 2.0 and newer)
  uint64_t directCalls = 0;  // OpenGL 1.1 entry points
};

// Puts counting trampolines in front of every loaded table entry; call once,
// after loadGlFunctions.
void countGlTableCalls();

// Calls counted since the last reset.
GlCallCounts glCallCounts();
void resetGlCallCounts();

// Writes the functions called since the last reset, most called first.
void printGlCallBreakdown();
