/*
 * Draws frames, standard borders, small arrows and colour gradients on a canvas that the caller
 * supplies. The frame and border routines take the rectangle by reference and leave it as the area
 * inside the frame, so a caller can nest frames or go on to paint the content. Where the caller's
 * pen, brush or clip is changed, a KitCanvasState puts it back on return. A gradient takes two
 * steps: KitGradientCreateColorList mixes the colours, then KitGradientPaintExt spreads one band
 * per colour over the rectangle, directly or through a bitmap.
 */
#include "kit/KitDraw.h"

#include "kit/KitDrawState.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Edge.h"

namespace kit {

using platform::BrushStyle;
using platform::PenStyle;
using platform::ResolveRgb;

// ---- Frames

bool KitDrawFrame3D(Canvas& c, Rect& R, TKitBevelStyle Style, Colour LightColor, Colour ShadowColor,
                    int Width) {
  if (Width <= 0 || Style == TKitBevelStyle::bvNone || Style == TKitBevelStyle::bvShadow) return false;
  Colour topLeft = platform::colors::Black, bottomRight = platform::colors::Black;
  switch (Style) {
    case TKitBevelStyle::bvLowered:
    case TKitBevelStyle::bvFrameLowered:
      bottomRight = LightColor;
      topLeft = ShadowColor;
      break;
    case TKitBevelStyle::bvRaised:
    case TKitBevelStyle::bvFrameRaised:
      bottomRight = ShadowColor;
      topLeft = LightColor;
      break;
    default:
      break;
  }
  // Stands after the early return, so a refused call leaves the canvas alone. The object has to
  // live to the end of the function, because its destructor restores pen, brush and clip on each
  // return below.
  const KitCanvasState keep(c);
  // Two frames shifted by one pixel give an etched line. Each side gets one line in one colour and
  // Width lines in the other, so R loses Width + 1 pixels a side: (0, 0, 20, 20) with Width 1 ends
  // as (2, 2, 18, 18).
  if (Style == TKitBevelStyle::bvFrameLowered || Style == TKitBevelStyle::bvFrameRaised) {
    c.brush().setStyle(BrushStyle::Solid);
    for (int i = 0; i < Width; ++i) {
      c.brush().setColor(bottomRight);
      c.frameRect(Rect(R.left + i + 1, R.top + i + 1, R.right, R.bottom));
      c.brush().setColor(topLeft);
      // This frame keeps the left and top edges fixed while the one before keeps right and bottom.
      // Drawn second, it wins wherever the two cross.
      c.frameRect(Rect(R.left, R.top, R.right - i - 1, R.bottom - i - 1));
    }
    R = Rect(R.left + Width + 1, R.top + Width + 1, R.right - Width - 1, R.bottom - Width - 1);
    return true;
  }
  // The lines below name pixels, while R excludes its right and bottom edges, so the last column
  // is R.right - 1.
  const int right = R.right - 1, bottom = R.bottom - 1;
  if (Width == 1) {
    c.pen().setStyle(PenStyle::Solid);
    c.pen().setWidth(1);
    c.pen().setColor(topLeft);
    c.polyline({{R.left, bottom}, {R.left, R.top}, {right, R.top}});
    c.pen().setColor(bottomRight);
    // Drawn second, so the top right corner that both lines share takes the bottomRight colour.
    c.polyline({{right, R.top}, {right, bottom}, {R.left, bottom}});
    R = Rect(R.left + 1, R.top + 1, right, bottom);
    return true;
  }
  // With a visible pen the polygons would get an outline on top of their fill.
  c.pen().setStyle(PenStyle::Clear);
  c.brush().setStyle(BrushStyle::Solid);
  const int w = Width;
  c.brush().setColor(bottomRight);
  // Each polygon is an L with slanted ends: the outer corners first, then the same corners moved
  // in by w on the way back.
  c.polygon({{R.left, bottom},
             {R.right, bottom},
             {R.right, R.top},
             {R.right - w, R.top + w},
             {R.right - w, bottom - w},
             {R.left + w, bottom - w}});
  c.brush().setColor(topLeft);
  c.polygon({{R.left, bottom},
             {R.left, R.top},
             {R.right, R.top},
             {R.right - w - 1, R.top + w},
             {R.left + w, R.top + w},
             {R.left + w, bottom - w}});
  R = Rect(R.left + w, R.top + w, R.right - w, R.bottom - w);
  return true;
}

// The shadow strips start d pixels in from the top and left, which makes the frame seem to float.
// For (0, 0, 100, 80) and a depth of 4 they are (96, 4, 100, 80) and (4, 76, 100, 80). The area
// inside the frame is not filled here.
bool KitDrawFrameShadow(Canvas& c, Rect& R, Colour FrameColor, Colour ShadowColor, Colour BackColor,
                        int ShadowDepth, int FrameWidth, bool Transparent, unsigned) {
  const int d = ShadowDepth;
  const KitCanvasState keep(c);
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(ShadowColor);
  c.fillRect(Rect(R.right - d, R.top + d, R.right, R.bottom));
  c.fillRect(Rect(R.left + d, R.bottom - d, R.right, R.bottom));
  // These are the two corner squares beside the shadow strips. With Transparent they keep what was
  // on the canvas before.
  if (!Transparent) {
    c.brush().setColor(BackColor);
    c.fillRect(Rect(R.right - d, R.top, R.right, R.top + d));
    c.fillRect(Rect(R.left, R.bottom - d, R.left + d, R.bottom));
  }
  R = Rect(R.left, R.top, R.right - d, R.bottom - d);
  c.brush().setColor(FrameColor);
  // Each pass draws one line and steps inward, so in the example above a FrameWidth of 2 leaves R
  // as (2, 2, 94, 74).
  for (int i = 0; i < FrameWidth; ++i) {
    c.frameRect(R);
    R = R.inflated(-1, -1);
  }
  return true;
}

// Gives the width of the widest side. KitDrawStdFrame takes 2 pixels only at the right and bottom
// for style 4, and only at the left and top for style 5. A change to a border there needs the
// matching change here.
int KitDrawStdFrameExt(int Style) {
  switch (Style) {
    case 0:
      return 0;
    case 1:
    case 11:
    case 12:
      return 1;
    default:
      return 2;
  }
}

int KitDrawStdFrameExt(TKitBorderStyle Style) {
  return KitDrawStdFrameExt(static_cast<int>(Style));
}

bool KitDrawStdFrame(Canvas& c, Rect& R, TKitBorderStyle Style, unsigned ExtraFlags) {
  return KitDrawStdFrame(c, R, static_cast<int>(Style), ExtraFlags);
}

// Relies on BF_ADJUST: each DrawEdge call moves R in past the edge it drew, so the second call of
// a case lands inside the first. ExtraFlags has an effect in styles 1, 5 and 10 only. The result
// is true even when the style draws nothing.
bool KitDrawStdFrame(Canvas& c, Rect& R, int Style, unsigned ExtraFlags) {
  using namespace platform;
  constexpr unsigned A = BF_ADJUST;
  switch (Style) {
    case 1:  // lsSingle
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_LEFT | BF_TOP | BF_SOFT | A | ExtraFlags);
      DrawEdge(c, R, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM | A);
      break;
    case 2:  // lsLowered
      DrawEdge(c, R, EDGE_SUNKEN, BF_RECT | BF_SOFT | A);
      break;
    case 3:  // lsRaised
      DrawEdge(c, R, EDGE_RAISED, BF_RECT | BF_SOFT | A);
      break;
    case 4:  // lsRaisedspb
    case 6:  // lsRaisedExt
      DrawEdge(c, R, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | A);
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | A);
      // The inner edge covers only right and bottom, so left and top are one pixel short. Style 6
      // evens this out with an unpainted pixel and ends with 2 on each side.
      if (Style == 6) {
        ++R.left;
        ++R.top;
      }
      break;
    case 5:  // lsLoweredspb
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      DrawEdge(c, R, BDR_SUNKENINNER, BF_LEFT | BF_TOP | A | ExtraFlags);
      break;
    case 7:  // lsLoweredExt
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      DrawEdge(c, R, BDR_SUNKENINNER, BF_LEFT | BF_TOP | A);
      --R.right;
      --R.bottom;
      break;
    case 8:  // lsFrameInset
      DrawEdge(c, R, EDGE_ETCHED, BF_RECT | A);
      break;
    case 9:  // lsFrameOffset
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RECT | A);
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      break;
    case 10:  // lsWindowBorder
      DrawEdge(c, R, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM | A | ExtraFlags);
      // The edge above took a pixel from right and bottom only; this takes the same from left and
      // top before the full inner edge follows.
      ++R.left;
      ++R.top;
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RECT | A);
      break;
    case 11:  // lsSingleRaised
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RECT | A);
      break;
    case 12:  // lsSingleLowered
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      break;
    case 13:  // lsDoubleRaised
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RECT | A);
      DrawEdge(c, R, BDR_RAISEDINNER, BF_RECT | A);
      break;
    case 14:  // lsDoubleLowered
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      DrawEdge(c, R, BDR_SUNKENOUTER, BF_RECT | A);
      break;
    default:  // lsNone and anything above 14
      break;
  }
  return true;
}

