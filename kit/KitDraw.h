#pragma once
// The kit's frames, small triangles and gradients: stateless routines on a
// canvas. Rectangles exclude their right and bottom edges; system colours are
// resolved to RGB before any arithmetic.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/KitTypes.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Types.h"

namespace kit {

using platform::Canvas;
using platform::Colour;
using platform::Point;
using platform::Rect;

// ---- Frames

// A 3D frame of Width pixels; Rect shrinks by what was drawn. False (nothing
// drawn) for Width 0, bvNone and bvShadow.
bool KitDrawFrame3D(Canvas& Canvas, Rect& Rect, TKitBevelStyle Style, Colour LightColor, Colour ShadowColor,
                    int Width);
// A frame with a drop shadow of ShadowDepth pixels to the right and bottom.
bool KitDrawFrameShadow(Canvas& Canvas, Rect& Rect, Colour FrameColor, Colour ShadowColor, Colour BackColor,
                        int ShadowDepth, int FrameWidth, bool Transparent, unsigned Flags);
// The width of a standard border.
int KitDrawStdFrameExt(TKitBorderStyle Style);
int KitDrawStdFrameExt(int Style);
// A standard border drawn with the platform's edges; Rect shrinks by it.
bool KitDrawStdFrame(Canvas& Canvas, Rect& Rect, TKitBorderStyle Style, unsigned ExtraFlags);
bool KitDrawStdFrame(Canvas& Canvas, Rect& Rect, int Style, unsigned ExtraFlags);

// The small arrow of drop-down buttons (2 <= Size < 16).
void KitDrawTriangle(Canvas& Canvas, int X, int Y, int Size, Colour Color, bool Down, bool Enabled);

// ---- Gradients

using TKitColorList = std::vector<Colour>;

// One entry of a gradient palette.
struct KitPaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
};
struct KitPalette {
  std::uint16_t version = 0x0300;
  std::vector<KitPaletteEntry> entries;
};
using KitPaletteHandle = std::unique_ptr<KitPalette>;

// Per channel c1 + (c2 - c1) x Position / Count, rounded (Count 0: Color1).
Colour KitGradientGetColor(Colour Color1, Colour Color2, int Position, int Count);
// Count colours from Color1 to Color2 (with Clear: the list is emptied and
// all Count added; without: entries 1 .. Count - 1 appended). A Count of 1
// gives the first colour alone.
void KitGradientCreateColorList(Colour Color1, Colour Color2, std::uint8_t Count, TKitColorList* List,
                                bool Clear);
// One palette entry per colour (no-collapse flag 04h); none for an empty list.
KitPaletteHandle KitGradientCreatePalette(const TKitColorList* List);
// Paints the gradient's bands over Rect (flags 0001h clip, 0004h off-screen).
void KitGradientPaintExt(Canvas& Canvas, const Rect& Rect, TKitGradientStyle Style,
                         const TKitColorList* ColorList, const KitPalette* Palette, std::uint16_t Flags,
                         std::uint32_t ClipOffset);

// The x and y of a clip offset: its low and high 16 bits, signed.
Point KitClipOffsetPoint(std::uint32_t ClipOffset);

}  // namespace kit
