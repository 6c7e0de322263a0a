/*
 * Checks buildModeList, which asks a callback for modes by index until it returns false, against
 * short lists of modes, and checks the texts and letterbox heights that follow setDisplayMode.
 * listOf adapts a vector to that callback, and entriesOf reduces a result to width and height
 * pairs for comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gl/displayMode.h"
#include "app/displayModeDialog.h"

namespace {

using Modes = std::vector<platform::DisplayMode>;
using Entries = std::vector<std::pair<int, int>>;

ModeList listOf(const Modes& modes) {
  return buildModeList([&](unsigned index, platform::DisplayMode& mode) {
    // Returning false past the end of the vector ends the enumeration.
    if (index >= modes.size()) return false;
    mode = modes[index];
    return true;
  });
}

Entries entriesOf(const ModeList& list) {
  Entries entries;
  for (const ModeEntry& e : list.entries) entries.emplace_back(e.width, e.height);
  return entries;
}

TEST(ModeListTest, AcceptsAndPreselects) {
  struct Case {
    const char* name;
    Modes modes;
    Entries entries;
    int selected;
  };
  // As the cases show, only 32-bit modes become entries, an entry is dropped only when it repeats
  // the one before it, and the selection is the index of the first 1920-wide entry or -1 without
  // one.
  const Case cases[] = {
      {"the same size at two refresh rates shows once",
       {{1920, 1080, 32}, {1920, 1080, 32}, {1280, 720, 32}},
       {{1920, 1080}, {1280, 720}},
       0},
      {"a mode between two equal sizes keeps both",
       {{1920, 1080, 32}, {1280, 720, 32}, {1920, 1080, 32}},
       {{1920, 1080}, {1280, 720}, {1920, 1080}},
       0},
      {"the first 1920-wide entry wins, 1200 before 1080",
       {{2560, 1440, 32}, {1920, 1200, 32}, {1920, 1080, 32}},
       {{2560, 1440}, {1920, 1200}, {1920, 1080}},
       1},
      {"the first 1920-wide entry wins, 1080 before 1200",
       {{1920, 1080, 32}, {1920, 1200, 32}},
       {{1920, 1080}, {1920, 1200}},
       0},
      {"16- and 8-bit modes never appear, nor break a duplicate run",
       {{1280, 720, 16}, {1366, 768, 32}, {1366, 768, 16}, {1366, 768, 32}, {800, 600, 8}},
       {{1366, 768}},
       -1},
      {"nothing to offer", {{1920, 1080, 16}}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeList list = listOf(c.modes);
    EXPECT_EQ(entriesOf(list), c.entries);
    EXPECT_EQ(list.selected, c.selected);
  }
}

TEST(ModeListTest, StopsAtTheCapWithoutReadingFurther) {
  unsigned asked = 0;
  const ModeList list = buildModeList([&](unsigned index, platform::DisplayMode& mode) {
    asked = index + 1;
    // Widths 640 and 641 alternate, so no mode repeats the one before it and each is kept.
    mode = {static_cast<int>(640 + index % 2), 480, 32};  // alternating, so never a duplicate
    return true;
  });
  EXPECT_EQ(list.entries.size(), maxModeEntries);
  // asked is the last index plus one, so the cap is reached without one more call.
  EXPECT_EQ(asked, maxModeEntries);
}

TEST(ModeListTest, TextsAndLetterboxHeights) {
  EXPECT_EQ(modeText({1920, 1080}), "1920 x 1080");
  EXPECT_EQ(modeText({800, 600}), "800 x 600");
  // The expected heights match width * 27 / 64 with the fraction dropped, e.g. 1366 * 27 / 64 =
  // 576.28 gives 576, whatever the screen height.
  for (auto [width, height, letterbox] :
       {std::tuple{1920, 1080, 810}, {1280, 720, 540}, {1366, 768, 576}, {1024, 768, 432}}) {
    setDisplayMode(width, height);
    EXPECT_EQ(screenWidth, width);
    EXPECT_EQ(screenHeight, height);
    EXPECT_EQ(letterboxHeight, letterbox) << width;
  }
}

}  // namespace
