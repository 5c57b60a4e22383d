// Frames, triangles, gradients, picture placement and the 24-bit pixel
// operations of the kit's drawing library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitBmp.h"
#include "kit/KitDraw.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

using namespace kit;
using platform::Bitmap;
namespace colors = platform::colors;

namespace {

// Fills through the canvas. b.rect() ends one past the last pixel, so the right column and the
// bottom row are covered too.
Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

// Colours hold red in the lowest byte and blue in the third, so 0x00FFFF is red plus green and
// 0x800000 is blue alone. The two differ from each other and from the white background, which lets
// a pixel tell which side painted it.
constexpr Colour kLight = 0x00FFFF;   // yellow
constexpr Colour kShadow = 0x800000;  // navy

}  // namespace

TEST(KitDrawFrame3D, RaisedWidthOne) {
  Bitmap b = Filled(10, 10, colors::White);
  Rect r(0, 0, 10, 10);
  // The rectangle goes in as the outer edge and comes back as what is left inside the frame, so
  // frames can be nested by passing it on.
  EXPECT_TRUE(KitDrawFrame3D(b.canvas(), r, TKitBevelStyle::bvRaised, kLight, kShadow, 1));
  EXPECT_EQ(r, Rect(1, 1, 9, 9));
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(b.pixel(0, i), kLight) << i;  // left
    EXPECT_EQ(b.pixel(i, 0), kLight) << i;  // top
  }
  for (int i = 1; i < 10; ++i) EXPECT_EQ(b.pixel(9, i), kShadow) << i;  // right column
  for (int i = 1; i < 9; ++i) EXPECT_EQ(b.pixel(i, 9), kShadow) << i;   // bottom row
  // The top-right corner belongs to the shadow, which is why the light row above was checked up to
  // x = 8.
  EXPECT_EQ(b.pixel(9, 0), kShadow);
  EXPECT_EQ(b.pixel(5, 5), colors::White);
}

TEST(KitDrawFrame3D, StylesAndResults) {
  struct Case {
    TKitBevelStyle style;
    int width;
    bool drew;
    Rect result;
  };
  // A frame style draws one ring more than its width: 1 takes 2 pixels from each side and 2 takes
  // 3. The plain bevels take exactly their width. Where nothing is drawn, the result is false and
  // the rectangle comes back unchanged.
  const std::vector<Case> cases = {
      {TKitBevelStyle::bvFrameLowered, 1, true, Rect(2, 2, 8, 8)},
      {TKitBevelStyle::bvFrameRaised, 2, true, Rect(3, 3, 7, 7)},
      {TKitBevelStyle::bvLowered, 3, true, Rect(3, 3, 7, 7)},
      {TKitBevelStyle::bvNormal, 1, true, Rect(1, 1, 9, 9)},
      {TKitBevelStyle::bvNone, 1, false, Rect(0, 0, 10, 10)},
      {TKitBevelStyle::bvShadow, 2, false, Rect(0, 0, 10, 10)},
      {TKitBevelStyle::bvRaised, 0, false, Rect(0, 0, 10, 10)},
  };
  for (const Case& c : cases) {
    Bitmap b = Filled(10, 10, colors::White);
    Rect r(0, 0, 10, 10);
    EXPECT_EQ(KitDrawFrame3D(b.canvas(), r, c.style, kLight, kShadow, c.width), c.drew)
        << static_cast<int>(c.style);
    EXPECT_EQ(r, c.result) << static_cast<int>(c.style);
  }
  // Frame lowered, width 1: the outer top-left ring in shadow, the inner one
  // in light (an engraved line).
  Bitmap b = Filled(10, 10, colors::White);
  Rect r(0, 0, 10, 10);
  KitDrawFrame3D(b.canvas(), r, TKitBevelStyle::bvFrameLowered, kLight, kShadow, 1);
  EXPECT_EQ(b.pixel(0, 0), kShadow);
  EXPECT_EQ(b.pixel(1, 1), kLight);
  // On the right and bottom the two colours change places: light on the outer ring, shadow on the
  // inner one.
  EXPECT_EQ(b.pixel(9, 9), kLight);
  EXPECT_EQ(b.pixel(8, 8), kShadow);
  // Normal: black on every side.
  Bitmap n = Filled(10, 10, colors::White);
  Rect nr(0, 0, 10, 10);
  // The normal style does not use the light and shadow colours it is given.
  KitDrawFrame3D(n.canvas(), nr, TKitBevelStyle::bvNormal, kLight, kShadow, 1);
  EXPECT_EQ(n.pixel(0, 5), colors::Black);
  EXPECT_EQ(n.pixel(9, 5), colors::Black);
}

