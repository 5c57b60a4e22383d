/*
 * Shows a thumb on a trench between two scales and turns mouse positions into digits of the
 * signal. paint() lays everything out, draws the fixed parts and keeps a copy of the thumb's
 * travel area in BmpSliderArea. ValueChange() then needs only that copy to move the thumb, without
 * painting the scales again. Changed settings go through ParamChange(), which measures anew and
 * invalidates, while a drag goes through MouseSlide() to SetDigit(). The two concrete sliders set
 * their options and finish by calling FinishConstruction().
 */
#include "controls/IcSlider.h"

#include <algorithm>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::BrushStyle;
using platform::RoundHalfEven;
namespace colors = platform::colors;

// ---- TIcSlider

TIcSlider::TIcSlider(QWidget* parent, bool vertical) : TIcAnalogCControl(parent), vertical_(vertical) {
  EnableMouseJump = true;
  BevelOuter.setBevelLine(blOuter);
  ScaleSettings.setDrawLine(false);
  ScaleSettings.setSubSteps(5);
  ScaleSettings.Font().setSize(8);
  // The handlers are attached after the defaults above, so setting those does not run
  // ParamChange() half way through construction.
  BevelOuter.OnChange = [this](TIcSBevel&) { ParamChange(); };
  ScaleSettings.OnChange = [this](TScaleSettings&) { ParamChange(); };
}

TIcSlider::~TIcSlider() = default;

// Must come last in a concrete constructor, once size, options and fonts are set. CalcSize() does
// nothing until Init is true, so the first real measurement happens here.
void TIcSlider::FinishConstruction() {
  Init = true;
  ParamChange();
  SetValue(10.0f);
}

void TIcSlider::LimitButtonSize() {
  // The maximum is applied last, so 18 wins over a narrower control: size 40 becomes 30 at width
  // 30, but 18 at width 10.
  ButtonSize_ = std::max(std::min(ButtonSize_, width()), 18);
}

void TIcSlider::SetButtonSize(int n) {
  if (n == ButtonSize_) return;
  ButtonSize_ = n;
  LimitButtonSize();
  ParamChange();
}

void TIcSlider::SetColorTrench(Colour c) {
  ColorTrench_ = c;
  ParamChange();
}

void TIcSlider::SetOptions(TAnalogOptions o) {
  Options_ = o;
  ParamChange();
}

void TIcSlider::ParamChange() {
  TIcAnalogCControl::ParamChange();
  CalcSize();
  LimitButtonSize();
  // The thumb is 0.4 times as thick as it is long, matching the 0.2 on either side of the centre
  // in IcThumb: size 25 gives 10. This has to follow LimitButtonSize().
  const int thin = RoundHalfEven(ButtonSize_ * 0.4);
  BtnHeight_ = vertical_ ? thin : ButtonSize_;
  BtnWidth_ = vertical_ ? ButtonSize_ : thin;
  invalidate();
}

void TIcSlider::CalcSize() {
  if (!Init) return;
  MeasureValue();
  platform::Bitmap scratch(1, 1);
  ScaleSettings.CalcHSize(scratch.canvas(), SignalSettings.ValueFrom(), SignalSettings.ValueTo());
}

void TIcSlider::SetPosLeftTopQuietly(bool on) {
  // The layout sets the side before each scale; that is no settings change.
  auto handler = std::move(ScaleSettings.OnChange);
  // With the handler in place, this call would reach ParamChange() and invalidate the control in
  // the middle of its own painting.
  ScaleSettings.setPosLeftTop(on);
  ScaleSettings.OnChange = std::move(handler);
}

