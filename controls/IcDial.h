#pragma once
// The rotary knob: a shaded round knob with a coloured dot as pointer, an
// optional circular scale round it, an optional value box with unit above it
// and one or two captions below it. The pointer travels clockwise over 270
// degrees, from the lower left (DigitalFrom) to the lower right (DigitalTo).
//
// The whole face is drawn only after a layout change; a position change
// redraws the knob area (from the cached knob image) and the value box.

#include <string>

#include "controls/IcAnalog.h"
#include "controls/IcBevel.h"
#include "controls/IcScale.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"

namespace controls {

class TIcDial : public TIcAnalogCControl {
  Q_OBJECT

 public:
  explicit TIcDial(QWidget* parent = nullptr);
  ~TIcDial() override;

  // Owned looks; a change of any of them recomputes the layout and repaints.
  TIcSBevel BevelOuter;
  TIcSBevel BevelValue;
  TIcSBevel BevelDial;
  TScaleSettings ScaleSettings;
  // Assigning another font copies it and repaints.
  platform::Font FontValue;

  TAnalogOptions Options() const { return Options_; }
  void SetOptions(TAnalogOptions o);

  int MaxpointWidth = 6;

  // Layout results.
  Point pCenter() const { return pCenter_; }
  Point pPos() const { return pPos_; }
  Point pStartPos() const { return pStartPos_; }
  const Rect& rKnob() const { return rKnob_; }
  const Rect& rValue() const { return rValue_; }
  int pointWidth() const { return pointWidth_; }
  bool BmpValid() const { return BmpValid_; }
  platform::Size sValue() const { return sValue_; }
  platform::Size sUnit() const { return sUnit_; }

 protected:
  void paint(Canvas& canvas) override;
  void ValueChange() override;
  void MouseSlide(platform::ShiftState Shift, int X, int Y, Point pOld) override;
  void ParamChange() override;

 private:
  void CalcSize();

  TAnalogOptions Options_{opBevelOuter, opUnit, opValue, opName1, opName2, opScale, opScaleText};
  Point pCenter_;
  Point pPos_;
  Point pStartPos_;
  Rect rKnob_;
  int pointWidth_ = 2;
  platform::Bitmap BmpDialArea{1, 1};
  platform::Size sValue_;
  platform::Size sUnit_;
  Rect rValue_;
  bool BmpValid_ = false;
  bool Init = false;
};

}  // namespace controls