// ---- Triangle

namespace {
// Builds the arrow from horizontal lines and sets only the pen colour; the caller must have chosen
// a solid pen of width 1. Down with Size 4 runs X to X + 7, X + 1 to X + 6, X + 2 to X + 5 and the
// tip X + 3 to X + 4. Up with Size 4 starts at X + 2 to X + 3 and ends with a base from X - 1 to X
// + 6, so it reaches left of X.
void Triangle(Canvas& c, int X, int Y, int Size, Colour Color, bool Down) {
  c.pen().setColor(Color);
  if (Down) {
    for (int i = 0; i <= Size - 2; ++i) {
      c.moveTo(X + i, Y + i);
      c.lineTo(X + 2 * Size - i - 1, Y + i);
    }
    c.moveTo(X + Size - 1, Y + Size - 1);
    c.lineTo(X + Size, Y + Size - 1);
  } else {
    const int h = Size / 2;
    for (int i = 0; i <= Size - 1; ++i) {
      c.moveTo(X + h - i, Y + i);
      c.lineTo(X + h + i + 1, Y + i);
    }
  }
}
}  // namespace

void KitDrawTriangle(Canvas& c, int X, int Y, int Size, Colour Color, bool Down, bool Enabled) {
  if (Size < 2 || Size >= 16) return;
  const KitCanvasState keep(c);
  c.pen().setStyle(PenStyle::Solid);
  c.pen().setWidth(1);
  if (!Enabled) {
    // The light copy goes first, one pixel down and right. The grey one then covers all but a rim
    // of it, which gives the embossed look.
    Triangle(c, X + 1, Y + 1, Size, platform::colors::HighlightText, Down);
    Triangle(c, X, Y, Size, platform::colors::GrayText, Down);
  } else {
    Triangle(c, X, Y, Size, Color, Down);
  }
}

