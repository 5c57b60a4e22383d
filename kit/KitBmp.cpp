/*
 * Draws bitmaps onto a canvas as a set of flags directs, and computes altered copies of them pixel
 * by pixel. The clip variants set a clip region and hand over to KitBmpDrawExt, which settles the
 * placement and calls DrawOne for a single image or for each tile; DrawOne picks the way of
 * copying and builds a mask pair when it needs one. Most 24-bit operations share PixelPass, which
 * does the clipping, mirroring and copying while the caller supplies the colour function; the
 * alpha blend has its own loop because it reads two sources.
 */
#include "kit/KitBmp.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <vector>

#include "kit/KitClass.h"
#include "kit/KitDrawState.h"
#include "kit/KitSys.h"

namespace kit {

using platform::MakeColour;
using platform::ResolveRgb;

namespace {

QRgb ToRgb(Colour c) {
  const Colour rgb = ResolveRgb(c);
  return qRgb(platform::RedOf(rgb), platform::GreenOf(rgb), platform::BlueOf(rgb));
}

// The top byte is masked off, so pixels that differ only in alpha count as equal.
bool SamePixel(QRgb a, QRgb b) {
  return (a & 0xFFFFFF) == (b & 0xFFFFFF);
}

// The source column or row for destination index i when n source pixels
// are stretched over m (nearest pixel, as the canvas stretches).
int Nearest(int i, int n, int m) {
  // Samples at the centre of the destination pixel: with n = 2 and m = 4, indices 0 to 3 give 0,
  // 0, 1, 1. For i below m the result stays below n. The product is formed in 64 bits so that
  // large sizes don't overflow.
  return static_cast<int>((static_cast<long long>(2 * i + 1) * n) / (2LL * m));
}

// (dest AND mask) OR source over the placement: the classic mask pair.
void DrawThroughMask(Canvas& c, const Rect& dest, const Bitmap& src, const Rect& srcRect,
                     const Bitmap& mask) {
  if (dest.isEmpty() || srcRect.isEmpty()) return;
  // The blend is composed off screen and reaches the canvas in one copy.
  Bitmap result(dest.width(), dest.height());
  for (int y = 0; y < dest.height(); ++y) {
    const int sy = srcRect.top + Nearest(y, srcRect.height(), dest.height());
    for (int x = 0; x < dest.width(); ++x) {
      const int sx = srcRect.left + Nearest(x, srcRect.width(), dest.width());
      const Colour d = c.pixel(dest.left + x, dest.top + y) & 0xFFFFFF;
      const Colour s = src.pixel(sx, sy) & 0xFFFFFF;
      const Colour m = mask.pixel(sx, sy) & 0xFFFFFF;
      // A white mask pixel keeps the destination, and the source must be black there for the OR to
      // leave it alone. A black mask pixel clears the destination, so the source colour comes
      // through unchanged.
      result.setPixel(x, y, (d & m) | s);
    }
  }
  c.copyRect(dest, result, result.rect());
}

// The flags are tried in a fixed order: brush copy, then mask, then transparent, then a plain
// copy. KIT_BMP_MASK without a bitmap falls through to the later cases.
void DrawOne(Canvas& c, const Rect& dest, const Bitmap& src, const Rect& srcRect, std::uint16_t Flags,
             Colour Color, const Bitmap* MaskOrBitmap) {
  if (Flags & KIT_BMP_BRUSHCOPY) {
    // The bitmap's own transparent colour becomes the brush colour.
    Bitmap copy(srcRect.width(), srcRect.height());
    // In this branch the key comes from the bitmap and Color is the replacement; in the
    // transparent branch Color is itself the key.
    const QRgb key = ToRgb(src.transparentColor());
    const QRgb brush = ToRgb(Color);
    for (int y = 0; y < copy.height(); ++y)
      for (int x = 0; x < copy.width(); ++x) {
        const Colour p = src.pixel(srcRect.left + x, srcRect.top + y);
        copy.setPixel(x, y,
                      SamePixel(ToRgb(p), key) ? MakeColour(qRed(brush), qGreen(brush), qBlue(brush)) : p);
      }
    c.brush().setColor(Color);
    c.copyRect(dest, copy, copy.rect());
  } else if ((Flags & KIT_BMP_MASK) && MaskOrBitmap) {
    DrawThroughMask(c, dest, src, srcRect, *MaskOrBitmap);
  } else if (Flags & KIT_BMP_TRANSPARENT) {
    Bitmap mask, image;
    KitBmpCreateMasksExt(src, srcRect, &mask, &image, Color);
    // Mask and image were cut to srcRect and start at 0, 0, hence image.rect() rather than
    // srcRect.
    DrawThroughMask(c, dest, image, image.rect(), mask);
  } else {
    c.copyRect(dest, src, srcRect);
  }
}

// The rectangle clipped to the bitmap.
Rect Inside(const Rect& r, const Bitmap& b) {
  return r.intersected(b.rect());
}

}  // namespace

// ---- Bitmaps

void KitBmpCreateFromRect(Bitmap* B, const Rect& R, Colour Color) {
  // Only the size of R matters; its position is ignored.
  if (!B || R.isEmpty()) return;
  B->setSize(R.width(), R.height());
  B->canvas().brush().setStyle(platform::BrushStyle::Solid);
  B->canvas().brush().setColor(Color);
  B->canvas().fillRect(B->rect());
}

void KitBmpCreateGrayscale(Bitmap& Dest, const Bitmap& Source) {
  Dest = Source;
  if (Source.empty()) return;
  // The top left pixel defines the background. Pixels of exactly that colour are left out of the
  // average and keep their colour in Dest.
  const Colour background = Source.pixel(0, 0);
  long long sum = 0, count = 0;
  const auto brightness = [](Colour p) {
    return platform::RedOf(p) + platform::GreenOf(p) + platform::BlueOf(p);
  };
  for (int y = 0; y < Source.height(); ++y)
    for (int x = 0; x < Source.width(); ++x) {
      const Colour p = Source.pixel(x, y);
      if (p == background) continue;
      sum += brightness(p);
      ++count;
    }
  // Moves the three thresholds with the average brightness, a channel sum from 0 to 765. An
  // average of 300 gives offset 100 and thresholds 650, 350 and 150, so a pixel of 400 becomes
  // BtnHighlight. With background pixels only, the offset stays 0 and is never used.
  int offset = 0;
  if (count > 0)
    offset = -platform::RoundHalfEven(200.0 - static_cast<double>(sum) / static_cast<double>(count));
  for (int y = 0; y < Source.height(); ++y)
    for (int x = 0; x < Source.width(); ++x) {
      const Colour p = Source.pixel(x, y);
      if (p == background) continue;
      const int b = brightness(p);
      Colour out = platform::colors::Black;
      if (b > offset + 550)
        out = platform::colors::White;
      else if (b > offset + 250)
        out = platform::colors::BtnHighlight;
      else if (b > offset + 50)
        out = platform::colors::BtnShadow;
      Dest.setPixel(x, y, out);
    }
}

void KitBmpCreateMasksExt(const Bitmap& Source, const Rect& SourceRect, Bitmap* MaskOut, Bitmap* ImageOut,
                          Colour TransparentColor) {
  // Both outputs are required; if either is null, neither is touched.
  if (!MaskOut || !ImageOut || SourceRect.isEmpty()) return;
  const int w = SourceRect.width(), h = SourceRect.height();
  MaskOut->setSize(w, h);
  ImageOut->setSize(w, h);
  MaskOut->setPixelFormat(platform::PixelFormat::Bit1);
  const QRgb key = ToRgb(TransparentColor);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Colour p = Source.pixel(SourceRect.left + x, SourceRect.top + y);
      const bool transparent = SamePixel(ToRgb(p), key);
      // White mask with black image, or black mask with the pixel's colour: the pairing that
      // DrawThroughMask relies on.
      MaskOut->setPixel(x, y, transparent ? platform::colors::White : platform::colors::Black);
      ImageOut->setPixel(x, y, transparent ? platform::colors::Black : p);
    }
}

