// The controls' drawing toolkit: colour steps, strings, geometry, text
// anchors, the thumb and dot, and the gradient painter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/IcDraw.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Cursors.h"
#include "tests/controls/Pixels.h"

using namespace controls;
using platform::Bitmap;
namespace colors = platform::colors;

TEST(IcDraw, CalcColorStepsPerByteWithHalvesToEven) {
  EXPECT_EQ(IcCalcColor(colors::Black, colors::White, 4, 2), 0x808080u);  // 127.5 -> 128
  EXPECT_EQ(IcCalcColor(colors::Black, colors::White, 4, 4), colors::White);
  EXPECT_EQ(IcCalcColor(0xD2D2D2, colors::White, 2, 1), 0xE8E8E8u);       // 22.5 -> 22
  EXPECT_EQ(IcCalcColor(colors::White, colors::Black, 2, 1), 0x7F7F7Fu);  // -127.5 -> -128
  EXPECT_EQ(IcCalcColor(0x0000FF, 0xFF0000, 2, 1), 0x80007Fu);            // each byte on its own
  // No steps: the From colour, no division by zero.
  EXPECT_EQ(IcCalcColor(0x123456, colors::White, 0, 3), 0x123456u);
  // Colours are split as stored: none acts as white.
  EXPECT_EQ(IcCalcColor(colors::None, colors::None, 1, 1), colors::White);
}

TEST(IcDraw, StringsAndLabels) {
  std::string s = "0;25;51;";
  EXPECT_EQ(IcStrToken(s, ';'), "0");
  EXPECT_EQ(s, "25;51;");
  std::string last = "tail";
  EXPECT_EQ(IcStrToken(last, ';'), "tail");
  EXPECT_TRUE(last.empty());

  EXPECT_EQ(IcRangeStr(5, "##0", 0, 127), "0;25;51;76;102;127;");
  EXPECT_EQ(IcRangeStr(4, "##0", 0, 127), "0;32;64;95;127;");
  EXPECT_EQ(IcRangeStr(2, "##0.0", -1, 1), "-1.0;0.0;1.0;");
  EXPECT_EQ(IcRangeStr(2, "##0", 127, 0), "127;64;0;");  // descending (vertical slider)
  EXPECT_EQ(IcRangeStr(0, "##0", 5, 10), "5;");          // no steps: the first value only
  EXPECT_EQ(IcMaxInt(-3, 2), 2);
}

TEST(IcDraw, HitTestsAndRectangles) {
  const Rect r(0, 0, 10, 20);
  EXPECT_FALSE(IcInRect(10, 20, r));  // right edge outside
  EXPECT_TRUE(IcInRect(9, 20, r));    // bottom edge inside
  EXPECT_TRUE(IcInRect(0, 0, r));
  EXPECT_FALSE(IcInRect(-1, 5, r));
  EXPECT_FALSE(IcInRect(5, 21, r));

  const Rect sq(0, 0, 20, 20);  // centre (10, 10), radius 10
  EXPECT_TRUE(IcInCircle(10, 0, sq));
  EXPECT_TRUE(IcInCircle(20, 10, sq));
  EXPECT_FALSE(IcInCircle(1, 1, sq));
  EXPECT_FALSE(IcInCircle(10, 21, sq));

  Rect b(0, 0, 10, 10);
  IcBorder(b, 2);
  EXPECT_EQ(b, Rect(2, 2, 8, 8));
  EXPECT_EQ(IcCenterPoint(Rect(0, 0, 11, 7)), (Point{5, 3}));
}

TEST(IcDraw, AnglesGrowClockwiseFromStraightDown) {
  const Point c{50, 50};
  struct Case {
    Point p;
    float angle;
  };
  const std::vector<Case> cases = {
      {{50, 90}, 0},   {{10, 90}, 45},  {{10, 50}, 90},  {{10, 10}, 135}, {{50, 10}, 180},
      {{90, 10}, 225}, {{90, 50}, 270}, {{90, 90}, 315}, {{50, 50}, 90},  // the centre itself counts as left
  };
  for (const Case& k : cases) EXPECT_NEAR(IcGetAngle(c, k.p), k.angle, 0.01) << k.p.x << "," << k.p.y;
}

