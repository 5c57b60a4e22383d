/*
 * Paints gradients, anchored text and small control shapes, and does the arithmetic behind scales
 * and hit tests. IcGradFill picks a work bitmap shaped for the style, lets a painter fill it step
 * by step between the two colours, and stretches the result into the target rectangle. Scale
 * labels travel as one string with ";" after each: IcRangeStr builds it and IcStrToken takes
 * labels off its front. Routines that draw straight onto the caller's canvas leave their pen,
 * brush or font settings behind.
 */
#include "controls/IcDraw.h"

#include <QCursor>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/FloatFormat.h"

namespace controls {

using platform::Bitmap;
using platform::BlueOf;
using platform::BrushStyle;
using platform::GreenOf;
using platform::MakeColour;
using platform::RedOf;
using platform::RoundHalfEven;
namespace colors = platform::colors;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The hand cursor of the analog controls' slide area, installed at start-up.
const bool kHandInstalled = [] {
  // The constant only gives the lambda a place to run: installing the cursor is a side effect of
  // initialising it.
  platform::InstallCursor(crHand, Qt::PointingHandCursor);
  return true;
}();

int ClampByte(int v) {
  return std::clamp(v, 0, 255);
}

// The byte-wise differences of two colours, split as stored.
struct Diff {
  int r, g, b;
};

Diff DiffOf(Colour from, Colour to) {
  return {RedOf(to) - RedOf(from), GreenOf(to) - GreenOf(from), BlueOf(to) - BlueOf(from)};
}

// Step i of m: per byte From + Round(i * d / m); From when m is 0.
Colour StepColour(Colour from, const Diff& d, int i, int m) {
  if (m == 0) return MakeColour(RedOf(from), GreenOf(from), BlueOf(from));
  auto step = [&](int base, int diff) {
    return ClampByte(base + RoundHalfEven(static_cast<double>(i) * diff / m));
  };
  return MakeColour(step(RedOf(from), d.r), step(GreenOf(from), d.g), step(BlueOf(from), d.b));
}

// Step i of m with the fraction cut off (the banded styles).
Colour TruncColour(Colour from, const Diff& d, int i, int m) {
  if (m == 0) return MakeColour(RedOf(from), GreenOf(from), BlueOf(from));
  // Integer division cuts towards zero, so rising and falling bytes both lag behind: with m = 2
  // and i = 1, going 0 to 255 gives 127 and going 255 to 0 gives 128.
  return MakeColour(ClampByte(RedOf(from) + i * d.r / m), ClampByte(GreenOf(from) + i * d.g / m),
                    ClampByte(BlueOf(from) + i * d.b / m));
}

void SetSolid(Canvas& c, Colour colour) {
  c.pen().setStyle(platform::PenStyle::Solid);
  c.pen().setWidth(1);
  c.pen().setColor(colour);
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(colour);
}

void FillAll(Canvas& c, Colour colour) {
  SetSolid(c, colour);
  c.fillRect(Rect(0, 0, c.width(), c.height()));
}

// A line across the work bitmap at row y (horizontal) or column y.
void CrossLine(Canvas& c, bool horizontal, int pos, Colour colour) {
  c.pen().setColor(colour);
  if (horizontal) {
    c.moveTo(0, pos);
    c.lineTo(c.width(), pos);
  } else {
    c.moveTo(pos, 0);
    c.lineTo(pos, c.height());
  }
}

// Splits the bitmap into roughly n bands of equal thickness b. With len 100 and n 30, b is 3 and m
// is 33, so bands 0..33 are drawn and the last one, at 99..102, covers the row left over.
void Banded(Canvas& c, bool horizontal, Colour from, const Diff& d, int n) {
  const int len = horizontal ? c.height() : c.width();
  n = std::min(n, len);
  // Equal colours give n = 0, which must become 1 before the division. len has to be at least 1,
  // or b would be 0 and the next division fail; IcGradFill returns early for empty rectangles.
  if (n <= 0) n = 1;
  const int b = len / n;
  const int m = len / b;
  for (int i = 0; i <= m; ++i) {
    SetSolid(c, TruncColour(from, d, i, m));
    if (horizontal)
      c.fillRect(Rect(0, i * b, c.width(), i * b + b));
    else
      c.fillRect(Rect(i * b, 0, i * b + b, c.height()));
  }
}

void Mirrored(Canvas& c, bool horizontal, Colour from, const Diff& d) {
  const int len = horizontal ? c.height() : c.width();
  const int m = len / 2;
  SetSolid(c, from);
  CrossLine(c, horizontal, m, from);
  for (int i = 1; i <= m; ++i) {
    const Colour col = StepColour(from, d, i, m);
    CrossLine(c, horizontal, m + i, col);
    CrossLine(c, horizontal, m - i, col);
  }
}

// Works outwards like Mirrored, but from a line a third of the way in, with the steps spread over
// the longer side. For len 100, mid is 33 and m is 67, so the near edge is reached at step 33,
// about half way to the second colour.
void Third(Canvas& c, bool horizontal, Colour from, const Diff& d) {
  const int len = horizontal ? c.height() : c.width();
  const int m = RoundHalfEven(len * 0.67);
  const int mid = len / 3;
  SetSolid(c, from);
  CrossLine(c, horizontal, mid, from);
  for (int i = 1; i <= m; ++i) {
    const Colour col = StepColour(from, d, i, m);
    CrossLine(c, horizontal, mid + i, col);
    if (mid - i >= 0) CrossLine(c, horizontal, mid - i, col);
  }
}

// Filled circles of radius r0 down to 0 about (cx, cy), each covering
// cx - r .. cx + r.
void Circles(Canvas& c, int cx, int cy, int r0, Colour from, const Diff& d) {
  // The largest circle goes first because each smaller one is painted over its middle; in the
  // other order the last would hide the rest.
  for (int r = r0; r >= 0; --r) {
    SetSolid(c, StepColour(from, d, r, r0));
    c.ellipse(Rect(cx - r, cy - r, cx + r + 1, cy + r + 1));
  }
}

}  // namespace

