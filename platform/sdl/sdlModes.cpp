// Display-mode enumeration through SDL's video subsystem.
#include <SDL.h>

#include "platform/modes.h"

namespace platform {

bool enumDisplayMode(unsigned index, DisplayMode& mode) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const int count = SDL_GetNumDisplayModes(0);
  if (count < 0 || index >= static_cast<unsigned>(count)) return false;
  SDL_DisplayMode found;
  if (SDL_GetDisplayMode(0, static_cast<int>(index), &found) != 0) return false;
  // SDL names 24-bit colour stored in 32-bit words RGB888; what matters for
  // the choice is the 4-byte storage.
  mode = DisplayMode{found.w, found.h, static_cast<int>(SDL_BYTESPERPIXEL(found.format)) * 8};
  return true;
}

}  // namespace platform
