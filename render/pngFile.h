// The one PNG writer of offline output, the screenshot and the storyboard.
#pragma once

#include <cstdint>
#include <string>

// Writes RGB pixels (rows top first, `width` * 3 bytes each) as a PNG through
// the player's file writer: the file takes the place of `path` whole or not
// at all. False with the reason when it cannot.
bool writePngFile(const std::string& path, int width, int height, const uint8_t* rgb, std::string& reason);
