/*
 * Draws a push or toggle button from a cached background, a face or bevel, a text and a glyph.
 * paint captures the background, adds the gradient and passes on to StatusChanged; StatusChanged
 * and Flash turn the state into four on/off choices for Draw, which composes the whole button.
 * Setters whose value does not affect the cache redraw through StatusChanged, while changes that
 * do affect it must go through invalidate so that paint rebuilds it.
 */
#include "controls/IcColBitBtn.h"

#include <QWidget>
#include <algorithm>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::BrushStyle;
using platform::RoundHalfEven;
namespace colors = platform::colors;

TIcColBitBtn::TIcColBitBtn(QWidget* parent) : TIcBinGControl(parent) {
  setSize(65, 33);
  textFont().setBold(true);
  ButtonBevel.setWidth(4);
  GradBtnFace.setColorFrom(0xF0F0F0);
  GradBtnFace.setColorTo(0x696969);
  GradBtnFace.setStyle(gsHorizontal1);
  GradBtnFace.setVisible(true);
  // Hooked up after the starting values are set, so that setting them does not call ParamChange.
  ButtonBevel.OnChange = [this](TIcBtnBevel&) { ParamChange(); };
  GradBtnFace.OnChange = [this](TIcGradSettings&) { ParamChange(); };
  // The base class starts as mIndicator, which ignores the mouse.
  SetMode(mButton);
}

TIcColBitBtn::~TIcColBitBtn() = default;

// Compares before storing, so setting the same value again costs no redraw. It suits only fields
// that Draw reads: the cached background is reused, not rebuilt.
template <class T>
void TIcColBitBtn::Store(T& field, const T& value) {
  if (field == value) return;
  field = value;
  StatusChanged();
}

void TIcColBitBtn::SetCheckedOptions(IcSet<TCheckedOption> o) {
  CheckedOptions_ = o;
  StatusChanged();
}

void TIcColBitBtn::SetGlyph(const platform::Bitmap& bmp) {
  Glyph_ = bmp;
  // An empty bitmap has no corner pixel to read; it also puts the image count back to 1, so
  // NumGlyph must be set again after a new strip is loaded.
  if (Glyph_.height() >= 1 && Glyph_.width() >= 1)
    Glyph_.setTransparentColor(Glyph_.pixel(0, Glyph_.height() - 1));
  else
    NumGlyph_ = 1;
  StatusChanged();
}

void TIcColBitBtn::SetNumGlyph(int n) {
  // Draw divides the strip's width by this count, so 0 must never be stored.
  if (n < 1) return;
  Store(NumGlyph_, n);
}

void TIcColBitBtn::SetColorOff(Colour c) {
  Store(ColorOff_, c);
}
void TIcColBitBtn::SetColorDisabled(Colour c) {
  Store(ColorDisabled_, c);
}
void TIcColBitBtn::SetColorOn(Colour c) {
  Store(ColorOn_, c);
}
void TIcColBitBtn::SetOffsetDown(int n) {
  Store(OffsetDown_, n);
}
void TIcColBitBtn::SetOffsetX(int n) {
  Store(OffsetX_, n);
}
void TIcColBitBtn::SetOffsetY(int n) {
  Store(OffsetY_, n);
}
void TIcColBitBtn::SetBeveled(bool on) {
  Store(Beveled_, on);
}
void TIcColBitBtn::SetFlat(bool on) {
  Store(Flat_, on);
}
void TIcColBitBtn::SetSpacing(int n) {
  Store(Spacing_, n);
}
void TIcColBitBtn::SetTextOn(const std::string& s) {
  Store(TextOn_, s);
}
void TIcColBitBtn::SetTextOff(const std::string& s) {
  Store(TextOff_, s);
}
void TIcColBitBtn::SetTextColOn(Colour c) {
  Store(TextColOn_, c);
}
void TIcColBitBtn::SetTextColOff(Colour c) {
  Store(TextColOff_, c);
}
void TIcColBitBtn::SetTextColDisabled(Colour c) {
  Store(TextColDisabled_, c);
}
void TIcColBitBtn::SetText3D(bool on) {
  Store(Text3D_, on);
}
void TIcColBitBtn::SetPosHorizontal(TPosH p) {
  Store(PosHorizontal_, p);
}
void TIcColBitBtn::SetPosVertical(TPosV p) {
  Store(PosVertical_, p);
}
void TIcColBitBtn::SetPosGlyph(TPos p) {
  Store(PosGlyph_, p);
}