// ---- TIcGradSettings

void TIcGradSettings::setColorFrom(Colour c) {
  if (c == ColorFrom_) return;
  ColorFrom_ = c;
  Changed();
}
void TIcGradSettings::setColorTo(Colour c) {
  if (c == ColorTo_) return;
  ColorTo_ = c;
  Changed();
}
void TIcGradSettings::setVisible(bool v) {
  if (v == Visible_) return;
  Visible_ = v;
  Changed();
}
void TIcGradSettings::setStyle(TGradientStyle s) {
  if (s == Style_) return;
  Style_ = s;
  Changed();
}
void TIcGradSettings::Fill(Canvas& canvas, const Rect& r) const {
  // Visible() has no influence here; a caller that wants a hidden gradient left out has to test
  // it.
  IcGradFill(canvas, r, ColorFrom_, Style_, ColorTo_);
}

// ---- colours, text and strings

Colour IcCalcColor(Colour From, Colour To, int n, int i) {
  return StepColour(From, DiffOf(From, To), i, n);
}

IcTextSize IcGetTextSize(Canvas& canvas, std::string_view text) {
  const platform::Size s = canvas.textExtent(text);
  return {s.width, s.height, Point{s.width / 2, s.height / 2}};
}

platform::Size IcGetMaxTokenSize(Canvas& canvas, std::string_view text) {
  // IcStrToken shortens the string it reads, so the loop needs a copy of its own and ends when
  // that is empty.
  std::string rest(text);
  int w = 0;
  while (!rest.empty()) w = std::max(w, canvas.textWidth(IcStrToken(rest, ';')));
  return {w, canvas.textHeight(text)};
}

void IcTextOut(Canvas& canvas, int x, int y, int anchor, std::string_view text) {
  if (anchor < toTopLeft || anchor > toBotRight) anchor = toTopLeft;
  const platform::Size s = canvas.textExtent(text);
  // An anchor is row * 3 + column, so the remainder picks the horizontal shift and the quotient
  // the vertical one. toMidRight is 5: 5 % 3 = 2 moves left by the full width, 5 / 3 = 1 moves up
  // by half the height.
  switch (anchor % 3) {
    case 1:
      x -= s.width / 2;
      break;
    case 2:
      x -= s.width;
      break;
    default:
      break;
  }
  switch (anchor / 3) {
    case 1:
      y -= s.height / 2;
      break;
    case 2:
      y -= s.height;
      break;
    default:
      break;
  }
  canvas.textOut(x, y, text);
}

void IcTextOut3D(Canvas& canvas, int x, int y, bool is3D, int anchor, std::string_view text, Colour colour1,
                 Colour colour2, Colour textColour) {
  if (is3D) {
    canvas.font().setColor(colour1);
    IcTextOut(canvas, x + 1, y + 1, anchor, text);
    canvas.font().setColor(colour2);
    IcTextOut(canvas, x - 1, y - 1, anchor, text);
  }
  canvas.font().setColor(textColour);
  IcTextOut(canvas, x, y, anchor, text);
}

