// Draws docs/interpolation.png: one small plot per interpolation of the
// timeline, every one over the same four keys, sampled through the
// timeline's own evaluateTrack once per pixel column. Each plot runs from
// the clip's start to a beat past its last key, so that what a mode does
// before the first key and after the last (the shaded bands) shows too. The
// keys carry the Hermite tangent flags 3 (both neighbouring slopes averaged
// in); only hermite reads them.
//
// Usage: plotInterpolation <file.png>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "nodes/nodeTypes.h"
#include "show/showNames.h"
#include "tools/pictureCanvas.h"
#include "tools/toolMessages.h"
#include "tools/typesetter.h"

namespace {

constexpr int modeCount = 8;
constexpr int columns = 4, rows = 2;
constexpr int plotWidth = 290, plotHeight = 170;
constexpr int margin = 24, gap = 24, labelBand = 30;
constexpr int width = 2 * margin + columns * plotWidth + (columns - 1) * gap;
constexpr int height = 2 * margin + rows * (labelBand + plotHeight) + (rows - 1) * gap;

// Beats from the clip's start, and the values a plot spans: the curves that
// carry on past the keys leave it.
constexpr float firstBeat = 0, lastBeat = 5;
constexpr float low = -0.45f, high = 1.45f;
struct KeyPoint {
  float time, value;
};
constexpr KeyPoint keyPoints[] = {{1, 0.25f}, {1.75f, 0.9f}, {3, 0.1f}, {3.75f, 0.65f}};

constexpr Colour page{0.97f, 0.97f, 0.96f};
constexpr Colour plotGround{1, 1, 1};
constexpr Colour outsideKeys{0.92f, 0.93f, 0.95f};
constexpr Colour rule{0.78f, 0.78f, 0.78f};
constexpr Colour curve{0.12f, 0.30f, 0.62f};
constexpr Colour key{0.90f, 0.45f, 0.10f};
constexpr Colour ink{0.15f, 0.15f, 0.15f};

Track keyTrack() {
  Track track;
  track.componentCount = 1;
  for (const KeyPoint& point : keyPoints) {
    Key k;
    k.time = point.time;
    k.flags = 3;
    k.values.push(point.value);
    track.keys.push(k);
  }
  return track;
}

float beatAtColumn(int column) {
  return firstBeat + (static_cast<float>(column) + 0.5f) / plotWidth * (lastBeat - firstBeat);
}

// An opaque rectangle laid straight into the canvas.
void fill(Canvas& canvas, int x0, int y0, int x1, int y1, Colour colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float* p = &canvas.rgba[(static_cast<size_t>(y) * canvas.width + x) * 4];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
      p[3] = 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    toolSay("usage", "plotInterpolation <file.png>");
    return 2;
  }
  std::unique_ptr<Typeface> face = Typeface::find("Liberation Sans", "Regular");
  if (!face) return 1;

  const Track track = keyTrack();
  std::vector<float> samples[modeCount];
  for (int mode = 0; mode < modeCount; ++mode)
    for (int column = 0; column < plotWidth; ++column) {
      float value = 0;
      evaluateTrack(track, mode, beatAtColumn(column), &value, 1);
      samples[mode].push_back(value);
    }

  Canvas canvas(width, height);
  fill(canvas, 0, 0, width, height, page);
  Mask rules(width, height), curves(width, height), keys(width, height), labels(width, height);
  for (int mode = 0; mode < modeCount; ++mode) {
    const int left = margin + (mode % columns) * (plotWidth + gap);
    const int top = margin + (mode / columns) * (labelBand + plotHeight + gap) + labelBand;
    auto x = [&](float beat) { return left + (beat - firstBeat) / (lastBeat - firstBeat) * plotWidth; };
    auto y = [&](float value) { return top + (high - value) / (high - low) * plotHeight; };

    const int firstKeyX = static_cast<int>(x(keyPoints[0].time) + 0.5f);
    const int lastKeyX = static_cast<int>(x(keyPoints[std::size(keyPoints) - 1].time) + 0.5f);
    fill(canvas, left, top, left + plotWidth, top + plotHeight, plotGround);
    fill(canvas, left, top, firstKeyX, top + plotHeight, outsideKeys);
    fill(canvas, lastKeyX, top, left + plotWidth, top + plotHeight, outsideKeys);

    for (float level : {0.0f, 1.0f}) strokeSegment(rules, left, y(level), left + plotWidth, y(level), 0.4f);
    for (const KeyPoint& point : keyPoints)
      strokeSegment(rules, x(point.time), top, x(point.time), top + plotHeight, 0.4f);
    strokeSegment(rules, left, top, left + plotWidth, top, 0.5f);
    strokeSegment(rules, left, top + plotHeight, left + plotWidth, top + plotHeight, 0.5f);
    strokeSegment(rules, left, top, left, top + plotHeight, 0.5f);
    strokeSegment(rules, left + plotWidth, top, left + plotWidth, top + plotHeight, 0.5f);

    const std::vector<float>& values = samples[mode];
    Mask line(width, height);
    for (int column = 1; column < plotWidth; ++column)
      strokeSegment(line, x(beatAtColumn(column - 1)), y(std::clamp(values[column - 1], 2 * low, 2 * high)),
                    x(beatAtColumn(column)), y(std::clamp(values[column], 2 * low, 2 * high)), 1.1f);
    for (int py = top; py < top + plotHeight; ++py)
      for (int px = left; px < left + plotWidth; ++px) curves.at(px, py) = std::max(curves.at(px, py), line.at(px, py));
    for (const KeyPoint& point : keyPoints) fillDisc(keys, x(point.time), y(point.value), 3.5f);

    face->draw(labels, show::interpolationName(mode), 18, 0, static_cast<float>(left), static_cast<float>(top) - 9,
               Align::Left);
  }
  canvas.paint(rules, rule, 1);
  canvas.paint(curves, curve, 1);
  canvas.paint(keys, key, 1);
  canvas.paint(labels, ink, 1);

  if (!writePng(argv[1], toStraight8(canvas))) {
    toolSay("plotInterpolation", "cannot write %s", argv[1]);
    return 1;
  }
  return 0;
}