TEST(IcDraw, RotateTurnsOnTheScreenAndRoundsHalvesToEven) {
  const Point o{0, 0};
  EXPECT_EQ(IcRotate({10, 0}, o, true, 90), (Point{0, 10}));  // right -> down
  EXPECT_EQ(IcRotate({10, 0}, o, false, 90), (Point{0, -10}));
  EXPECT_EQ(IcRotate({0, -10}, o, true, 180), (Point{0, 10}));
  EXPECT_EQ(IcRotate({3, 4}, Point{100, 200}, true, 0), (Point{3, 4}));
  // The knob's start: straight up turned 225 degrees clockwise is lower left.
  const Point start = IcRotate({50, 10}, {50, 50}, true, 225);
  EXPECT_EQ(start, (Point{22, 78}));  // 28.28 each way
  EXPECT_NEAR(IcGetAngle({50, 50}, start), 45, 0.01);
}

TEST(IcDraw, TextOutPlacesTheAnchorPointOfTheTextBox) {
  Bitmap b(200, 100);
  Canvas& c = b.canvas();
  platform::CallRecorder rec;
  c.setRecorder(&rec);
  const platform::Size s = c.textExtent("Abc");
  const int x = 100, y = 50;
  const int dx[3] = {0, s.width / 2, s.width};
  const int dy[3] = {0, s.height / 2, s.height};
  for (int anchor = toTopLeft; anchor <= toBotRight; ++anchor) IcTextOut(c, x, y, anchor, "Abc");
  const auto calls = rec.of("textOut");
  ASSERT_EQ(calls.size(), 9u);
  for (int a = 0; a < 9; ++a) EXPECT_EQ(calls[a].points[0], (Point{x - dx[a % 3], y - dy[a / 3]})) << a;

  const IcTextSize ts = IcGetTextSize(c, "Abc");
  EXPECT_EQ(ts.w, s.width);
  EXPECT_EQ(ts.half, (Point{s.width / 2, s.height / 2}));
  const platform::Size max = IcGetMaxTokenSize(c, "1;127;12;");
  EXPECT_EQ(max.width, c.textWidth("127"));
  EXPECT_EQ(max.height, c.textHeight("1;127;12;"));

  rec.clear();
  IcTextOut3D(c, 10, 10, true, toTopLeft, "M", 0x111111, 0x222222, 0x333333);
  IcTextOut3D(c, 10, 10, false, toTopLeft, "M", 0x111111, 0x222222, 0x444444);
  ASSERT_EQ(rec.calls.size(), 4u);
  EXPECT_EQ(rec.calls[0].points[0], (Point{11, 11}));
  EXPECT_EQ(rec.calls[0].fontColor, 0x111111u);
  EXPECT_EQ(rec.calls[1].points[0], (Point{9, 9}));
  EXPECT_EQ(rec.calls[1].fontColor, 0x222222u);
  EXPECT_EQ(rec.calls[2].points[0], (Point{10, 10}));
  EXPECT_EQ(rec.calls[2].fontColor, 0x333333u);
  EXPECT_EQ(rec.calls[3].fontColor, 0x444444u);
}

using pixels::WhiteBitmap;

TEST(IcDraw, ThumbFramesAndFillsAroundItsCentre) {
  // Flat thumb (vertical sliders): size 30 gives a = 15, b = Round(6) = 6.
  Bitmap b = WhiteBitmap(60, 40);
  IcThumb(b.canvas(), {30, 20}, 30, colors::Lime, true);
  EXPECT_EQ(b.pixel(15, 14), colors::Gray);   // outer top-left
  EXPECT_EQ(b.pixel(45, 26), colors::Black);  // outer bottom-right
  EXPECT_EQ(b.pixel(16, 15), colors::White);  // inner top-left
  EXPECT_EQ(b.pixel(44, 25), colors::Gray);   // inner bottom-right
  EXPECT_EQ(b.pixel(30, 20), colors::Lime);
  EXPECT_EQ(b.pixel(14, 20), colors::White);  // outside untouched
  EXPECT_EQ(b.pixel(30, 27), colors::White);
  // Upright thumb, grey (disabled): the dark edges turn grey.
  Bitmap u = WhiteBitmap(40, 60);
  IcThumb(u.canvas(), {20, 30}, 30, colors::Gray, false);
  EXPECT_EQ(u.pixel(26, 45), colors::Gray);
  EXPECT_EQ(u.pixel(14, 15), colors::Gray);
  EXPECT_EQ(u.pixel(27, 30), colors::White);
}