TEST(KitDrawFrameShadow, StripsCornersAndFrame) {
  Bitmap b = Filled(20, 20, colors::White);
  Rect r(0, 0, 20, 20);
  EXPECT_TRUE(KitDrawFrameShadow(b.canvas(), r, colors::Red, colors::Gray, colors::Lime, 3, 1, false, 0));
  // The shadow takes 3 pixels at the right and bottom, which leaves a body of 17 x 17. The frame
  // of 1 then takes a pixel from each side, giving 1 to 16.
  EXPECT_EQ(r, Rect(1, 1, 16, 16));
  EXPECT_EQ(b.pixel(18, 10), colors::Gray);
  EXPECT_EQ(b.pixel(10, 18), colors::Gray);
  EXPECT_EQ(b.pixel(18, 1), colors::Lime);  // free corner top-right
  EXPECT_EQ(b.pixel(1, 18), colors::Lime);  // free corner bottom-left
  EXPECT_EQ(b.pixel(0, 0), colors::Red);
  // The last pixel of the body, where the frame ends. The shadow starts at 17.
  EXPECT_EQ(b.pixel(16, 16), colors::Red);
  Bitmap t = Filled(20, 20, colors::White);
  Rect tr(0, 0, 20, 20);
  KitDrawFrameShadow(t.canvas(), tr, colors::Red, colors::Gray, colors::Lime, 3, 0, true, 0);
  // A frame width of 0 takes nothing, so the body stays at the full 17 x 17.
  EXPECT_EQ(tr, Rect(0, 0, 17, 17));
  // With the last but one argument true the free corners are not painted, and the white below
  // shows instead of lime.
  EXPECT_EQ(t.pixel(18, 1), colors::White);
}

