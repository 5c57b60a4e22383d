#include "controls/IcDial.h"

#include <algorithm>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::BrushStyle;
using platform::RoundHalfEven;
namespace colors = platform::colors;

Rect IcPaintValueBox(Canvas& canvas, Rect& R, const TIcSBevel& bevel, platform::Size sValue, bool withUnit,
                     platform::Size sUnit, const std::string& unit, const platform::Font& unitFont,
                     int gapBelow) {
  const int tw = bevel.TotalWidth();
  const int m = sValue.height / 3;
  const int H = sValue.height + 2 * tw;
  const int boxW = sValue.width + 2 * tw + 2 * m;
  const int total = boxW + (withUnit ? m + sUnit.width : 0);
  const int left = R.left + (R.width() - total) / 2;
  Rect box = Rect::fromSize(left, R.top, boxW, H);
  bevel.PaintFilledBevel(canvas, box);
  if (withUnit) {
    canvas.font() = unitFont;
    canvas.brush().setStyle(BrushStyle::Clear);
    IcTextOut(canvas, left + boxW + m, R.top, toTopLeft, unit);
  }
  const Rect rValue(box.left + m, box.top, box.right - m, box.bottom);
  R.top += H + gapBelow;
  return rValue;
}

void IcDrawValueText(platform::Control& control, const Rect& rValue, Colour background,
                     const platform::Font& font, const std::string& text) {
  if (rValue.isEmpty()) return;
  platform::Bitmap box(rValue.width(), rValue.height());
  Canvas& c = box.canvas();
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(background);
  c.fillRect(box.rect());
  c.font() = font;
  c.brush().setStyle(BrushStyle::Clear);
  IcTextOut(c, box.width(), 0, toTopRight, text);
  control.canvas().copyRect(rValue, box, box.rect());
  control.drawNow(rValue);
}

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
  sValue_ = IcMeasureText(FontValue, SignalSettings.ValueSizeStr());
  sUnit_ = IcMeasureText(FontValue, SignalSettings.ValueUnit());
  platform::Bitmap scratch(1, 1);
  ScaleSettings.CalcRSize(scratch.canvas(), SignalSettings.ValueFrom(), SignalSettings.ValueTo());
}

void TIcDial::paint(Canvas& canvas) {
  // 1. Frame and fill.
  Rect R = clientRect();
  if (Options_.has(opBevelOuter)) {
    BevelOuter.PaintFilledBevel(canvas, R);
  } else {
    canvas.brush().setStyle(BrushStyle::Solid);
    canvas.brush().setColor(BevelOuter.Color());
    canvas.fillRect(R);
  }

  // 2. The value box.
  rValue_ = Rect();
  if (Options_.has(opValue))
    rValue_ = IcPaintValueBox(canvas, R, BevelValue, sValue_, Options_.has(opUnit), sUnit_,
                              SignalSettings.ValueUnit(), textFont(), BevelOuter.Spacing());

  // 3. The scale's labels.
  if (Options_.has(opScaleText)) {
    ScaleSettings.CalcRSize(canvas, SignalSettings.ValueFrom(), SignalSettings.ValueTo());
  } else {
    ScaleSettings.Text.clear();
    ScaleSettings.TextW = ScaleSettings.TextH = ScaleSettings.Spacing = 0;
  }
  ScaleSettings.PenW1 = 2;

  // 4. Captions at the bottom.
  canvas.font() = textFont();
  canvas.brush().setStyle(BrushStyle::Clear);
  const int captionH = canvas.textHeight("X");
  if (Options_.has(opName2)) {
    IcTextOut(canvas, width() / 2, R.bottom, toBotCenter, SignalSettings.Name2());
    R.bottom -= captionH;
  }
  if (Options_.has(opName1)) {
    IcTextOut(canvas, width() / 2, R.bottom, toBotCenter, SignalSettings.Name1());
    R.bottom -= captionH;
  }

  // 5. Scale and knob square.
  if (Options_.has(opScale)) {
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
  BmpValid_ = rKnob_.width() >= 11 && rKnob_.height() > 0;
  if (BmpValid_) {
    BmpDialArea.setSize(rKnob_.width(), rKnob_.height());
    BmpDialArea.canvas().copyRect(BmpDialArea.rect(), surface(), rKnob_);
  }
  pCenter_ = IcCenterPoint(Rect(0, 0, rKnob_.width(), rKnob_.height()));
  pStartPos_ = IcRotate({pCenter_.x, pointWidth_}, pCenter_, true, 225);

  // 10. Pointer and value.
  ValueChange();
}

void TIcDial::ValueChange() {
  TIcAnalogCControl::ValueChange();
  if (!isShownFlag() || paintPending()) return;
  if (BmpValid_) {
    platform::Bitmap knob = BmpDialArea;
    const std::int32_t total = SignalSettings.TotalDigit();
    const double angle =
        total > 0 ? 270.0 / total * (static_cast<double>(Digit()) - SignalSettings.DigitalFrom()) : 0.0;
    pPos_ = IcRotate(pStartPos_, pCenter_, true, angle);
    const Colour dot = !isEnabled() ? colors::Gray : PointerColour();
    IcCircleAtPoint(knob.canvas(), pPos_, pointWidth_, dot);
    canvas().copyRect(rKnob_, knob, knob.rect());
    drawNow(rKnob_);
  }
  if (Options_.has(opValue)) IcDrawValueText(*this, rValue_, BevelValue.Color(), FontValue, ValueStr());
}

void TIcDial::MouseSlide(platform::ShiftState Shift, int X, int Y, Point pOld) {
  TIcAnalogCControl::MouseSlide(Shift, X, Y, pOld);
  double angle = IcGetAngle(pCenter_, {X - rKnob_.left, Y - rKnob_.top});
  angle = std::clamp(angle, 45.0, 315.0);
  const double n = (angle - 45.0) * (SignalSettings.TotalDigit() / 270.0);
  SetDigit(IcClampDigit(std::int64_t{RoundHalfEven(n)} + SignalSettings.DigitalFrom()));
}

}  // namespace controls
