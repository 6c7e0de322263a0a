// The shipped show, ready to run frame by frame in a headless window of
// 1920x1080 (so the picture band is 1920x810): programs built, project
// loaded, the music clock advancing one 60 Hz frame per drawn frame.
#pragma once

// Opens the window and prepares the show the first time; false (after
// saying why on stderr) when the machine cannot give the GL context.
bool useShowContext();

// Moves the music clock to a beat; the next frames run from there.
void startShowAt(double beat);

// One frame of the show: the graph's frame, then the clock's step.
void runShowFrame();