TEST(KitDrawStdFrame, WidthsAndShrink) {
  // What each style takes from the left/top and from the right/bottom.
  const std::vector<std::pair<int, int>> taken = {{0, 0}, {1, 1}, {2, 2}, {2, 2}, {1, 2},
                                                  {2, 1}, {2, 2}, {2, 2}, {2, 2}, {2, 2},
                                                  {2, 2}, {1, 1}, {1, 1}, {2, 2}, {2, 2}};
  for (int style = 0; style <= 15; ++style) {
    // The extent is one number for a frame whose sides may differ. Styles 4 and 5 take 1 pixel on
    // one pair of sides and 2 on the other, and the answer for them is the larger, 2.
    const int expected = style == 0 || style == 15 ? 0 : (style == 1 || style == 11 || style == 12 ? 1 : 2);
    if (style <= 14) {
      EXPECT_EQ(KitDrawStdFrameExt(style), expected) << style;
    }
    Bitmap b = Filled(20, 20, colors::White);
    Rect r(0, 0, 20, 20);
    EXPECT_TRUE(KitDrawStdFrame(b.canvas(), r, style, 0));
    // Style 15 has no frame. The call still returns true but leaves the rectangle and the pixels
    // alone. The loop must move on here because the table above ends at style 14.
    if (style > 14) {
      EXPECT_EQ(r, Rect(0, 0, 20, 20)) << style;
      EXPECT_EQ(b.pixel(0, 0), colors::White);
      continue;
    }
    const auto [lt, rb] = taken[static_cast<std::size_t>(style)];
    EXPECT_EQ(r, Rect(lt, lt, 20 - rb, 20 - rb)) << style;
  }
  // The group boxes' etched frame: shadow outside, highlight inside.
  Bitmap b = Filled(20, 20, colors::White);
  Rect r(0, 0, 20, 20);
  KitDrawStdFrame(b.canvas(), r, TKitBorderStyle::lsFrameInset, 0);
  // System colours are not plain RGB values, so they have to be resolved before they can be
  // compared with a pixel.
  EXPECT_EQ(b.pixel(0, 5), platform::ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(b.pixel(1, 5), platform::ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(b.pixel(19, 5), platform::ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(b.pixel(18, 5), platform::ResolveRgb(colors::BtnShadow));
}

TEST(KitDrawTriangle, DownAndUpShapes) {
  Bitmap b = Filled(20, 20, colors::White);
  KitDrawTriangle(b.canvas(), 2, 2, 3, colors::Black, true, true);
  // Rows of 5, 3 and 1 pixels.
  const auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < 10; ++x) s += b.pixel(x, y) == colors::Black ? '#' : '.';
    return s;
  };
  // Size 3 gives a first row of 2 x 3 - 1 = 5 pixels starting at X, and each further row loses one
  // pixel at both ends.
  EXPECT_EQ(row(2), "..#####...");
  EXPECT_EQ(row(3), "...###....");
  EXPECT_EQ(row(4), "....#.....");
  EXPECT_EQ(row(5), "..........");
  Bitmap u = Filled(20, 20, colors::White);
  KitDrawTriangle(u.canvas(), 2, 2, 3, colors::Black, false, true);
  // The upward shape is placed differently from the downward one: its tip lies at X + 1, not X +
  // 2, and the base begins one pixel left of X.
  EXPECT_EQ(u.pixel(3, 2), colors::Black);  // h = 1: the tip at X + 1
  EXPECT_EQ(u.pixel(2, 2), colors::White);
  EXPECT_EQ(u.pixel(1, 4), colors::Black);  // last row X - 1 .. X + 3
  EXPECT_EQ(u.pixel(5, 4), colors::Black);
  // Disabled: grey text over a highlight copy one pixel right and down.
  Bitmap d = Filled(20, 20, colors::Black);
  KitDrawTriangle(d.canvas(), 2, 2, 3, colors::Red, true, false);
  // The red passed in does not show, because the disabled look uses system colours of its own.
  EXPECT_EQ(d.pixel(2, 2), platform::ResolveRgb(colors::GrayText));
  // The highlight copy covers x = 3 to 7 in row 3, but the grey shape covers just 3 to 5 there.
  // Pixel 7 is therefore where the copy can be seen.
  EXPECT_EQ(d.pixel(7, 3), platform::ResolveRgb(colors::HighlightText));
  // Sizes outside 2..15 draw nothing.
  Bitmap n = Filled(40, 40, colors::White);
  // 1 and 16 are the nearest sizes outside the allowed range.
  KitDrawTriangle(n.canvas(), 0, 0, 1, colors::Black, true, true);
  KitDrawTriangle(n.canvas(), 0, 0, 16, colors::Black, true, true);
  EXPECT_EQ(n.pixel(0, 0), colors::White);
}

TEST(KitBmpDrawExt, PlacementsAndOutRect) {
  const Bitmap pic = Filled(40, 30, colors::Red);
  struct Case {
    std::uint16_t flags;
    Rect out;
  };
  // The picture is 40 x 30 and the area 100 x 100. Fitting the width scales by 2.5 and gives 100 x
  // 75. Fitting the height gives 40 x 100 / 30 = 133 wide, beyond the area. With both bits set the
  // result is the one that stays inside. Centring leaves (100 - 40) / 2 = 30 at the left and (100
  // - 30) / 2 = 35 at the top.
  const std::vector<Case> cases = {
      {0x0010 | 0x0600, Rect(0, 0, 100, 75)},  {0x0010 | 0x0400, Rect(0, 0, 100, 75)},
      {0x0010 | 0x0200, Rect(0, 0, 133, 100)}, {0x0010, Rect(0, 0, 100, 100)},
      {0x0008, Rect(30, 35, 70, 65)},          {0x0000, Rect(0, 0, 40, 30)},
      {0x0020, Rect(0, 0, 100, 100)},          {0x0020 | 0x0010 | 0x0008, Rect(0, 0, 100, 100)},  // tile wins
      {0x0010 | 0x0008, Rect(0, 0, 100, 100)},  // stretch over centre
  };
  for (const Case& c : cases) {
    // Larger than the area because a picture fitted to the height is 133 wide.
    Bitmap b = Filled(140, 140, colors::White);
    EXPECT_EQ(KitBmpDrawExt(b.canvas(), Rect(0, 0, 100, 100), pic, pic.rect(), c.flags, 0, nullptr, nullptr),
              c.out)
        << std::hex << c.flags;
  }
  Bitmap b = Filled(140, 140, colors::White);
  KitBmpDrawExt(b.canvas(), Rect(0, 0, 100, 100), pic, pic.rect(), 0x0610, 0, nullptr, nullptr);
  // The returned height of 75 makes row 74 the last one painted.
  EXPECT_EQ(b.pixel(99, 74), colors::Red);
  EXPECT_EQ(b.pixel(99, 75), colors::White);
  // An empty destination or source gives what it can without drawing.
  EXPECT_EQ(KitBmpDrawExt(b.canvas(), Rect(5, 5, 5, 50), pic, pic.rect(), 0, 0, nullptr, nullptr), Rect());
  const Bitmap none;
  // An empty picture still gives the whole destination back, whereas an empty destination gives an
  // empty rectangle.
  EXPECT_EQ(KitBmpDrawExt(b.canvas(), Rect(0, 0, 100, 100), none, none.rect(), 0x0610, 0, nullptr, nullptr),
            Rect(0, 0, 100, 100));
}

TEST(KitBmpDrawExt, TilingOverdrawsUnlessClipped) {
  const Bitmap pic = Filled(30, 30, colors::Blue);
  // The bitmap is 40 rows taller than the area, so that tiles drawn past its end leave a visible
  // trace.
  Bitmap b = Filled(60, 140, colors::White);
  KitBmpDrawExt(b.canvas(), Rect(0, 0, 60, 100), pic, pic.rect(), 0x0020, 0, nullptr, nullptr);
  // Rows 0 .. 4: the fifth row starts at 120 and reaches below the area.
  EXPECT_EQ(b.pixel(5, 125), colors::Blue);
  EXPECT_EQ(b.pixel(5, 139), colors::Blue);
  Bitmap c = Filled(60, 140, colors::White);
  // Bit 0 added to the tile flag turns clipping on. The fifth row of tiles is still due at 120 but
  // can no longer be seen.
  KitBmpClipDrawExt(c.canvas(), Rect(0, 0, 60, 100), pic, pic.rect(), 0x0021, 0, 0, nullptr);
  EXPECT_EQ(c.pixel(5, 99), colors::Blue);
  EXPECT_EQ(c.pixel(5, 100), colors::White);
  // The clip is taken off again, so later drawing on the same canvas is not cut.
  EXPECT_FALSE(c.canvas().hasClip());
  // The clip rectangle moved by the offset (x in the low, y in the high word).
  Bitmap d = Filled(60, 140, colors::White);
  // The offset is 5 across and 10 down, so the clip becomes 5, 10 to 65, 110. Column 4 is now
  // outside it, and row 105, below the area itself, is inside.
  KitBmpClipDrawExt(d.canvas(), Rect(0, 0, 60, 100), pic, pic.rect(), 0x0021, (10u << 16) | 5u, 0, nullptr);
  EXPECT_EQ(d.pixel(4, 50), colors::White);
  EXPECT_EQ(d.pixel(5, 105), colors::Blue);
}

TEST(KitBmpDrawExt, TransparencyKinds) {
  Bitmap pic = Filled(4, 4, colors::Fuchsia);
  pic.setPixel(1, 1, colors::Green);
  // Belongs to the bitmap and is what flag 0080h looks for. Flag 0040h goes by the colour passed
  // in the call.
  pic.setTransparentColor(colors::Fuchsia);
  // 0040h: pixels of Color are left out.
  Bitmap a = Filled(4, 4, colors::White);
  KitBmpDrawExt(a.canvas(), Rect(0, 0, 4, 4), pic, pic.rect(), 0x0040, colors::Fuchsia, nullptr, nullptr);
  EXPECT_EQ(a.pixel(0, 0), colors::White);
  EXPECT_EQ(a.pixel(1, 1), colors::Green);
  // 0080h: the bitmap's transparent colour becomes Color.
  Bitmap b = Filled(4, 4, colors::White);
  KitBmpDrawExt(b.canvas(), Rect(0, 0, 4, 4), pic, pic.rect(), 0x0080, colors::Aqua, nullptr, nullptr);
  EXPECT_EQ(b.pixel(0, 0), colors::Aqua);
  EXPECT_EQ(b.pixel(1, 1), colors::Green);
  // 0100h: through a mask made by KitBmpCreateMasks.
  Bitmap mask, image;
  // The mask is white where the picture has the given colour and black elsewhere. In the image
  // those background pixels turn black, and the others keep their colour.
  KitBmpCreateMasks(pic, &mask, &image, colors::Fuchsia);
  EXPECT_EQ(mask.pixelFormat(), platform::PixelFormat::Bit1);
  EXPECT_EQ(mask.pixel(0, 0), colors::White);
  EXPECT_EQ(mask.pixel(1, 1), colors::Black);
  EXPECT_EQ(image.pixel(0, 0), colors::Black);
  EXPECT_EQ(image.pixel(1, 1), colors::Green);
  Bitmap c = Filled(4, 4, colors::Yellow);
  // The prepared image is drawn here, not the original picture, together with the mask made from
  // it. The two belong together and have to be passed as a pair.
  KitBmpDrawExt(c.canvas(), Rect(0, 0, 4, 4), image, image.rect(), 0x0100, 0, nullptr, &mask);
  EXPECT_EQ(c.pixel(0, 0), colors::Yellow);
  EXPECT_EQ(c.pixel(1, 1), colors::Green);
}

TEST(KitBmp, CreateFromRectGrayscaleAndDisabled) {
  Bitmap b;
  KitBmpCreateFromRect(&b, Rect(3, 3, 13, 8), colors::Teal);
  // The size is that of the rectangle, 13 - 3 by 8 - 3, and its position plays no part.
  EXPECT_EQ(b.width(), 10);
  EXPECT_EQ(b.height(), 5);
  EXPECT_EQ(b.pixel(9, 4), colors::Teal);
  // A null target is accepted. There is nothing to compare, so the check is that the call returns.
  KitBmpCreateFromRect(nullptr, Rect(0, 0, 5, 5), colors::Teal);

  // Background (top-left) stays; the glyph's pixels take four tones by
  // brightness against thresholds moved by the mean: mean 400 gives offset
  // -round(200 - 400) = 200, so white above 750, highlight above 450,
  // shadow above 250, black below.
  Bitmap g = Filled(4, 1, colors::Fuchsia);
  g.setPixel(1, 0, platform::MakeColour(255, 255, 255));  // 765
  g.setPixel(2, 0, platform::MakeColour(30, 30, 30));     // 90
  g.setPixel(3, 0, platform::MakeColour(115, 115, 115));  // 345
  Bitmap out;
  // The mean is (765 + 90 + 345) / 3 = 400, as the fuchsia background is not counted. 345 lies
  // between 250 and 450 and becomes shadow, while 90 falls below 250 and turns black.
  KitBmpCreateGrayscale(out, g);
  EXPECT_EQ(out.pixel(0, 0), colors::Fuchsia);
  EXPECT_EQ(out.pixel(1, 0), colors::White);
  EXPECT_EQ(out.pixel(2, 0), colors::Black);
  EXPECT_EQ(out.pixel(3, 0), platform::ResolveRgb(colors::BtnShadow));
  // A dark glyph (mean 150, offset -50): 300 > 200 is highlight.
  Bitmap dark = Filled(3, 1, colors::Fuchsia);
  dark.setPixel(1, 0, platform::MakeColour(0, 0, 0));
  dark.setPixel(2, 0, platform::MakeColour(100, 100, 100));
  // The thresholds move down with the mean, to 500, 200 and 0. The black pixel's 0 is not above 0,
  // so it stays black. In the bright glyph above, a value of 300 would have become shadow.
  KitBmpCreateGrayscale(out, dark);
  EXPECT_EQ(out.pixel(1, 0), colors::Black);
  EXPECT_EQ(out.pixel(2, 0), platform::ResolveRgb(colors::BtnHighlight));

  Bitmap glyph = Filled(3, 3, colors::Fuchsia);
  glyph.setTransparentColor(colors::Fuchsia);
  glyph.setPixel(0, 0, colors::Black);
  // Bigger than the glyph, because the highlight copy is shifted by one pixel and needs the room.
  Bitmap dest(5, 5);
  KitBmpDrawDisabledState(dest, glyph, 0, 0);
  EXPECT_EQ(dest.pixel(0, 0), platform::ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(dest.pixel(1, 1), platform::ResolveRgb(colors::BtnHighlight));
  // The glyph's own background is painted in its transparent colour and not left as it was in the
  // target.
  EXPECT_EQ(dest.pixel(2, 2), colors::Fuchsia);
}

TEST(KitGradient, ColorLists) {
  TKitColorList list;
  // The last argument says whether the list is emptied first. It decides between this call and the
  // next, which adds to what is there.
  KitGradientCreateColorList(colors::Black, colors::White, 2, &list, true);
  EXPECT_EQ(list, (TKitColorList{colors::Black, colors::White}));
  TKitColorList appended{colors::Black};
  KitGradientCreateColorList(colors::Black, colors::White, 2, &appended, false);
  // The list already ends in black and the new run begins with black. That colour is not entered
  // twice, so there are two entries and not three.
  EXPECT_EQ(appended, (TKitColorList{colors::Black, colors::White}));
  KitGradientCreateColorList(0x000000, 0x0000FF, 4, &list, true);  // red 0, 85, 170, 255
  EXPECT_EQ(list, (TKitColorList{0x000000, 0x000055, 0x0000AA, 0x0000FF}));
  KitGradientCreateColorList(0x0000FF, 0x000000, 3, &list, true);  // MulDiv(1, -255, 2) = -128
  // The middle entry is 255 - 128 = 127, or 0x7F.
  EXPECT_EQ(list, (TKitColorList{0x0000FF, 0x00007F, 0x000000}));
  // A single colour is the first colour (not the first colour minus one).
  KitGradientCreateColorList(0x102030, colors::White, 1, &list, true);
  EXPECT_EQ(list, (TKitColorList{0x102030}));
  // System colours are resolved first.
  KitGradientCreateColorList(colors::BtnFace, colors::BtnFace, 2, &list, true);
  // The list holds plain RGB values, so what comes out is the resolved colour and not the system
  // colour's own number.
  EXPECT_EQ(list.front(), platform::ResolveRgb(colors::BtnFace));
  KitGradientCreateColorList(colors::Black, colors::White, 0, &list, true);
  // A count of 0 does not leave an empty list, even though the call asks for it to be emptied.
  EXPECT_EQ(list.size(), 2u);
  // A null list is accepted and has no effect that could be checked here.
  KitGradientCreateColorList(colors::Black, colors::White, 4, nullptr, true);

  // Halves go to the even neighbour here, so 2.5 becomes 2. MulDiv, used for the lists above,
  // rounds halves away from zero. The two ways of getting a colour can therefore differ by one.
  EXPECT_EQ(KitGradientGetColor(0x000000, 0x0000FF, 1, 2), 0x000080u);  // 127.5 -> 128 (even)
  EXPECT_EQ(KitGradientGetColor(0x000000, 0x000003, 1, 2), 0x000002u);  // 1.5 -> 2
  EXPECT_EQ(KitGradientGetColor(0x000000, 0x000005, 1, 2), 0x000002u);  // 2.5 -> 2

  const TKitColorList two{colors::Red, 0x102030};
  const KitPaletteHandle pal = KitGradientCreatePalette(&two);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->version, 0x0300);
  ASSERT_EQ(pal->entries.size(), 2u);
  // Red comes from the lowest byte of 0x102030 and blue from the third, the reverse of how the
  // number reads.
  EXPECT_EQ(pal->entries[1].red, 0x30);
  EXPECT_EQ(pal->entries[1].blue, 0x10);
  EXPECT_EQ(pal->entries[1].flags, 0x04);
  const TKitColorList empty;
  // No colours means no palette at all rather than one without entries.
  EXPECT_EQ(KitGradientCreatePalette(&empty), nullptr);
}

TEST(KitGradient, VerticalAndHorizontalBands) {
  const TKitColorList three{colors::Red, colors::Lime, colors::Blue};
  Bitmap b = Filled(4, 10, colors::White);
  // MulDiv(1, 10, 3) is 3 and MulDiv(2, 10, 3) is 6.67 rounded to 7, so the bands are 3, 4 and 3
  // rows high with no gap between them.
  KitGradientPaintExt(b.canvas(), Rect(0, 0, 4, 10), TKitGradientStyle::gstVertical, &three, nullptr, 0, 0);
  // Band edges from MulDiv(i, 10, 3): 0, 3, 7, 10.
  const std::vector<Colour> expected = {colors::Red,  colors::Red,  colors::Red,  colors::Lime, colors::Lime,
                                        colors::Lime, colors::Lime, colors::Blue, colors::Blue, colors::Blue};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b.pixel(2, y), expected[static_cast<std::size_t>(y)]) << y;
  Bitmap h = Filled(10, 2, colors::White);
  KitGradientPaintExt(h.canvas(), Rect(0, 0, 10, 2), TKitGradientStyle::gstHorizontal, &three, nullptr,
                      0x0004, 0);
  // The horizontal bands have the same edges along x, so the table for the rows serves here as
  // well.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(h.pixel(x, 1), expected[static_cast<std::size_t>(x)]) << x;
  // Nothing for an empty list or rectangle.
  const TKitColorList none;
  Bitmap n = Filled(4, 4, colors::White);
  KitGradientPaintExt(n.canvas(), Rect(0, 0, 4, 4), TKitGradientStyle::gstVertical, &none, nullptr, 0, 0);
  // The rectangle has a height but no width, which is enough for nothing to be painted.
  KitGradientPaintExt(n.canvas(), Rect(2, 2, 2, 4), TKitGradientStyle::gstVertical, &three, nullptr, 0, 0);
  EXPECT_EQ(n.pixel(2, 3), colors::White);
}

