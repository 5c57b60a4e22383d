#pragma once
// A level meter made of a row of rectangular LEDs, lit in proportion to
// Position against Max. Setting Position repaints the LEDs at once, so the
// meter follows quick changes. A vertical ladder has three zones (green,
// yellow, red from the bottom); a horizontal one is all green.

#include "platform/gui/Control.h"

namespace controls {

enum class TLadderOrientation { Horizontal, Vertical };
enum class TLadderBorder { None, Single };

class TLedLadderR : public platform::Control {
  Q_OBJECT

 public:
  explicit TLedLadderR(QWidget* parent = nullptr);

  TLadderOrientation Orientation() const { return Orientation_; }
  int LedCount() const { return LedCount_; }
  TLadderBorder BorderStyle() const { return BorderStyle_; }
  bool Ctl3D() const { return Ctl3D_; }
  int Spacing() const { return Spacing_; }
  int Min() const { return Min_; }
  int Max() const { return Max_; }
  int Position() const { return Position_; }

  void SetOrientation(TLadderOrientation o);
  // Values below 1 become 1.
  void SetLedCount(int n);
  void SetBorderStyle(TLadderBorder b);
  void SetCtl3D(bool on);
  void SetSpacing(int n);
  void SetMin(int n);
  // A Max of 0 or below lights nothing.
  void SetMax(int n);
  void SetPosition(int n);

  // How many LEDs the current Position lights.
  int LitCount() const;
  // LED i's rectangle (counted from the bottom or the left).
  platform::Rect LedRect(int i) const;

 protected:
  void paint(platform::Canvas& canvas) override;

 private:
  void PaintLEDs(platform::Canvas& canvas);
  template <class T>
  void Store(T& field, T value);

  TLadderOrientation Orientation_ = TLadderOrientation::Vertical;
  int LedCount_ = 10;
  TLadderBorder BorderStyle_ = TLadderBorder::Single;
  bool Ctl3D_ = true;
  int Spacing_ = 2;
  int Min_ = 0;
  int Max_ = 10;
  int Position_ = 0;
};

}  // namespace controls