void TIcColBitBtn::SetTransparent(bool on) {
  if (on == Transparent_) return;
  Transparent_ = on;
  // Transparent_ decides whether the gradient goes into the cached background, so a redraw from
  // the cache would show the old face.
  invalidate();
}

void TIcColBitBtn::ParamChange() {
  // The bevel's width sets the gradient's margin, so a bevel or gradient change needs the
  // background rebuilt.
  invalidate();
}
void TIcColBitBtn::EnabledChanged() {
  // Being disabled changes only colours and the glyph image, so the cached background still fits.
  StatusChanged();
}

void TIcColBitBtn::paint(Canvas&) {
  // The parent's background, with the gradient face drawn on it.
  platform::CaptureParentBackground(*this, BmpBackground);
  // The gradient is drawn into the cache once, so each state change or flash pulse restores it
  // with a plain copy.
  if (!Transparent_ && GradBtnFace.Visible() && !BmpBackground.empty()) {
    Rect face = clientRect();
    IcBorder(face, ButtonBevel.Width());
    GradBtnFace.Fill(BmpBackground.canvas(), face);
  }
  StatusChanged();
}

void TIcColBitBtn::StatusChanged() {
  if (!isShownFlag()) return;
  // The cached background may be out of date until the pending paint has run, and that paint calls
  // this method itself.
  if (paintPending()) {
    update();
    return;
  }
  const bool on = Checked();
  const IcSet<TCheckedOption> o = CheckedOptions_;
  // A part missing from CheckedOptions_ keeps its off look. With only coGlyph and coText set, a
  // checked button passes true, true, false, false, so the face and the text colour stay as they
  // were.
  Draw(on && o.has(coGlyph), on && o.has(coText), on && o.has(coBtnCol), on && o.has(coTextCol));
}

void TIcColBitBtn::Flash(bool lit) {
  if (!isShownFlag()) return;
  if (paintPending()) {
    update();
    return;
  }
  const bool on = Checked();
  const IcSet<TFlashOption> o = FlashOptions_;
  // Parts in FlashOptions_ follow the pulse and the others follow Checked(). With foText alone on
  // a checked button, a dark pulse passes true, false, true, true.
  Draw(o.has(foGlyph) ? lit : on, o.has(foText) ? lit : on, o.has(foBtnCol) ? lit : on,
       o.has(foTextCol) ? lit : on);
}

