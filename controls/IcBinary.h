#pragma once
// Binary controls: an on/off state, Checked, kept in step with one bit of a
// status word shared by a window's controls of one GroupIndex; the flash
// registry; the LED indicator. A left release fires OnClick, then OnMouseUp,
// then acts by Mode; setting Checked from code fires OnStatusChanged, never
// OnClick.

#include <QEvent>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/IcBevel.h"
#include "platform/gui/Control.h"
#include "platform/gui/Event.h"

namespace controls {

enum TFlashFreq { ff8Hz, ff4Hz, ff2Hz, ff1Hz, ff05Hz };
// The interval code a frequency registers: 1, 2, 4, 8, 16.
std::uint32_t FlashIntervalCode(TFlashFreq f);

// How the left mouse button changes the state.
// mButton: press checks, release unchecks silently (the status word keeps
//          the bit); mSwitch: press toggles; mIndicator: the mouse changes
//          nothing; mRadioButton: press sets the status word to this bit.
enum TMode { mButton, mSwitch, mIndicator, mRadioButton };

// The flash pulse: a window event whose second parameter, when non-zero,
// lights the flashing parts.
inline const QEvent::Type kFlashPulseEvent = static_cast<QEvent::Type>(QEvent::User + 100);
class TFlashPulseEvent : public QEvent {
 public:
  TFlashPulseEvent(std::intptr_t wParam, std::intptr_t lParam)
      : QEvent(kFlashPulseEvent), wParam(wParam), lParam(lParam) {}
  std::intptr_t wParam;
  std::intptr_t lParam;
};

class TIcBinGControl : public platform::Control {
  Q_OBJECT

 public:
  explicit TIcBinGControl(QWidget* parent = nullptr);
  ~TIcBinGControl() override;

  bool Checked() const { return Checked_; }
  void SetChecked(bool B);
  std::uint32_t StatusInt() const { return StatusInt_; }
  void SetStatusInt(std::uint32_t S);
  int StatusBit() const { return StatusBit_; }
  // Only 0..31; other values are ignored.
  void SetStatusBit(int N);
  int GroupIndex() const { return GroupIndex_; }
  // Values below 0 are ignored. A control joining a group takes the status
  // word of the group's first control.
  void SetGroupIndex(int G);
  TMode Mode() const { return Mode_; }
  void SetMode(TMode M);
  bool Flashing() const { return Flashing_; }
  void SetFlashing(bool B);
  TFlashFreq Frequency() const { return Frequency_; }
  void SetFrequency(TFlashFreq F);

  bool MouseIsDown() const { return MouseIsDown_; }
  // The lowest set bit of StatusInt, 32 when none.
  int FirstCheckedBit() const { return FirstCheckedBit_; }

  platform::Event<TIcBinGControl&> OnStatusChanged;
  platform::Event<TIcBinGControl&> OnStatusIntChanged;

 protected:
  virtual void ParamChange();
  virtual void StatusChanged();
  virtual void GroupIndexChanged();
  virtual void StatusIntChanged();
  virtual void Flash(bool lit);

  void MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void TextChanged() override { ParamChange(); }
  bool event(QEvent* e) override;

  // The binary controls of this control's window, in component order.
  std::vector<TIcBinGControl*> WindowMembers();
  void UpdateFlashRegistration();

 private:
  bool Checked_ = false;
  TFlashFreq Frequency_ = ff1Hz;
  bool Flashing_ = false;
  std::uint32_t StatusInt_ = 0;
  int StatusBit_ = 0;
  int GroupIndex_ = 0;
  TMode Mode_ = mIndicator;
  bool MouseIsDown_ = false;
  int FirstCheckedBit_ = 32;
};

// ---- the flash registry (application-wide; no timer drives it)

struct TFlash {
  TIcBinGControl* Control = nullptr;
  std::uint32_t IntervalTime = 0;
  std::uint32_t NextPulseTime = 0;
};
inline constexpr int kFlashListSize = 100;

const std::array<TFlash, kFlashListSize>& FlashList();
// Entries in use, contiguous from the first.
int FlashCount();
// Registers the control (or updates its interval); ignored for no control
// or a full list.
void AddControl(TIcBinGControl* Control, std::uint32_t Interval);
void DelControl(const TIcBinGControl* Control);
// Removes entry Index, moving the later ones down; other indexes are ignored.
void DelControlNo(int Index);

// ---- the LED indicator

enum TLEDPos { lpLeft, lpRight, lpTop, lpBottom };

class TIcLED : public TIcBinGControl {
  Q_OBJECT

 public:
  explicit TIcLED(QWidget* parent = nullptr);

  TLED LED;
  TLEDPos LED_Position() const { return LED_Position_; }
  void SetLED_Position(TLEDPos p);
  int Spacing() const { return Spacing_; }
  void SetSpacing(int n);

  int wCaption() const { return wCaption_; }
  int hCaption() const { return hCaption_; }

 protected:
  void paint(platform::Canvas& canvas) override;
  void ParamChange() override;
  void StatusChanged() override;
  void Flash(bool lit) override;

 private:
  void DrawLED(bool lit);

  TLEDPos LED_Position_ = lpLeft;
  // The name the caption was last taken from.
  std::string nameCaption_;
  int Spacing_ = 5;
  int wCaption_ = 0;
  int hCaption_ = 0;
};

}  // namespace controls