void KitBmpCreateMasks(const Bitmap& Source, Bitmap* MaskOut, Bitmap* ImageOut, Colour TransparentColor) {
  KitBmpCreateMasksExt(Source, Source.rect(), MaskOut, ImageOut, TransparentColor);
}

Rect KitBmpDrawExt(Canvas& c, const Rect& DestRect, const Bitmap& Source, const Rect& SourceRect,
                   std::uint16_t Flags, Colour Color, const KitPalette*, const Bitmap* MaskOrBitmap) {
  if (DestRect.isEmpty()) return Rect();
  const int sw = SourceRect.width(), sh = SourceRect.height();
  const int dw = DestRect.width(), dh = DestRect.height();
  // The default placement is the source's own size at the top left of DestRect. Tiling overrides
  // stretching, and stretching overrides centring.
  int x = DestRect.left, y = DestRect.top, w = sw, h = sh;
  int rows = 0, columns = 0;
  const bool tile = Flags & KIT_BMP_TILE;
  if (tile) {
    if (sw > 0 && sh > 0) {
      // The extra row covers the remainder of the division, and the drawing loop includes the
      // upper bound as well: dh = 100 and sh = 32 give rows = 4 and five rows drawn. Tiles can
      // therefore pass the edge of DestRect; KIT_BMP_CLIP in KitBmpClipDrawExt limits them.
      rows = dh / sh + 1;
      columns = dw / sw + 1;
    }
  } else if (Flags & KIT_BMP_STRETCH) {
    w = dw;
    h = dh;
    const std::uint16_t aspect = Flags & KIT_BMP_KEEPASPECT;
    if (aspect != 0 && (sw <= 0 || sh <= 0)) {
      // No aspect ratio to keep: nothing to draw.
      w = 0;
      h = 0;
    } else if (aspect == KIT_BMP_KEEPASPECT) {
      // Only the size of the fitted rectangle is used; the image stays at the top left of
      // DestRect.
      const Rect fit = KitAffineRect(SourceRect, DestRect);
      w = fit.width();
      h = fit.height();
    } else if (aspect == KIT_BMP_KEEPWIDTH) {
      // The width fills DestRect and the height follows: a 50 x 30 source in a width of 200
      // becomes 120 high, even if DestRect is lower than that.
      h = platform::RoundHalfEven(static_cast<double>(dw) / sw * sh);
    } else if (aspect == KIT_BMP_KEEPHEIGHT) {
      w = platform::RoundHalfEven(static_cast<double>(dh) / sh * sw);
    }
  } else if (Flags & KIT_BMP_CENTER) {
    // For a source larger than DestRect the difference is negative, so the image overhangs on both
    // sides: dw = 10 and sw = 30 shift it left by 10.
    x = DestRect.left + (dw - sw) / 2;
    y = DestRect.top + (dh - sh) / 2;
  }
  const Rect out = tile ? DestRect : ((w > 0 && h > 0) ? Rect::fromSize(x, y, w, h) : DestRect);
  // The placement is returned even when there is nothing to draw.
  if (Source.empty() || SourceRect.isEmpty()) return out;
  // Lives until the function returns and so spans the brush change that DrawOne makes for a brush
  // copy.
  const KitCanvasState keep(c);
  if (tile) {
    for (int r = 0; r <= rows && rows > 0; ++r)
      for (int col = 0; col <= columns; ++col)
        DrawOne(c, Rect::fromSize(DestRect.left + col * sw, DestRect.top + r * sh, sw, sh), Source,
                SourceRect, Flags, Color, MaskOrBitmap);
  } else if (w > 0 && h > 0) {
    DrawOne(c, Rect::fromSize(x, y, w, h), Source, SourceRect, Flags, Color, MaskOrBitmap);
  }
  return out;
}

