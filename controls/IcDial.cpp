/*
 * Draws a rotary knob with a value box, scale and captions, and turns mouse drags into digits.
 * paint lays out the parts in a fixed order within one rectangle, stores a picture of the bare
 * knob and ends with ValueChange, which puts the pointer on a copy of that picture. A later value
 * change therefore redraws only the knob and the value text, using the positions of the last
 * paint.
 */
#include "controls/IcDial.h"

#include <algorithm>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::RoundHalfEven;
namespace colors = platform::colors;

// ---- TIcDial

TIcDial::TIcDial(QWidget* parent) : TIcAnalogCControl(parent) {
  setSize(113, 161);
  isCircle_ = true;

  BevelOuter.setBevelLine(blOuter);
  BevelValue.setStyle(bsLowered);
  BevelValue.setColor(colors::Black);
  BevelValue.setSpacing(0);
  BevelDial.setIsRound(true);
  BevelDial.setColorShadowFrom(colors::White);
  BevelDial.setColorShadowTo(colors::Gray);
  BevelDial.setBevelLine(blOuter);
  BevelDial.setPenColor(colors::Gray);
  BevelDial.setSpacing(1);
  FontValue = platform::Font("System", 10, colors::Lime);
  ScaleSettings.Font().setSize(8);

  BevelOuter.OnChange = [this](TIcSBevel&) { ParamChange(); };
  BevelValue.OnChange = [this](TIcSBevel&) { ParamChange(); };
  BevelDial.OnChange = [this](TIcSBevel&) { ParamChange(); };
  ScaleSettings.OnChange = [this](TScaleSettings&) { ParamChange(); };
  FontValue.OnChange = [this](platform::Font&) { ParamChange(); };

  // CalcSize returns at once until this is set, so the sizes are measured with all the looks in
  // place.
  Init = true;
  ParamChange();
  SetValue(10.0f);
}

TIcDial::~TIcDial() = default;

void TIcDial::SetOptions(TAnalogOptions o) {
  Options_ = o;
  ParamChange();
}

void TIcDial::ParamChange() {
  TIcAnalogCControl::ParamChange();
  CalcSize();
  invalidate();
}

void TIcDial::CalcSize() {
  if (!Init) return;
  MeasureValueText(FontValue, sValue_, sUnit_);
  // Measuring needs a canvas, and none is being painted here, so a one-pixel bitmap lends its own.
  platform::Bitmap scratch(1, 1);
  ScaleSettings.CalcRSize(scratch.canvas(), SignalSettings.ValueFrom(), SignalSettings.ValueTo());
}

void TIcDial::paint(Canvas& canvas) {
  // 1. Frame and fill.
  Rect R = clientRect();
  PaintOuter(canvas, R, BevelOuter, Options_.has(opBevelOuter));

  // 2. The value box.
  rValue_ = Rect();
  if (Options_.has(opValue))
    rValue_ =
        PaintValueBox(canvas, R, BevelValue, sValue_, sUnit_, Options_.has(opUnit), BevelOuter.Spacing());

  // 3. The scale's labels.
  if (Options_.has(opScaleText))
    ScaleSettings.CalcRSize(canvas, SignalSettings.ValueFrom(), SignalSettings.ValueTo());
  else
    ScaleSettings.ClearLabels();
  ScaleSettings.PenW1 = 2;

  // 4. Captions at the bottom.
  PaintCaptions(canvas, R, Options_);

  // 5. Scale and knob square.
  if (Options_.has(opScale)) {
    // The scale starts at 225 degrees and spans 270, the same arc the pointer uses below; the two
    // must stay equal or the dot would miss the marks.
    ScaleSettings.DialScala(canvas, R, 225, 270);
    pCenter_ = ScaleSettings.cp;
    rKnob_ = R;
    IcBorder(rKnob_, ScaleSettings.sl1 + 4);
  } else {
    rKnob_ = Rect(R.left, R.top, R.right, R.top + R.width());
    pCenter_ = IcCenterPoint(rKnob_);
  }

  // 6. The knob.
  SlideRect_ = rKnob_;
  Rect knob = rKnob_;
  BevelDial.PaintRoundBevel(canvas, knob, 0, 0);

  // 7.-9. Pointer size, knob cache and the pointer's start.
  pointWidth_ = std::min(std::max(rKnob_.width() / 13, 2), MaxpointWidth);
  // The pointer is a thirteenth of the knob's width, from 2 up to MaxpointWidth: 65 gives 5, 20
  // gives 2 and 130 gives 6 with the default limit. A knob under 11 pixels wide gets no cached
  // picture and no pointer.
  BmpValid_ = rKnob_.width() >= 11 && rKnob_.height() > 0;
  if (BmpValid_) {
    BmpDialArea.setSize(rKnob_.width(), rKnob_.height());
    // Copied before any pointer is drawn, so the cache holds the bare knob.
    BmpDialArea.canvas().copyRect(BmpDialArea.rect(), surface(), rKnob_);
  }
  // From here on the centre is relative to the knob picture, not the control, since the pointer is
  // drawn into a copy of that picture. MouseSlide subtracts the knob's corner to match.
  pCenter_ = IcCenterPoint(Rect(0, 0, rKnob_.width(), rKnob_.height()));
  pStartPos_ = IcRotate({pCenter_.x, pointWidth_}, pCenter_, true, 225);

  // 10. Pointer and value.
  ValueChange();
}

void TIcDial::ValueChange() {
  TIcAnalogCControl::ValueChange();
  // A pending paint ends by calling this method, so the new value is still drawn.
  if (!isShownFlag() || paintPending()) return;
  if (BmpValid_) {
    // Working on a fresh copy removes the old dot without redrawing the knob.
    platform::Bitmap knob = BmpDialArea;
    const std::int32_t total = SignalSettings.TotalDigit();
    // With TotalDigit 1000 and a digit 500 above DigitalFrom, this gives 135 degrees from the
    // start, which is straight up. A total of 0 leaves the dot at its start instead of dividing by
    // zero.
    const double angle =
        total > 0 ? 270.0 / total * (static_cast<double>(Digit()) - SignalSettings.DigitalFrom()) : 0.0;
    pPos_ = IcRotate(pStartPos_, pCenter_, true, angle);
    const Colour dot = !isEnabled() ? colors::Gray : PointerColour();
    IcCircleAtPoint(knob.canvas(), pPos_, pointWidth_, dot);
    canvas().copyRect(rKnob_, knob, knob.rect());
    drawNow(rKnob_);
  }
  if (Options_.has(opValue)) DrawValueText(rValue_, BevelValue.Color(), FontValue);
}

void TIcDial::MouseSlide(platform::ShiftState Shift, int X, int Y, Point pOld) {
  TIcAnalogCControl::MouseSlide(Shift, X, Y, pOld);
  double angle = IcGetAngle(pCenter_, {X - rKnob_.left, Y - rKnob_.top});
  // The gap at the bottom belongs to the nearer end: 20 degrees becomes 45 and gives DigitalFrom,
  // while 340 becomes 315 and gives the full range. With TotalDigit 1000, 180 degrees gives 135 *
  // 1000 / 270 = 500.
  angle = std::clamp(angle, 45.0, 315.0);
  const double n = (angle - 45.0) * (SignalSettings.TotalDigit() / 270.0);
  // The sum is made in 64 bits, so adding DigitalFrom cannot overflow before IcClampDigit sees it.
  SetDigit(IcClampDigit(std::int64_t{RoundHalfEven(n)} + SignalSettings.DigitalFrom()));
}

}  // namespace controls
