// Bevel and LED painters: ring colours, borders, the round knob, LED shapes.

#include <gtest/gtest.h>

#include <vector>

#include "controls/IcBevel.h"
#include "platform/gui/Bitmap.h"
#include "tests/controls/Pixels.h"

using namespace controls;
using platform::Bitmap;
namespace colors = platform::colors;

using pixels::WhiteBitmap;

// Paints bevels and LEDs onto small bitmaps and reads single pixels from each ring, line and face,
// choosing points away from the corners where two sides meet. The bevel painters also shrink the
// rectangle passed to them to the content area, so its final value checks the border's total
// width. Change counters cover the setters, whose rules differ between the classes. For LED arrows
// the call recorder supplies the exact corner points.
TEST(IcBtnBevel, RingsStepFromTheOuterEndInward) {
  TIcBtnBevel bevel;  // shadow black..grey, highlight D2D2D2..white, width 2
  struct Case {
    bool raised;
    // `tl` is the top and left side, `br` the bottom and right side; 1 is the outer ring and 2 the
    // inner one.
    Colour tl1, br1, tl2, br2;
  };
  // With two rings the first colour is already half a step in and the second is the end of the
  // range. Raised, the highlight goes from 210 to 255: 210 + Round(22.5) = 232, which is E8, as
  // the tie goes to even. Lowered, it runs the other way: 255 - 22 = 233, which is E9. Starting
  // from the wrong end would be off by one.
  const std::vector<Case> cases = {
      {true, 0xE8E8E8, 0x404040, colors::White, colors::Gray},
      {false, 0x404040, 0xE9E9E9, colors::Black, 0xD2D2D2},  // 255 - Round(22.5)
  };
  for (const Case& c : cases) {
    Bitmap b = WhiteBitmap(20, 12);
    Rect r = b.rect();
    bevel.PaintBevel(b.canvas(), r, colors::Lime, true, c.raised);
    EXPECT_EQ(r, Rect(2, 2, 18, 10));
    EXPECT_EQ(b.pixel(5, 0), c.tl1) << c.raised;
    EXPECT_EQ(b.pixel(0, 5), c.tl1);
    EXPECT_EQ(b.pixel(5, 11), c.br1);
    EXPECT_EQ(b.pixel(19, 5), c.br1);
    EXPECT_EQ(b.pixel(5, 1), c.tl2);
    EXPECT_EQ(b.pixel(18, 5), c.br2);
    EXPECT_EQ(b.pixel(10, 6), colors::Lime);  // the filled face
  }
}

TEST(IcBtnBevel, WidthZeroDrawsNoRingsAndSettersFireOnChange) {
  TIcBtnBevel bevel;
  int fired = 0;
  bevel.OnChange = [&](TIcBtnBevel&) { ++fired; };
  // A refused or unchanged value must not notify. Zero, set further down, is a valid width and
  // does, so the lower limit is 0 and not 1.
  bevel.setWidth(-1);  // refused
  bevel.setWidth(2);   // unchanged
  bevel.setShadowColFrom(colors::Black);
  EXPECT_EQ(fired, 0);
  bevel.setWidth(0);
  EXPECT_EQ(fired, 1);
  Bitmap b = WhiteBitmap(10, 10);
  Rect r = b.rect();
  bevel.PaintBevel(b.canvas(), r, colors::Lime, false, true);
  EXPECT_EQ(r, b.rect());
  EXPECT_EQ(b.pixel(0, 0), colors::White);
}

TEST(IcSBevel, TotalWidthAndEverySetterRunsChange) {
  TIcSBevel bevel;
  EXPECT_EQ(bevel.TotalWidth(), 7);
  int fired = 0;
  bevel.OnChange = [&](TIcSBevel&) { ++fired; };
  // The total is spacing 5 plus width 2, and each line drawn adds one pixel: 7, 8, 8 and 9.
  const std::vector<std::pair<TBevelLine, int>> lines = {
      {blNone, 7}, {blOuter, 8}, {blInner, 8}, {blBoth, 9}};
  for (const auto& [line, total] : lines) {
    bevel.setBevelLine(line);
    EXPECT_EQ(bevel.TotalWidth(), total);
  }
  fired = 0;
  bevel.setColor(bevel.Color());  // unchanged, still fires
  // Unlike TIcBtnBevel, this class notifies even when a value is refused or stays the same. A
  // change in the gradient it owns is passed on as well, which makes three calls.
  bevel.setWidth(-3);             // not stored, still fires
  EXPECT_EQ(bevel.Width(), 2);
  bevel.SurfaceGrad.setVisible(true);
  EXPECT_EQ(fired, 3);
}

