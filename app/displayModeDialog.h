// The first question the player asks: which full-screen resolution to use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ModeEntry {
  int32_t width;
  int32_t height;
};

constexpr std::size_t maxModeEntries = 4096;

struct ModeList {
  std::vector<ModeEntry> entries;  // in the order they were accepted
  int selected = -1;               // the first 1920-wide entry; -1 when there is none
};

// Reads modes 0, 1, 2, ... from enumerate until it returns false or the list
// is full, keeping the 32-bit modes and dropping a mode whose size equals the
// entry accepted just before it.
ModeList buildModeList(const std::function<bool(unsigned, platform::DisplayMode&)>& enumerate);

// An entry's text in the drop-down list, such as "1920 x 1080".
std::string modeText(const ModeEntry& entry);

// The dialog itself: on confirmation it sets screenWidth, screenHeight and
// letterboxHeight.
class DisplayModeDialog {
 public:
  enum class Outcome {
    Chosen,       // the display mode is set
    Cancelled,    // the user declined: the player ends with exit code 0
    Unavailable,  // no modes, or no display to ask on; nothing is set
  };
  Outcome run();

  ModeList modes;
};
