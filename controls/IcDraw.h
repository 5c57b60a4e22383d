#pragma once
// Drawing and geometry routines shared by the instrument-style controls:
// gradient settings and the gradient painter, colour steps, anchored and
// engraved text, scale labels, hit tests, rotation and angles for the knob,
// and the knob's pointer dot and the sliders' thumb.
//
// Colours are split into their three bytes as stored: a system colour or
// colors::None is not translated first (None acts as white).

#include <string>
#include <string_view>

#include "platform/gui/Canvas.h"
#include "platform/gui/Event.h"
#include "platform/gui/Types.h"

namespace controls {

using platform::Canvas;
using platform::Colour;
using platform::Point;
using platform::Rect;

// Cursor number of the hand shown over the analog controls' slide area.
inline constexpr int crHand = 5;

enum TGradientStyle {
  gsHorizontal1,
  gsHorizontal2,
  gsHorizontal3,
  gsVertical1,
  gsVertical2,
  gsVertical3,
  gsElliptic1,
  gsElliptic2,
  gsElliptic3,
  gsRectangle,
  gsDiamond1,
  gsDiamond2,
  gsTopLeft,
  gsTopRight
};

// Text anchors (0..8).
enum toPos {
  toTopLeft,
  toTopCenter,
  toTopRight,
  toMidLeft,
  toMidCenter,
  toMidRight,
  tobotLeft,
  toBotCenter,
  toBotRight
};

// Gradient settings, owned by the control that uses them (which also sets
// every value). A setter stores a changed value and fires OnChange.
class TIcGradSettings {
 public:
  TIcGradSettings() = default;
  TIcGradSettings(const TIcGradSettings&) = delete;
  TIcGradSettings& operator=(const TIcGradSettings&) = delete;

  Colour ColorFrom() const { return ColorFrom_; }
  Colour ColorTo() const { return ColorTo_; }
  bool Visible() const { return Visible_; }
  TGradientStyle Style() const { return Style_; }
  void setColorFrom(Colour c);
  void setColorTo(Colour c);
  void setVisible(bool v);
  void setStyle(TGradientStyle s);

  // Paints the gradient into `r` (IcGradFill with these settings).
  void Fill(Canvas& canvas, const Rect& r) const;

  platform::Event<TIcGradSettings&> OnChange;

 private:
  void Changed() { platform::Fire(OnChange, *this); }

  Colour ColorFrom_ = platform::colors::Black;
  Colour ColorTo_ = platform::colors::Black;
  bool Visible_ = false;
  TGradientStyle Style_ = gsHorizontal1;
};

// Per byte: From + Round((To - From) / n * i); From when n is 0.
Colour IcCalcColor(Colour From, Colour To, int n, int i);

struct IcTextSize {
  int w = 0;
  int h = 0;
  Point half;  // (w div 2, h div 2)
};
IcTextSize IcGetTextSize(Canvas& canvas, std::string_view text);

// Width of the widest ";"-terminated token and height of the whole text.
platform::Size IcGetMaxTokenSize(Canvas& canvas, std::string_view text);

// Draws the text so that the anchor point of its box lies at (x, y).
void IcTextOut(Canvas& canvas, int x, int y, int anchor, std::string_view text);
// With is3D: the text in colour1 at (x + 1, y + 1), then in colour2 at
// (x - 1, y - 1); always: the text in textColour at (x, y).
void IcTextOut3D(Canvas& canvas, int x, int y, bool is3D, int anchor, std::string_view text, Colour colour1,
                 Colour colour2, Colour textColour);

// The part of `text` before the first separator, removed from `text` with
// the separator; without a separator the whole text, and `text` empties.
std::string IcStrToken(std::string& text, char separator);

// s + 1 labels A + k (B - A) / s, each formatted and followed by ";".
// With s < 1 the one label A.
std::string IcRangeStr(int s, std::string_view format, double A, double B);

int IcMaxInt(int a, int b);
// left <= x < right and top <= y <= bottom (the bottom edge counts).
bool IcInRect(int x, int y, const Rect& r);
void IcBorder(Rect& r, int n);
Point IcCenterPoint(const Rect& r);
// P turned about C by `angle` degrees; results rounded (halves to even).
Point IcRotate(Point P, Point C, bool clockwise, double angle);
// Angle of P about C in degrees: 0 straight down, growing clockwise (90
// left, 180 up, 270 right).
float IcGetAngle(Point C, Point P);
// Twice the distance of (x, y) from the rectangle's centre does not exceed
// its width.
bool IcInCircle(int x, int y, const Rect& r);

// The knob's pointer dot.
void IcCircleAtPoint(Canvas& canvas, Point centre, int r, Colour fill);
// The sliders' thumb; `orientation` set: wide and flat (vertical slider).
void IcThumb(Canvas& canvas, Point centre, int size, Colour colour, bool orientation);

// Paints a gradient from From to To into the rectangle; an empty rectangle
// draws nothing.
void IcGradFill(Canvas& canvas, const Rect& r, Colour From, TGradientStyle style, Colour To);

}  // namespace controls