Rect KitBmpDraw(Canvas& c, const Rect& DestRect, const Bitmap& B, std::uint16_t Flags, Colour Color) {
  return KitBmpDrawExt(c, DestRect, B, B.rect(), Flags, Color, nullptr, nullptr);
}

void KitBmpClipDrawExt(Canvas& c, const Rect& DestRect, const Bitmap& Source, const Rect& SourceRect,
                       std::uint16_t Flags, std::uint32_t ClipOffset, Colour Color,
                       const Bitmap* MaskOrBitmap) {
  // Constructed before the clip rectangle is set, and alive until the drawing is done.
  const KitCanvasState keep(c);
  if (Flags & KIT_BMP_CLIP) {
    Rect clip = DestRect;
    if (ClipOffset != 0) {
      const Point o = KitClipOffsetPoint(ClipOffset);
      // Only the clip moves. The bitmap is still placed by DestRect and shows through the
      // displaced window.
      clip = clip.offset(o.x, o.y);
    }
    c.setClipRect(clip);
  }
  KitBmpDrawExt(c, DestRect, Source, SourceRect, Flags, Color, nullptr, MaskOrBitmap);
}

void KitBmpClipDraw(Canvas& c, const Rect& DestRect, const Bitmap& B, std::uint16_t Flags,
                    std::uint32_t ClipOffset, Colour Color) {
  KitBmpClipDrawExt(c, DestRect, B, B.rect(), Flags, ClipOffset, Color, nullptr);
}

