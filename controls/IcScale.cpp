/*
 * Measures and paints value scales, either round or straight. One of the Calc methods has to run
 * before a painter: it formats the labels into Text and derives label size, spacing and pen width,
 * which the painters then read from the public fields. Each painter takes one label per main tick
 * from a copy of Text, so the same measurement serves repeated painting. Changes to the settings
 * are reported through OnChange, and the owner is expected to measure again.
 */
#include "controls/IcScale.h"

#include <algorithm>

namespace controls {

using platform::BrushStyle;
using platform::PenStyle;
using platform::RoundHalfEven;

TScaleSettings::TScaleSettings() : Font_("Arial", 14) {
  // Edits made directly on the font are passed on as changes of the scale. The handler holds this,
  // which stays valid because the class cannot be copied.
  Font_.OnChange = [this](platform::Font&) { Changed(); };
}

void TScaleSettings::setColor(Colour c) {
  if (c == Color_) return;
  Color_ = c;
  Changed();
}
void TScaleSettings::setPointerColor(Colour c) {
  if (c == PointerColor_) return;
  PointerColor_ = c;
  Changed();
}
void TScaleSettings::setFont(const platform::Font& f) {
  Font_ = f;  // fires through the font's own OnChange
}
void TScaleSettings::setSteps(int n) {
  // The lower limit matters beyond taste: the painters divide by Steps_ * SubSteps_. An accepted
  // value fires even when it equals the current one.
  if (n < 1 || n > 20) return;
  Steps_ = n;
  Changed();
}
void TScaleSettings::setSubSteps(int n) {
  if (n < 1 || n > 10) return;
  SubSteps_ = n;
  Changed();
}
void TScaleSettings::setDrawLine(bool on) {
  DrawLine_ = on;
  Changed();
}
void TScaleSettings::setValueFormat(const std::string& f) {
  if (f == ValueFormat_) return;
  ValueFormat_ = f;
  Changed();
}
void TScaleSettings::setPosLeftTop(bool on) {
  if (on == PosLeftTop_) return;
  PosLeftTop_ = on;
  Changed();
}

// ---- measuring

void TScaleSettings::Measure(Canvas& canvas, double first, double last) {
  canvas.font() = Font_;
  canvas.pen().setColor(Color_);
  Text = IcRangeStr(Steps_, ValueFormat_, first, last);
  const platform::Size s = IcGetMaxTokenSize(canvas, Text);
  TextW = s.width;
  TextH = s.height;
  // The pen grows with the text: height 14 gives 1 and height 28 gives 2. An owner may overwrite
  // it before painting.
  PenW1 = RoundHalfEven(TextH / 14.0);
}

namespace {
int SubTick(int sl1, int penW1) {
  return penW1 == 1 ? sl1 / 2 : RoundHalfEven(sl1 / 1.4);
}
}  // namespace

void TScaleSettings::CalcSize(Canvas& canvas, double first, double last) {
  Measure(canvas, first, last);
  Spacing = TextH / 3;
  sl1 = RoundHalfEven(TextH / 1.4);
  sl2 = SubTick(sl1, PenW1);
  // The room one vertical scale needs across. With TextW 24 and TextH 14, Spacing is 4 and sl1 is
  // 10, so the total is 38.
  TotalWidth = TextW + sl1 + Spacing;
}

void TScaleSettings::CalcHSize(Canvas& canvas, double first, double last) {
  Measure(canvas, first, last);
  Spacing = TextH / 5;
  sl1 = RoundHalfEven(TextH / 1.4);
  sl2 = SubTick(sl1, PenW1);
  // Here the total runs along the scale instead: 24 pixel labels and 5 steps ask for 168.
  TotalWidth = RoundHalfEven(TextW * Steps_ * 1.4);
}

void TScaleSettings::CalcRSize(Canvas& canvas, double first, double last) {
  Measure(canvas, first, last);
  Spacing = std::max(TextW, TextH) / 2 + 1;
}

// Tick lengths and pen widths keep their values, so a scale without labels still shows its ticks;
// the painters skip the empty tokens.
void TScaleSettings::ClearLabels() {
  Text.clear();
  TextW = TextH = Spacing = TotalWidth = 0;
}

// ---- drawing

namespace {

void Line(Canvas& c, Point a, Point b, int width) {
  c.pen().setWidth(width);
  c.moveTo(a.x, a.y);
  c.lineTo(b.x, b.y);
}

// Canvas set-up shared by the painters: ticks in the scale colour, labels in
// the scale font, drawn transparently.
void Prepare(Canvas& c, const platform::Font& font, Colour colour) {
  c.font() = font;
  c.pen().setStyle(PenStyle::Solid);
  c.pen().setColor(colour);
  c.brush().setStyle(BrushStyle::Clear);
}

}  // namespace

void TScaleSettings::DialScala(Canvas& canvas, Rect& r, int start, int sweep) {
  Prepare(canvas, Font_, Color_);
  const int w = r.width();
  // The radius on which label centres lie, leaving half a label inside the rectangle's sides. With
  // w 200, Spacing 13 and TextW 24 it is 87 - 12 + 13 = 88.
  const int rho = (w - 2 * Spacing) / 2 - TextW / 2 + Spacing;
  sl1 = rho / 7;
  sl2 = SubTick(sl1, PenW1);
  // The minimums come after sl2 has been derived, so sl2 follows the unraised length: rho 14 with
  // a thin pen gives 2 and 1, then 3 and 1.
  sl1 = std::max(sl1, 3);
  sl2 = std::max(sl2, 1);
  cp = Point{r.left + w / 2, r.top + rho + TextH / 2};

  const int lo = -rho + TextW / 2 + PenW1 / 2;
  const int hi = rho - TextW / 2 + PenW1 / 2 - 1;
  r = Rect(cp.x + lo, cp.y + lo, cp.x + hi, cp.y + hi);
  if (PenW1 == 1) {
    r.left += 1;
    r.top += 1;
  }

  const int ticks = Steps_ * SubSteps_;
  const double a = static_cast<double>(sweep) / ticks;
  const double A = SubSteps_ * a;

  // These four points lie at the start angle, and every tick is turned afresh from them, so
  // rounding errors do not build up round the circle.
  const Point label = IcRotate({cp.x, cp.y - rho}, cp, true, start);
  const Point outer = IcRotate({cp.x, cp.y - (rho - Spacing)}, cp, true, start);
  const Point inner = IcRotate({cp.x, cp.y - (rho - Spacing - sl1)}, cp, true, start);
  const Point sub = IcRotate({cp.x, cp.y - (rho - Spacing - sl1 + sl2)}, cp, true, start);

  std::string labels = Text;
  auto mainTick = [&](double angle) {
    const std::string text = IcStrToken(labels, ';');
    if (!text.empty()) {
      const Point p = IcRotate(label, cp, true, angle);
      IcTextOut(canvas, p.x, p.y, toMidCenter, text);
    }
    Line(canvas, IcRotate(outer, cp, true, angle), IcRotate(inner, cp, true, angle), PenW1);
  };
  for (int i = 0; i < Steps_; ++i) {
    mainTick(i * A);
    for (int j = 1; j < SubSteps_; ++j) {
      // Sub ticks start at j = 1 because the main tick already stands at j = 0. With 5 steps, 2
      // sub steps and a sweep of 270, A is 54 and a is 27.
      const int angle = RoundHalfEven(i * A + j * a);
      Line(canvas, IcRotate(inner, cp, true, angle), IcRotate(sub, cp, true, angle), 1);
    }
  }
  mainTick(sweep);
  canvas.pen().setWidth(1);
}

void TScaleSettings::HorizScala(Canvas& canvas, const Rect& r) {
  Prepare(canvas, Font_, Color_);
  const double s = static_cast<double>(r.width()) / (Steps_ * SubSteps_);
  const double m = SubSteps_ * s;
  const bool top = PosLeftTop_;
  // With labels on top, the base line moves down to leave room for half a label, the gap and the
  // tick, which then points upwards. The labels are centred on r.top, so their upper half lies
  // above the rectangle.
  const int y0 = top ? r.top + TextH / 2 + Spacing + sl1 : r.top;
  const int dir = top ? -1 : 1;
  if (DrawLine_) Line(canvas, {r.left, y0}, {r.left + RoundHalfEven(Steps_ * m), y0}, 1);
  std::string labels = Text;
  for (int i = 0; i <= Steps_; ++i) {
    const int x = r.left + RoundHalfEven(i * m);
    Line(canvas, {x, y0}, {x, y0 + dir * sl1}, PenW1);
    const std::string text = IcStrToken(labels, ';');
    if (!text.empty()) {
      if (top)
        IcTextOut(canvas, x, r.top, toMidCenter, text);
      else
        IcTextOut(canvas, x, r.top + sl1 + Spacing, toTopCenter, text);
    }
    if (i < Steps_) {
      for (int j = 0; j < SubSteps_; ++j) {
        const int xs = r.left + RoundHalfEven(i * m + j * s);
        Line(canvas, {xs, y0}, {xs, y0 + dir * sl2}, PenW2);
      }
    }
  }
  canvas.pen().setWidth(1);
}

// Ticks run from top to bottom and use up labels in that order, so the value wanted at the top
// must be passed first when measuring.
void TScaleSettings::VertiScala(Canvas& canvas, const Rect& r) {
  Prepare(canvas, Font_, Color_);
  const double s = static_cast<double>(r.height()) / (Steps_ * SubSteps_);
  const double m = SubSteps_ * s;
  const bool left = PosLeftTop_;
  const int x0 = left ? r.right : r.left;
  const int dir = left ? -1 : 1;
  if (DrawLine_) Line(canvas, {x0, r.top}, {x0, r.top + RoundHalfEven(Steps_ * m)}, 1);
  std::string labels = Text;
  for (int i = 0; i <= Steps_; ++i) {
    const int y = r.top + RoundHalfEven(i * m);
    Line(canvas, {x0, y}, {x0 + dir * sl1, y}, PenW1);
    const std::string text = IcStrToken(labels, ';');
    if (!text.empty()) {
      if (left)
        IcTextOut(canvas, r.right - sl1 - Spacing + 1, y, toMidRight, text);
      else
        IcTextOut(canvas, r.left + sl1 + Spacing, y, toMidLeft, text);
    }
    if (i < Steps_) {
      for (int j = 0; j < SubSteps_; ++j) {
        const int ys = r.top + RoundHalfEven(i * m + j * s);
        Line(canvas, {x0, ys}, {x0 + dir * sl2, ys}, PenW2);
      }
    }
  }
  canvas.pen().setWidth(1);
}

}  // namespace controls
