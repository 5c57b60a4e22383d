#pragma once
// Bevel and LED painters of the controls: the graded frame of the bit
// buttons, the shaded bevel of knobs and sliders (flat or round), and the
// shape and colours of an LED.

#include "controls/IcDraw.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Event.h"

namespace controls {

// The graded frame of the bit buttons.
class TIcBtnBevel {
 public:
  TIcBtnBevel() = default;
  TIcBtnBevel(const TIcBtnBevel&) = delete;
  TIcBtnBevel& operator=(const TIcBtnBevel&) = delete;

  Colour ShadowColFrom() const { return ShadowColFrom_; }
  Colour ShadowColTo() const { return ShadowColTo_; }
  Colour HighlightColFrom() const { return HighlightColFrom_; }
  Colour HighlightColTo() const { return HighlightColTo_; }
  int Width() const { return Width_; }
  void setShadowColFrom(Colour c);
  void setShadowColTo(Colour c);
  void setHighlightColFrom(Colour c);
  void setHighlightColTo(Colour c);
  // Values below 0 are ignored.
  void setWidth(int w);

  // With `fill` the rectangle is first filled in `colour`; then Width
  // one-pixel rings, raised or lowered; `r` shrinks by 1 per ring.
  void PaintBevel(Canvas& canvas, Rect& r, Colour colour, bool fill, bool raised) const;

  platform::Event<TIcBtnBevel&> OnChange;

 private:
  void Change() { platform::Fire(OnChange, *this); }

  Colour ShadowColFrom_ = platform::colors::Black;
  Colour ShadowColTo_ = platform::colors::Gray;
  Colour HighlightColFrom_ = 0xD2D2D2;
  Colour HighlightColTo_ = platform::colors::White;
  int Width_ = 2;
};

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelLine { blNone, blOuter, blInner, blBoth };

// The shaded bevel of knobs and sliders. Every setter stores the value and
// runs Change (also when the value is unchanged).
class TIcSBevel {
 public:
  TIcSBevel();
  TIcSBevel(const TIcSBevel&) = delete;
  TIcSBevel& operator=(const TIcSBevel&) = delete;

  TBevelStyle Style() const { return Style_; }
  int Spacing() const { return Spacing_; }
  TBevelLine BevelLine() const { return BevelLine_; }
  int Width() const { return Width_; }
  Colour Color() const { return Color_; }
  Colour ColorShadowFrom() const { return ColorShadowFrom_; }
  Colour ColorShadowTo() const { return ColorShadowTo_; }
  Colour ColorHighLightFrom() const { return ColorHighLightFrom_; }
  Colour ColorHighLightTo() const { return ColorHighLightTo_; }
  Colour PenColor() const { return PenColor_; }
  bool isRound() const { return isRound_; }
  // Spacing + Width, + 1 for an outer or an inner line, + 2 for both.
  int TotalWidth() const { return TotalWidth_; }

  void setStyle(TBevelStyle s);
  void setSpacing(int n);
  void setBevelLine(TBevelLine l);
  // Values below 0 are not stored (Change still runs).
  void setWidth(int w);
  void setColor(Colour c);
  void setColorShadowFrom(Colour c);
  void setColorShadowTo(Colour c);
  void setColorHighLightFrom(Colour c);
  void setColorHighLightTo(Colour c);
  void setPenColor(Colour c);
  // Round (knob) bevel; the sphere is made when set.
  void setIsRound(bool on);

  // The gradient over the face inside the bevel; its change runs Change.
  TIcGradSettings SurfaceGrad;
  // The sphere of a round bevel (30 x 30), made by the first Change of a
  // round bevel.
  const platform::Bitmap& RoundBmp() const { return RoundBmp_; }
  bool RoundBmpCreated() const { return RoundBmpCreated_; }

  void PaintGradBevel(Canvas& canvas, Rect& r, Colour colour, bool fill, bool raised) const;
  // On return `r` is the content area inside the whole border.
  void PaintFilledBevel(Canvas& canvas, Rect& r) const;
  // The round knob; dx, dy: the canvas's offset in its window. Nothing is
  // drawn (and `r` stays) when `r` is narrower than 5 pixels, the bevel is
  // not round, or it has no sphere yet.
  void PaintRoundBevel(Canvas& canvas, Rect& r, int dy, int dx) const;

  platform::Event<TIcSBevel&> OnChange;

  void Change();

 private:
  TBevelStyle Style_ = bsRaised;
  int Spacing_ = 5;
  TBevelLine BevelLine_ = blNone;
  int Width_ = 2;
  Colour Color_ = platform::colors::Silver;
  Colour ColorShadowFrom_ = platform::colors::Gray;
  Colour ColorShadowTo_ = platform::colors::Gray;
  Colour ColorHighLightFrom_ = platform::colors::White;
  Colour ColorHighLightTo_ = platform::colors::White;
  Colour PenColor_ = platform::colors::Black;
  platform::Bitmap RoundBmp_;
  bool RoundBmpCreated_ = false;
  bool isRound_ = false;
  int TotalWidth_ = 0;
};

enum TLEDShape { sRound, sArrowLeft, sArrowRight, sArrowUp, sArrowDown, sRectangle };

// Shape and colours of an LED; `rect` is set by the owner's layout.
class TLED {
 public:
  TLED() = default;
  TLED(const TLED&) = delete;
  TLED& operator=(const TLED&) = delete;

  TLEDShape Shape() const { return Shape_; }
  Colour ColorOn() const { return ColorOn_; }
  Colour ColorOff() const { return ColorOff_; }
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  void setShape(TLEDShape s);
  void setColorOn(Colour c);
  void setColorOff(Colour c);
  // Only 4..30 accepted.
  void setWidth(int w);
  void setHeight(int h);

  Rect rect;

  // IcDrawLED in ColorOn or ColorOff with a grey outline.
  void Draw(Canvas& canvas, bool lit) const;

  platform::Event<TLED&> OnChange;

 private:
  void Changed() { platform::Fire(OnChange, *this); }

  TLEDShape Shape_ = sRound;
  Colour ColorOn_ = platform::colors::Lime;
  Colour ColorOff_ = platform::colors::Silver;
  int Width_ = 13;
  int Height_ = 13;
};

void IcDrawLED(Canvas& canvas, const Rect& r, TLEDShape shape, Colour fill, Colour outline);

}  // namespace controls
