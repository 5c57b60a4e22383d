#pragma once
// Small value types of the drawing layer: points, sizes, rectangles with
// exclusive right and bottom edges, 32-bit colours, and the rounding helpers
// every drawing routine shares. Plain C++ (no Qt) so that non-GUI code can
// use them too.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle whose right and bottom edges lie outside it: (0, 0, 10, 20)
// covers columns 0..9 and rows 0..19.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  static constexpr Rect fromSize(int x, int y, int w, int h) { return Rect(x, y, x + w, y + h); }

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  // True when the rectangle covers no pixel.
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  constexpr bool contains(Point p) const { return contains(p.x, p.y); }
  constexpr Point topLeft() const { return {left, top}; }
  constexpr Point bottomRight() const { return {right, bottom}; }

  constexpr Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // Grows by dx on the left and right and by dy on top and bottom (shrinks when negative).
  constexpr Rect inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  constexpr Rect intersected(const Rect& o) const {
    Rect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom));
    return r.isEmpty() ? Rect() : r;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour: red in the lowest byte, green in the next, blue in the third.
// A high byte of 80h marks a system colour (its index in the low byte);
// colors::None (1FFFFFFFh) means "no colour".
using Colour = std::uint32_t;

namespace colors {
inline constexpr Colour Black = 0x000000;
inline constexpr Colour Maroon = 0x000080;
inline constexpr Colour Green = 0x008000;
inline constexpr Colour Olive = 0x008080;
inline constexpr Colour Navy = 0x800000;
inline constexpr Colour Purple = 0x800080;
inline constexpr Colour Teal = 0x808000;
inline constexpr Colour Gray = 0x808080;
inline constexpr Colour Silver = 0xC0C0C0;
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour Lime = 0x00FF00;
inline constexpr Colour Yellow = 0x00FFFF;
inline constexpr Colour Blue = 0xFF0000;
inline constexpr Colour Fuchsia = 0xFF00FF;
inline constexpr Colour Aqua = 0xFFFF00;
inline constexpr Colour White = 0xFFFFFF;
inline constexpr Colour None = 0x1FFFFFFF;
inline constexpr Colour Default = 0x20000000;

// System colours (80000000h + index).
inline constexpr Colour System = 0x80000000;
inline constexpr Colour ScrollBar = System + 0;
inline constexpr Colour Background = System + 1;
inline constexpr Colour ActiveCaption = System + 2;
inline constexpr Colour InactiveCaption = System + 3;
inline constexpr Colour Menu = System + 4;
inline constexpr Colour Window = System + 5;
inline constexpr Colour WindowFrame = System + 6;
inline constexpr Colour MenuText = System + 7;
inline constexpr Colour WindowText = System + 8;
inline constexpr Colour CaptionText = System + 9;
inline constexpr Colour ActiveBorder = System + 10;
inline constexpr Colour InactiveBorder = System + 11;
inline constexpr Colour AppWorkSpace = System + 12;
inline constexpr Colour Highlight = System + 13;
inline constexpr Colour HighlightText = System + 14;
inline constexpr Colour BtnFace = System + 15;
inline constexpr Colour BtnShadow = System + 16;
inline constexpr Colour GrayText = System + 17;
inline constexpr Colour BtnText = System + 18;
inline constexpr Colour InactiveCaptionText = System + 19;
inline constexpr Colour BtnHighlight = System + 20;
inline constexpr Colour DkShadow3D = System + 21;
inline constexpr Colour Light3D = System + 22;
inline constexpr Colour InfoText = System + 23;
inline constexpr Colour InfoBk = System + 24;
}  // namespace colors

// The three bytes as stored, without translating a system colour or None
// (None then reads as white, a system colour's index as red).
constexpr int RedOf(Colour c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Colour c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Colour c) {
  return static_cast<int>((c >> 16) & 0xFF);
}
constexpr Colour MakeColour(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr bool IsSystemColour(Colour c) {
  return (c & 0xFF000000) == colors::System;
}

// The plain RGB value of a colour: a system colour is looked up in the
// program's fixed table (so results do not depend on the desktop), None and
// Default read as white, anything else keeps its three low bytes.
Colour ResolveRgb(Colour c);

// Round to the nearest integer, halves to the even neighbour.
// Values beyond the integer range are clamped to it (NaN gives 0).
inline int RoundHalfEven(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// a * b / c rounded to the nearest integer with halves away from zero,
// computed without overflow; -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace platform
