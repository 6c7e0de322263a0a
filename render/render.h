// Offline output: the show rendered to files (--render) or to one storyboard
// picture (--storyboard), drawn headless on the frame-stepped clock.
#pragma once

#include <string>

#include "app/commandLine.h"
#include "render/renderOutput.h"

// True when the options ask for offline output rather than a show.
bool isOfflineRun(const CommandLine& options);

// Checks that the offline options go together, and for an offline run what
// needs the show or the file system (the output's kind, the range, its
// folder, which it creates); settles the options an offline run implies
// (headless, the mode, the end of the range). False with a one-line reason:
// exit code 2, nothing written.
bool prepareOfflineRun(CommandLine& options, std::string& error);

// Whether the prepared run needs drawing at all (a .wav render does not).
bool offlineRunDraws(const CommandLine& options);

// Runs the prepared offline output; after start-up when it draws. Returns
// the exit code: 0 done, 1 a write failed, 130 stopped by SIGINT or SIGTERM.
int runOffline(const CommandLine& options);

// Frames of a render from `from` to `to` at `fps`: those whose first sample
// lies before the end beat.
long renderFrameCount(double from, double to, int fps);