std::string IcStrToken(std::string& text, char separator) {
  const std::size_t pos = text.find(separator);
  std::string token;
  if (pos == std::string::npos) {
    token.swap(text);
  } else {
    token = text.substr(0, pos);
    text.erase(0, pos + 1);
  }
  return token;
}

std::string IcRangeStr(int s, std::string_view format, double A, double B) {
  if (s < 1) return platform::FormatFloat(format, A) + ";";
  std::string out;
  for (int k = 0; k <= s; ++k) {
    // The last label takes B itself, so rounding cannot shift the end of the scale. With s = 5, A
    // = 0 and B = 10 the values are 0, 2, 4, 6, 8 and 10.
    const double v = k == s ? B : A + k * (B - A) / s;
    out += platform::FormatFloat(format, v);
    out += ';';
  }
  return out;
}

// ---- geometry

int IcMaxInt(int a, int b) {
  return a > b ? a : b;
}

bool IcInRect(int x, int y, const Rect& r) {
  return r.left <= x && x < r.right && r.top <= y && y <= r.bottom;
}

void IcBorder(Rect& r, int n) {
  r = r.inflated(-n, -n);
}

Point IcCenterPoint(const Rect& r) {
  return {r.left + r.width() / 2, r.top + r.height() / 2};
}

Point IcRotate(Point P, Point C, bool clockwise, double angle) {
  const float rad = static_cast<float>(angle * kPi / 180.0);
  const double cs = std::cos(static_cast<double>(rad));
  const double sn = std::sin(static_cast<double>(rad));
  const double dx = P.x - C.x, dy = P.y - C.y;
  // With y growing downwards this form turns clockwise on screen: the offset (0, -10), straight
  // above C, turned by 90 degrees becomes (10, 0). Each call rounds to whole pixels, so chained
  // turns add up their errors.
  if (clockwise) return {RoundHalfEven(cs * dx - sn * dy) + C.x, RoundHalfEven(sn * dx + cs * dy) + C.y};
  return {RoundHalfEven(sn * dy + cs * dx) + C.x, RoundHalfEven(cs * dy - sn * dx) + C.y};
}

float IcGetAngle(Point C, Point P) {
  const double dx = P.x - C.x, dy = P.y - C.y;
  double a;
  // Points level with C are handled apart, because dx / dy has no value there; P equal to C comes
  // out as 90. Elsewhere the arctangent is moved into the right quadrant before 180 is added: the
  // offset (-10, 10), below and to the left, gives about 45 - 180 + 180 = 45.
  if (dy == 0)
    a = dx <= 0 ? -kPi / 2 : kPi / 2;
  else if (dy > 0)
    a = dx <= 0 ? -std::atan(dx / (dy + 0.0001)) - kPi : kPi - std::atan(dx / (dy + 0.0001));
  else
    a = std::atan(-dx / (dy + 0.0001));
  return static_cast<float>(a * 180.0 / kPi + 180.0);
}

bool IcInCircle(int x, int y, const Rect& r) {
  const Point c = IcCenterPoint(r);
  const double dist = std::hypot(static_cast<double>(x - c.x), static_cast<double>(y - c.y));
  // The width alone is the diameter, whatever the height. The rim counts as inside: at width 10, a
  // point 5 away from the centre gives 10 <= 10.
  return 2 * dist <= r.width();
}

// ---- small shapes