void TIcSlider::paint(Canvas& canvas) {
  // 1. Frame and fill.
  Rect R = clientRect();
  PaintOuter(canvas, R, BevelOuter, Options_.has(opBevelOuter));

  // 2. The value box (vertical slider).
  PaintValueArea(canvas, R);

  // 3. Captions at the bottom.
  if (PaintCaptions(canvas, R, Options_)) R.bottom -= BevelOuter.Spacing();

  // 4. The scales' labels.
  TScaleSettings& sc = ScaleSettings;
  if (!Options_.has(opScaleText))
    sc.ClearLabels();
  else if (vertical_)
    sc.CalcSize(canvas, SignalSettings.ValueTo(), SignalSettings.ValueFrom());
  else
    sc.CalcHSize(canvas, SignalSettings.ValueFrom(), SignalSettings.ValueTo());
  // Overrides the width derived from the text height. sl2 has been worked out by then and does not
  // follow.
  sc.PenW1 = 2;

  // 5. Scales, trench and the thumb's travel area.
  Rect trench;
  if (!vertical_) {
    const int narrow = std::max(BtnWidth_ / 2, sc.TextW / 2);
    R.left += narrow;
    R.right -= narrow;
    const Rect upper(R.left, R.top + sc.TextH / 3, R.right, R.bottom);
    SetPosLeftTopQuietly(true);
    sc.HorizScala(canvas, upper);
    // Repeats the base line formula of HorizScala and adds a gap of 4, so the two must change
    // together. With upper.top 10, TextH 14, Spacing 2 and sl1 10, the base line is at 29 and the
    // trench starts at 33.
    const int top = upper.top + 4 + sc.TextH / 2 + sc.Spacing + sc.sl1;
    trench = Rect(R.left - 1, top, R.right + 1, top + 5);
    const int moveTop = trench.top - BtnHeight_ / 2 + 2;
    rMove_ =
        Rect(trench.left - BtnWidth_ / 2, moveTop, trench.right + BtnWidth_ / 2, moveTop + BtnHeight_ + 1);
    rScale_ = Rect(R.left, trench.bottom + 4, R.right, R.bottom);
    SetPosLeftTopQuietly(false);
    sc.HorizScala(canvas, rScale_);
  } else {
    const int narrow = std::max(BtnHeight_ / 2, sc.TextH / 3);
    R.top += narrow;
    R.bottom -= narrow;
    const int moveLeft = R.left + (R.width() - (ButtonSize_ + 1)) / 2;
    rMove_ = Rect(moveLeft, R.top - BtnHeight_ / 2, moveLeft + ButtonSize_ + 1, R.bottom + BtnHeight_ / 2);
    const int W = sc.TotalWidth;
    // The margin left when two scales and the 4 pixels are centred. For a width of 95 and W 38 it
    // is 7: the left scale ends at 40, the trench spans 45 to 50 and the right scale starts at 54,
    // all counted from R.left.
    const int off = (R.width() - 2 * W - 4) / 2;
    rScale_ = Rect(R.left, R.top + 1, R.left + off - 5 + W, R.bottom - 1);
    SetPosLeftTopQuietly(true);
    sc.VertiScala(canvas, rScale_);
    const int x = R.left + off + W;
    trench = Rect(x, R.top - 1, x + 5, R.bottom + 1);
    SetPosLeftTopQuietly(false);
    sc.VertiScala(canvas, Rect(R.left + off + 9 + W, R.top + 1, R.right, R.bottom - 1));
  }

  // 6. The sunken trench.
  SlideRect_ = rMove_;
  canvas.frame3D(trench, colors::Gray, colors::White, 1);
  rSlide_ = trench;
  canvas.brush().setStyle(BrushStyle::Solid);
  canvas.brush().setColor(ColorTrench_);
  canvas.fillRect(rSlide_);

  // 7. The track cache, then thumb and value.
  BmpSliderArea.setSize(rMove_.width(), rMove_.height());
  // The copy has to be taken after the scales and trench are drawn but before the thumb, or an old
  // thumb would stay in the background.
  BmpSliderArea.canvas().copyRect(BmpSliderArea.rect(), surface(), rMove_);
  BmpValid_ = !BmpSliderArea.empty();
  ValueChange();
}

