#pragma once
// The kit's bitmap routines: placing pictures (centred, stretched, tiled,
// clipped, transparent), masks, disabled and grey-scale glyphs, and pixel
// operations on 24-bit bitmaps.

#include <cstdint>

#include "kit/KitDraw.h"
#include "kit/KitTypes.h"
#include "platform/gui/Bitmap.h"

namespace kit {

using platform::Bitmap;

// ---- Bitmaps

// Bitmap sized to R and filled with Color (nothing for an empty rectangle).
void KitBmpCreateFromRect(Bitmap* Bitmap, const Rect& R, Colour Color);
// Dest becomes a four-tone copy of Source (white, button highlight, button
// shadow, black), the top-left pixel's colour counting as background.
void KitBmpCreateGrayscale(Bitmap& Dest, const Bitmap& Source);
// ImageOut: the source with every pixel of TransparentColor black; MaskOut:
// a monochrome bitmap, white where that colour was and black elsewhere.
void KitBmpCreateMasksExt(const Bitmap& Source, const Rect& SourceRect, Bitmap* MaskOut, Bitmap* ImageOut,
                          Colour TransparentColor);
void KitBmpCreateMasks(const Bitmap& Source, Bitmap* MaskOut, Bitmap* ImageOut, Colour TransparentColor);

// Places the source rectangle of Source in DestRect by Flags (centre 0008h,
// stretch 0010h with 0200h/0400h/0600h, tile 0020h; transparency 0040h by
// Color, 0080h brush copy, 0100h through the mask MaskOrBitmap) and returns
// the rectangle the picture took. The palette flag has no effect here.
Rect KitBmpDrawExt(Canvas& Canvas, const Rect& DestRect, const Bitmap& Source, const Rect& SourceRect,
                   std::uint16_t Flags, Colour Color, const KitPalette* Palette, const Bitmap* MaskOrBitmap);
Rect KitBmpDraw(Canvas& Canvas, const Rect& DestRect, const Bitmap& Bitmap, std::uint16_t Flags,
                Colour Color);
// As KitBmpDraw(Ext), clipped to DestRect (moved by ClipOffset) with 0001h.
void KitBmpClipDraw(Canvas& Canvas, const Rect& DestRect, const Bitmap& Bitmap, std::uint16_t Flags,
                    std::uint32_t ClipOffset, Colour Color);
void KitBmpClipDrawExt(Canvas& Canvas, const Rect& DestRect, const Bitmap& Source, const Rect& SourceRect,
                       std::uint16_t Flags, std::uint32_t ClipOffset, Colour Color,
                       const Bitmap* MaskOrBitmap);
// Source embossed as a disabled glyph on Dest at (X, Y).
void KitBmpDrawDisabledState(Bitmap& Dest, const Bitmap& Source, int X, int Y);

// ---- 24-bit operations
// Each reads the source rectangle (right and bottom edges excluded) and
// writes the target from TargetPoint; pixels outside either bitmap are left
// out. Source and target may be the same bitmap.

void KitBMPGrayScale(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint);
// Upside down: target row k receives the source's row (last - k).
void KitBMPFlipHorizonzal(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint);
// Left to right: target column k receives the source's column (last - k).
void KitBMPFlipVertical(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint);
void KitBMPInvert(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint);
void KitBMPBrightness(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, Point TargetPoint,
                      std::int16_t Amount);
// Per byte: round((s1 - s2) x Strength) + s2. All three bitmaps must be
// 24-bit (EKitWrongPixelFormat otherwise; nothing is written).
void KitBMPAlphaBlend(const Bitmap& Source1, const Bitmap& Source2, const Rect& SourceRect,
                      Point Source2Point, Bitmap& Target, double Strength, Point TargetPoint);

}  // namespace kit
