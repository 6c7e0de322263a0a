#pragma once

// Writes the window framebuffer's last presented frame as an RGB PNG, top row first.
bool writeScreenshot(const char* path);
