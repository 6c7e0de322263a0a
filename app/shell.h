// The player's main thread: start-up in its fixed order, then the frame loop
// of the live show, or the offline output the plan asks for.
#pragma once

#include "app/runPlan.h"

// The start-up order shared by every run that draws (and the benchmarks):
// display mode, window and GL context, loading-screen font, GL functions,
// the graph with the project and its text font, the programs behind the
// loading screen. A failure ends the process through platform::fatalError.
void startPlayer(const RunPlan& plan);

// Runs the plan and returns the process exit code: 0 for a show that ran (or
// a cancelled dialog), 1 for a failed write, 130 for a render stopped by a
// signal. Fatal start-up failures do not return.
int runPlayer(const RunPlan& plan);

// The frame loop: one waiting message or one frame per iteration, until the
// music reaches the end time (with the transport keys the show holds there
// instead), Escape, or frameLimit drawn frames (no limit when negative). With keepFrames each frame is copied before
// its swap, for the screenshot.
void frameLoop(long frameLimit, bool keepFrames);
