/*
 * Renders a storyboard sheet: an RGB image with one tile per sampled beat, laid out in rows of at
 * most storyboardColumns, each tile captured from the window and labelled with its beat, then
 * saved as a PNG. renderStoryboard lists the beats, sizes the sheet and fills it with the
 * background grey. For each beat it calls drawTile, which reloads the show, steps one frame and
 * copies the read-back pixels in, and then writeLabel, which stamps the beat text under the tile.
 * A single progress counter and one reusable pixel buffer are shared across all tiles.
 */
#include "render/storyboard.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gl/displayMode.h"
#include "music/music.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "render/pngFile.h"
#include "render/readback.h"
#include "render/renderProgress.h"
#include "show/loadedShow.h"
#include "show/step.h"

namespace {

constexpr int glyphScale = 2;
// The two-times-scaled seven-row glyph plus 10 pixels of margin: 7 * 2 + 10 = 24 pixels of label
// strip under every tile.
constexpr int labelHeight = 7 * glyphScale + 10;
constexpr int gap = 4;
constexpr uint8_t background = 24;

// A 5x7 pixel font for the labels: each row is five bits, the high bit left.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph glyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},   {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'4', {2, 6, 10, 18, 31, 2, 2}},  {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},    {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'.', {0, 0, 0, 0, 0, 12, 12}},   {'b', {16, 16, 22, 25, 17, 17, 30}},
    {'e', {0, 0, 14, 17, 31, 16, 14}},   {'a', {0, 0, 14, 1, 15, 17, 15}}, {'t', {8, 8, 28, 8, 8, 9, 6}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// The storyboard image: three bytes per pixel, row-major, width * height * 3 bytes.
struct Sheet {
  int width, height;
  std::vector<uint8_t> rgb;
  // Writes one grey pixel by setting all three channels to the same value; coordinates outside the
  // sheet are dropped, so labels wider than the sheet are clipped rather than overrunning.
  void put(int x, int y, uint8_t value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::memset(&rgb[(static_cast<size_t>(y) * width + x) * 3], value, 3);
  }
};

void writeLabel(Sheet& sheet, const std::string& text, int centreX, int top) {
  const int advance = 6 * glyphScale;
  // Centres the text by starting half its total advance left of centreX; for "beat 8" (6
  // characters, 12-pixel advance) drawing starts 36 pixels left of centre.
  int x = centreX - static_cast<int>(text.size()) * advance / 2;
  for (char c : text) {
    for (const Glyph& glyph : glyphs) {
      if (glyph.c != c) continue;
      // Bit (16 >> column) picks column 0 as the leftmost of the five bits, and each set bit
      // becomes a glyphScale x glyphScale block.
      for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
          if (glyph.rows[row] & (16 >> column))
            for (int dy = 0; dy < glyphScale; ++dy)
              for (int dx = 0; dx < glyphScale; ++dx)
                sheet.put(x + column * glyphScale + dx, top + row * glyphScale + dy, 230);
    }
    // Characters missing from the table draw nothing but still take their advance, so the text
    // keeps its width.
    x += advance;
  }
}

// Draws the first frame of a show started at `beat` and copies it into the
// sheet at (left, top). Every tile starts from the show as the start-up
// loads it: a node runs only when one of its inputs changed, and between two
// tiles many inputs compare equal, so a graph kept from the previous tile
// would keep its pictures too.
void drawTile(Sheet& sheet, double beat, int fps, int left, int top, std::vector<uint8_t>& pixels) {
  loadShow();
  startSteppedMusic(beat, fps, false);
  stepFrame();
  platform::swapBuffers();
  int width = 0, height = 0;
  readWindowPixels(platform::presentedColorBuffer(), width, height, pixels);
  // Copies at most screenHeight rows and screenWidth columns of the read-back image, so a larger
  // window cannot spill into the next tile.
  for (int y = 0; y < height && y < screenHeight; ++y)
    std::memcpy(&sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left) * 3],
                &pixels[static_cast<size_t>(y) * width * 3], static_cast<size_t>(std::min(width, screenWidth)) * 3);
  stopMusic();
}

}  // namespace

// Counts beats from, from + every, ... while they stay below to, but gives up once the count
// exceeds maxStoryboardFrames; for (0, 20, 8) the beats are 0, 8 and 16, giving 3. A zero or
// negative step also stops at maxStoryboardFrames + 1.
long storyboardFrameCount(double fromBeat, double toBeat, double everyBeats) {
  long count = 0;
  while (count <= maxStoryboardFrames && fromBeat + static_cast<double>(count) * everyBeats < toBeat) ++count;
  return count;
}

int renderStoryboard(const StoryboardJob& o) {
  const long frames = storyboardFrameCount(o.fromBeat, o.toBeat, o.everyBeats);
  assert(frames >= 1 && frames <= maxStoryboardFrames);
  std::vector<double> beats;
  for (long i = 0; i < frames; ++i) beats.push_back(o.fromBeat + static_cast<double>(i) * o.everyBeats);
  const int count = static_cast<int>(beats.size());
  // A short run uses only as many columns as frames; rows rounds up, so 6 frames in 4 columns give
  // (6 + 3) / 4 = 2 rows.
  const int columns = count < storyboardColumns ? count : storyboardColumns;
  const int rows = (count + columns - 1) / columns;
  const int cellHeight = screenHeight + labelHeight;
  Sheet sheet{columns * (screenWidth + gap) + gap, rows * cellHeight + gap, {}};
  sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, background);
  RenderProgress progress(count);
  std::vector<uint8_t> pixels;
  for (int i = 0; i < count; ++i) {
    // Tile i sits in column i % columns and row i / columns; with 4 columns, tile 5 is the second
    // tile of the second row.
    const int left = gap + i % columns * (screenWidth + gap);
    const int top = gap + i / columns * cellHeight;
    drawTile(sheet, beats[i], o.fps, left, top, pixels);
    char label[48];
    // %g keeps the label short (8, 12.5); 48 bytes leave room for any value %g can print.
    std::snprintf(label, sizeof label, "beat %g", beats[i]);
    writeLabel(sheet, label, left + screenWidth / 2, top + screenHeight + 5);
    progress.update(i + 1);
  }
  progress.end();
  std::string reason;
  // The sheet is written only after every tile is drawn, so a failure here loses the whole render
  // and returns exit code 1.
  if (!writePngFile(o.path, sheet.width, sheet.height, sheet.rgb.data(), reason)) {
    platform::say(platform::MessageLevel::Error, "cannot write '%s': %s", o.path.c_str(), reason.c_str());
    return 1;
  }
  platform::say(platform::MessageLevel::Note, "wrote %s: %d frames from beat %g to %g, %dx%d", o.path.c_str(), count,
                o.fromBeat, o.toBeat, sheet.width, sheet.height);
  return 0;
}