TEST(IcSBevel, RoundBevelMakesItsSphereOnce) {
  TIcSBevel bevel;
  EXPECT_FALSE(bevel.RoundBmpCreated());
  bevel.setColorShadowFrom(colors::White);
  bevel.setColorShadowTo(colors::Black);
  EXPECT_FALSE(bevel.RoundBmpCreated());
  // The sphere bitmap is made when the bevel first becomes round. Colours set before that are only
  // stored, and the bitmap then uses them.
  bevel.setIsRound(true);
  ASSERT_TRUE(bevel.RoundBmpCreated());
  const Bitmap& s = bevel.RoundBmp();
  EXPECT_EQ(s.width(), 30);
  EXPECT_GT(s.pixel(9, 9) & 0xFF, s.pixel(22, 22) & 0xFF);  // lit from the upper left
  bevel.setColorShadowTo(colors::Red);                      // repainted on change
  EXPECT_EQ(bevel.RoundBmp().pixel(29, 29), colors::Red);
}

TEST(IcSBevel, FilledBevelLeavesTheContentArea) {
  TIcSBevel bevel;  // spacing 5, width 2, raised, silver, white/grey rings
  bevel.setBevelLine(blBoth);
  Bitmap b = WhiteBitmap(40, 30);
  Rect r = b.rect();
  bevel.PaintFilledBevel(b.canvas(), r);
  // The 9 pixels are, from outside in: outer line at 0, ring at 1 and 2, inner line at 3, then 5
  // of spacing. The bitmap is 40 x 30, so the right and bottom edges are 40 - 9 = 31 and 30 - 9 =
  // 21.
  EXPECT_EQ(r, Rect(9, 9, 31, 21));
  EXPECT_EQ(b.pixel(0, 0), colors::Black);  // outer line
  EXPECT_EQ(b.pixel(39, 29), colors::Black);
  EXPECT_EQ(b.pixel(1, 10), colors::White);   // highlight ring
  EXPECT_EQ(b.pixel(38, 10), colors::Gray);   // shadow ring
  EXPECT_EQ(b.pixel(3, 10), colors::Black);   // inner line
  EXPECT_EQ(b.pixel(4, 10), colors::Silver);  // face
  // The surface gradient fills the inside of the inner line.
  bevel.SurfaceGrad.setVisible(true);
  Rect again = b.rect();
  bevel.PaintFilledBevel(b.canvas(), again);
  EXPECT_EQ(b.pixel(10, 4), 0xE2E2E2u);
  EXPECT_EQ(b.pixel(3, 10), colors::Black);
  // No lines: the border is spacing + width.
  TIcSBevel plain;
  Rect p = b.rect();
  plain.PaintFilledBevel(b.canvas(), p);
  EXPECT_EQ(p, Rect(7, 7, 33, 23));
}

TEST(IcSBevel, RoundBevelDrawsOnlyTheKnob) {
  TIcSBevel bevel;
  bevel.setSpacing(1);
  bevel.setBevelLine(blOuter);
  bevel.setPenColor(colors::Gray);
  bevel.setColorShadowFrom(colors::White);
  bevel.setColorShadowTo(colors::Black);

  // Not round yet, or too small: nothing drawn, rectangle unchanged.
  Bitmap b = WhiteBitmap(60, 60);
  Rect r(0, 0, 60, 60);
  bevel.PaintRoundBevel(b.canvas(), r, 0, 0);
  EXPECT_EQ(r, Rect(0, 0, 60, 60));
  bevel.setIsRound(true);
  // The border needs 4 pixels on each side, 8 in all, so nothing fits into 4 x 4. The rectangle
  // has to come back unchanged rather than turned inside out.
  Rect tiny(0, 0, 4, 4);
  bevel.PaintRoundBevel(b.canvas(), tiny, 0, 0);
  EXPECT_EQ(tiny, Rect(0, 0, 4, 4));
  EXPECT_EQ(b.pixel(1, 1), colors::White);

  bevel.PaintRoundBevel(b.canvas(), r, 0, 0);
  EXPECT_EQ(r, Rect(4, 4, 56, 56));  // width 2 + spacing 1 + outer line
  EXPECT_EQ(b.pixel(30, 30), colors::Silver);
  EXPECT_EQ(b.pixel(0, 0), colors::White);  // outside the circle: untouched
  EXPECT_EQ(b.pixel(59, 59), colors::White);
  EXPECT_EQ(b.pixel(30, 0), colors::Gray);  // the outer line
  // Raised: the ring is lighter at the top left; lowered: at the bottom right.
  EXPECT_GT(b.pixel(30, 1) & 0xFF, b.pixel(30, 58) & 0xFF);
  EXPECT_GT(b.pixel(1, 30) & 0xFF, b.pixel(58, 30) & 0xFF);
  bevel.setStyle(bsLowered);
  Rect low(0, 0, 60, 60);
  bevel.PaintRoundBevel(b.canvas(), low, 0, 0);
  EXPECT_LT(b.pixel(30, 1) & 0xFF, b.pixel(30, 58) & 0xFF);

  // A visible surface gradient fills the inner circle instead of the colour.
  bevel.SurfaceGrad.setColorFrom(colors::Red);
  bevel.SurfaceGrad.setColorTo(colors::Red);
  bevel.SurfaceGrad.setVisible(true);
  Bitmap g = WhiteBitmap(60, 60);
  Rect gr(0, 0, 60, 60);
  bevel.PaintRoundBevel(g.canvas(), gr, 0, 0);
  EXPECT_EQ(g.pixel(30, 30), colors::Red);
  EXPECT_EQ(g.pixel(3, 3), colors::White);
}

