/*
 * Keeps one setting of an analogue control both as an integer digit and as a float value, and
 * turns mouse, wheel and key input into changes of it. The signal settings hold both ranges and
 * derive the factors between them; a change there reaches the control through OnChange and
 * ParamChange(). Each input step ends in SetDigit(), which limits the digit, derives the value,
 * rebuilds the texts and fires OnValueChange. Releasing a key or the left button then fires
 * OnValueChanged once for the changes gathered since the last time. The paint helpers take space
 * for captions and value box off a shared rectangle.
 */
#include "controls/IcAnalog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gui/Canvas.h"
#include "platform/gui/FloatFormat.h"
#include "platform/gui/Input.h"

namespace controls {

using platform::Point;
using platform::Rect;

// Saturates instead of wrapping: a range from -1 to 2147483647 spans 2147483648, which becomes
// 2147483647.
std::int32_t IcClampDigit(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The one-pixel bitmap only supplies a canvas to measure with, so text can be sized outside a
// paint.
platform::Size IcMeasureText(const platform::Font& font, const std::string& text) {
  platform::Bitmap scratch(1, 1);
  platform::Canvas& c = scratch.canvas();
  c.font() = font;
  return c.textExtent(text);
}

// ---- TSignalSettings

TSignalSettings::TSignalSettings() {
  // Derives the totals and factors from the initial ranges, so they are set before any setter
  // runs.
  Change();
}

void TSignalSettings::SetDigitalFrom(std::int32_t v) {
  if (v == DigitalFrom_) return;
  DigitalFrom_ = v;
  Change();
}

void TSignalSettings::SetDigitalTo(std::int32_t v) {
  if (v == DigitalTo_) return;
  DigitalTo_ = v;
  Change();
}

void TSignalSettings::SetName1(const std::string& s) {
  if (s == Name1_) return;
  Name1_ = s;
  Change();
}

void TSignalSettings::SetName2(const std::string& s) {
  if (s == Name2_) return;
  Name2_ = s;
  Change();
}

void TSignalSettings::SetValueFormat(const std::string& s) {
  if (s == ValueFormat_) return;
  ValueFormat_ = s;
  Change();
}

void TSignalSettings::SetValueFrom(float v) {
  if (v == ValueFrom_) return;
  // Zero is stored as 0.0001, so a range of 0 to 10 spans about 9.9999.
  ValueFrom_ = (v == 0.0f) ? 0.0001f : v;
  Change();
}

void TSignalSettings::SetValueTo(float v) {
  if (v == ValueTo_) return;
  ValueTo_ = (v == 0.0f) ? 0.0001f : v;
  Change();
}

void TSignalSettings::SetValueUnit(const std::string& s) {
  if (s == ValueUnit_) return;
  ValueUnit_ = s;
  Change();
}

// Recomputes all that depends on the ranges and the format, then tells the owner. Every setter
// ends here once its field has really changed.
void TSignalSettings::Change() {
  // A range that starts at or above zero and ends at or below it leaves the earlier total in
  // place; the digit range follows the same rule.
  if (!(ValueFrom_ >= 0.0f && ValueTo_ <= 0.0f)) TotalValue_ = ValueTo_ - ValueFrom_;
  if (!(DigitalFrom_ >= 0 && DigitalTo_ <= 0))
    TotalDigit_ = IcClampDigit(std::int64_t{DigitalTo_} - std::int64_t{DigitalFrom_});
  // Each factor is renewed only when its divisor is positive, which rules out a division by zero.
  if (TotalDigit_ > 0) ValuePerDigit_ = static_cast<float>(double{TotalValue_} / TotalDigit_);
  if (TotalValue_ > 0.0f) {
    DigitPerValue_ = static_cast<float>(TotalDigit_ / double{TotalValue_});
    const std::size_t semi = ValueFormat_.find(';');
    if (semi == std::string::npos) {
      ValueSizeStr_ = ValueFormat_;
    } else {
      // A format with a semicolon has separate sections, such as "0.0;-0.0". The wider one is kept
      // as the sizing text, so the value box has room for either.
      const std::string before = ValueFormat_.substr(0, semi);
      const std::string after = ValueFormat_.substr(semi + 1);
      platform::Bitmap scratch(1, 1);
      platform::Canvas& c = scratch.canvas();
      ValueSizeStr_ = c.textWidth(before) > c.textWidth(after) ? before : after;
    }
  }
  platform::Fire(OnChange, *this);
}

// ---- TIcAnalogCControl

TIcAnalogCControl::TIcAnalogCControl(QWidget* parent)
    : platform::Control(parent, platform::ControlKind::Windowed) {
  setSize(100, 100);
  // A tab stop that takes the focus itself in its press handling, after the
  // user's OnMouseDown: the window system must not focus it on the click.
  setFocusPolicy(Qt::TabFocus);
  textFont() = platform::Font("MS Sans Serif", 10);
  // Attached after the settings have been constructed, so their own first Change() does not call
  // into the control.
  SignalSettings.OnChange = [this](TSignalSettings&) { ParamChange(); };
}

TIcAnalogCControl::~TIcAnalogCControl() = default;

void TIcAnalogCControl::SetDigit(std::int32_t N) {
  if (N == Digit_) return;
  Digit_ = N;
  // The lower limit is applied last, so it wins if the two limits are reversed.
  if (Digit_ > SignalSettings.DigitalTo()) Digit_ = SignalSettings.DigitalTo();
  if (SignalSettings.DigitalFrom() > Digit_) Digit_ = SignalSettings.DigitalFrom();
  // The subtraction is done in 64 bits because the distance between two 32-bit digits may not fit
  // in 32.
  Value_ = static_cast<float>(static_cast<double>(std::int64_t{Digit_} - SignalSettings.DigitalFrom()) *
                                  SignalSettings.ValuePerDigit() +
                              SignalSettings.ValueFrom());
  ValueChange();
  platform::Fire(OnValueChange, *this);
  // Marks a change that OnValueChanged has yet to report; FireValueChanged() clears it.
  VChange_ = true;
}

// Limits the value, then snaps it to the nearest digit. With values 1 to 11 over digits 0 to 100,
// 3.34 gives 23.4, so digit 23, and SetDigit() sets the value back to 3.3. If the digit stays the
// same, SetDigit() returns at once and no event fires.
void TIcAnalogCControl::SetValue(float V) {
  if (std::isnan(V) || V == Value_) return;
  Value_ = V;
  if (Value_ > SignalSettings.ValueTo()) Value_ = SignalSettings.ValueTo();
  if (Value_ < SignalSettings.ValueFrom()) Value_ = SignalSettings.ValueFrom();
  SetDigit(
      platform::RoundHalfEven((double{Value_} - SignalSettings.ValueFrom()) * SignalSettings.DigitPerValue() +
                              SignalSettings.DigitalFrom()));
}

void TIcAnalogCControl::SetColorFocus(platform::Colour c) {
  ColorFocus_ = c;
  ParamChange();
}

void TIcAnalogCControl::SetColorNonFocus(platform::Colour c) {
  ColorNonFocus_ = c;
  ParamChange();
}

// A positive Up takes precedence and Down is then ignored. The sum is formed in 64 bits, so a
// large step near the integer limits stops at the range end instead of overflowing.
void TIcAnalogCControl::DoChange(std::int32_t Up, std::int32_t Down) {
  std::int64_t n = Up > 0 ? std::int64_t{Digit_} + Up : std::int64_t{Digit_} - Down;
  if (n > SignalSettings.DigitalTo()) n = SignalSettings.DigitalTo();
  if (SignalSettings.DigitalFrom() > n) n = SignalSettings.DigitalFrom();
  SetDigit(IcClampDigit(n));
}

void TIcAnalogCControl::MouseSlide(platform::ShiftState, int X, int Y, Point) {
  pMouseOld = {X, Y};
}

void TIcAnalogCControl::ValueChange() {
  ValueStr_ = platform::FormatFloat(SignalSettings.ValueFormat(), Value_);
  DigitStr_ = std::to_string(Digit_);
}

void TIcAnalogCControl::ParamChange() {
  // The slide cursor shown over the slide area is not the one to go back to.
  if (!(inSlideArea_ && cursorId() == CursorSlide)) OldCursor = cursorId();
}

platform::Colour TIcAnalogCControl::PointerColour() const {
  return hasFocus() ? ColorFocus_ : ColorNonFocus_;
}

bool TIcAnalogCControl::HitSlideArea(int X, int Y) const {
  return isCircle_ ? IcInCircle(X, Y, SlideRect_) : IcInRect(X, Y, SlideRect_);
}

void TIcAnalogCControl::PaintOuter(Canvas& canvas, Rect& R, const TIcSBevel& bevel, bool beveled) {
  if (beveled) {
    bevel.PaintFilledBevel(canvas, R);
    return;
  }
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(bevel.Color());
  canvas.fillRect(R);
}

// Works upwards from the bottom edge: Name2 is lowest, Name1 above it, and R.bottom rises by one
// text line for each, leaving R as the space still free.
bool TIcAnalogCControl::PaintCaptions(Canvas& canvas, Rect& R, TAnalogOptions options) {
  canvas.font() = textFont();
  canvas.brush().setStyle(platform::BrushStyle::Clear);
  const int captionH = canvas.textHeight("X");
  bool drawn = false;
  for (const TAnalogOption o : {opName2, opName1}) {
    if (!options.has(o)) continue;
    IcTextOut(canvas, width() / 2, R.bottom, toBotCenter,
              o == opName2 ? SignalSettings.Name2() : SignalSettings.Name1());
    R.bottom -= captionH;
    drawn = true;
  }
  return drawn;
}

// Measures the format's sizing text rather than the current value, so the box keeps its size while
// the value changes.
void TIcAnalogCControl::MeasureValueText(const platform::Font& font, platform::Size& sValue,
                                         platform::Size& sUnit) const {
  sValue = IcMeasureText(font, SignalSettings.ValueSizeStr());
  sUnit = IcMeasureText(font, SignalSettings.ValueUnit());
}

Rect TIcAnalogCControl::PaintValueBox(Canvas& canvas, Rect& R, const TIcSBevel& bevel, platform::Size sValue,
                                      platform::Size sUnit, bool withUnit, int gapBelow) {
  // For a 30 by 12 text and a bevel of 2, the margin is 4, the box 42 by 16. A unit 10 wide makes
  // the total 56, and box and unit are centred in R together.
  const int tw = bevel.TotalWidth();
  const int m = sValue.height / 3;
  const int H = sValue.height + 2 * tw;
  const int boxW = sValue.width + 2 * tw + 2 * m;
  const int total = boxW + (withUnit ? m + sUnit.width : 0);
  const int left = R.left + (R.width() - total) / 2;
  Rect box = Rect::fromSize(left, R.top, boxW, H);
  bevel.PaintFilledBevel(canvas, box);
  if (withUnit) {
    canvas.font() = textFont();
    canvas.brush().setStyle(platform::BrushStyle::Clear);
    IcTextOut(canvas, left + boxW + m, R.top, toTopLeft, SignalSettings.ValueUnit());
  }
  R.top += H + gapBelow;
  return Rect(box.left + m, box.top, box.right - m, box.bottom);
}

// Composes background and text off screen and copies them over in one step. The text is
// right-aligned, so its end stays put as its length changes.
void TIcAnalogCControl::DrawValueText(const Rect& rValue, Colour background, const platform::Font& font) {
  if (rValue.isEmpty()) return;
  platform::Bitmap box(rValue.width(), rValue.height());
  Canvas& c = box.canvas();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(background);
  c.fillRect(box.rect());
  c.font() = font;
  c.brush().setStyle(platform::BrushStyle::Clear);
  IcTextOut(c, box.width(), 0, toTopRight, ValueStr_);
  canvas().copyRect(rValue, box, box.rect());
  drawNow(rValue);
}

void TIcAnalogCControl::FireValueChanged() {
  if (!VChange_) return;
  platform::Fire(OnValueChanged, *this);
  VChange_ = false;
}

void TIcAnalogCControl::MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) {
  // Any button takes the focus, but only the left one starts a slide.
  setFocus(Qt::MouseFocusReason);
  if (button != platform::MouseButton::Left) return;
  inSlideArea_ = HitSlideArea(x, y);
  if (!inSlideArea_) return;
  MDown_ = true;
  // The slide gets the previous position first; only afterwards does this press become the
  // reference for the next move.
  MouseSlide(shift, x, y, pMouseOld);
  pMouseOld = {x, y};
}

void TIcAnalogCControl::MouseMove(platform::ShiftState shift, int x, int y) {
  inSlideArea_ = HitSlideArea(x, y);
  const int wanted = inSlideArea_ ? CursorSlide : OldCursor;
  if (cursorId() != wanted) setCursorId(wanted);
  // A slide begun inside the area goes on when the pointer leaves it, until the left button is
  // released.
  if (MDown_) MouseSlide(shift, x, y, pMouseOld);
}

void TIcAnalogCControl::MouseUp(platform::MouseButton button, platform::ShiftState, int, int) {
  if (button != platform::MouseButton::Left) return;
  MDown_ = false;
  FireValueChanged();
}

void TIcAnalogCControl::KeyDown(int& key, platform::ShiftState) {
  if (!EnableKeyboard) return;
  namespace vk = platform::vk;
  switch (key) {
    case vk::Prior:
      DoChange(ChangeLarge, 0);
      break;
    case vk::Next:
      DoChange(0, ChangeLarge);
      break;
    case vk::End:
      SetDigit(SignalSettings.DigitalTo());
      break;
    case vk::Home:
      SetDigit(SignalSettings.DigitalFrom());
      break;
    case vk::Left:
    case vk::Down:
      DoChange(0, ChangeSmall);
      break;
    case vk::Up:
    case vk::Right:
      DoChange(ChangeSmall, 0);
      break;
    default:
      break;
  }
}

void TIcAnalogCControl::KeyUp(int&, platform::ShiftState) {
  FireValueChanged();
}

bool TIcAnalogCControl::MouseWheel(int delta, platform::ShiftState, Point) {
  // Only whole notches count: the low byte of +120 or of -120.
  switch (delta & 0xFF) {
    case 0x78:
      DoChange(ChangeSmall, 0);
      break;
    case 0x88:
      DoChange(0, ChangeSmall);
      break;
    default:
      break;
  }
  // Reported as handled even when the delta, such as 30, changes nothing.
  return true;
}

// Entering, leaving and enabling rebuild the texts from the present digit and value, without
// touching either.
void TIcAnalogCControl::DoEnter() {
  ValueChange();
}
void TIcAnalogCControl::DoExit() {
  ValueChange();
}
void TIcAnalogCControl::EnabledChanged() {
  ValueChange();
}
void TIcAnalogCControl::Resized() {
  ParamChange();
}

}  // namespace controls
