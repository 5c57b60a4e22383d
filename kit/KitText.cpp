/*
 * Measures and draws captions with 3D effects and rotation, alone or beside a glyph and an arrow,
 * paints button faces, turns colours and fonts into strings and back, places windows, and handles
 * Alt-key accelerators. KitDrawTextCalcExt finds the size of a caption and, for an fx caption,
 * also stores in it the offset that KitDrawTextExt reads later, so a rotated caption must be
 * measured before it is drawn. KitDrawTextAndGlyphExt does both in that order. An accelerator hook
 * arms a window shortcut from the caption, and the dispatcher then offers the key to the hooks
 * sharing it.
 */
#include "kit/KitText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "kit/KitDrawState.h"
#include "platform/gui/Edge.h"

namespace kit {

using platform::BrushStyle;
using platform::PenStyle;
using TDS = TKitThreeDStyle;

namespace {

constexpr double kPi = 3.14159265358979323846;

// IsFx must be tested before the cast to TKitFxCaption. A null caption and an angle of 0 both
// count as not rotated and take the ordinary text path.
bool Rotating(const TKit3DCaption* c) {
  return c && c->IsFx() && static_cast<const TKitFxCaption*>(c)->Angle() != 0;
}

// How far a caption's effect reaches right and down.
int Depth(const TKit3DCaption* c) {
  if (!c) return 0;
  switch (c->Style()) {
    case TDS::tdSunken:
    case TDS::tdRaised:
      return c->LightDepth();
    case TDS::tdSunkenShadow:
    case TDS::tdRaisedShadow:
    case TDS::tdPColorSunken:
    case TDS::tdPColorRaised:
      // The light and shadow layers lie one beyond the other in these styles, so their depths add
      // up: light 1 and shadow 2 reach 3 pixels.
      return c->LightDepth() + c->ShadowDepth();
    case TDS::tdShadow:
    case TDS::tdOutline:
    case TDS::tdExtrude:
    case TDS::tdExtrudeEnh:
      return c->ShadowDepth();
    case TDS::tdNone:
      break;
  }
  return 0;
}

// Sets the extra character spacing of a canvas for the length of a scope and puts the former value
// back at its end. An extra of 0 leaves the current spacing in force instead of clearing it.
class CharExtra {
 public:
  CharExtra(Canvas& c, int extra) : c_(c), old_(c.textCharacterExtra()) {
    if (extra != 0) c.setTextCharacterExtra(extra);
  }
  ~CharExtra() { c_.setTextCharacterExtra(old_); }
  CharExtra(const CharExtra&) = delete;
  CharExtra& operator=(const CharExtra&) = delete;

