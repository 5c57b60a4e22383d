#pragma once
// The transport bar's song position: three bevelled boxes showing bar, beat
// and tick (bar and beat are held from 0 and shown from 1, the tick as is).
// A press on a box reports the box through OnBoxClicked at once and, while
// the button is held over the boxes, again after 300, 200 and 100 ms and
// then every 50 ms. Over a box the mouse shows cursor number 5.

#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "midi/display/DisplayLook.h"
#include "platform/gui/Control.h"
#include "platform/gui/Event.h"

namespace midi::display {

// The cursor number shown over the boxes.
inline constexpr int kPositionCursor = 5;

class TPosDisplay : public platform::Control {
  Q_OBJECT

 public:
  // Sender, button, shift state, box (0 bar, 1 beat, 2 tick).
  using TBoxClickedEvent = platform::Event<TPosDisplay&, platform::MouseButton, platform::ShiftState, int>;

  // Repeat intervals of a held button, in ms.
  static constexpr int kFirstRepeat = 300;
  static constexpr int kRepeatStep = 100;
  static constexpr int kFastestRepeat = 50;

  explicit TPosDisplay(QWidget* parent = nullptr);

  std::int64_t Bar() const { return fBar; }
  std::int64_t Beat() const { return fBeat; }
  std::int64_t Tick() const { return fTick; }
  // Stores the position and redraws the boxes.
  void SetPosition(std::int64_t bar, std::int64_t beat, std::int64_t tick);
  // Each stores and redraws when the value differs.
  void SetBar(std::int64_t value);
  void SetBeat(std::int64_t value);
  void SetTick(std::int64_t value);

  int Spacing() const { return fSpacing; }
  TBevelCut BevelInner() const { return fBevelInner; }
  TBevelCut BevelOuter() const { return fBevelOuter; }
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  platform::Colour BackgroundColor() const { return fBackgroundColor; }
  TAlignment Alignment() const { return fAlignment; }
  void SetSpacing(int value);
  void SetBevelInner(TBevelCut value);
  void SetBevelOuter(TBevelCut value);
  void SetBorderStyle(TBorderStyle value);
  void SetBackgroundColor(platform::Colour value);
  void SetAlignment(TAlignment value);

  TBoxClickedEvent OnBoxClicked;

  // The text box `box` shows (0 bar + 1, 1 beat + 1, 2 tick).
  std::string BoxText(int box) const;

  // Layout of the last paint.
  int RectWidth() const { return fRectWidth; }
  int RectHeight() const { return fRectHeight; }
  int BevelWidth() const { return fBevelWidth; }
  int TextY() const { return fTextY; }
  platform::Rect TextRect(int box) const { return r.at(static_cast<std::size_t>(box)); }
  // The box under the mouse (0..2), -1 for none.
  int CaptureRect() const { return fCaptureRect; }

  // The repeat timer: whether it runs and its current interval.
  bool Repeating() const { return Timer.isActive(); }
  int RepeatInterval() const { return Timer.interval(); }
  // The repeat timer's handler: reports the box under the mouse again and
  // shortens the interval. Public so that the repeat can be stepped without
  // waiting for the timer.
  void FOnTimer();

 protected:
  void paint(platform::Canvas& canvas) override;
  void MouseMove(platform::ShiftState shift, int x, int y) override;
  void MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;

 private:
  template <class T>
  void Store(T& field, T value);
  void UpdateDisplay();
  void UpdateDisplay(platform::Canvas& canvas);
  int BoxAt(int x, int y) const;
  void WMMouseMove(int x, int y);
  void FnMouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y);
  void FnMouseUp();

  std::int64_t fBar = 0;
  std::int64_t fBeat = 0;
  std::int64_t fTick = 0;
  int fSpacing = 0;
  TBevelCut fBevelInner = TBevelCut::None;
  TBevelCut fBevelOuter = TBevelCut::None;
  TBorderStyle fBorderStyle = TBorderStyle::None;
  platform::Colour fBackgroundColor = platform::colors::BtnFace;
  TAlignment fAlignment = TAlignment::LeftJustify;

  int fRectWidth = 0;
  int fRectHeight = 0;
  int fBevelWidth = 0;
  int fTextY = 0;
  std::array<platform::Rect, 3> r{};

  std::optional<int> oldCursor;  // empty: no cursor saved
  int fCaptureRect = -1;
  QTimer Timer;
  platform::MouseButton CaptureButton = platform::MouseButton::Left;
  platform::ShiftState CaptureShift = 0;
};

}  // namespace midi::display
