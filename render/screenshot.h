// The --screenshot picture: the last drawn frame as a PNG.
#pragma once

// Keeps a copy of the frame just drawn, read from the back buffer before the
// swap: after a swap, what a window's front buffer reads back is up to the
// window system (a software-rendered X window reads black). The copy's
// storage is reused from frame to frame.
void keepDrawnFrame();

// Writes the last kept frame (or, when none was kept, the presented colour
// buffer) as an RGB PNG; false when it cannot.
bool writeScreenshot(const char* path);
