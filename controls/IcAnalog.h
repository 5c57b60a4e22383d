#pragma once
// The analog controls' value model and base control: a knob or slider holds
// one integer position, Digit, tied linearly to a floating-point Value. Keys,
// the wheel and mouse drags change the position. OnValueChange fires on every
// change of Digit (also from code); OnValueChanged fires once at the next key
// or left-button release after a change.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "controls/IcBevel.h"
#include "controls/IcDraw.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Control.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Event.h"
#include "platform/gui/Graphics.h"

namespace controls {

// A set of enumeration values (up to 32), as the controls' option sets.
template <class E>
class IcSet {
 public:
  constexpr IcSet() = default;
  constexpr IcSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= Bit(e);
  }
  constexpr bool has(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr IcSet with(E e) const { return FromBits(bits_ | Bit(e)); }
  constexpr IcSet without(E e) const { return FromBits(bits_ & ~Bit(e)); }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(IcSet, IcSet) = default;

 private:
  static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
  static constexpr IcSet FromBits(std::uint32_t b) {
    IcSet s;
    s.bits_ = b;
    return s;
  }
  std::uint32_t bits_ = 0;
};

// What the knob and the sliders draw. The horizontal slider knows
// opBevelOuter, opName1, opName2 and opScaleText; the vertical one also
// opUnit and opValue; the knob all seven.
enum TAnalogOption { opBevelOuter, opUnit, opValue, opName1, opName2, opScale, opScaleText };
using TDialOption = TAnalogOption;
using THSliderOption = TAnalogOption;
using TVSliderOption = TAnalogOption;
using TAnalogOptions = IcSet<TAnalogOption>;

// A computed position brought into the 32-bit range.
std::int32_t IcClampDigit(std::int64_t v);

// The width and height of a text in a font.
platform::Size IcMeasureText(const platform::Font& font, const std::string& text);

// Ranges, captions, format and unit of one analog control. Every setter
// stores a changed value and runs Change, which recomputes the derived
// fields and fires OnChange.
class TSignalSettings {
 public:
  TSignalSettings();
  TSignalSettings(const TSignalSettings&) = delete;
  TSignalSettings& operator=(const TSignalSettings&) = delete;

  std::int32_t DigitalFrom() const { return DigitalFrom_; }
  std::int32_t DigitalTo() const { return DigitalTo_; }
  const std::string& Name1() const { return Name1_; }
  const std::string& Name2() const { return Name2_; }
  const std::string& ValueFormat() const { return ValueFormat_; }
  float ValueFrom() const { return ValueFrom_; }
  float ValueTo() const { return ValueTo_; }
  const std::string& ValueUnit() const { return ValueUnit_; }

  void SetDigitalFrom(std::int32_t v);
  void SetDigitalTo(std::int32_t v);
  void SetName1(const std::string& s);
  void SetName2(const std::string& s);
  void SetValueFormat(const std::string& s);
  // Exactly 0 is stored as 0.0001.
  void SetValueFrom(float v);
  void SetValueTo(float v);
  void SetValueUnit(const std::string& s);

  // Derived fields. A range that does not ascend keeps the previous values.
  float TotalValue() const { return TotalValue_; }
  std::int32_t TotalDigit() const { return TotalDigit_; }
  float ValuePerDigit() const { return ValuePerDigit_; }
  float DigitPerValue() const { return DigitPerValue_; }
  // The wider section of ValueFormat (the one after ";" on a tie).
  const std::string& ValueSizeStr() const { return ValueSizeStr_; }

  void Change();

  platform::Event<TSignalSettings&> OnChange;

 private:
  std::int32_t DigitalFrom_ = 0;
  std::int32_t DigitalTo_ = 1000;
  std::string Name1_ = "SignalName1";
  std::string Name2_ = "SignalName2";
  std::string ValueFormat_ = "##0.0";
  float ValueFrom_ = 0.0f;
  float ValueTo_ = 100.0f;
  std::string ValueUnit_ = "%";

  float TotalValue_ = 0.0f;
  std::int32_t TotalDigit_ = 0;
  float ValuePerDigit_ = 0.0f;
  float DigitPerValue_ = 0.0f;
  std::string ValueSizeStr_;
};

// The base of the knob and the sliders.
class TIcAnalogCControl : public platform::Control {
  Q_OBJECT

 public:
  explicit TIcAnalogCControl(QWidget* parent = nullptr);
  ~TIcAnalogCControl() override;