TEST(LED, SizesColoursAndNotifications) {
  TLED led;
  int fired = 0;
  led.OnChange = [&](TLED&) { ++fired; };
  led.setWidth(3);
  led.setWidth(31);
  led.setHeight(13);
  // 3 and 31 were refused, not moved to the nearest limit: the width is still 13. The values 30
  // and 4 below are accepted.
  EXPECT_EQ(led.Width(), 13);
  EXPECT_EQ(fired, 0);
  led.setWidth(30);
  led.setHeight(4);
  EXPECT_EQ(led.Width(), 30);
  EXPECT_EQ(led.Height(), 4);
  EXPECT_EQ(fired, 2);

  TLED lamp;
  lamp.setShape(sRectangle);
  lamp.rect = Rect(2, 2, 12, 10);
  Bitmap b = WhiteBitmap(20, 20);
  lamp.Draw(b.canvas(), true);
  EXPECT_EQ(b.pixel(7, 6), colors::Lime);
  EXPECT_EQ(b.pixel(7, 2), colors::Gray);
  lamp.Draw(b.canvas(), false);
  EXPECT_EQ(b.pixel(7, 6), colors::Silver);
  EXPECT_EQ(b.pixel(13, 6), colors::White);
}

TEST(LED, ShapesTheirCornersAndFill) {
  // The last column is 10 and the last row 8, since right and bottom are exclusive. The middle of
  // an arrow is therefore column 5 or row 4, and its points stay inside the rectangle. Their order
  // is compared too.
  const Rect r(0, 0, 11, 9);  // half width 5, half height 4
  struct Case {
    TLEDShape shape;
    std::vector<Point> corners;
    Point inside;
  };
  const std::vector<Case> cases = {
      {sArrowLeft, {{0, 4}, {10, 0}, {10, 8}}, {7, 4}},
      {sArrowRight, {{0, 0}, {10, 4}, {0, 8}}, {3, 4}},
      {sArrowUp, {{5, 0}, {10, 8}, {0, 8}}, {5, 6}},
      {sArrowDown, {{0, 0}, {10, 0}, {5, 8}}, {5, 2}},
  };
  for (const Case& c : cases) {
    Bitmap b = WhiteBitmap(11, 9);
    platform::CallRecorder rec;
    b.canvas().setRecorder(&rec);
    IcDrawLED(b.canvas(), r, c.shape, colors::Red, colors::Gray);
    const auto polys = rec.of("polygon");
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].points, c.corners) << c.shape;
    EXPECT_EQ(b.pixel(c.inside.x, c.inside.y), colors::Red) << c.shape;
    for (const Point& p : c.corners) EXPECT_EQ(b.pixel(p.x, p.y), colors::Gray) << c.shape;
  }
  // Round: filled ellipse with a white highlight in its upper left.
  Bitmap b = WhiteBitmap(20, 20);
  // A black ground is needed here, because the highlight is counted by its white pixels and a
  // white bitmap would add its own.
  b.canvas().brush().setColor(colors::Black);
  b.canvas().fillRect(b.rect());
  IcDrawLED(b.canvas(), Rect(0, 0, 20, 20), sRound, colors::Red, colors::Gray);
  EXPECT_EQ(b.pixel(12, 12), colors::Red);
  EXPECT_EQ(b.pixel(0, 0), colors::Black);
  // Despite its name, `lowerRight` counts white pixels in all three quarters other than the upper
  // left.
  int highlight = 0, lowerRight = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (b.pixel(x, y) == colors::White) (x < 10 && y < 10 ? highlight : lowerRight) += 1;
  EXPECT_GT(highlight, 3);
  EXPECT_EQ(lowerRight, 0);
  // An empty rectangle draws nothing.
  IcDrawLED(b.canvas(), Rect(5, 5, 5, 9), sArrowUp, colors::Lime, colors::Lime);
  EXPECT_EQ(b.pixel(5, 5) == colors::Lime, false);
}
