#pragma once
// The scale of the analog controls: main ticks with value labels and finer
// sub ticks, round a circle (the knob) or along a straight line (sliders).

#include <string>

#include "controls/IcDraw.h"
#include "platform/gui/Event.h"
#include "platform/gui/Graphics.h"

namespace controls {

class TScaleSettings {
 public:
  TScaleSettings();
  TScaleSettings(const TScaleSettings&) = delete;
  TScaleSettings& operator=(const TScaleSettings&) = delete;

  Colour Color() const { return Color_; }
  Colour PointerColor() const { return PointerColor_; }
  // The label font; changing it (or assigning another font) fires OnChange.
  platform::Font& Font() { return Font_; }
  const platform::Font& Font() const { return Font_; }
  int Steps() const { return Steps_; }
  int SubSteps() const { return SubSteps_; }
  bool DrawLine() const { return DrawLine_; }
  const std::string& ValueFormat() const { return ValueFormat_; }
  bool PosLeftTop() const { return PosLeftTop_; }

  void setColor(Colour c);
  void setPointerColor(Colour c);
  void setFont(const platform::Font& f);
  // Only 1..20; other values are ignored.
  void setSteps(int n);
  // Only 1..10; other values are ignored.
  void setSubSteps(int n);
  // Stores and fires OnChange, also when unchanged.
  void setDrawLine(bool on);
  void setValueFormat(const std::string& f);
  void setPosLeftTop(bool on);

  platform::Event<TScaleSettings&> OnChange;

  // Layout results, read and adjusted by the owning control.
  int sl1 = 14;      // main tick length
  int sl2 = 7;       // sub tick length
  Point cp;          // centre of the circular scale
  int PenW1 = 2;     // pen width of main ticks
  int PenW2 = 1;     // pen width of sub ticks
  int Spacing = 4;   // gap between ticks and labels
  std::string Text;  // the labels, each followed by ";"
  int TextW = 0;     // widest label
  int TextH = 0;     // label text height
  int TotalWidth = 0;

  // Measure the labels for a vertical, horizontal or round scale from the
  // first to the last value.
  void CalcSize(Canvas& canvas, double first, double last);
  void CalcHSize(Canvas& canvas, double first, double last);
  void CalcRSize(Canvas& canvas, double first, double last);
  // No labels: text, label sizes, spacing and total width become empty.
  void ClearLabels();

  // A circular scale at the top of `r`; returns the knob square in `r` and
  // the centre in cp. Angles in degrees, clockwise from straight up.
  void DialScala(Canvas& canvas, Rect& r, int start, int sweep);
  // Straight scales inside the rectangle.
  void HorizScala(Canvas& canvas, const Rect& r);
  void VertiScala(Canvas& canvas, const Rect& r);

 private:
  void Changed() { platform::Fire(OnChange, *this); }
  // Font, pen and labels: the first step of every measure.
  void Measure(Canvas& canvas, double first, double last);

  Colour Color_ = platform::colors::Black;
  Colour PointerColor_ = platform::colors::Lime;
  platform::Font Font_;
  int Steps_ = 5;
  int SubSteps_ = 2;
  bool DrawLine_ = true;
  std::string ValueFormat_ = "##0";
  bool PosLeftTop_ = false;
};

}  // namespace controls