// Starts from the cached background, which wipes the previous look, then draws face, text and
// glyph in that order. When TextOff_ is empty, TextOn_ serves both states.
void TIcColBitBtn::Draw(bool glyphOn, bool textOn, bool faceOn, bool textColOn) {
  Canvas& c = canvas();
  const Rect client = clientRect();
  if (!BmpBackground.empty()) c.copyRect(client, BmpBackground, BmpBackground.rect());

  // 1. Content offset.
  const bool down = MouseIsDown() || (Checked() && CheckedOptions_.has(coBevel));
  // A pressed look moves glyph and text together: with no offsets and OffsetDown_ 1, both shift by
  // one pixel right and down.
  const int dx = OffsetX_ + (down ? OffsetDown_ : 0);
  const int dy = OffsetY_ + (down ? OffsetDown_ : 0);

  // 2.-3. Face and frame.
  const bool enabled = isEnabled();
  const Colour face = !enabled ? ColorDisabled_ : faceOn ? ColorOn_ : ColorOff_;
  // A visible gradient is already in the background, and a plain fill would cover it, so ColorOn_
  // and ColorOff_ fill the face only when the gradient is hidden.
  const bool fillFace = !Transparent_ && !GradBtnFace.Visible();
  // Flat_ overrides Beveled_: a flat button has a bevel only while the mouse is over it.
  const bool bevel = (Beveled_ && !Flat_) || (Flat_ && MouseInControl_);
  if (bevel) {
    // With coBevel a checked button stays pressed after the release; without it the look lasts
    // only while the mouse is held.
    const bool pressed = CheckedOptions_.has(coBevel) ? (Checked() || MouseIsDown()) : MouseIsDown();
    Rect r = client;
    ButtonBevel.PaintBevel(c, r, face, fillFace, !pressed);
  } else if (fillFace) {
    c.brush().setStyle(BrushStyle::Solid);
    c.brush().setColor(face);
    c.fillRect(client);
  }

  // 4. Content size.
  c.font() = textFont();
  // The wider of the two texts sets the width, so the glyph does not jump when the text switches.
  const int Tw = std::max(c.textWidth(TextOn_), c.textWidth(TextOff_));
  // Only 85 percent of the font height counts, so a height of 16 gives 13.6, rounded to 14.
  const int Th = RoundHalfEven(c.textHeight(TextOn_) * 0.85);
  const bool hasGlyph = !Glyph_.empty();
  // A strip 48 wide with 3 images gives 16. A strip with fewer pixels than images gives 0, and no
  // glyph is drawn.
  const int Gw = hasGlyph ? Glyph_.width() / NumGlyph_ : 0;
  const int Gh = hasGlyph ? Glyph_.height() : 0;
  const int gap = (!hasGlyph || Tw == 0) ? 0 : Spacing_;
  const bool sideBySide = PosGlyph_ == pLeft || PosGlyph_ == pRight;
  // With a 16 by 16 glyph, a text 30 by 14 and gap 4, side by side needs 50 by 16 and stacked
  // needs 30 by 34.
  const int cw = sideBySide ? Gw + gap + Tw : std::max(Gw, Tw);
  const int ch = sideBySide ? std::max(Gh, Th) : Gh + gap + Th;

  // 5. Content centre.
  const int x = PosHorizontal_ == phLeft    ? client.left + cw / 2
                : PosHorizontal_ == phRight ? client.right - cw / 2
                                            : client.left + client.width() / 2;
  const int y = PosVertical_ == pvTop      ? client.top + ch / 2
                : PosVertical_ == pvBottom ? client.bottom - ch / 2
                                           : client.top + client.height() / 2;

  // 6. Glyph corner and text anchor.
  int gx = 0, gy = 0, tx = 0, ty = 0, anchor = toMidLeft;
  // Splits the content box round its centre. For that 50 by 16 content centred in 65 by 33, the
  // centre is 32, 16: pLeft puts the glyph at 7, 8 and the text at x 27, while pRight puts the
  // glyph at x 41 and ends the text at 37.
  switch (PosGlyph_) {
    case pLeft:
      gx = x - cw / 2;
      gy = y - Gh / 2;
      tx = gx + Gw + gap;
      ty = y;
      anchor = toMidLeft;
      break;
    case pRight:
      gx = x + cw / 2 - Gw;
      gy = y - Gh / 2;
      tx = gx - gap;
      ty = y;
      anchor = toMidRight;
      break;
    case pTop:
      gx = x - Gw / 2;
      gy = y - ch / 2;
      tx = x;
      ty = gy + Gh + gap;
      anchor = toTopCenter;
      break;
    case pBottom:
      gx = x - Gw / 2;
      gy = y + ch / 2 - Gh;
      tx = x;
      ty = gy - gap;
      anchor = toBotCenter;
      break;
  }
  gx += dx;
  gy += dy;
  tx += dx;
  ty += dy;

  // 7. Text.
  const std::string& text = (textOn || TextOff_.empty()) ? TextOn_ : TextOff_;
  const Colour textColour = !enabled ? TextColDisabled_ : textColOn ? TextColOn_ : TextColOff_;
  c.brush().setStyle(BrushStyle::Clear);
  IcTextOut3D(c, tx, ty, Text3D_, anchor, text, ButtonBevel.HighlightColTo(), ButtonBevel.ShadowColTo(),
              textColour);

  // 8. Glyph.
  if (hasGlyph && Gw > 0) {
    // The disabled image comes before the checked one, and a strip too short for the wanted image
    // falls back to image 0: a checked button with two images shows the normal one.
    const int index = NumGlyph_ < 2 ? 0 : !enabled ? 1 : (glyphOn && NumGlyph_ >= 3) ? 2 : 0;
    c.drawTransparent(Rect::fromSize(gx, gy, Gw, Gh), Glyph_, Rect::fromSize(index * Gw, 0, Gw, Gh),
                      Glyph_.transparentColor());
  }
  drawNow();
}

void TIcColBitBtn::MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) {
  // Read first, because the base method clears it. It is false when the press was ignored, as in
  // mIndicator mode, and then nothing needs redrawing.
  const bool wasDown = MouseIsDown();
  TIcBinGControl::MouseUp(button, shift, x, y);
  // The push button redraws itself; a switch drops its pressed look too.
  if (wasDown && Mode() != mButton) StatusChanged();
}

void TIcColBitBtn::MouseEnter() {
  // While a widget grabs the mouse, as during a drag, the button shows no hover look.
  if (!Flat_ || !isEnabled() || QWidget::mouseGrabber()) return;
  MouseInControl_ = true;
  StatusChanged();
}

void TIcColBitBtn::MouseLeave() {
  // The grabber is not checked here, so a hover look can also end during a grab.
  if (!Flat_ || !isEnabled()) return;
  MouseInControl_ = false;
  StatusChanged();
}

}  // namespace controls
