// Lines of text set in an installed outline font (found by fontconfig,
// rendered by FreeType) into coverage masks for the picture generator.
#pragma once

#include <memory>
#include <string>

#include "tools/pictureCanvas.h"

enum class Align { Left, Centre, Right };

class Typeface {
 public:
  // The installed face of exactly this family and style ("Liberation Sans",
  // "Bold"); null, with the reason on stderr, when there is none.
  static std::unique_ptr<Typeface> find(const std::string& family, const std::string& style);
  ~Typeface();

  // Advance width of `text` (ASCII) at `pixelSize`, with `tracking` added
  // between letters (a fraction of the size).
  float width(const std::string& text, float pixelSize, float tracking) const;
  // Draws `text` with its baseline at y, aligned at x.
  void draw(Mask& mask, const std::string& text, float pixelSize, float tracking, float x, float baseline,
            Align align) const;

 private:
  struct Face;
  explicit Typeface(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face;
};
