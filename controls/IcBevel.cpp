/*
 * Paints graded frames, flat and round bevels and LED shapes on a canvas, and holds the setters
 * that keep their settings consistent. Setters store a value and then notify through OnChange, and
 * the shaded bevel first brings its total width and sphere bitmap up to date. Paint methods take
 * the rectangle by reference and shrink it as they consume border, so the caller continues with
 * what is left inside. The round bevel depends on the sphere that Change makes, so Change has to
 * run with the round flag set before it can paint.
 */
#include "controls/IcBevel.h"

#include "platform/gui/Region.h"

namespace controls {

using platform::BrushStyle;
using platform::PenStyle;
namespace colors = platform::colors;

namespace {

void SetPen(Canvas& c, Colour colour, int width = 1) {
  c.pen().setStyle(PenStyle::Solid);
  c.pen().setWidth(width);
  c.pen().setColor(colour);
}

// The style is set along with the colour because several painters here leave the brush on Clear,
// which would otherwise make the next fill invisible.
void SetBrush(Canvas& c, Colour colour) {
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(colour);
}

// Shared by both bevel classes: optional fill, then W graded one-pixel rings.
void GradedBevel(Canvas& canvas, Rect& r, Colour colour, bool fill, bool raised, int W, Colour shadowFrom,
                 Colour shadowTo, Colour highFrom, Colour highTo) {
  // Pen and brush share the colour, so the filled rectangle shows no separate outline.
  if (fill) {
    SetPen(canvas, colour);
    SetBrush(canvas, colour);
    canvas.rectangle(r);
  }
  // A lowered frame swaps the highlight and shadow pairs between the sides and also passes each
  // pair's ends in reverse, so its grading runs the other way. A width of 0 draws no ring.
  for (int i = 1; i <= W; ++i) {
    const Colour tl = raised ? IcCalcColor(highFrom, highTo, W, i) : IcCalcColor(shadowTo, shadowFrom, W, i);
    const Colour br = raised ? IcCalcColor(shadowFrom, shadowTo, W, i) : IcCalcColor(highTo, highFrom, W, i);
    canvas.frame3D(r, tl, br, 1);
  }
}

// Keeps the canvas's clip and puts it back when it goes out of scope.
class ClipKeeper {
 public:
  explicit ClipKeeper(Canvas& c) : c_(c), had_(c.hasClip()), region_(c.clipRegion()) {}
  ~ClipKeeper() {
    // Whether a clip existed is remembered separately, so a canvas that had none goes back to
    // unclipped instead of receiving a stored region.
    if (had_)
      c_.setClipRegion(region_);
    else
      c_.resetClip();
  }
  ClipKeeper(const ClipKeeper&) = delete;
  ClipKeeper& operator=(const ClipKeeper&) = delete;
  // The saved clip narrowed by `region`.
  void narrow(const platform::Region& region) {
    // Intersects with the saved clip, not the current one: a second call replaces the first
    // narrowing, and drawing cannot spill outside the caller's clip.
    c_.setClipRegion(had_ ? region_.intersected(region) : region);
  }