// ---- Gradients

Colour KitGradientGetColor(Colour Color1, Colour Color2, int Position, int Count) {
  const Colour a = ResolveRgb(Color1), b = ResolveRgb(Color2);
  if (Count == 0) return a;
  const auto channel = [&](int c1, int c2) {
    // Position is not clamped, so values outside 0 to Count run past the two colours. From 0 to
    // 255, Position 1 of 2 gives 127.5, which rounds to the even 128; 126.5 would give 126.
    return platform::RoundHalfEven(c1 + static_cast<double>(c2 - c1) * Position / Count);
  };
  return platform::MakeColour(channel(platform::RedOf(a), platform::RedOf(b)),
                              channel(platform::GreenOf(a), platform::GreenOf(b)),
                              channel(platform::BlueOf(a), platform::BlueOf(b)));
}

void KitGradientCreateColorList(Colour Color1, Colour Color2, std::uint8_t Count, TKitColorList* List,
                                bool Clear) {
  // A Count of 0 leaves the list as it was, even with Clear.
  if (!List || Count == 0) return;
  const Colour a = ResolveRgb(Color1), b = ResolveRgb(Color2);
  if (Clear) List->clear();
  // One colour has no steps: it is the first colour itself.
  if (Count == 1) {
    if (Clear) List->push_back(a);
    return;
  }
  const auto channel = [&](int i, int c1, int c2) {
    // Index 0 gives c1 and index Count - 1 gives exactly c2: from 0 to 255 with Count 3 the values
    // are 0, 128 and 255. Count 1 has to be handled earlier because the divisor would be 0.
    return (c1 + platform::MulDiv(i, c2 - c1, Count - 1)) & 0xFF;
  };
  // Without Clear the first colour is skipped, on the assumption that the list already ends with
  // it. Two runs of 5 colours joined this way give 9, with no doubled band at the seam.
  for (int i = Clear ? 0 : 1; i < Count; ++i)
    List->push_back(platform::MakeColour(channel(i, platform::RedOf(a), platform::RedOf(b)),
                                         channel(i, platform::GreenOf(a), platform::GreenOf(b)),
                                         channel(i, platform::BlueOf(a), platform::BlueOf(b))));
}