TEST(KitGradient, ShapesPutTheFirstColourInsideAndClip) {
  const TKitColorList two{colors::Red, colors::Blue};
  for (TKitGradientStyle s : {TKitGradientStyle::gstSquare, TKitGradientStyle::gstElliptic}) {
    Bitmap b = Filled(40, 40, colors::White);
    KitGradientPaintExt(b.canvas(), Rect(0, 0, 40, 40), s, &two, nullptr, 0, 0);
    // The first colour lies in the centre and the last one at the rim, for the square and the
    // ellipse alike.
    EXPECT_EQ(b.pixel(20, 20), colors::Red) << static_cast<int>(s);
    EXPECT_EQ(b.pixel(1, 20), colors::Blue) << static_cast<int>(s);
  }
  Bitmap c = Filled(40, 40, colors::White);
  KitGradientPaintExt(c.canvas(), Rect(0, 0, 40, 40), TKitGradientStyle::gstTopLeft, &two, nullptr, 0, 0);
  // For a corner style the first colour sits in the named corner, and the last one lies away from
  // it.
  EXPECT_EQ(c.pixel(1, 1), colors::Red);
  EXPECT_EQ(c.pixel(30, 30), colors::Blue);
  // Corner shapes reach one pixel past the area unless clipped.
  Bitmap d = Filled(50, 50, colors::White);
  KitGradientPaintExt(d.canvas(), Rect(0, 0, 40, 40), TKitGradientStyle::gstTopLeft, &two, nullptr, 0, 0);
  EXPECT_EQ(d.pixel(40, 5), colors::Blue);
  Bitmap e = Filled(50, 50, colors::White);
  KitGradientPaintExt(e.canvas(), Rect(0, 0, 40, 40), TKitGradientStyle::gstTopLeft, &two, nullptr, 0x0001,
                      0);
  EXPECT_EQ(e.pixel(40, 5), colors::White);
  // As with the clipped picture drawing, the clip must not stay on the canvas after the call.
  EXPECT_FALSE(e.canvas().hasClip());
}

