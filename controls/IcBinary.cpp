/*
 * Keeps an on/off state in step with one bit of a 32-bit status word, draws an LED from that state
 * and holds the list of flashing controls. SetChecked and SetStatusInt call each other; each
 * stores its own value first and returns when nothing changes, which ends the recursion.
 * SetStatusInt also copies the word to the window's controls of the same non-zero GroupIndex_.
 * Results reach the drawing code through the virtual StatusChanged, while a kFlashPulseEvent
 * reaches it through Flash.
 */
#include "controls/IcBinary.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "controls/IcDraw.h"
#include "platform/gui/Canvas.h"

namespace controls {

using platform::Rect;

namespace {

std::array<TFlash, kFlashListSize> gFlashList;
int gFlashCount = 0;
// True while a status word is being copied to a group.
bool GroupUpdate = false;

std::uint32_t TickCount() {
  using namespace std::chrono;
  // The cut to 32 bits makes the count wrap to 0 after about 49.7 days.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr std::uint32_t BitOf(int n) {
  // n must be 0 to 31, which SetStatusBit ensures for StatusBit_; a shift by 32 would be
  // undefined.
  return std::uint32_t{1} << n;
}

}  // namespace

std::uint32_t FlashIntervalCode(TFlashFreq f) {
  switch (f) {
    case ff8Hz:
      return 1;
    case ff4Hz:
      return 2;
    case ff2Hz:
      return 4;
    case ff1Hz:
      return 8;
    case ff05Hz:
      return 16;
  }
  // Reached only by a value outside the enum, which is then treated like ff1Hz.
  return 8;
}

// ---- flash registry

const std::array<TFlash, kFlashListSize>& FlashList() {
  return gFlashList;
}
int FlashCount() {
  return gFlashCount;
}

// A control has at most one entry: adding it again changes the interval in place and restarts its
// pulse time, so its index stays the same.
void AddControl(TIcBinGControl* Control, std::uint32_t Interval) {
  if (!Control) return;
  const std::uint32_t next = TickCount() + Interval;
  for (int i = 0; i < gFlashCount; ++i) {
    if (gFlashList[i].Control == Control) {
      gFlashList[i].IntervalTime = Interval;
      gFlashList[i].NextPulseTime = next;
      return;
    }
  }
  if (gFlashCount >= kFlashListSize) return;
  gFlashList[gFlashCount++] = TFlash{Control, Interval, next};
}

void DelControlNo(int Index) {
  if (Index < 0 || Index >= gFlashCount) return;
  // With 4 entries and Index 1, entries 2 and 3 move to 1 and 2, slot 3 is blanked and the count
  // becomes 3. This keeps the used entries contiguous and leaves no stale pointer behind the
  // count.
  std::move(gFlashList.begin() + Index + 1, gFlashList.begin() + gFlashCount, gFlashList.begin() + Index);
  gFlashList[--gFlashCount] = TFlash{};
}

void DelControl(const TIcBinGControl* Control) {
  for (int i = 0; i < gFlashCount; ++i) {
    if (gFlashList[i].Control == Control) {
      DelControlNo(i);
      return;
    }
  }
}

// ---- TIcBinGControl

TIcBinGControl::TIcBinGControl(QWidget* parent) : platform::Control(parent, platform::ControlKind::Graphic) {}

TIcBinGControl::~TIcBinGControl() {
  // The registry holds plain pointers, so an entry must not outlive its control.
  DelControl(this);
}

void TIcBinGControl::UpdateFlashRegistration() {
  if (Checked_ && Flashing_)
    AddControl(this, FlashIntervalCode(Frequency_));
  else
    DelControl(this);
}

// Checked_ is stored before the word changes, so the SetChecked call nested in SetStatusInt finds
// nothing to do. The word's events therefore fire before OnStatusChanged.
void TIcBinGControl::SetChecked(bool B) {
  if (B == Checked_) return;
  Checked_ = B;
  // Clearing the word first leaves a radio button with its own bit alone: with StatusBit_ 2 and
  // word 1, checking gives 4, not 5.
  if (Mode_ == mRadioButton) StatusInt_ = 0;
  UpdateFlashRegistration();
  // The other bits are kept: for a switch with StatusBit_ 2 and word 1, checking passes 5 and
  // unchecking passes 1 again.
  SetStatusInt(Checked_ ? (StatusInt_ | BitOf(StatusBit_)) : (StatusInt_ & ~BitOf(StatusBit_)));
  StatusChanged();
  platform::Fire(OnStatusChanged, *this);
}

void TIcBinGControl::SetStatusInt(std::uint32_t S) {
  if (S == StatusInt_) return;
  StatusInt_ = S;
  SetChecked((S & BitOf(StatusBit_)) != 0);
  // A word of 12, binary 1100, gives 2.
  FirstCheckedBit_ = S == 0 ? 32 : std::countr_zero(S);
  StatusIntChanged();
  platform::Fire(OnStatusIntChanged, *this);
  // The flag stops each member from starting a copy round of its own when it receives the word.
  if (GroupIndex_ != 0 && !GroupUpdate) {
    GroupUpdate = true;
    for (TIcBinGControl* c : WindowMembers())
      if (c->GroupIndex_ == GroupIndex_) c->SetStatusInt(S);
    GroupUpdate = false;
  }
}

void TIcBinGControl::SetStatusBit(int N) {
  if (N == StatusBit_ || N < 0 || N > 31) return;
  StatusBit_ = N;
  // The new bit is read from the unchanged word: with word 4, moving from bit 0 to bit 2 checks
  // the control.
  SetChecked((StatusInt_ & BitOf(N)) != 0);
}

// Mode_ is stored first because SetChecked, reached through SetStatusInt, reads it. mSwitch and
// mIndicator leave the word alone.
void TIcBinGControl::SetMode(TMode M) {
  Mode_ = M;
  if (M == mButton) SetStatusInt(0);
  if (M == mRadioButton) SetStatusInt(1);
}

void TIcBinGControl::SetGroupIndex(int G) {
  if (G == GroupIndex_ || G < 0) return;
  GroupIndex_ = G;
  if (G != 0) {
    for (TIcBinGControl* c : WindowMembers()) {
      if (c->GroupIndex_ == G) {
        SetStatusInt(c->StatusInt_);
        break;
      }
    }
  }
  GroupIndexChanged();
}

void TIcBinGControl::SetFlashing(bool B) {
  if (B == Flashing_) return;
  Flashing_ = B;
  // The registry is updated before the redraw, and StatusChanged then shows the steady state, so a
  // control that stops flashing is not left in its last pulse phase.
  UpdateFlashRegistration();
  StatusChanged();
  platform::Fire(OnStatusChanged, *this);
}

void TIcBinGControl::SetFrequency(TFlashFreq F) {
  Frequency_ = F;
  // Only a registered control needs the new interval now; otherwise UpdateFlashRegistration picks
  // it up later.
  if (Checked_ && Flashing_) AddControl(this, FlashIntervalCode(F));
}

std::vector<TIcBinGControl*> TIcBinGControl::WindowMembers() {
  QWidget* owner = window();
  if (owner == this) return {this};
  std::vector<TIcBinGControl*> out;
  // findChildren searches all levels but leaves out the window itself, so a window that is a
  // binary control is added by hand.
  if (auto* self = qobject_cast<TIcBinGControl*>(owner)) out.push_back(self);
  for (TIcBinGControl* c : owner->findChildren<TIcBinGControl*>()) out.push_back(c);
  return out;
}

void TIcBinGControl::ParamChange() {}
void TIcBinGControl::StatusChanged() {}
void TIcBinGControl::GroupIndexChanged() {}
void TIcBinGControl::StatusIntChanged() {}
void TIcBinGControl::Flash(bool) {}

void TIcBinGControl::MouseDown(platform::MouseButton button, platform::ShiftState, int, int) {
  if (button != platform::MouseButton::Left || Mode_ == mIndicator) return;
  // Set before the state changes, since a redraw triggered below may read MouseIsDown to choose
  // the pressed look.
  MouseIsDown_ = true;
  switch (Mode_) {
    case mButton:
      SetChecked(true);
      break;
    case mSwitch:
      SetChecked(!Checked_);
      break;
    case mRadioButton:
      // The whole word is replaced, so bit 2 gives 4 and a group member on another bit becomes
      // unchecked. Pressing the selected button again changes nothing.
      SetStatusInt(BitOf(StatusBit_));
      break;
    case mIndicator:
      break;
  }
}

void TIcBinGControl::MouseUp(platform::MouseButton button, platform::ShiftState, int, int) {
  if (button != platform::MouseButton::Left || Mode_ == mIndicator) return;
  MouseIsDown_ = false;
  // Because the word is kept, the next press finds its bit already set: OnStatusChanged fires
  // again, but OnStatusIntChanged does not.
  if (Mode_ == mButton) {
    // The status word keeps the bit; the next press checks again.
    Checked_ = false;
    StatusChanged();
  }
}

bool TIcBinGControl::event(QEvent* e) {
  if (e->type() == kFlashPulseEvent) {
    Flash(static_cast<TFlashPulseEvent*>(e)->lParam != 0);
    return true;
  }
  return platform::Control::event(e);
}

// ---- TIcLED

TIcLED::TIcLED(QWidget* parent) : TIcBinGControl(parent) {
  LED.OnChange = [this](TLED&) { ParamChange(); };
  setSize(73, 33);
  // The caption is the component's name until it is given one of its own.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    // A caption equal to the old name follows a rename; one set to other text differs from
    // nameCaption_ and stays.
    if (text() == nameCaption_) setText(name.toStdString());
    nameCaption_ = name.toStdString();
  });
}