 private:
  Canvas& c_;
  int old_;
};

// TextThroughBitmap draws with a QPainter of its own, so the canvas's character spacing has to
// travel inside the font.
QFont QtFont(const Canvas& c) {
  QFont f = c.font().toQFont();
  if (c.textCharacterExtra() != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, c.textCharacterExtra());
  return f;
}

// Text drawn through a temporary bitmap: rotated by `angle` degrees about
// its top-left corner (x, y), or (outline) only the outline of the glyphs
// stroked `penWidth` pixels wide.
void TextThroughBitmap(Canvas& c, int x, int y, const std::string& text, Colour colour, int angle,
                       int penWidth) {
  const QFont f = QtFont(c);
  const QFontMetrics fm(f);
  const QString s = QString::fromStdString(text);
  const int w = fm.horizontalAdvance(s), h = fm.height();
  // No point of the text lies farther from its corner than the diagonal, which is at most w + h.
  // Text of 100 by 20 with no outline gives m = 122 and a bitmap 244 wide, with the corner at its
  // centre.
  const int m = w + h + penWidth + 2;  // room for any rotation
  Bitmap work(2 * m, 2 * m);
  const Colour rgb = platform::ResolveRgb(colour);
  // Flipping the lowest bit of each channel gives a background that always differs from the text
  // colour, so no text pixel is taken for background.
  const Colour key = rgb ^ 0x010101;
  work.canvas().brush().setColor(key);
  work.canvas().fillRect(work.rect());
  {
    QPainter p(&work.image());
    // Smoothed edges would mix text and key colour into pixels equal to neither, and these would
    // remain as a fringe after the transparent copy.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.translate(m, m);
    // QPainter turns clockwise for positive angles, so the sign is changed to make a caption's
    // angle run counterclockwise.
    p.rotate(-angle);
    if (penWidth > 0) {
      QPainterPath path;
      // Text is placed by its baseline; moving it down by the ascent puts its top at the centre of
      // rotation.
      path.addText(0, fm.ascent(), f, s);
      QPen pen(platform::ToQColor(colour));
      pen.setWidth(penWidth);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    } else {
      p.setFont(f);
      p.setPen(platform::ToQColor(colour));
      p.drawText(0, fm.ascent(), s);
    }
  }
  // Starting m to the left and above puts the bitmap's centre, where the text's corner lies,
  // exactly on (x, y).
  c.drawTransparent(Rect::fromSize(x - m, y - m, 2 * m, 2 * m), work, work.rect(), key);
}

}  // namespace

// ---- Placement

Rect KitAlignTextRect(TKitAlignment Alignment, const std::string& Text, TKit3DCaption* Caption3D,
                      const Rect& R, const Font& F, bool MultiLine, bool ShowAccel, unsigned Format) {
  // m goes in as the space in which multi-line text may wrap and comes back as the measured size,
  // which is then aligned within R.
  Rect m(R.left, R.top, R.right - 1, R.bottom);
  KitDrawTextCalc(Text, Caption3D, m, F, MultiLine, ShowAccel, 0, Format);
  return KitAlignRect(Alignment, m, R);
}

// ---- Measuring

void KitDrawTextCalcExt(Canvas& c, const std::string& Text, TKit3DCaption* Caption3D, Rect& R, bool MultiLine,
                        bool ShowAccel, int Border, unsigned Format) {
  const CharExtra tracing(c, Caption3D ? Caption3D->Tracing() : 0);
  const int depth = Depth(Caption3D);
  if (!Rotating(Caption3D)) {
    // Clears the offset a former rotated measurement may have left; otherwise the upright text
    // would be drawn displaced.
    if (Caption3D && Caption3D->IsFx()) static_cast<TKitFxCaption*>(Caption3D)->SetPosXY(0, 0);
    // An empty text, or a lone accelerator mark, is measured as a blank so that it still gets the
    // height of a line.
    const std::string s = (Text.empty() || (Text == "&" && ShowAccel)) ? std::string(" ") : Text;
    unsigned flags = Format | platform::DT_CALCRECT | platform::DT_EXPANDTABS;
    // With word breaks the incoming width of R is the limit at which lines wrap, so the caller
    // must set it beforehand.
    if (MultiLine) flags |= platform::DT_WORDBREAK;
    if (!ShowAccel) flags |= platform::DT_NOPREFIX;
    platform::DrawTextEx(c, s, R, flags);
    R.right += depth;
    R.bottom += depth;
  } else {
    auto* fx = static_cast<TKitFxCaption*>(Caption3D);
    const platform::Size size = c.textExtent(Text);
    const int w = size.width, h = size.height;
    // Rotated text starts from a fresh rectangle: the incoming R is dropped, and MultiLine,
    // ShowAccel and Format play no part.
    R = Rect(0, 0, w + depth, h + depth);
    KitCalcRotRect(R, fx->Angle());
    // Half the reach of the effect less one, by which the text moves up and left so that the text
    // together with its layers sits in the middle. Light 2 and shadow 4 give 6 / 2 - 1 = 2.
    int d = 0;
    switch (fx->Style()) {
      case TDS::tdSunken:
      case TDS::tdRaised:
        d = fx->LightDepth() / 2 - 1;
        break;
      case TDS::tdSunkenShadow:
      case TDS::tdRaisedShadow:
      case TDS::tdPColorSunken:
      case TDS::tdPColorRaised:
        d = (fx->LightDepth() + fx->ShadowDepth()) / 2 - 1;
        break;
      case TDS::tdShadow:
      case TDS::tdExtrude:
      case TDS::tdExtrudeEnh:
        d = fx->ShadowDepth() / 2 - 1;
        break;
      default:
        break;
    }
    // A depth of 0 or 1 would give -1 above and push the text the wrong way.
    d = std::max(d, 0);
    const double a = fx->Angle() * kPi / 180.0;
    const double cx = (R.left + R.right) / 2.0, cy = (R.top + R.bottom) / 2.0;
    const int w2 = w / 2, h2 = h / 2;
    // Finds where the text's top-left corner must lie for its middle to fall on the middle of R
    // after turning. At 90 degrees, with w 100 and h 20, the corner lies 10 left of the centre and
    // 50 below it, so the text reads upward; d is then taken off both coordinates.
    fx->SetPosXY(platform::RoundHalfEven(cx - w2 * std::cos(a) - h2 * std::sin(a)) - d,
                 platform::RoundHalfEven(cy + w2 * std::sin(a) - h2 * std::cos(a)) - d);
  }
  // Both branches end here, so even a Border of 0 adds two pixels to the width and the height.
  R.right += (Border + 1) * 2;
  R.bottom += (Border + 1) * 2;
}

void KitDrawTextCalc(const std::string& Text, TKit3DCaption* Caption3D, Rect& R, const Font& F,
                     bool MultiLine, bool ShowAccel, int Border, unsigned Format) {
  // Measuring needs a canvas but no drawing surface, so a bitmap of one pixel carrying the font is
  // enough.
  Bitmap screen(1, 1);
  screen.canvas().font() = F;
  KitDrawTextCalcExt(screen.canvas(), Text, Caption3D, R, MultiLine, ShowAccel, Border, Format);
}

int KitGet3DTextHeight(const TKit3DCaption* Caption3D, const Font& F) {
  Bitmap screen(1, 1);
  screen.canvas().font() = F;
  int extra = 0;
  if (Caption3D) {
    switch (Caption3D->Style()) {
      case TDS::tdOutline:
      case TDS::tdExtrude:
      case TDS::tdExtrudeEnh:
        break;  // these add nothing to the height
      default:
        extra = Depth(Caption3D);
    }
  }
  // The height of one line, whatever the caption holds; wrapped lines are not counted.
  return screen.canvas().textHeight("W") + extra;
}

bool KitIsTrueTypeFont(const Font& F) {
  // Looks at the family name alone, so bold, italic and size have no influence on the answer.
  return QFontDatabase::isSmoothlyScalable(F.toQFont().family());
}

bool KitIsTrueTypeFontCheck(const Canvas& c) {
  return KitIsTrueTypeFont(c.font());
}

// ---- 3D captions

void KitDrawTextExt(Canvas& c, const std::string& Text, TKit3DCaption* Cap, const Rect& R, unsigned Format,
                    TKitDrawTextStyles Styles, const Rect* ClipRect) {
  if (Text.empty() || R.isEmpty()) return;
  // Without a caption object there is no effect to apply: Styles and ClipRect are ignored and the
  // text is drawn plainly with the given Format.
  if (!Cap) {
    Rect r = R;
    platform::DrawTextEx(c, Text, r, Format);
    return;
  }
  const KitCanvasState keep(c);
  const bool rotated = Rotating(Cap);
  Rect start = R;
  if (Cap->IsFx()) {
    const auto* fx = static_cast<const TKitFxCaption*>(Cap);
    // The offset was stored by the last KitDrawTextCalcExt on this caption.
    start = start.offset(fx->PosX(), fx->PosY());
  }
  if (Styles.Has(TKitDrawTextStyle::dtClip)) c.setClipRect(ClipRect ? *ClipRect : R);

  TDS style = Cap->Style();
  Colour face = c.font().color();
  // A caption whose disabled style is dsNone looks the same in both states, so it counts as
  // enabled here.
  const bool enabled =
      Styles.Has(TKitDrawTextStyle::dtEnabled) || Cap->DisabledStyle() == TKitDisabledStyle::dsNone;
  if (enabled) {
    // These two styles take the face from the brush, so its colour must be read before the brush
    // is cleared further down.
    if (style == TDS::tdPColorSunken || style == TDS::tdPColorRaised) face = c.brush().color();
  } else {
    face = platform::colors::GrayText;
    // Only these cases switch to the sunken look; otherwise a disabled caption keeps its own style
    // with a grey face.
    if (Cap->DisabledStyle() == TKitDisabledStyle::ds3d ||
        (Cap->DisabledStyle() == TKitDisabledStyle::dsAuto && Styles.Has(TKitDrawTextStyle::dt3DDisabled)))
      style = TDS::tdSunken;
  }
  const int angle = rotated ? static_cast<const TKitFxCaption*>(Cap)->Angle() : 0;
  const CharExtra tracing(c, Cap->Tracing());
  const Colour oldFontColour = c.font().color();
  c.brush().setStyle(BrushStyle::Clear);

  const int LD = Cap->LightDepth(), SD = Cap->ShadowDepth();
  // The sum of the shifts the layers will make, taken off the right edge so that a shifted layer
  // still ends inside the rectangle. For tdSunken with light 2 in a span of 0 to 100, the face
  // occupies 0 to 98 and the light layer 2 to 100.
  int takeIn = 0;
  switch (style) {
    case TDS::tdSunken:
    case TDS::tdRaised:
      takeIn = LD;
      break;
    case TDS::tdSunkenShadow:
    case TDS::tdPColorSunken:
    case TDS::tdRaisedShadow:
    case TDS::tdPColorRaised:
      takeIn = LD + SD;
      break;
    case TDS::tdShadow:
      takeIn = SD;
      break;
    default:
      break;
  }
  Rect current(start.left, start.top, start.right - takeIn, start.bottom);
  // Moves on from the previous layer and draws the text there in one colour. The shifts add up, so
  // each dx and dy counts from the last layer and not from the start, and the calls cannot be
  // reordered freely.
  const auto layer = [&](int dx, int dy, Colour colour) {
    current = current.offset(dx, dy);
    if (rotated) {
      // Rotated layers go through the bitmap, where Format has no effect.
      TextThroughBitmap(c, current.left, current.top, Text, colour, angle, 0);
      return;
    }
    c.font().setColor(colour);
    // DrawTextEx can write to the rectangle it is given, so it gets a copy and current keeps its
    // place for the next layer.
    Rect r = current;
    platform::DrawTextEx(c, Text, r, Format);
  };
  const Colour light = Cap->LightColor(), shadow = Cap->ShadowColor();
  switch (style) {
    case TDS::tdNone:
      layer(0, 0, face);
      break;
    case TDS::tdSunken:
      // Light first at LD, then the face back at the starting point, partly covering it.
      layer(LD, LD, light);
      layer(-LD, -LD, face);
      break;
    case TDS::tdRaised:
      layer(0, 0, light);
      layer(LD, LD, face);
      break;
    case TDS::tdSunkenShadow:
    case TDS::tdPColorSunken:
      // With light 1 and shadow 2 the shadow lies at 0, the light at 3 and the face at 2.
      layer(0, 0, shadow);
      layer(LD + SD, LD + SD, light);
      layer(-LD, -LD, face);
      break;
    case TDS::tdRaisedShadow:
    case TDS::tdPColorRaised:
      // With light 1 and shadow 2 the shadow lies at 3, the light back at 0 and the face at 1.
      layer(LD + SD, LD + SD, shadow);
      layer(-LD - SD, -LD - SD, light);
      layer(LD, LD, face);
      break;
    case TDS::tdShadow:
      layer(SD, SD, shadow);
      layer(-SD, -SD, face);
      break;
    case TDS::tdOutline:
      // Half the pen width is added because a stroke spreads to both sides of the glyph edge. The
      // width is at least 1, since 0 makes TextThroughBitmap draw filled text.
      TextThroughBitmap(c, current.left + SD / 2, current.top + SD / 2, Text, face, angle, std::max(SD, 1));
      break;
    case TDS::tdExtrude:
    case TDS::tdExtrudeEnh: {
      // The layers start at the far end of the extrusion and walk diagonally one pixel at a time
      // towards the face, which is drawn last. With SD 3 and toBottomRight they lie at 4, 3 and 2
      // on both axes, and the face at 1.
      int sx = 0, sy = 0, stepX = 1, stepY = 1;
      switch (Cap->Orientation()) {
        case TKitThreeDOrientation::toBottomLeft:
          sy = SD + 1;
          stepY = -1;
          break;
        case TKitThreeDOrientation::toBottomRight:
          sx = SD + 1;
          sy = SD + 1;
          stepX = -1;
          stepY = -1;
          break;
        case TKitThreeDOrientation::toTopLeft:
          break;
        case TKitThreeDOrientation::toTopRight:
          sx = SD + 1;
          stepX = -1;
          break;
      }
      // For tdExtrudeEnh the colour index falls from SD - 1 in the rearmost layer to 0 in the one
      // next to the face.
      layer(sx, sy, style == TDS::tdExtrude ? shadow : KitGradientGetColor(shadow, light, SD - 1, SD));
      for (int k = SD - 1; k >= 1; --k)
        layer(stepX, stepY, style == TDS::tdExtrude ? shadow : KitGradientGetColor(shadow, light, k - 1, SD));
      layer(stepX, stepY, face);
      break;
    }
  }
  // The layers have changed the font colour, so the caller's is put back.
  c.font().setColor(oldFontColour);
}

// ---- Text and glyph

namespace {
Rect Union(const Rect& a, const Rect& b) {
  // An empty rectangle is left out, so a missing text or glyph does not stretch the result towards
  // its own position.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
}
}  // namespace

// Lays out text and glyph as one block with its corner at (0, 0), moves the block into R, and then
// draws it unless dtCalculate is set. The returned rectangles are filled in either way, so a
// caller can ask for the layout first and paint later.
TKitTextGlyphRects KitDrawTextAndGlyphExt(Canvas& c, const std::string& Text, TKit3DCaption* Caption3D,
                                          const Rect& R, const TKitGlyphSource& Glyph, const Bitmap* Mask,
                                          const TKitGlyphTextLayout& Layout, bool MultiLine, bool ShowAccel,
                                          bool Transparent, TKitDrawTextStyles Styles, unsigned Format) {
  using TA = TKitTextArrange;
  int tw = 0, th = 0;
  if (!Text.empty()) {
    // The wrap width is that of R. For an fx caption this call also sets the offset which the
    // drawing below relies on.
    Rect m(0, 0, R.width(), R.height());
    KitDrawTextCalcExt(c, Text, Caption3D, m, MultiLine, ShowAccel, 0, Format);
    tw = m.width();
    th = m.height();
  }
  const bool hasGlyph = Glyph.present();
  const int gw = hasGlyph ? Glyph.SourceRect.width() : 0, gh = hasGlyph ? Glyph.SourceRect.height() : 0;
  // The gap is needed only when there is something on both sides of it.
  const int sp = (!Text.empty() && hasGlyph) ? Layout.Spacing() : 0;

  // The arrow strip of a button layout.
  const auto* button = Layout.IsButtonLayout() ? static_cast<const TKitButtonLayout*>(&Layout) : nullptr;
  const bool arrow = button && button->Arrow();
  // The arrow is taken as 2 * size - 1 wide: size 4 with an indent of 3 reserves 3 + 8 - 1 = 10
  // pixels.
  const int strip = arrow ? button->ArrowIndent() + 2 * button->ArrowSize() - 1 : 0;
  // Without an arrow this is only a filler value, so the tests of ap also have to check arrow.
  const TKitArrowPosition ap = arrow ? button->ArrowPosition() : TKitArrowPosition::apRightText;
  const bool onText = arrow && (ap == TKitArrowPosition::apRightText || ap == TKitArrowPosition::apLeftText);
  const bool onGlyph = arrow && !onText;
  // The strip widens whichever part the arrow belongs to, so the alignment below makes room for it
  // without a case of its own.
  const int tW = tw + (onText ? strip : 0), gW = gw + (onGlyph ? strip : 0);

  int bw = 0, bh = 0, tx = 0, ty = 0, gx = 0, gy = 0;
  const TA arrange = Layout.AlignText2Glyph();
  if (arrange == TA::taLeft || arrange == TA::taLeftTop || arrange == TA::taRight ||
      arrange == TA::taRightTop) {
    // Text and glyph stand side by side: widths add up, the larger height counts, and the lower
    // part is centred, except that the Top variants keep the glyph at the upper edge.
    bw = tW + sp + gW;
    bh = std::max(th, gh);
    ty = (bh - th) / 2;
    gy = (arrange == TA::taLeftTop || arrange == TA::taRightTop) ? 0 : (bh - gh) / 2;
    if (arrange == TA::taLeft || arrange == TA::taLeftTop)
      gx = tW + sp;
    else
      tx = gW + sp;
  } else {
    // Here the parts are stacked, so the heights add up and the larger width counts.
    bw = std::max(tW, gW);
    bh = th + sp + gh;
    tx = (bw - tW) / 2;
    gx = (arrange == TA::taTopLeft || arrange == TA::taBottomLeft) ? 0 : (bw - gW) / 2;
    if (arrange == TA::taTop || arrange == TA::taTopLeft)
      gy = th + sp;
    else
      ty = gh + sp;
  }
  // With dtAutoSize the block stays at the origin, because the caller wants its size and not a
  // place within R.
  if (!Styles.Has(TKitDrawTextStyle::dtAutoSize)) {
    const Rect block = KitAlignRect(Layout.Alignment(), Rect(0, 0, bw, bh), R);
    // The extra pixel moves the text into the middle of the two spare pixels that measuring adds
    // to each dimension.
    tx += block.left + 1;
    ty += block.top + 1;
    gx += block.left;
    gy += block.top;
  }
  // A left arrow stands before its owner, so the owner moves over by the strip; a right arrow uses
  // the room already left behind it.
  if (ap == TKitArrowPosition::apLeftText && arrow) tx += strip;
  if (ap == TKitArrowPosition::apLeftGlyph && arrow) gx += strip;
  Format |= platform::DT_WORDBREAK | platform::DT_EXPANDTABS;
  const int align = static_cast<int>(Layout.Alignment());
  // Wrapped lines must be aligned within the text rectangle too. The range check keeps the
  // alignment value within the nine table entries used here.
  if (MultiLine && align >= 0 && align <= 8) Format |= TKITALIGNFLAGS[align];
  // Offsets come after alignment, so they shift the parts from their aligned places and also show
  // in the returned rectangles.
  tx += Layout.OffsetX();
  ty += Layout.OffsetY();
  gx += Layout.OffsetX();
  gy += Layout.OffsetY();

  TKitTextGlyphRects out;
  out.TextRect = Rect::fromSize(tx, ty, tw, th);
  out.GlyphRect = Rect::fromSize(gx, gy, gw, gh);
  out.Whole = Union(out.TextRect, out.GlyphRect);

  if (!Styles.Has(TKitDrawTextStyle::dtCalculate)) {
    KitDrawTextExt(c, Text, Caption3D, out.TextRect, Format, Styles, nullptr);
    if (hasGlyph) {
      // The mask counts only for a transparent glyph, and there it takes precedence over the
      // glyph's transparent colour.
      if (!Transparent)
        KitBmpDrawExt(c, out.GlyphRect, *Glyph.Picture, Glyph.SourceRect, 0, 0, nullptr, nullptr);
      else if (!Mask)
        KitBmpDrawExt(c, out.GlyphRect, *Glyph.Picture, Glyph.SourceRect, KIT_BMP_TRANSPARENT,
                      Glyph.TransparentColor, nullptr, nullptr);
      else
        KitBmpDrawExt(c, out.GlyphRect, *Glyph.Picture, Glyph.SourceRect, KIT_BMP_MASK, 0, nullptr, Mask);
    }
    if (arrow) {
      const Rect& owner = onText ? out.TextRect : out.GlyphRect;
      const bool left = ap == TKitArrowPosition::apLeftText || ap == TKitArrowPosition::apLeftGlyph;
      // A left arrow begins a whole strip before its owner, which leaves the indent between them;
      // a right arrow starts one indent after it.
      const int x = left ? owner.left - strip : owner.right + button->ArrowIndent();
      const int y = owner.top + (owner.height() - button->ArrowSize()) / 2;
      KitDrawTriangle(c, x, y, button->ArrowSize(), button->ArrowColor(), true,
                      Styles.Has(TKitDrawTextStyle::dtEnabled));
    }
  }
  // The tests below run from weakest to strongest and the last match wins. Calculating forces the
  // combined rectangle and then widens it once more, so a Whole from 0 to 50 gives a focus
  // rectangle from -2 to 52.
  if (Styles.Has(TKitDrawTextStyle::dtCalculate)) Styles.Include(TKitDrawTextStyle::dtRectGlyphText);
  out.FocusRect = R.inflated(-1, -1);
  if (Styles.Has(TKitDrawTextStyle::dtRectText)) out.FocusRect = out.TextRect.inflated(1, 1);
  if (Styles.Has(TKitDrawTextStyle::dtRectGlyph)) out.FocusRect = out.GlyphRect;
  if (Styles.Has(TKitDrawTextStyle::dtRectGlyphText)) out.FocusRect = out.Whole.inflated(1, 1);
  if (Styles.Has(TKitDrawTextStyle::dtCalculate)) out.FocusRect = out.FocusRect.inflated(1, 1);
  return out;
}

TKitTextGlyphRects KitDrawTextAndGlyph(Canvas& c, const std::string& Text, TKit3DCaption* Caption3D,
                                       const Rect& R, const Bitmap* Glyph, const Bitmap* Mask,
                                       const TKitGlyphTextLayout& Layout, bool MultiLine, bool ShowAccel,
                                       bool Transparent, TKitDrawTextStyles Styles, unsigned Format) {
  TKitGlyphSource source;
  // A null or empty bitmap is not entered into the source, so it cannot give the layout an empty
  // picture to draw.
  if (Glyph && !Glyph->empty()) {
    source.Picture = Glyph;
    source.SourceRect = Glyph->rect();
    source.TransparentColor = Glyph->transparentColor();
  }
  return KitDrawTextAndGlyphExt(c, Text, Caption3D, R, source, Mask, Layout, MultiLine, ShowAccel,
                                Transparent, Styles, Format);
}

// ---- Button faces

bool KitDrawBtnIsFlat(TKitUserButtonStyle Style) {
  using S = TKitUserButtonStyle;
  // ubsAutoDetect is not resolved here but gives the same answer as ubsWin40, the style
  // KitDrawBtnFace uses for it: not flat.
  return Style == S::ubsVesperFlat || Style == S::ubsFlat || Style == S::ubsFlatUnColored ||
         Style == S::ubsNavigator || Style == S::ubsExplorer || Style == S::ubsExplorerColored;
}

// Paints the background, an optional outer frame, the edge of the style and the focus rectangle,
// in that order. R goes in as the bounds of the button and comes back as the area for its
// contents, so the caller must use the changed R for text and glyph. The result is true on every
// path.
bool KitDrawBtnFace(Canvas& c, bool MouseIsOver, Rect& R, TKitUserButtonStyle Style, TKitButtonState State,
                    unsigned Options, Colour Color) {
  using S = TKitUserButtonStyle;
  using B = TKitButtonState;
  using namespace platform;
  enum class Kind { Win31, Win40, Push, Flat, Vesper, Integrated };
  if (Style == S::ubsAutoDetect) Style = S::ubsWin40;  // the new-style controls are in use
  // Flat is the fallback for the styles not named below.
  Kind kind = Kind::Flat;
  if (Style == S::ubsVesper)
    kind = Kind::Vesper;
  else if (Style == S::ubsWin40)
    kind = (Options & KIT_BF_EDGES) ? Kind::Win40 : Kind::Push;
  else if (Style == S::ubsWin31)
    kind = Kind::Win31;
  else if (Style == S::ubsIntegrated)
    kind = Kind::Integrated;
  const bool pressed = State == B::bsOptionSet || State == B::bsDown || State == B::bsDropDownOpen ||
                       State == B::bsDisabledDown;
  const bool explorer = Style == S::ubsExplorer || Style == S::ubsExplorerColored;
  const KitCanvasState keep(c);
  const auto fill = [&](const Rect& r, Colour col) {
    c.brush().setStyle(BrushStyle::Solid);
    c.brush().setPattern(QImage());
    c.brush().setColor(col);
    c.fillRect(r);
  };
  const auto frame = [&](const Rect& r, Colour col) {
    c.brush().setStyle(BrushStyle::Solid);
    c.brush().setPattern(QImage());
    c.brush().setColor(col);
    c.frameRect(r);
  };
  // The explorer styles get no background, so what lies behind the button stays visible.
  if (!explorer) {
    // A button that stays down is filled with a pattern made from Color, unless it is flat and
    // under the mouse, where the plain colour is used.
    if (State == B::bsOptionSet && !(kind == Kind::Flat && MouseIsOver)) {
      c.brush().setPattern(KitApplication().GetBrushBitmap(Color).image());
      c.fillRect(R);
      c.brush().setPattern(QImage());
    } else {
      fill(R, Color);
    }
  }
  bool round = Style == S::ubsWin31 && (Options & KIT_BF_ROUNDCORNERS);
  // Draws a one-pixel frame and takes R in by one. A focused ubsWin31 button comes here twice, so
  // round is cleared after the first call and only the outermost corners are blanked.
  const auto outerFrame = [&] {
    Rect e = R;
    DrawEdge(c, e, BDR_SUNKENOUTER,
             BF_LEFT | BF_TOP | BF_SOFT | ((Options & KIT_BF_FILLMIDDLE) ? BF_MIDDLE : 0));
    e = R;
    DrawEdge(c, e, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
    if (round) {
      const Colour face = colors::BtnFace;
      c.setPixel(R.left, R.top, face);
      c.setPixel(R.right - 1, R.top, face);
      c.setPixel(R.left, R.bottom - 1, face);
      c.setPixel(R.right - 1, R.bottom - 1, face);
      round = false;
    }
    R = R.inflated(-1, -1);
  };
  if (!pressed && (Options & (KIT_BF_FOCUSED | KIT_BF_DEFAULT))) outerFrame();
  // Keeps the rectangle as it is after the outer frame. The focus rectangle and the returned area
  // are measured from it, so whatever the style does to R in between has no effect on them.
  const Rect face = R;
  if ((Style == S::ubsNavigator || Style == S::ubsVesperFlat) && (pressed || State == B::bsMouseOver)) {
    c.rectangle(R);
    R = R.inflated(-1, -1);
  }
  Rect e = R;
  switch (kind) {
    case Kind::Win31:
      outerFrame();
      e = R;
      if (!pressed) {
        // BF_ADJUST shrinks e after each edge, so the second, identical call draws inside the
        // first and the raised edge becomes two pixels wide.
        DrawEdge(c, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        DrawEdge(c, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      } else {
        DrawEdge(c, e, BDR_SUNKENINNER, BF_LEFT | BF_TOP | BF_ADJUST);
      }
      break;
    case Kind::Win40:
      if (!pressed)
        KitDrawStdFrame(c, e, TKitBorderStyle::lsRaisedspb, 0);
      else if (Options & KIT_BF_SUNKENEDGE)
        DrawEdge(c, e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      else
        KitDrawStdFrame(c, e, TKitBorderStyle::lsLowered, 0);
      break;
    case Kind::Push:
      if (!pressed) {
        if (Options & KIT_BF_FOCUSED) {
          DrawEdge(c, e, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST);
          DrawEdge(c, e, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
        } else {
          KitDrawStdFrame(c, e, TKitBorderStyle::lsRaisedspb, 0);
        }
      } else {
        frame(R, colors::Black);
        frame(R.inflated(-1, -1), 0x808080);
      }
      break;
    case Kind::Flat:
      if (pressed)
        DrawEdge(c, e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      else if (State == B::bsMouseOver)
        DrawEdge(c, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      else if (!explorer)
        fill(R, Color);
      break;
    case Kind::Vesper:
      frame(R, colors::Black);
      if (!pressed) {
        Rect in = R.inflated(-1, -1);
        DrawEdge(c, in, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      } else {
        // Grey lines along the inner top and left sides of the black frame make the button look
        // pressed in.
        fill(Rect(R.left + 1, R.top + 1, R.right - 1, R.top + 2), 0x808080);
        fill(Rect(R.left + 1, R.top + 1, R.left + 2, R.bottom - 1), 0x808080);
      }
      break;
    case Kind::Integrated:
      if (!pressed) {
        frame(R, colors::Black);
        // The next two fills paint over the top and left sides of the black frame, leaving black
        // only at the right and bottom. They stop one pixel short so that the corners there stay
        // black.
        fill(Rect(R.left, R.top, R.right - 1, R.top + 1), colors::BtnFace);
        fill(Rect(R.left, R.top, R.left + 1, R.bottom - 1), colors::BtnFace);
        const Rect in = R.inflated(-1, -1);
        frame(in, colors::White);
        // The same method one pixel further in: a white frame whose right and bottom sides are
        // then covered with grey.
        fill(Rect(in.right - 1, in.top, in.right, in.bottom), 0x808080);
        fill(Rect(in.left, in.bottom - 1, in.right, in.bottom), 0x808080);
      } else {
        frame(R, 0x808080);
      }
      break;
  }
  if (Options & KIT_BF_FOCUSED) {
    // One pixel deeper when pressed, to stay clear of the sunken edge.
    const int in = pressed ? 4 : 3;
    c.drawFocusRect(face.inflated(-in, -in));
  }
  // An unfocused push button spanning 0 to 100 returns 3 to 97. Pressed, it returns 4 to 98, so
  // that its contents move with the face.
  R = face.inflated(kind == Kind::Win31 ? -4 : -3, kind == Kind::Win31 ? -4 : -3);
  if (pressed) R = R.offset(1, 1);
  return true;
}

// ---- Fonts and lists

namespace {
struct NamedColour {
  const char* name;
  Colour value;
};
// Values hold red in the lowest byte, so clRed is 0x0000FF and clBlue 0xFF0000. Those from
// 0x80000000 up stand for system colours by index. Both conversions search from the top and take
// the first match.
constexpr NamedColour kColourNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

bool SameText(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

int StrToInt(const std::string& s) {
  bool ok = false;
  const int v = QString::fromStdString(s).trimmed().toInt(&ok);
  // An empty string fails as well, so a missing flag raises the error and does not read as 0.
  if (!ok) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}
}  // namespace

std::string KitColorToString(Colour c) {
  for (const NamedColour& n : kColourNames)
    if (n.value == c) return n.name;
  char buf[16];
  // A colour without a name becomes a dollar sign and eight hex digits, such as $00123456, a form
  // KitStringToColor reads back.
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(c));
  return buf;
}

Colour KitStringToColor(const std::string& s) {
  for (const NamedColour& n : kColourNames)
    if (SameText(s, n.name)) return n.value;
  bool ok = false;
  const QString q = QString::fromStdString(s).trimmed();
  // A leading dollar sign means hexadecimal; anything else has to be a decimal number or the
  // conversion throws.
  const qulonglong v = q.startsWith('$') ? q.mid(1).toULongLong(&ok, 16) : q.toULongLong(&ok, 10);
  if (!ok) throw EConvertError("'" + s + "' is not a valid integer value");
  return static_cast<Colour>(v);
}

std::string KitFontToString(const Font& F) {
  // Writes the seven fields in the order KitStringToFont reads them, so both functions must change
  // together.
  return KitCodeString({F.name(), std::to_string(F.size()), KitColorToString(F.color()), F.bold() ? "1" : "0",
                        F.italic() ? "1" : "0", F.underline() ? "1" : "0", F.strikeOut() ? "1" : "0"},
                       IDS_DEFAULTDELIMITER);
}

void KitParseToStrList(const std::string& Text, char Delimiter, std::vector<std::string>* List) {
  // An empty text returns before the clear, so the list keeps its former contents.
  if (!List || Text.empty()) return;
  List->clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t p = Text.find(Delimiter, start);
    if (p == std::string::npos) {
      // A delimiter at the very end adds no empty last field, while one in the middle does: split
      // at commas, "a,,b" gives three fields and "a,b," only two.
      if (start < Text.size()) List->push_back(Text.substr(start));
      break;
    }
    List->push_back(Text.substr(start, p - start));
    start = p + 1;
  }
}

void KitStringToFont(const std::string& Text, Font& F) {
  std::vector<std::string> fields;
  KitParseToStrList(Text, IDS_DEFAULTDELIMITER, &fields);
  // Any other number of fields leaves the font untouched.
  if (fields.size() != 7) return;
  F.setName(fields[0]);
  bool ok = false;
  const int size = QString::fromStdString(fields[1]).trimmed().toInt(&ok);
  // An unreadable size falls back to 10, whereas a bad colour or flag throws. By then the name and
  // size have already been set.
  F.setSize(ok ? size : 10);
  F.setColor(KitStringToColor(fields[2]));
  // All four flags are converted before the first is applied, so a bad one leaves the font's
  // styles as they were.
  const bool bold = StrToInt(fields[3]) != 0, italic = StrToInt(fields[4]) != 0;
  const bool underline = StrToInt(fields[5]) != 0, strike = StrToInt(fields[6]) != 0;
  F.setBold(bold);
  F.setItalic(italic);
  F.setUnderline(underline);
  F.setStrikeOut(strike);
}

// ---- Windows

namespace {
Rect ScreenRect() {
  // Without a running GUI application there is no screen to ask, and the result is an empty
  // rectangle.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect g = s->geometry();
      // Only the size of the screen is used; the rectangle starts at (0, 0) wherever the screen
      // lies on the desktop.
      return Rect(0, 0, g.width(), g.height());
    }
  return Rect();
}
Rect ToRect(const QRect& q) {
  return Rect::fromSize(q.x(), q.y(), q.width(), q.height());
}
}  // namespace

void KitCenterForm(QWidget* Form) {
  if (!Form) return;
  const Rect s = ScreenRect();
  // On a screen of 1920 by 1080 a form of 400 by 300 goes to (760, 390).
  Form->move((s.width() - Form->width()) / 2, (s.height() - Form->height()) / 2);
}

Rect KitDlgGetTargetRect(TKitDlgPosRel Relation) {
  // A relation whose window or screen cannot be found breaks out of the switch and ends with the
  // whole screen, so callers get a target in those cases too.
  switch (Relation) {
    case TKitDlgPosRel::brScreenWorkArea:
      if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* s = QGuiApplication::primaryScreen()) return ToRect(s->availableGeometry());
      break;
    case TKitDlgPosRel::brMainForm:
      if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<QMainWindow*>(w)) return ToRect(w->frameGeometry());
      break;
    case TKitDlgPosRel::brActiveWindow:
      if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        if (QWidget* w = QApplication::activeWindow()) return ToRect(w->frameGeometry());
      break;
    case TKitDlgPosRel::brScreen:
      break;
  }
  return ScreenRect();
}

Point KitPositionWindowPoint(int Width, int Height, const Rect& Target, TKitDlgPosition Position,
                             int ScreenWidth, int ScreenHeight) {
  using P = TKitDlgPosition;
  int x = Target.left, y = Target.top;
  const int cx = Target.left + (Target.width() - Width) / 2, cy = Target.top + (Target.height() - Height) / 2;
  const int rx = Target.right - Width, by = Target.bottom - Height;
  switch (Position) {
    case P::bpCustom:
    case P::bpTopLeft:
      break;
    case P::bpTopCenter:
      x = cx;
      break;
    case P::bpTopRight:
      x = rx;
      break;
    case P::bpCenterLeft:
      y = cy;
      break;
    case P::bpCenter:
      x = cx;
      y = cy;
      break;
    case P::bpCenterRight:
      x = rx;
      y = cy;
      break;
    case P::bpBottomLeft:
      y = by;
      break;
    case P::bpBottomCenter:
      x = cx;
      y = by;
      break;
    case P::bpBottomRight:
      x = rx;
      y = by;
      break;
  }
  // A window that would pass the edge of the screen is aligned with the far edge of the target
  // instead. With a target from 1800 to 1900, a width of 400 and a screen width of 1920, x changes
  // from 1800 to 1500.
  if (y + Height > ScreenHeight) y = Target.bottom - Height;
  if (x + Width > ScreenWidth) x = Target.right - Width;
  // Applied last, so the top-left corner never gets a negative coordinate, even for a window
  // larger than its target.
  return {std::max(x, 0), std::max(y, 0)};
}

void KitPositionWindow(QWidget* Window, const Rect& Target, TKitDlgPosition Position, bool) {
  if (!Window) return;
  const Rect s = ScreenRect();
  const Point p =
      KitPositionWindowPoint(Window->width(), Window->height(), Target, Position, s.width(), s.height());
  Window->move(p.x, p.y);
}

std::vector<Rect> KitExplodeFormRects(const Rect& W, int X, int Y, int Steps) {
  // Fewer than four steps, including zero, are replaced by 40, which also keeps the divisions
  // below from dividing by zero.
  if (Steps < 4) Steps = 40;
  std::vector<Rect> out;
  const double dl = static_cast<double>(W.left - X) / Steps, dt = static_cast<double>(W.top - Y) / Steps;
  const double dw = static_cast<double>(W.width()) / Steps, dh = static_cast<double>(W.height()) / Steps;
  // Counting from 1 leaves out the bare starting point and ends on W itself. From (0, 0) to a
  // window at (100, 40) of 200 by 100 in four steps, the first rectangle lies at (25, 10) and
  // measures 50 by 25.
  for (int i = 1; i <= Steps; ++i)
    out.push_back(Rect::fromSize(X + platform::RoundHalfEven(i * dl), Y + platform::RoundHalfEven(i * dt),
                                 platform::RoundHalfEven(i * dw), platform::RoundHalfEven(i * dh)));
  return out;
}

void KitExplodeFormExt(QWidget*, int, int, int, int) {}
void KitExplodeForm(QWidget*) {}
void KitExplodeFormExt2(QWidget*, int, int, int, int, int, int, bool) {}
void KitExplodeForm2(QWidget*) {}

// ---- Accelerators

char32_t KitCaptionAccel(const std::string& Caption) {
  // Stops before the last character, so a single mark at the end of the caption names no key.
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      // A doubled mark stands for a visible ampersand; both are skipped, so "A&&B &Copy" yields c.
      ++i;
      continue;
    }
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    return static_cast<char32_t>(std::tolower(static_cast<unsigned char>(Caption[i + 1])));
  }
  return 0;
}

// ---- TKitAccelHook

namespace {

// The shortcut of one accelerator hook.
class TKitAccelShortcut : public QShortcut {
 public:
  // The owner becomes the shortcut's parent, which is how DispatchDialogChar finds it among the
  // window's children and works out its window.
  TKitAccelShortcut(const QKeySequence& Key, QWidget& Owner, const TKitAccelHook& Hook)
      : QShortcut(Key, &Owner), FHook(Hook) {}
  const TKitAccelHook& Hook() const { return FHook; }

 private:
  // The hook holds this shortcut in FShortcut, so the reference relies on the hook staying at the
  // same address while it is armed.
  const TKitAccelHook& FHook;
};

// The window's accelerator hooks armed for the key of `Fired`, in the
// window's order of controls, are offered the character until one takes it.
// (The window system calls a key that several shortcuts share ambiguous and
// gives it to none of them.)
void DispatchDialogChar(const QShortcut& Fired, char32_t Ch) {
  const auto windowOf = [](const QShortcut& s) {
    auto* owner = qobject_cast<QWidget*>(s.parent());
    return owner ? owner->window() : nullptr;
  };
  QWidget* window = windowOf(Fired);
  if (!window) return;
  const QKeySequence key = Fired.key();
  for (QShortcut* s : window->findChildren<QShortcut*>()) {
    const auto* accel = dynamic_cast<const TKitAccelShortcut*>(s);
    // The search also reaches shortcuts in separate windows that are children of this one, hence
    // the comparison of windows. Ordinary shortcuts fail the cast and are passed over.
    if (!accel || accel->key() != key || !accel->isEnabled() || windowOf(*accel) != window) continue;
    if (accel->Hook().DialogChar(Ch)) return;
  }
}

}  // namespace

TKitAccelHook::TKitAccelHook(QWidget& Owner, std::function<bool(char32_t)> OnChar)
    : FOwner(Owner), FOnChar(std::move(OnChar)) {}

TKitAccelHook::~TKitAccelHook() = default;

// Meant to be called again whenever the caption or the enabled state changes. A disabled owner or
// a caption without an accelerator drops the shortcut, which frees the key for others in the
// window.
void TKitAccelHook::Arm(const std::string& Caption, bool Enabled) {
  const char32_t ch = Enabled ? KitCaptionAccel(Caption) : 0;
  if (ch == 0) {
    FShortcut.reset();
    return;
  }
  const QKeySequence key(QString("Alt+") + QChar(static_cast<char16_t>(ch)).toUpper());
  // The same key keeps the existing shortcut, so repeated calls do not rebuild it or connect it
  // twice.
  if (FShortcut && FShortcut->key() == key) return;
  FShortcut = std::make_unique<TKitAccelShortcut>(key, FOwner, *this);
  // Window scope lets the key work wherever the focus is within the window, not just in the owner.
  FShortcut->setContext(Qt::WindowShortcut);
  QShortcut* shortcut = FShortcut.get();
  // Capturing the bare pointer is sound because the connections belong to the shortcut and end
  // when it is destroyed.
  const auto offer = [shortcut, ch] { DispatchDialogChar(*shortcut, ch); };
  QObject::connect(shortcut, &QShortcut::activated, &FOwner, offer);
  // Qt sends this signal instead of activated when several shortcuts share the key. Both lead to
  // the same dispatcher, so a shared key reaches the hooks as a single one does.
  QObject::connect(shortcut, &QShortcut::activatedAmbiguously, &FOwner, offer);
}

}  // namespace kit