KitPaletteHandle KitGradientCreatePalette(const TKitColorList* List) {
  if (!List || List->empty()) return nullptr;
  auto palette = std::make_unique<KitPalette>();
  for (Colour c : *List) {
    const Colour rgb = ResolveRgb(c);
    palette->entries.push_back({static_cast<std::uint8_t>(platform::RedOf(rgb)),
                                static_cast<std::uint8_t>(platform::GreenOf(rgb)),
                                static_cast<std::uint8_t>(platform::BlueOf(rgb)), 0x04});
  }
  return palette;
}

Point KitClipOffsetPoint(std::uint32_t ClipOffset) {
  // The cast through 16 signed bits keeps negative offsets: 0xFFFE0003 gives x 3 and y -2.
  return {static_cast<std::int16_t>(ClipOffset & 0xFFFF), static_cast<std::int16_t>(ClipOffset >> 16)};
}

namespace {

// The bands of one gradient in the area (0, 0, W, H) moved by (ox, oy).
void PaintBands(Canvas& c, int ox, int oy, int W, int H, TKitGradientStyle Style,
                const TKitColorList& colors) {
  using platform::MulDiv;
  // N is the divisor of every MulDiv below and must not be 0; KitGradientPaintExt turns an empty
  // list away first.
  const int N = static_cast<int>(colors.size());
  c.pen().setStyle(PenStyle::Clear);
  c.brush().setStyle(BrushStyle::Solid);
  if (Style == TKitGradientStyle::gstHorizontal) {
    for (int i = 0; i < N; ++i) {
      c.brush().setColor(colors[static_cast<std::size_t>(i)]);
      // The right edge of a band is computed like the left edge of the next, so rounding leaves no
      // gaps. W 10 with 4 colours puts the edges at 0, 3, 5, 8 and 10.
      c.fillRect(Rect(ox + MulDiv(i, W, N), oy, ox + MulDiv(i + 1, W, N), oy + H));
    }
    return;
  }
  const int cx = W / 2, cy = H / 2;
  // Runs from the last colour to the first because, gstVertical aside, the shapes are nested and
  // grow with i. In the other order the largest shape would cover all the smaller ones.
  for (int i = N - 1; i >= 0; --i) {
    c.brush().setColor(colors[static_cast<std::size_t>(i)]);
    const int wi = MulDiv(i + 1, W, N), hi = MulDiv(i + 1, H, N);
    switch (Style) {
      case TKitGradientStyle::gstVertical:
        c.fillRect(Rect(ox, oy + MulDiv(i, H, N), ox + W, oy + MulDiv(i + 1, H, N)));
        break;
      case TKitGradientStyle::gstSquare:
        // Halving loses a pixel for odd sizes: with W 5 the widest square would stop at 4. The
        // extra 2 closes that gap and lets the square end slightly past the area.
        c.fillRect(Rect(ox + cx - wi / 2, oy + cy - hi / 2, ox + cx + wi / 2 + 2, oy + cy + hi / 2 + 2));
        break;
      case TKitGradientStyle::gstElliptic: {
        // wi / 1.4 is about 0.714 of the band's width as half axis. The last ellipse needs at
        // least 0.707 of W and H to cover the corners of the area.
        const int ax = platform::RoundHalfEven(wi / 1.4), ay = platform::RoundHalfEven(hi / 1.4);
        c.ellipse(Rect(ox + cx - ax, oy + cy - ay, ox + cx + ax, oy + cy + ay));
        break;
      }
      case TKitGradientStyle::gstTopLeft:
        c.fillRect(Rect(ox, oy, ox + wi + 1, oy + hi + 1));
        break;
      case TKitGradientStyle::gstTopRight:
        c.fillRect(Rect(ox + W - wi - 1, oy, ox + W, oy + hi + 1));
        break;
      case TKitGradientStyle::gstBottomLeft:
        c.fillRect(Rect(ox, oy + H - hi - 1, ox + wi + 1, oy + H));
        break;
      case TKitGradientStyle::gstBottomRight:
        c.fillRect(Rect(ox + W - wi - 1, oy + H - hi - 1, ox + W, oy + H));
        break;
      case TKitGradientStyle::gstTopLeftDiagonal:
        // The legs are doubled so that the long side of the last triangle passes through the
        // opposite corner (W, H), which covers the whole area.
        c.polygon({{ox, oy}, {ox + 2 * wi, oy}, {ox, oy + 2 * hi}, {ox, oy}});
        break;
      case TKitGradientStyle::gstTopRightDiagonal:
        c.polygon({{ox + W, oy}, {ox + W - 2 * wi, oy}, {ox + W, oy + 2 * hi}, {ox + W, oy}});
        break;
      case TKitGradientStyle::gstHorizontal:
        break;
    }
  }
}

}  // namespace

