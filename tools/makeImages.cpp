// Draws the show's nine pictures, overlays that the composite lays over the
// moving scene by their alpha, so that everything around them stays visible:
//   1   a title card (beats 17-31);
//   2   a closing card of credits and greetings (beats 115-131);
//   3a-3g  seven stills of one emblem being drawn, a ring closing while a
//       rosette of seven circles grows inside it; the show crossfades from
//       each to the next, which reads as the emblem drawing itself.
// Light strokes sit on soft dark halos so that they read over the bright sky
// and the dark building alike. Each picture fills the 1920:810 band, and its
// transparent pixels carry the colour of what lies near them (for the series,
// of what the neighbouring stills show there), so that mipmaps and the
// crossfades darken no edge. Prints the fraction of transparent pixels of each.
//
// With "afterglow", draws instead the one picture of examples/afterglow: a
// low sun cut by the horizon's bands, afterglow.png.
//
// Usage: makeImages <directory> [afterglow]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/pictureCanvas.h"
#include "tools/toolMessages.h"
#include "tools/typesetter.h"

namespace {

constexpr int width = 1920;
constexpr int height = 810;
constexpr float pi = 3.14159265358979323846f;

constexpr Colour ink{1.00f, 0.97f, 0.92f};    // warm white
constexpr Colour neon{0.45f, 0.66f, 1.00f};   // the blue of the title's neon in the scene
constexpr Colour shade{0.03f, 0.03f, 0.07f};  // the halos

struct Fonts {
  std::unique_ptr<Typeface> bold, regular;
};

// A shape in `colour` over a wide soft halo and a close drop shadow.
void paintLegible(Canvas& canvas, const Mask& shape, Colour colour, float haloSigma, float haloStrength) {
  canvas.paint(shifted(blurred(shape, haloSigma), 0, 0, haloStrength), shade, 0.5f);
  canvas.paint(blurred(shifted(shape, 3, 4), 3.5f), shade, 0.6f);
  canvas.paint(shape, colour, 1);
}

Picture8 titleCard(const Fonts& fonts) {
  Canvas canvas(width, height);
  const float left = 150, baseline = 620;
  const float titleSize = 150, titleTracking = 0.10f;
  const float titleWidth = fonts.bold->width("QUORVELIN", titleSize, titleTracking);

  Mask title(width, height);
  fonts.bold->draw(title, "QUORVELIN", titleSize, titleTracking, left, baseline, Align::Left);
  Mask small(width, height);
  fonts.regular->draw(small, "VESK & TORAN PRESENT", 40, 0.35f, left + 6, baseline - 150, Align::Left);
  Mask rule(width, height);
  strokeSegment(rule, left + 6, baseline + 38, left + titleWidth, baseline + 38, 1.5f);
  fillDisc(rule, left + 6, baseline + 38, 6);
  Mask subtitle(width, height);
  fonts.regular->draw(subtitle, "a real-time show in 140 beats", 40, 0.08f, left + 6, baseline + 92, Align::Left);

  paintLegible(canvas, title, ink, 30, 2.2f);
  paintLegible(canvas, small, ink, 14, 2.5f);
  paintLegible(canvas, rule, neon, 10, 2.5f);
  paintLegible(canvas, subtitle, ink, 14, 2.5f);
  return toStraight8(canvas);
}

Picture8 closingCard(const Fonts& fonts) {
  Canvas canvas(width, height);
  const float left = 150, baseline = 600;
  const float nameSize = 112, nameTracking = 0.08f;
  const float nameWidth = fonts.bold->width("VESK & TORAN", nameSize, nameTracking);

  Mask thanks(width, height);
  fonts.regular->draw(thanks, "THANKS FOR WATCHING", 40, 0.35f, left + 6, baseline - 130, Align::Left);
  Mask names(width, height);
  fonts.bold->draw(names, "VESK & TORAN", nameSize, nameTracking, left, baseline, Align::Left);
  Mask rule(width, height);
  strokeSegment(rule, left + 6, baseline + 36, left + nameWidth, baseline + 36, 1.5f);
  fillDisc(rule, left + nameWidth, baseline + 36, 6);
  Mask greetings(width, height);
  fonts.regular->draw(greetings, "greetings to everyone who makes pictures move to music", 38, 0.04f, left + 6,
                      baseline + 88, Align::Left);

  paintLegible(canvas, thanks, ink, 14, 2.5f);
  paintLegible(canvas, names, ink, 30, 2.2f);
  paintLegible(canvas, rule, neon, 10, 2.5f);
  paintLegible(canvas, greetings, ink, 14, 2.5f);
  return toStraight8(canvas);
}

// Still k (1 to 7) of the emblem: k sevenths of the ring, and k of the seven
// circles of a rosette inside it, each added where the ring has got to.
Picture8 emblemStill(int k) {
  constexpr float cx = width / 2.0f, cy = height / 2.0f, radius = 290;
  constexpr int stations = 7;
  auto angle = [](int station) { return -pi / 2 + station * 2 * pi / stations; };
  auto x = [&](float r, int s) { return cx + r * std::cos(angle(s)); };
  auto y = [&](float r, int s) { return cy + r * std::sin(angle(s)); };
  Canvas canvas(width, height);

  Mask guide(width, height);  // where the ring will run, faint from the start
  strokeArc(guide, cx, cy, radius, 0, 2 * pi, 1.0f);
  for (int s = 0; s < stations; ++s) fillDisc(guide, x(radius, s), y(radius, s), 4.5f);

  Mask ring(width, height);
  strokeArc(ring, cx, cy, radius, angle(0), angle(k), 5.0f);
  if (k == stations) strokeArc(ring, cx, cy, radius + 22, 0, 2 * pi, 1.5f);  // the closed seal

  // Circles of half the ring's radius through the centre, each touching the
  // ring at a station: together the seven make a rosette.
  Mask rosette(width, height);
  for (int s = 1; s <= k; ++s) strokeArc(rosette, x(radius / 2, s), y(radius / 2, s), radius / 2, 0, 2 * pi, 2.0f);

  Mask head(width, height);  // the pen, where the ring has got to
  if (k < stations) fillDisc(head, x(radius, k), y(radius, k), 11);

  canvas.paint(shifted(blurred(guide, 6), 0, 0, 2), shade, 0.3f);
  canvas.paint(guide, ink, 0.35f);
  Mask drawn = rosette;
  for (size_t i = 0; i < drawn.value.size(); ++i)
    drawn.value[i] = std::max({drawn.value[i], ring.value[i], head.value[i]});
  canvas.paint(shifted(blurred(drawn, 16), 0, 0, 2.5f), shade, 0.6f);
  canvas.paint(shifted(blurred(drawn, 5), 0, 0, 2.0f), neon, 1.0f);
  canvas.paint(shifted(blurred(head, 22), 0, 0, 3), neon, 0.6f);
  canvas.paint(drawn, ink, 1);
  return toStraight8(canvas);
}

// The setting sun of the second show: a disc whose lower half is cut into
// bands that thin towards the horizon, a thin ring around it and a horizon
// line, warm over a soft dark halo.
Picture8 sunsetEmblem() {
  constexpr float cx = width / 2.0f, cy = height * 0.47f, radius = 210;
  constexpr Colour gold{1.00f, 0.78f, 0.38f}, rose{1.00f, 0.42f, 0.36f};
  Canvas canvas(width, height);
  Mask upper(width, height), lower(width, height);
  fillDisc(upper, cx, cy, radius);
  lower = upper;
  for (int y = 0; y < height; ++y) {
    const float below = (y - cy) / radius;  // 0 at the centre, 1 at the bottom
    // Bands of 0.2 radius, of which the gap grows from nothing to most.
    const float band = std::fmod(std::max(below, 0.0f), 0.2f) / 0.2f;
    const bool gap = below > 0 && band < below * 0.85f;
    for (int x = 0; x < width; ++x) {
      if (below > 0 || gap) upper.at(x, y) = 0;
      if (below <= 0 || gap) lower.at(x, y) = 0;
    }
  }
  Mask ring(width, height);
  strokeArc(ring, cx, cy, radius + 40, pi * 1.08f, pi * 1.92f, 2.0f);
  Mask horizon(width, height);
  strokeSegment(horizon, cx - 520, cy + radius + 30, cx + 520, cy + radius + 30, 1.5f);
  for (float dx : {-520.0f, 520.0f}) fillDisc(horizon, cx + dx, cy + radius + 30, 5);

  Mask all = upper;
  for (size_t i = 0; i < all.value.size(); ++i)
    all.value[i] = std::max({all.value[i], lower.value[i], ring.value[i], horizon.value[i]});
  canvas.paint(shifted(blurred(all, 24), 0, 0, 2.0f), shade, 0.55f);
  canvas.paint(shifted(blurred(upper, 40), 0, 0, 1.5f), gold, 0.5f);
  canvas.paint(upper, gold, 1);
  canvas.paint(lower, rose, 1);
  canvas.paint(ring, ink, 0.9f);
  canvas.paint(horizon, ink, 0.9f);
  return toStraight8(canvas);
}

bool write(const std::string& path, const Picture8& picture) {
  if (!writePng(path, picture)) {
    toolSay("makeImages", "cannot write %s", path.c_str());
    return false;
  }
  std::printf("%-12s %5.1f%% transparent\n", path.substr(path.rfind('/') + 1).c_str(),
              100 * transparentFraction(picture));
  return true;
}

bool write(const std::string& directory, const std::string& name, const Picture8& picture) {
  const std::string path = directory + "/quorvelin" + name + ".png";
  if (!writePng(path, picture)) {
    toolSay("makeImages", "cannot write %s", path.c_str());
    return false;
  }
  std::printf("quorvelin%-3s %5.1f%% transparent\n", name.c_str(), 100 * transparentFraction(picture));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[2]) == "afterglow") {
    Picture8 sunset = sunsetEmblem();
    bleedColour(sunset, {&sunset});
    return write(std::string(argv[1]) + "/afterglow.png", sunset) ? 0 : 1;
  }
  if (argc != 2) {
    toolSay("usage", "makeImages <directory> [afterglow]");
    return 2;
  }
  Fonts fonts{Typeface::find("Liberation Sans", "Bold"), Typeface::find("Liberation Sans", "Regular")};
  if (!fonts.bold || !fonts.regular) return 1;

  Picture8 title = titleCard(fonts), closing = closingCard(fonts);
  bleedColour(title, {&title});
  bleedColour(closing, {&closing});
  if (!write(argv[1], "1", title) || !write(argv[1], "2", closing)) return 1;

  std::vector<Picture8> stills;
  for (int k = 1; k <= 7; ++k) stills.push_back(emblemStill(k));
  // A still crossfades with the one before and the one after it: where it is
  // transparent and they are not, it takes their colour, so that what fades
  // in or out keeps its own colour all the way.
  const char* names[] = {"3a", "3b", "3c", "3d", "3e", "3f", "3g"};
  std::vector<Picture8> bled = stills;
  for (size_t i = 0; i < stills.size(); ++i) {
    std::vector<const Picture8*> sources{&stills[i]};
    if (i > 0) sources.push_back(&stills[i - 1]);
    if (i + 1 < stills.size()) sources.push_back(&stills[i + 1]);
    bleedColour(bled[i], sources);
    if (!write(argv[1], names[i], bled[i])) return 1;
  }
  return 0;
}