TEST(KitBMP24, BrightnessInvertGreyAndFlips) {
  Bitmap s(3, 2);
  s.setPixel(0, 0, platform::MakeColour(250, 5, 100));
  s.setPixel(1, 0, platform::MakeColour(10, 20, 30));
  s.setPixel(2, 0, platform::MakeColour(200, 100, 50));
  s.setPixel(0, 1, platform::MakeColour(1, 2, 3));
  Bitmap t(3, 2);
  KitBMPBrightness(s, s.rect(), t, {0, 0}, 10);
  // Channels stop at their limits and do not wrap: 250 + 10 gives 255, and below 5 - 10 gives 0.
  EXPECT_EQ(t.pixel(0, 0), platform::MakeColour(255, 15, 110));
  KitBMPBrightness(s, s.rect(), t, {0, 0}, -10);
  EXPECT_EQ(t.pixel(0, 0), platform::MakeColour(240, 0, 90));
  KitBMPInvert(s, s.rect(), t, {0, 0});
  // Each channel becomes 255 minus its value: 10, 20, 30 turn into 245, 235, 225.
  EXPECT_EQ(t.pixel(1, 0), platform::MakeColour(245, 235, 225));
  KitBMPGrayScale(s, s.rect(), t, {0, 0});
  // round(0.3 * 200) + round(0.59 * 100) + round(0.11 * 50) = 60 + 59 + 6 (5.5 -> 6)
  EXPECT_EQ(t.pixel(2, 0), platform::MakeColour(125, 125, 125));
  KitBMPFlipVertical(s, s.rect(), t, {0, 0});  // left to right
  EXPECT_EQ(t.pixel(0, 0), s.pixel(2, 0));
  EXPECT_EQ(t.pixel(2, 1), s.pixel(0, 1));
  KitBMPFlipHorizonzal(s, s.rect(), t, {0, 0});  // upside down
  EXPECT_EQ(t.pixel(0, 0), s.pixel(0, 1));
  EXPECT_EQ(t.pixel(2, 1), s.pixel(2, 0));
  // In place, and never outside the bitmaps.
  Bitmap same = s;
  // Source and target are the same bitmap. Both ends of the row are checked, since writing one end
  // before the other was read would leave the same pixel twice.
  KitBMPFlipVertical(same, same.rect(), same, {0, 0});
  EXPECT_EQ(same.pixel(0, 0), s.pixel(2, 0));
  EXPECT_EQ(same.pixel(2, 0), s.pixel(0, 0));
  Bitmap small(2, 2);
  // The rectangle is far larger than the source, and the target has one pixel left from 1, 1 on.
  // The area is cut to what both bitmaps have, so just the first source pixel arrives, inverted.
  KitBMPInvert(s, Rect(0, 0, 50, 50), small, {1, 1});
  EXPECT_EQ(small.pixel(1, 1), platform::MakeColour(5, 250, 155));
}

