#pragma once
// Pictures the kit tests (and the widget sheets) draw with, and a comparison
// of two areas of pixels.

#include "platform/gui/Bitmap.h"

namespace kittest {

// Every pixel tells its position apart.
inline platform::Bitmap Picture(int w, int h) {
  platform::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, platform::MakeColour(x * 5 % 256, y * 7 % 256, (x + y) % 256));
  return b;
}

// Four quadrants of plain colours: a stretched copy is checked at the
// quarter points, whatever the scaling rounds.
inline platform::Bitmap Quadrants() {
  namespace colors = platform::colors;
  platform::Bitmap b(20, 20);
  const platform::Colour q[4] = {colors::Red, colors::Lime, colors::Blue, colors::Yellow};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) b.setPixel(x, y, q[(y / 10) * 2 + x / 10]);
  return b;
}

// The pixels of `area` of a and of b at `at` are the same.
inline bool SameArea(const platform::Bitmap& a, const platform::Rect& area, const platform::Bitmap& b,
                     platform::Point at) {
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (a.pixel(area.left + x, area.top + y) != b.pixel(at.x + x, at.y + y)) return false;
  return true;
}

}  // namespace kittest