void IcCircleAtPoint(Canvas& canvas, Point c, int r, Colour fill) {
  canvas.brush().setStyle(BrushStyle::Solid);
  canvas.brush().setColor(fill);
  canvas.pen().setStyle(platform::PenStyle::Solid);
  canvas.pen().setWidth(1);
  canvas.pen().setColor(colors::White);
  const Rect box(c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
  canvas.ellipse(box);
  // The shadow: the lower right half of the outline.
  canvas.pen().setColor(colors::Gray);
  canvas.arc(box, {box.left, box.bottom}, {box.right, box.top});
}

void IcThumb(Canvas& canvas, Point c, int size, Colour colour, bool orientation) {
  // a and b are half the width and half the height. Size 25 with orientation set gives 12 and 5,
  // hence a plate 25 wide and 11 high.
  const int a = orientation ? size / 2 : RoundHalfEven(size * 0.2);
  const int b = orientation ? RoundHalfEven(size * 0.2) : size / 2;
  Rect r(c.x - a, c.y - b, c.x + a + 1, c.y + b + 1);
  const Colour dark = colour == colors::Gray ? colors::Gray : colors::Black;
  canvas.brush().setStyle(BrushStyle::Solid);
  canvas.brush().setColor(colors::Silver);
  canvas.fillRect(r);
  canvas.frame3D(r, colors::Gray, dark, 1);
  canvas.frame3D(r, colors::White, colors::Gray, 1);
  IcBorder(r, size / 25);
  canvas.brush().setColor(colour);
  canvas.pen().setStyle(platform::PenStyle::Solid);
  canvas.pen().setWidth(1);
  canvas.pen().setColor(dark);
  canvas.rectangle(r);
}

// ---- gradients

void IcGradFill(Canvas& canvas, const Rect& r, Colour From, TGradientStyle style, Colour To) {
  const int W = r.width(), H = r.height();
  if (W < 1 || H < 1) return;
  const Diff d = DiffOf(From, To);
  const int n = std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b)});
  const Colour from = MakeColour(RedOf(From), GreenOf(From), BlueOf(From));
  const Colour to = MakeColour(RedOf(To), GreenOf(To), BlueOf(To));

  Bitmap work;
  // Straight gradients are painted at their final size. The other styles are painted on a square
  // based on the longer side, so the final stretch turns circles into ellipses when W and H
  // differ.
  const int side = std::max(W, H);
  switch (style) {
    case gsHorizontal1:
    case gsHorizontal2:
    case gsHorizontal3:
    case gsVertical1:
    case gsVertical2:
    case gsVertical3:
      work.setSize(W, H);
      break;
    case gsDiamond1:
    case gsDiamond2:
      work.setSize(side, side);
      break;
    default:
      work.setSize(side + 1, side + 1);
      break;
  }
  Canvas& c = work.canvas();
  const int S = work.width();
  switch (style) {
    case gsHorizontal1:
      Banded(c, true, from, d, n);
      break;
    case gsVertical1:
      Banded(c, false, from, d, n);
      break;
    case gsHorizontal2:
      Mirrored(c, true, from, d);
      break;
    case gsVertical2:
      Mirrored(c, false, from, d);
      break;
    case gsHorizontal3:
      Third(c, true, from, d);
      break;
    case gsVertical3:
      Third(c, false, from, d);
      break;
    case gsElliptic1:
      FillAll(c, to);
      Circles(c, S / 2, S / 2, S / 2, from, d);
      break;
    case gsElliptic2: {
      // Half the diagonal of the square: S = 101 gives 143 / 2 = 71, enough to reach the corners,
      // so this style needs no background fill first.
      const int r0 = RoundHalfEven(std::sqrt(2.0 * S * S)) / 2;
      Circles(c, S / 2, S / 2, r0, from, d);
      break;
    }
    case gsElliptic3: {
      FillAll(c, to);
      const int centre = S / 2 - S / 4 + 1;
      Circles(c, centre, centre, S / 3 + S / 2, from, d);
      break;
    }
    case gsRectangle: {
      const int m = S / 2, cc = S / 2;
      c.brush().setStyle(BrushStyle::Clear);
      for (int i = 0; i <= m; ++i) {
        c.pen().setColor(StepColour(from, d, i, m));
        c.rectangle(Rect(cc - i, cc - i, cc + i + 1, cc + i + 1));
      }
      break;
    }
    case gsDiamond1:
    case gsDiamond2: {
      const bool first = style == gsDiamond1;
      if (first) FillAll(c, to);
      // The first style stops where the diamond meets the edges and leaves the corners in the
      // second colour. The other goes on to S, because a corner lies S / 2 + S / 2 steps from the
      // centre.
      const int m = first ? S / 2 : S;
      const int cc = S / 2;
      c.pen().setStyle(platform::PenStyle::Solid);
      c.pen().setWidth(1);
      for (int i = 0; i <= m; ++i) {
        c.pen().setColor(StepColour(from, d, i, m));
        // At step 0 the five points would coincide, so the centre is set as a single pixel.
        if (i == 0) {
          c.setPixel(cc, cc, StepColour(from, d, 0, m));
          continue;
        }
        c.polyline({{cc, cc - i}, {cc + i, cc}, {cc, cc + i}, {cc - i, cc}, {cc, cc - i}});
      }
      break;
    }
    case gsTopLeft:
    case gsTopRight: {
      // Each step draws a diagonal further from the starting corner, and the opposite corner lies
      // about S + S steps away.
      const int m = 2 * S;
      c.pen().setStyle(platform::PenStyle::Solid);
      c.pen().setWidth(1);
      for (int i = 0; i <= m; ++i) {
        c.pen().setColor(StepColour(from, d, i, m));
        if (style == gsTopLeft) {
          c.moveTo(0, i);
          c.lineTo(i, -1);
        } else {
          c.moveTo(S, i);
          c.lineTo(S - i, -1);
        }
      }
      break;
    }
  }
  canvas.stretchDraw(r, work);
}

}  // namespace controls