TEST(KitBMP24, AlphaBlendFormulaAndFormatCheck) {
  Bitmap one(2, 1), two(2, 1), target(2, 1);
  // All three have to be 24-bit, because blending raises an error for another format.
  for (Bitmap* b : {&one, &two, &target}) b->setPixelFormat(platform::PixelFormat::Bit24);
  one.setPixel(0, 0, platform::MakeColour(200, 0, 255));
  two.setPixel(0, 0, platform::MakeColour(100, 100, 0));
  KitBMPAlphaBlend(one, two, one.rect(), {0, 0}, target, 0.6, {0, 0});
  // round((s1 - s2) x 0.6) + s2: 60 + 100, round(-60) + 100, round(153) + 0
  EXPECT_EQ(target.pixel(0, 0), platform::MakeColour(160, 40, 153));
  // The factor is the share of the first bitmap: 1.0 gives that one unchanged and 0.0 the second.
  KitBMPAlphaBlend(one, two, one.rect(), {0, 0}, target, 1.0, {0, 0});
  EXPECT_EQ(target.pixel(0, 0), one.pixel(0, 0));
  KitBMPAlphaBlend(one, two, one.rect(), {0, 0}, target, 0.0, {0, 0});
  EXPECT_EQ(target.pixel(0, 0), two.pixel(0, 0));

  const Bitmap before = target;
  // Keeps the format a new bitmap starts with, which the calls below rely on not being 24-bit.
  Bitmap plain(2, 1);
  // Returns the text of the format error, or an empty string if the blend went through. An
  // exception of another type is not caught and makes the test fail.
  const auto what = [&](const Bitmap& a, const Bitmap& b, Bitmap& t) {
    try {
      KitBMPAlphaBlend(a, b, a.rect(), {0, 0}, t, 0.5, {0, 0});
    } catch (const EKitWrongPixelFormat& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // One bitmap is wrong in each of the three calls, so the text shows which argument was found at
  // fault.
  EXPECT_EQ(what(plain, two, target), "Wrong PixelFormat in Source 1 bitmap!");
  EXPECT_EQ(what(one, plain, target), "Wrong PixelFormat in Source 2 bitmap!");
  EXPECT_EQ(what(one, two, plain), "Wrong PixelFormat in Target bitmap!");
  // The format is checked before a pixel is written. A blend at 0.5 would have changed this one
  // from 100, 100, 0.
  EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0));
}
