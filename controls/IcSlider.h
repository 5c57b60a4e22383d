#pragma once
// The sliders: a thumb in a sunken trench with a scale on both sides.
// TIcHSlider runs from the left (lowest) to the right; TIcVSlider from the
// bottom (lowest) to the top and can show a value box above. Both share one
// layout, thumb, cache and mouse mapping, turned by 90 degrees.
//
// The trench, scales and frame are drawn only after a layout change; a
// position change redraws the thumb's travel area from the cached track (and
// the vertical slider's value box).

#include "controls/IcAnalog.h"
#include "controls/IcBevel.h"
#include "controls/IcScale.h"
#include "platform/gui/Bitmap.h"

namespace controls {

class TIcSlider : public TIcAnalogCControl {
  Q_OBJECT

 public:
  ~TIcSlider() override;

  TIcSBevel BevelOuter;
  TScaleSettings ScaleSettings;

  int ButtonSize() const { return ButtonSize_; }
  // Limited to the control's width, then raised to at least 18.
  void SetButtonSize(int n);
  Colour ColorTrench() const { return ColorTrench_; }
  void SetColorTrench(Colour c);
  TAnalogOptions Options() const { return Options_; }
  void SetOptions(TAnalogOptions o);

  bool vertical() const { return vertical_; }
  // The thumb's size and orientation (fixed per direction).
  int BtnHeight() const { return BtnHeight_; }
  int BtnWidth() const { return BtnWidth_; }
  bool BtnDir() const { return vertical_; }

  // Layout results: the inner trench, the thumb's travel area (the cached
  // area) and the thumb centre in the cache's coordinates.
  const Rect& rSlide() const { return rSlide_; }
  const Rect& rMove() const { return rMove_; }
  Point pCenter() const { return pCenter_; }
  bool BmpValid() const { return BmpValid_; }

 protected:
  TIcSlider(QWidget* parent, bool vertical);

  void paint(Canvas& canvas) override;
  void ValueChange() override;
  void MouseSlide(platform::ShiftState Shift, int X, int Y, Point pOld) override;
  void ParamChange() override;

  // The vertical slider's value box; nothing for the horizontal one.
  virtual void MeasureValue() {}
  virtual void PaintValueArea(Canvas&, Rect&) {}
  virtual void DrawValue() {}

  // Runs at the end of the descendant's constructor.
  void FinishConstruction();
  bool Init = false;

 private:
  void CalcSize();
  void LimitButtonSize();
  void SetPosLeftTopQuietly(bool on);

  bool vertical_;
  int ButtonSize_ = 30;
  Colour ColorTrench_ = platform::colors::Green;
  TAnalogOptions Options_;
  int BtnHeight_ = 0;
  int BtnWidth_ = 0;
  Point pCenter_;
  platform::Bitmap BmpSliderArea{1, 1};
  bool BmpValid_ = false;
  Rect rSlide_;
  Rect rScale_;
  Rect rMove_;
};

class TIcHSlider : public TIcSlider {
  Q_OBJECT

 public:
  explicit TIcHSlider(QWidget* parent = nullptr);
};

class TIcVSlider : public TIcSlider {
  Q_OBJECT

 public:
  explicit TIcVSlider(QWidget* parent = nullptr);

  TIcSBevel BevelValue;
  // Assigning another font copies it and repaints.
  platform::Font FontValue;

  const Rect& rValue() const { return rValue_; }
  platform::Size sValue() const { return sValue_; }
  platform::Size sUnit() const { return sUnit_; }

 protected:
  void MeasureValue() override;
  void PaintValueArea(Canvas& canvas, Rect& R) override;
  void DrawValue() override;

 private:
  platform::Size sValue_;
  platform::Size sUnit_;
  Rect rValue_;
};

}  // namespace controls