void KitBmpDrawDisabledState(Bitmap& Dest, const Bitmap& Source, int X, int Y) {
  if (Source.empty()) return;
  // A Dest that already has a size keeps it.
  if (Dest.empty()) Dest.setSize(Source.width(), Source.height());
  // Monochrome copy: white for white and for the transparent colour (the
  // glyph's background), black for the glyph's own pixels.
  const QRgb key = ToRgb(Source.transparentColor());
  // The glyph's pixels are all recorded before Dest is filled, so the fill can't affect them.
  std::vector<bool> ink(static_cast<std::size_t>(Source.width() * Source.height()));
  for (int y = 0; y < Source.height(); ++y)
    for (int x = 0; x < Source.width(); ++x) {
      const QRgb p = ToRgb(Source.pixel(x, y));
      ink[static_cast<std::size_t>(y * Source.width() + x)] =
          !SamePixel(p, qRgb(255, 255, 255)) && !SamePixel(p, key);
    }
  Canvas& c = Dest.canvas();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(Source.transparentColor());
  c.fillRect(Dest.rect());
  // Raster operation E20746h: the brush where the source is black, the
  // destination elsewhere.
  const auto stamp = [&](int ox, int oy, Colour brush) {
    for (int y = 0; y < Source.height(); ++y)
      for (int x = 0; x < Source.width(); ++x)
        if (ink[static_cast<std::size_t>(y * Source.width() + x)]) Dest.setPixel(ox + x, oy + y, brush);
  };
  // The highlight goes down first, one pixel right and below, and the shadow then covers it where
  // they overlap. With X = Y = 0 and ink at 0, 0 and 1, 1, pixel 1, 1 ends up as shadow.
  stamp(X + 1, Y + 1, platform::colors::BtnHighlight);
  stamp(X, Y, platform::colors::BtnShadow);
}

// ---- 24-bit operations

namespace {

// Runs op(sourcePixel, x, y) -> target pixel over the part of SourceRect that
// lies inside Source and whose target lies inside Target. `mirrorRows` and
// `mirrorColumns` read the source from the opposite end of the rectangle.
template <class Op>
void PixelPass(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint,
               bool mirrorRows, bool mirrorColumns, Op op) {
  const Rect src = Inside(SourceRect, Source);
  if (src.isEmpty() || Target.empty()) return;
  // Work from a copy, so that the source may be the target.
  const QImage copy = Source.image().copy(src.left, src.top, src.width(), src.height());
  const int w = src.width(), h = src.height();
  // Offsets of the clipped rectangle inside the caller's rectangle.
  const int dx = src.left - SourceRect.left, dy = src.top - SourceRect.top;
  QImage& out = Target.image();
  for (int row = 0; row < h; ++row) {
    // Adding dy keeps a clipped image in place: with SourceRect.top = -3 the first row read is 0,
    // dy is 3, and it lands three rows below TargetPoint.
    const int ty = TargetPoint.y + dy + row;
    if (ty < 0 || ty >= out.height()) continue;
    // Mirroring works within the clipped rectangle, not the caller's: with h = 10, row 0 reads row
    // 9.
    const int sRow = mirrorRows ? h - 1 - row : row;
    // Reading scan lines as QRgb requires images that store four bytes per pixel.
    const QRgb* in = reinterpret_cast<const QRgb*>(copy.constScanLine(sRow));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
    for (int col = 0; col < w; ++col) {
      const int tx = TargetPoint.x + dx + col;
      if (tx < 0 || tx >= out.width()) continue;
      const int sCol = mirrorColumns ? w - 1 - col : col;
      // Alpha is forced to opaque whatever op returns.
      line[tx] = op(in[sCol]) | 0xFF000000u;
    }
  }
}

// Table entries must lie in 0..255, because qRgb keeps only the low eight bits of each channel.
QRgb PerByte(QRgb p, const std::array<int, 256>& table) {
  return qRgb(table[static_cast<std::size_t>(qRed(p))], table[static_cast<std::size_t>(qGreen(p))],
              table[static_cast<std::size_t>(qBlue(p))]);
}

}  // namespace

void KitBMPGrayScale(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint) {
  // The weighted channels are tabulated once, so the pixel loop only adds integers: red 100, green
  // 200, blue 100 give 30 + 118 + 11 = 159.
  std::array<int, 256> r{}, g{}, b{};
  for (int i = 0; i < 256; ++i) {
    r[static_cast<std::size_t>(i)] = platform::RoundHalfEven(0.3 * i);
    g[static_cast<std::size_t>(i)] = platform::RoundHalfEven(0.59 * i);
    b[static_cast<std::size_t>(i)] = platform::RoundHalfEven(0.11 * i);
  }
  PixelPass(Source, SourceRect, Target, TargetPoint, false, false, [&](QRgb p) {
    const int grey =
        std::min(255, r[static_cast<std::size_t>(qRed(p))] + g[static_cast<std::size_t>(qGreen(p))] +
                          b[static_cast<std::size_t>(qBlue(p))]);
    return qRgb(grey, grey, grey);
  });
}