void TIcLED::SetLED_Position(TLEDPos p) {
  if (p == LED_Position_) return;
  LED_Position_ = p;
  ParamChange();
}

void TIcLED::SetSpacing(int n) {
  if (n == Spacing_) return;
  Spacing_ = n;
  ParamChange();
}

void TIcLED::ParamChange() {
  invalidate();
}

void TIcLED::paint(platform::Canvas& canvas) {
  // A windowless control: what lies behind it shows through.
  platform::Bitmap back;
  platform::CaptureParentBackground(*this, back);
  if (!back.empty()) canvas.copyRect(clientRect(), back, back.rect());

  canvas.font() = textFont();
  const platform::Size cap = canvas.textExtent(text());
  wCaption_ = cap.width;
  hCaption_ = cap.height;

  int w = LED.Width();
  int h = LED.Height();
  // A round LED takes the larger side for both, so it stays a circle.
  if (LED.Shape() == sRound) w = h = std::max(w, h);
  const int cx = width() / 2;
  const int cy = height() / 2;
  int ax = 0;
  int ay = 0;
  int anchor = toMidLeft;
  // The caption starts Spacing_ away from the LED's inner edge, and the anchor names the side of
  // the text that lies there. In a 73 by 33 control with a 16 by 16 LED and spacing 5, lpLeft puts
  // the LED at x 0, y 8 and the text at x 21, y 16.
  switch (LED_Position_) {
    case lpLeft:
      LED.rect = Rect::fromSize(0, cy - h / 2, w, h);
      ax = LED.rect.right + Spacing_;
      ay = cy;
      anchor = toMidLeft;
      break;
    case lpRight:
      LED.rect = Rect::fromSize(width() - w, cy - h / 2, w, h);
      ax = LED.rect.left - Spacing_;
      ay = cy;
      anchor = toMidRight;
      break;
    case lpTop:
      LED.rect = Rect::fromSize(cx - w / 2, 0, w, h);
      ax = cx;
      ay = LED.rect.bottom + Spacing_;
      anchor = toTopCenter;
      break;
    case lpBottom:
      LED.rect = Rect::fromSize(cx - w / 2, height() - h, w, h);
      ax = cx;
      ay = LED.rect.top - Spacing_;
      anchor = toBotCenter;
      break;
  }
  canvas.brush().setStyle(platform::BrushStyle::Clear);
  IcTextOut(canvas, ax, ay, anchor, text());
  LED.Draw(canvas, Checked());
}

// Redraws just the LED, in the rectangle the last paint worked out. While a paint is pending that
// rectangle may be out of date, so the work is left to paint, which shows Checked() whatever lit
// says.
void TIcLED::DrawLED(bool lit) {
  if (!isShownFlag()) return;
  if (paintPending()) {
    update();
    return;
  }
  LED.Draw(canvas(), lit);
  drawNow(LED.rect);
}

void TIcLED::StatusChanged() {
  DrawLED(Checked());
}
void TIcLED::Flash(bool lit) {
  DrawLED(lit);
}

}  // namespace controls