  // Plain settings.
  std::int32_t ChangeLarge = 10;  // Page Up / Page Down
  std::int32_t ChangeSmall = 1;   // arrows and one wheel notch
  int CursorSlide = crHand;       // cursor over the slide area
  bool EnableKeyboard = true;
  bool EnableMouseJump = false;  // read by the sliders

  std::int32_t Digit() const { return Digit_; }
  float Value() const { return Value_; }
  void SetDigit(std::int32_t N);
  void SetValue(float V);

  platform::Colour ColorFocus() const { return ColorFocus_; }
  platform::Colour ColorNonFocus() const { return ColorNonFocus_; }
  void SetColorFocus(platform::Colour c);
  void SetColorNonFocus(platform::Colour c);

  TSignalSettings SignalSettings;

  platform::Event<TIcAnalogCControl&> OnValueChange;
  platform::Event<TIcAnalogCControl&> OnValueChanged;

  // State, for the descendants and for inspection.
  bool VChange() const { return VChange_; }
  const std::string& ValueStr() const { return ValueStr_; }
  const std::string& DigitStr() const { return DigitStr_; }
  bool MDown() const { return MDown_; }
  const platform::Rect& SlideRect() const { return SlideRect_; }
  bool inSlideArea() const { return inSlideArea_; }
  bool isCircle() const { return isCircle_; }

  // The shared step of keys and wheel: Digit + Up when Up > 0, otherwise
  // Digit - Down, clamped to the range, handed to SetDigit.
  void DoChange(std::int32_t Up, std::int32_t Down);

 protected:
  // A slide step: the base stores the point; descendants then set Digit.
  virtual void MouseSlide(platform::ShiftState Shift, int X, int Y, platform::Point pOld);
  // The position changed: the base formats ValueStr and DigitStr;
  // descendants then redraw pointer and value.
  virtual void ValueChange();
  // A setting changed: the base keeps the current cursor; descendants
  // recompute their layout and repaint.
  virtual void ParamChange();

  // The current focus colour: ColorFocus with the focus, else ColorNonFocus.
  platform::Colour PointerColour() const;
  bool HitSlideArea(int X, int Y) const;

  // The face parts the knob and the sliders share.
  // With `beveled` the bevel frames and fills the control and R becomes its
  // inside; otherwise R is filled with the bevel's colour.
  static void PaintOuter(Canvas& canvas, Rect& R, const TIcSBevel& bevel, bool beveled);
  // The captions at the bottom centre, Name2 lowest and Name1 above it, each
  // taking the height of "X"; R's bottom moves above them. True when one
  // was drawn.
  bool PaintCaptions(Canvas& canvas, Rect& R, TAnalogOptions options);
  // ValueSizeStr and ValueUnit measured in `font`.
  void MeasureValueText(const platform::Font& font, platform::Size& sValue, platform::Size& sUnit) const;
  // The value box at the top of R, centred together with the unit when
  // `withUnit`: framed and filled by `bevel`, the unit drawn in the
  // control's font beside it. Returns the box's inner text rectangle; R's
  // top moves below the box plus `gapBelow`.
  Rect PaintValueBox(Canvas& canvas, Rect& R, const TIcSBevel& bevel, platform::Size sValue,
                     platform::Size sUnit, bool withUnit, int gapBelow);
  // Redraws ValueStr at once: `rValue` filled with `background`, the text
  // right-aligned at its top in `font`.
  void DrawValueText(const Rect& rValue, Colour background, const platform::Font& font);

  void MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void MouseMove(platform::ShiftState shift, int x, int y) override;
  void MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void KeyDown(int& key, platform::ShiftState shift) override;
  void KeyUp(int& key, platform::ShiftState shift) override;
  bool MouseWheel(int delta, platform::ShiftState shift, platform::Point pos) override;
  void DoEnter() override;
  void DoExit() override;
  void EnabledChanged() override;
  void Resized() override;

  platform::Rect SlideRect_;
  bool isCircle_ = false;
  platform::Point pMouseOld;

 private:
  void FireValueChanged();

  std::int32_t Digit_ = 0;
  float Value_ = 0.0f;
  platform::Colour ColorFocus_ = platform::colors::Lime;
  platform::Colour ColorNonFocus_ = platform::colors::Green;
  bool VChange_ = false;
  std::string ValueStr_;
  std::string DigitStr_;
  bool MDown_ = false;
  bool inSlideArea_ = false;
  int OldCursor = platform::kCursorDefault;
};

}  // namespace controls