TEST(IcDraw, CircleAtPointStaysInItsBox) {
  Bitmap b = WhiteBitmap(20, 20);
  IcCircleAtPoint(b.canvas(), {10, 10}, 4, colors::Lime);
  EXPECT_EQ(b.pixel(10, 10), colors::Lime);
  EXPECT_EQ(b.pixel(5, 10), colors::White);
  EXPECT_EQ(b.pixel(16, 10), colors::White);
  int grey = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) grey += b.pixel(x, y) == colors::Gray;
  EXPECT_GT(grey, 0);  // the shadow arc
}

// The shadow is part of the dot's outline: every grey pixel is one the white
// outline alone covers, and the fill inside the outline stays whole (a shadow
// arc of its own landed inside the outline and made every knob's dot ragged).
TEST(IcDraw, CircleAtPointShadowLiesOnTheOutline) {
  for (const int r : {2, 3, 4, 5, 7}) {
    SCOPED_TRACE(r);
    Bitmap dot = WhiteBitmap(24, 24);
    IcCircleAtPoint(dot.canvas(), {11, 11}, r, colors::Lime);
    Bitmap outline = WhiteBitmap(24, 24);
    platform::Canvas& c = outline.canvas();
    c.brush().setColor(colors::Lime);
    c.pen().setColor(colors::Black);
    c.ellipse(platform::Rect(11 - r, 11 - r, 11 + r + 1, 11 + r + 1));
    int grey = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool onOutline = outline.pixel(x, y) == colors::Black;
        if (dot.pixel(x, y) == colors::Gray) {
          ++grey;
          EXPECT_TRUE(onOutline) << x << "," << y;
        }
        if (outline.pixel(x, y) == colors::Lime) {
          EXPECT_EQ(dot.pixel(x, y), colors::Lime) << x << "," << y;
        }
      }
    EXPECT_GT(grey, r);
  }
}

TEST(IcDraw, GradSettingsFireOnlyOnChange) {
  TIcGradSettings g;
  int fired = 0;
  g.OnChange = [&](TIcGradSettings&) { ++fired; };
  g.setColorFrom(colors::Black);
  g.setVisible(false);
  EXPECT_EQ(fired, 0);
  g.setColorTo(colors::White);
  g.setStyle(gsDiamond1);
  g.setVisible(true);
  EXPECT_EQ(fired, 3);
}

TEST(IcDraw, HandCursorIsInstalledAsNumberFive) {
  EXPECT_TRUE(platform::HasCursor(crHand));
  EXPECT_EQ(platform::CursorFromId(crHand).shape(), Qt::PointingHandCursor);
}

// ---- gradients

namespace {
Bitmap Grad(int w, int h, Colour from, TGradientStyle style, Colour to) {
  Bitmap b(w, h);
  IcGradFill(b.canvas(), b.rect(), from, style, to);
  return b;
}
constexpr TGradientStyle kStyles[] = {gsHorizontal1, gsHorizontal2, gsHorizontal3, gsVertical1, gsVertical2,
                                      gsVertical3,   gsElliptic1,   gsElliptic2,   gsElliptic3, gsRectangle,
                                      gsDiamond1,    gsDiamond2,    gsTopLeft,     gsTopRight};
}  // namespace

TEST(IcGradFill, BandsAndMirroredLines) {
  const Bitmap h1 = Grad(4, 10, colors::Black, gsHorizontal1, colors::White);
  EXPECT_EQ(h1.pixel(0, 0), colors::Black);
  EXPECT_EQ(h1.pixel(3, 5), 0x7F7F7Fu);  // Trunc(5 * 255 / 10)
  EXPECT_EQ(h1.pixel(0, 9), 0xE5E5E5u);  // Trunc(9 * 255 / 10)
  const Bitmap v1 = Grad(10, 3, colors::Black, gsVertical1, colors::White);
  EXPECT_EQ(v1.pixel(5, 1), 0x7F7F7Fu);

  const Bitmap h2 = Grad(3, 10, colors::Black, gsHorizontal2, colors::White);
  EXPECT_EQ(h2.pixel(1, 5), colors::Black);  // From in the middle
  EXPECT_EQ(h2.pixel(1, 0), colors::White);  // To at the top
  EXPECT_EQ(h2.pixel(1, 4), 0x333333u);      // step 1 of 5
  EXPECT_EQ(h2.pixel(1, 6), 0x333333u);
  const Bitmap v2 = Grad(10, 3, colors::Black, gsVertical2, colors::White);
  EXPECT_EQ(v2.pixel(5, 2), colors::Black);
  EXPECT_EQ(v2.pixel(0, 0), colors::White);

  // The third style: lightest line at one third from the top.
  const Bitmap h3 = Grad(2, 30, colors::White, gsHorizontal3, colors::Black);
  EXPECT_EQ(h3.pixel(0, 10), colors::White);
  EXPECT_LT(h3.pixel(0, 29) & 0xFF, h3.pixel(0, 0) & 0xFF);
}

