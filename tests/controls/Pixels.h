#pragma once
// Bitmap helpers of the control tests.

#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

namespace pixels {

// A bitmap filled white, so that what a painter leaves alone shows.
inline platform::Bitmap WhiteBitmap(int w, int h) {
  platform::Bitmap b(w, h);
  b.canvas().brush().setColor(platform::colors::White);
  b.canvas().fillRect(b.rect());
  return b;
}

// Every pixel that differs between two bitmaps of the same size.
inline std::vector<platform::Point> Changed(const platform::Bitmap& a, const platform::Bitmap& b) {
  std::vector<platform::Point> out;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) out.push_back({x, y});
  return out;
}

}  // namespace pixels