void KitGradientPaintExt(Canvas& c, const Rect& R, TKitGradientStyle Style, const TKitColorList* ColorList,
                         const KitPalette*, std::uint16_t Flags, std::uint32_t ClipOffset) {
  if (!ColorList || ColorList->empty() || R.isEmpty()) return;
  const int W = R.width(), H = R.height();
  // This way wins over KIT_BMP_CLIP and ignores ClipOffset. The bitmap's bounds cut off shapes
  // that reach past the area, and the canvas receives one finished picture.
  if (Flags & KIT_BMP_OFFSCREEN) {
    platform::Bitmap work(W, H);
    PaintBands(work.canvas(), 0, 0, W, H, Style, *ColorList);
    c.copyRect(R, work, work.rect());
    return;
  }
  const KitCanvasState keep(c);
  // Several styles paint beyond R when drawn directly, such as triangles with legs of 2 * W. This
  // clip is what holds them in, and keep takes it off again.
  if (Flags & KIT_BMP_CLIP) {
    Rect clip = R;
    if (ClipOffset != 0) {
      const Point o = KitClipOffsetPoint(ClipOffset);
      // The offset moves only the clip; the bands stay placed by R.
      clip = clip.offset(o.x, o.y);
    }
    c.setClipRect(clip);
  }
  PaintBands(c, R.left, R.top, W, H, Style, *ColorList);
}

}  // namespace kit