 private:
  Canvas& c_;
  bool had_;
  platform::Region region_;
};

}  // namespace

// ---- TIcBtnBevel

void TIcBtnBevel::setShadowColFrom(Colour c) {
  // An unchanged colour returns early, so OnChange fires for real changes alone; the other setters
  // of this class do the same.
  if (c == ShadowColFrom_) return;
  ShadowColFrom_ = c;
  Change();
}
void TIcBtnBevel::setShadowColTo(Colour c) {
  if (c == ShadowColTo_) return;
  ShadowColTo_ = c;
  Change();
}
void TIcBtnBevel::setHighlightColFrom(Colour c) {
  if (c == HighlightColFrom_) return;
  HighlightColFrom_ = c;
  Change();
}
void TIcBtnBevel::setHighlightColTo(Colour c) {
  if (c == HighlightColTo_) return;
  HighlightColTo_ = c;
  Change();
}
void TIcBtnBevel::setWidth(int w) {
  if (w < 0 || w == Width_) return;
  Width_ = w;
  Change();
}

void TIcBtnBevel::PaintBevel(Canvas& canvas, Rect& r, Colour colour, bool fill, bool raised) const {
  GradedBevel(canvas, r, colour, fill, raised, Width_, ShadowColFrom_, ShadowColTo_, HighlightColFrom_,
              HighlightColTo_);
}

// ---- TIcSBevel

TIcSBevel::TIcSBevel() {
  SurfaceGrad.setColorFrom(0xE2E2E2);
  SurfaceGrad.setColorTo(0x8F8F8F);
  SurfaceGrad.setStyle(gsHorizontal1);
  SurfaceGrad.setVisible(false);
  // Hooked up after the gradient's defaults are set, so those calls do not run Change during
  // construction. The lambda keeps this, which stays valid because the class cannot be copied.
  SurfaceGrad.OnChange = [this](TIcGradSettings&) { Change(); };
  TotalWidth_ = Spacing_ + Width_;
}

void TIcSBevel::Change() {
  // Recomputed before OnChange fires, so a listener doing layout reads the new width. With Spacing
  // 5, Width 2 and blBoth it is 5 + 2 + 2 = 9.
  TotalWidth_ = Spacing_ + Width_;
  if (BevelLine_ == blOuter || BevelLine_ == blInner) TotalWidth_ += 1;
  if (BevelLine_ == blBoth) TotalWidth_ += 2;
  if (isRound_) {
    // The sphere, lit from the upper left; made before the owner hears of
    // the change so that a repaint in OnChange already shows it.
    if (!RoundBmpCreated_) {
      RoundBmp_.setSize(30, 30);
      RoundBmpCreated_ = true;
    }
    // Redrawn on each Change of a round bevel because the shadow colours may have changed; the
    // bitmap itself is sized once.
    IcGradFill(RoundBmp_.canvas(), Rect(0, 0, 30, 30), ColorShadowFrom_, gsElliptic3, ColorShadowTo_);
  }
  platform::Fire(OnChange, *this);
}

void TIcSBevel::setStyle(TBevelStyle s) {
  Style_ = s;
  Change();
}
void TIcSBevel::setSpacing(int n) {
  Spacing_ = n;
  Change();
}
void TIcSBevel::setBevelLine(TBevelLine l) {
  BevelLine_ = l;
  Change();
}
void TIcSBevel::setWidth(int w) {
  if (w >= 0) Width_ = w;
  Change();
}
void TIcSBevel::setColor(Colour c) {
  Color_ = c;
  Change();
}
void TIcSBevel::setColorShadowFrom(Colour c) {
  ColorShadowFrom_ = c;
  Change();
}
void TIcSBevel::setColorShadowTo(Colour c) {
  ColorShadowTo_ = c;
  Change();
}
void TIcSBevel::setColorHighLightFrom(Colour c) {
  ColorHighLightFrom_ = c;
  Change();
}
void TIcSBevel::setColorHighLightTo(Colour c) {
  ColorHighLightTo_ = c;
  Change();
}
void TIcSBevel::setPenColor(Colour c) {
  PenColor_ = c;
  Change();
}
void TIcSBevel::setIsRound(bool on) {
  isRound_ = on;
  Change();
}

void TIcSBevel::PaintGradBevel(Canvas& canvas, Rect& r, Colour colour, bool fill, bool raised) const {
  GradedBevel(canvas, r, colour, fill, raised, Width_, ColorShadowFrom_, ColorShadowTo_, ColorHighLightFrom_,
              ColorHighLightTo_);
}

void TIcSBevel::PaintFilledBevel(Canvas& canvas, Rect& r) const {
  // Kept because r shrinks below, while the outer line must follow the original edge.
  const Rect given = r;
  SetBrush(canvas, Color_);
  canvas.fillRect(r);
  Rect inner = r;
  IcBorder(inner, TotalWidth_ - Spacing_);
  const bool outer = BevelLine_ == blOuter || BevelLine_ == blBoth;
  const bool innerLine = BevelLine_ == blInner || BevelLine_ == blBoth;
  if (outer) IcBorder(r, 1);
  PaintGradBevel(canvas, r, Color_, true, Style_ == bsRaised);
  // Painted after the bevel's own fill, which would cover it, and before the lines, whose clear
  // brush leaves the gradient visible.
  if (SurfaceGrad.Visible()) SurfaceGrad.Fill(canvas, inner);
  if (innerLine || outer) {
    SetPen(canvas, PenColor_);
    canvas.brush().setStyle(BrushStyle::Clear);
    if (innerLine) {
      canvas.rectangle(r);
      IcBorder(r, 1);
    }
    if (outer) canvas.rectangle(given);
  }
  IcBorder(r, Spacing_);
}

void TIcSBevel::PaintRoundBevel(Canvas& canvas, Rect& r, int dy, int dx) const {
  // The canvas's coordinates are the clip's coordinates here, so the
  // window offset (dx, dy) needs no correction.
  (void)dy;
  (void)dx;
  // The diameter comes from the width alone; the knob is a square placed at r's top left, whatever
  // r's height.
  const int d = r.width();
  if (d < 5 || !isRound_ || !RoundBmpCreated_) return;
  const bool outer = BevelLine_ == blOuter || BevelLine_ == blBoth;
  const bool innerLine = BevelLine_ == blInner || BevelLine_ == blBoth;

  platform::Bitmap work(d, d);
  Canvas& wc = work.canvas();
  // Mirroring on both axes moves the light from the upper left to the lower right, which makes the
  // knob look sunken.
  wc.stretchDraw(work.rect(), Style_ == bsLowered ? RoundBmp_.mirrored(true, true) : RoundBmp_);
  Rect wr = work.rect();
  IcBorder(wr, Width_);
  if (outer) {
    SetPen(wc, PenColor_);
    wc.brush().setStyle(BrushStyle::Clear);
    wc.ellipse(work.rect());
    IcBorder(wr, 1);
  }
  // Without a gradient the plain face goes into the bitmap. Its outline takes the face colour when
  // there is no inner line, so no edge shows.
  if (!SurfaceGrad.Visible()) {
    SetPen(wc, innerLine ? PenColor_ : Color_);
    SetBrush(wc, Color_);
    wc.ellipse(wr);
  }

  const Rect knob(r.left, r.top, r.left + d, r.top + d);
  {
    // The bitmap is square, so the elliptical clip keeps its corners from covering what surrounds
    // the knob. The block ends the clip before the next step.
    ClipKeeper keep(canvas);
    // The region covers the same pixels as the knob's outline.
    keep.narrow(platform::Region::ellipse(knob));
    canvas.draw(knob.left, knob.top, work);
  }
  if (SurfaceGrad.Visible()) {
    Rect g = knob;
    IcBorder(g, Width_);
    {
      // A second, smaller clip confines the gradient to the round face; it is released before the
      // inner line is drawn, so that outline is not cut.
      ClipKeeper keep(canvas);
      keep.narrow(platform::Region::ellipse(g));
      SurfaceGrad.Fill(canvas, g);
    }
    if (innerLine) {
      SetPen(canvas, PenColor_);
      canvas.brush().setStyle(BrushStyle::Clear);
      canvas.ellipse(g);
    }
  }
  // With Width 2, Spacing 5 and both lines, r shrinks by 9 on each side, matching TotalWidth.
  IcBorder(r, Width_ + Spacing_ + (outer ? 1 : 0) + (innerLine ? 1 : 0));
}

// ---- TLED

void TLED::setShape(TLEDShape s) {
  if (s == Shape_) return;
  Shape_ = s;
  Changed();
}
void TLED::setColorOn(Colour c) {
  if (c == ColorOn_) return;
  ColorOn_ = c;
  Changed();
}
void TLED::setColorOff(Colour c) {
  if (c == ColorOff_) return;
  ColorOff_ = c;
  Changed();
}
void TLED::setWidth(int w) {
  // An out-of-range size is ignored and not clamped, so the old one stays. Storing a size does not
  // touch rect, which is what Draw uses.
  if (w < 4 || w > 30 || w == Width_) return;
  Width_ = w;
  Changed();
}
void TLED::setHeight(int h) {
  if (h < 4 || h > 30 || h == Height_) return;
  Height_ = h;
  Changed();
}

void TLED::Draw(Canvas& canvas, bool lit) const {
  IcDrawLED(canvas, rect, Shape_, lit ? ColorOn_ : ColorOff_, colors::Gray);
}

void IcDrawLED(Canvas& canvas, const Rect& r, TLEDShape shape, Colour fill, Colour outline) {
  if (r.isEmpty()) return;
  const int w = r.width();
  const int hw = r.width() / 2, hh = r.height() / 2;
  SetPen(canvas, outline);
  SetBrush(canvas, fill);
  switch (shape) {
    case sRound: {
      canvas.ellipse(r);
      Rect h = r;
      // The highlight's inset depends on the width alone. A 13 by 13 LED is inset by 2, leaving 9
      // by 9; one 30 wide and 4 high is inset by 6, which leaves nothing, so the highlight is
      // skipped.
      IcBorder(h, w / 5);
      if (!h.isEmpty()) {
        SetPen(canvas, colors::White, w / 8);
        canvas.brush().setStyle(BrushStyle::Clear);
        canvas.arc(h, {h.left + h.width() / 2, h.top}, {h.left, h.top + h.height() / 2});
        SetPen(canvas, outline);
      }
      break;
    }
    case sArrowLeft:
      // Right and bottom lie one past the last pixel, hence the - 1. For a 13 by 13 rectangle at
      // 0, 0 the tip is at (0, 6) and the opposite edge at x = 12.
      canvas.polygon({{r.left, r.top + hh}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}});
      break;
    case sArrowRight:
      canvas.polygon({{r.left, r.top}, {r.right - 1, r.top + hh}, {r.left, r.bottom - 1}});
      break;
    case sArrowUp:
      canvas.polygon({{r.left + hw, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}});
      break;
    case sArrowDown:
      canvas.polygon({{r.left, r.top}, {r.right - 1, r.top}, {r.left + hw, r.bottom - 1}});
      break;
    case sRectangle:
      canvas.roundRect(r, 2, 2);
      break;
  }
}

}  // namespace controls