TEST(IcGradFill, RoundAndDiagonalStylesRunFromTheirCentreOrCorner) {
  const Bitmap e1 = Grad(41, 41, colors::White, gsElliptic1, colors::Black);
  EXPECT_EQ(e1.pixel(20, 20), colors::White);
  EXPECT_EQ(e1.pixel(0, 0), colors::Black);
  const Bitmap e3 = Grad(40, 40, colors::White, gsElliptic3, colors::Black);
  EXPECT_GT(e3.pixel(12, 12) & 0xFF, e3.pixel(28, 28) & 0xFF);  // lit from the upper left
  const Bitmap tl = Grad(30, 30, colors::White, gsTopLeft, colors::Black);
  EXPECT_GT(tl.pixel(0, 0) & 0xFF, 240u);
  EXPECT_LT(tl.pixel(29, 29) & 0xFF, 140u);
  const Bitmap tr = Grad(30, 30, colors::White, gsTopRight, colors::Black);
  EXPECT_GT(tr.pixel(29, 0) & 0xFF, tr.pixel(0, 29) & 0xFF);
  const Bitmap d1 = Grad(31, 31, colors::White, gsDiamond1, colors::Black);
  EXPECT_EQ(d1.pixel(15, 15), colors::White);
  EXPECT_EQ(d1.pixel(0, 0), colors::Black);
  // Wider than high: the square work bitmap is stretched, circles become ellipses.
  const Bitmap wide = Grad(80, 20, colors::White, gsElliptic1, colors::Black);
  EXPECT_GT(wide.pixel(40, 10) & 0xFF, 230u);
  EXPECT_NEAR(static_cast<int>(wide.pixel(60, 10) & 0xFF), static_cast<int>(wide.pixel(40, 15) & 0xFF), 16);
}

TEST(IcGradFill, EveryStyleCoversTheWholeRectangle) {
  // No pixel keeps the bitmap's black: every style paints all of it, also
  // for sizes that do not divide evenly.
  for (TGradientStyle style : kStyles) {
    for (const platform::Size sz : {platform::Size{37, 23}, platform::Size{13, 50}, platform::Size{1, 1}}) {
      const Bitmap b = Grad(sz.width, sz.height, colors::White, style, colors::Silver);
      int black = 0;
      for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) black += b.pixel(x, y) == colors::Black;
      EXPECT_EQ(black, 0) << "style " << style << " size " << sz.width << "x" << sz.height;
    }
  }
}

TEST(IcGradFill, OneColourEmptyRectanglesAndNone) {
  for (TGradientStyle style : kStyles) {
    const Bitmap b = Grad(17, 9, 0x336699, style, 0x336699);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(b.pixel(x, y), 0x336699u) << style << " " << x << "," << y;
  }
  // An empty rectangle draws nothing.
  Bitmap b(5, 5);
  for (TGradientStyle style : kStyles) {
    IcGradFill(b.canvas(), Rect(2, 2, 2, 4), colors::White, style, colors::Red);
    IcGradFill(b.canvas(), Rect(3, 3, 1, 1), colors::White, style, colors::Red);
  }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.pixel(x, y), colors::Black);
  // A face running from none to silver starts white.
  const Bitmap face = Grad(20, 20, colors::None, gsHorizontal1, colors::Silver);
  EXPECT_EQ(face.pixel(10, 0), colors::White);
  EXPECT_EQ(face.pixel(10, 19), 0xC4C4C4u);  // 255 + Trunc(19 * -63 / 20)
  // Only the given rectangle is painted.
  Bitmap part(10, 10);
  IcGradFill(part.canvas(), Rect(2, 2, 5, 5), colors::White, gsElliptic2, colors::White);
  EXPECT_EQ(part.pixel(1, 1), colors::Black);
  EXPECT_EQ(part.pixel(5, 5), colors::Black);
  EXPECT_EQ(part.pixel(4, 4), colors::White);
}
