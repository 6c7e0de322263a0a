// The one PNG writer of offline output, the screenshot and the storyboard.
#pragma once

#include <cstdint>
#include <string>

// Writes RGB pixels (rows top first, `width` * 3 bytes each) as a PNG with
// checked writes; on failure removes what it wrote (a regular file only) and
// returns false with errno's reason.
bool writePngFile(const std::string& path, int width, int height, const uint8_t* rgb, std::string& reason);