void TIcSlider::ValueChange() {
  TIcAnalogCControl::ValueChange();
  // A pending paint ends in this method anyway, and without a valid cache there is no background
  // to draw on.
  if (!isShownFlag() || !BmpValid_ || paintPending()) return;

  // 2. The thumb centre in the cache.
  platform::Bitmap track = BmpSliderArea;
  const std::int32_t total = SignalSettings.TotalDigit();
  const int length = vertical_ ? rSlide_.height() : rSlide_.width();
  // Scales the digit's distance from the start to pixels: 250 of 1000 on a trench of 200 gives 50.
  // An empty digit range puts the thumb at the start.
  const double along = total > 0 ? static_cast<double>(length) / total *
                                       (static_cast<double>(Digit()) - SignalSettings.DigitalFrom())
                                 : 0.0;
  if (vertical_)
    pCenter_ = {track.width() / 2, RoundHalfEven(track.height() - BtnHeight_ / 2 - 1 - along)};
  else
    pCenter_ = {RoundHalfEven(BtnWidth_ / 2 + along), track.height() / 2};

  // 3. Where a press starts a drag.
  if (EnableMouseJump) {
    SlideRect_ = rMove_;
  } else {
    // Without mouse jump, a press counts only near the thumb, so this area has to follow every
    // value change: size 25 gives 5 pixels either side of the centre.
    const int d = RoundHalfEven(ButtonSize_ * 0.2);
    if (vertical_) {
      const int cy = rMove_.top + pCenter_.y;
      SlideRect_ = Rect(rMove_.left, cy - d, rMove_.right, cy + d);
    } else {
      const int left = rMove_.left + pCenter_.x - d + 1;
      SlideRect_ = Rect(left, rMove_.top, left + RoundHalfEven(ButtonSize_ * 0.4) + 1, rMove_.bottom);
    }
  }

  // 4. The thumb.
  const Colour colour = !isEnabled() ? colors::Gray : PointerColour();
  IcThumb(track.canvas(), pCenter_, ButtonSize_, colour, BtnDir());
  // track began as the cached background, so copying the whole area also wipes the thumb from its
  // former place.
  canvas().copyRect(rMove_, track, track.rect());
  drawNow(rMove_);

  // 5. The value box.
  DrawValue();
}

void TIcSlider::MouseSlide(platform::ShiftState Shift, int X, int Y, Point pOld) {
  TIcAnalogCControl::MouseSlide(Shift, X, Y, pOld);
  // rSlide_ is filled in by paint(), so the layout must exist before it is read.
  ensurePainted();
  const std::int32_t total = SignalSettings.TotalDigit();
  const int length = vertical_ ? rSlide_.height() : rSlide_.width();
  std::int64_t n = 0;
  if (length > 0) {
    const int offset = vertical_ ? rSlide_.bottom - std::clamp(Y, rSlide_.top, rSlide_.bottom)
                                 : std::clamp(X, rSlide_.left, rSlide_.right) - rSlide_.left;
    // The reverse of the step in ValueChange(): offset 50 on a length of 200 with a total of 1000
    // gives 250. The offset is clamped to the trench, and the vertical slider counts it from the
    // bottom up.
    n = RoundHalfEven(static_cast<double>(total) / length * offset);
  }
  SetDigit(IcClampDigit(n + SignalSettings.DigitalFrom()));
}

// ---- TIcHSlider

TIcHSlider::TIcHSlider(QWidget* parent) : TIcSlider(parent, false) {
  setSize(313, 105);
  SetOptions({opBevelOuter, opName1, opName2, opScaleText});
  FinishConstruction();
}

// ---- TIcVSlider

TIcVSlider::TIcVSlider(QWidget* parent) : TIcSlider(parent, true) {
  setSize(105, 289);
  BevelValue.setStyle(bsLowered);
  BevelValue.setColor(colors::Black);
  BevelValue.setSpacing(0);
  FontValue = platform::Font("System", 10, colors::Lime);
  BevelValue.OnChange = [this](TIcSBevel&) { ParamChange(); };
  FontValue.OnChange = [this](platform::Font&) { ParamChange(); };
  SetOptions({opBevelOuter, opUnit, opValue, opName1, opName2, opScaleText});
  FinishConstruction();
}

void TIcVSlider::MeasureValue() {
  MeasureValueText(FontValue, sValue_, sUnit_);
}

void TIcVSlider::PaintValueArea(Canvas& canvas, Rect& R) {
  // Emptied first, so no old box remains once the value option is switched off.
  rValue_ = Rect();
  if (!Options().has(opValue)) return;
  rValue_ =
      PaintValueBox(canvas, R, BevelValue, sValue_, sUnit_, Options().has(opUnit), BevelOuter.Spacing());
}

void TIcVSlider::DrawValue() {
  if (Options().has(opValue)) DrawValueText(rValue_, BevelValue.Color(), FontValue);
}

}  // namespace controls
