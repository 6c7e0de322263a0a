// The display modes of the primary display, one by one in the system's order.
#pragma once

#include "platform/platform.h"

namespace platform {

// Fills mode with the display's mode number index (0, 1, 2, ...); false once
// index passes the last mode, or when there is no display. bitsPerPixel is
// the storage per pixel: a mode stored in 4 bytes reports 32.
bool enumDisplayMode(unsigned index, DisplayMode& mode);

}  // namespace platform
