// The player's main thread: start-up in its fixed order, then the frame loop.
#pragma once

#include "app/commandLine.h"

// Runs the show as the options say and returns the process exit code: 0 for
// a show that ran (or a cancelled dialog), 1 for a fatal start-up failure.
int runShow(const CommandLine& options);

// Handles every message waiting in the window's queue (used while start-up
// keeps the main thread busy).
void pumpWaitingMessages();

// The frame loop: one waiting message or one frame per iteration, until the
// music reaches the end time, Escape, or frameLimit drawn frames (no limit
// when negative). With keepFrames each frame is copied before its swap, for
// the screenshot.
void frameLoop(long frameLimit, bool keepFrames);