void KitBMPFlipHorizonzal(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint) {
  // Reverses the order of the rows, so top and bottom change places.
  PixelPass(Source, SourceRect, Target, TargetPoint, true, false, [](QRgb p) { return p; });
}

void KitBMPFlipVertical(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint) {
  // Reverses the order of the columns, so left and right change places.
  PixelPass(Source, SourceRect, Target, TargetPoint, false, true, [](QRgb p) { return p; });
}

void KitBMPInvert(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint) {
  PixelPass(Source, SourceRect, Target, TargetPoint, false, false,
            [](QRgb p) { return qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)); });
}

void KitBMPBrightness(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint,
                      std::int16_t Amount) {
  // A positive Amount can only pass 255 and any other only 0, so one limit per case is enough: 230
  // with 40 gives 255, and 30 with -40 gives 0.
  std::array<int, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[static_cast<std::size_t>(i)] = Amount > 0 ? std::min(255, i + Amount) : std::max(0, i + Amount);
  PixelPass(Source, SourceRect, Target, TargetPoint, false, false, [&](QRgb p) { return PerByte(p, table); });
}

void KitBMPAlphaBlend(const Bitmap& Source1, const Bitmap& Source2, const Rect& SourceRect,
                      Point Source2Point, Bitmap& Target, double Strength, Point TargetPoint) {
  const auto check = [](const Bitmap& b, const char* role) {
    if (b.pixelFormat() != platform::PixelFormat::Bit24)
      throw EKitWrongPixelFormat(std::string("Wrong PixelFormat in ") + role + " bitmap!");
  };
  // All three formats are checked before any pixel is written, so a throw leaves Target unchanged.
  check(Source1, "Source 1");
  check(Source2, "Source 2");
  check(Target, "Target");
  // Holds the scaled difference of two channel values, from -255 to 255, stored at index d + 255.
  std::array<int, 511> table{};
  for (int d = -255; d <= 255; ++d)
    table[static_cast<std::size_t>(d + 255)] = platform::RoundHalfEven(d * Strength);
  const Rect src = Inside(SourceRect, Source1);
  if (src.isEmpty() || Target.empty() || Source2.empty()) return;
  const QImage one = Source1.image().copy(src.left, src.top, src.width(), src.height());
  const int dx = src.left - SourceRect.left, dy = src.top - SourceRect.top;
  // Both sources are copied, so Target may be the same bitmap as either of them.
  const QImage two = Source2.image().copy();
  QImage& out = Target.image();
  const auto blend = [&](int s1, int s2) {
    // Strength 0 yields source 2 and 1 yields source 1: with 200 over 100, 0.25 gives 100 + 25 =
    // 125. The clamp matters for a Strength outside 0..1, where 2 would give 300.
    return std::clamp(table[static_cast<std::size_t>(s1 - s2 + 255)] + s2, 0, 255);
  };
  for (int row = 0; row < src.height(); ++row) {
    const int ty = TargetPoint.y + dy + row, y2 = Source2Point.y + dy + row;
    if (ty < 0 || ty >= out.height() || y2 < 0 || y2 >= two.height()) continue;
    const QRgb* a = reinterpret_cast<const QRgb*>(one.constScanLine(row));
    const QRgb* b = reinterpret_cast<const QRgb*>(two.constScanLine(y2));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
    for (int col = 0; col < src.width(); ++col) {
      const int tx = TargetPoint.x + dx + col, x2 = Source2Point.x + dx + col;
      // A pixel that falls outside Target or Source2 is skipped, and Target keeps what it had
      // there.
      if (tx < 0 || tx >= out.width() || x2 < 0 || x2 >= two.width()) continue;
      // The first source was cut to the clipped rectangle and is indexed by col; the second was
      // copied whole and needs x2.
      line[tx] = qRgb(blend(qRed(a[col]), qRed(b[x2])), blend(qGreen(a[col]), qGreen(b[x2])),
                      blend(qBlue(a[col]), qBlue(b[x2])));
    }
  }
}

}  // namespace kit
