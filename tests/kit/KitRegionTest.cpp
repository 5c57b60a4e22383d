// Shaped regions: the point list, the shapes' geometry (vertices, noses,
// bubbles, shadow), the frame painters, the mask's stored properties and
// the shaped form's window region.

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <filesystem>
#include <vector>

#include "kit/KitRegion.h"
#include "kit/KitStreamBmp.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
using platform::ResolveRgb;
namespace colors = platform::colors;

namespace {

// The whole bitmap gets one known colour, so a pixel that still has it later was not painted, and
// one that differs was.
Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

// ---- Point list

TEST(KitPointList, PointsReadBackWithTheirSigns) {
  TKitPointList list;
  // Counts the notifications, so the test can tell a write that was ignored from one that was
  // carried out.
  int changes = 0;
  list.OnChange = [&](TKitPointList&) { ++changes; };
  list.AddPoint({5, -1});
  list.AddPoint({-7, 3});  // a negative x is sign-extended too
  EXPECT_EQ(list.Points(0), (Point{5, -1}));
  EXPECT_EQ(list.Points(1), (Point{-7, 3}));
  EXPECT_EQ(changes, 2);
  // Outside the list: a default answer, and writing does nothing.
  EXPECT_EQ(list.Points(2), (Point{0, 0}));
  EXPECT_EQ(list.Points(-1), (Point{0, 0}));
  // Index 2 is one past the last point. The write neither extends the list nor notifies, so the
  // count stays at 2.
  list.SetPoints(2, {1, 1});
  EXPECT_EQ(changes, 2);
  list.SetPoints(0, {9, 9});
  EXPECT_EQ(list.Points(0), (Point{9, 9}));
  EXPECT_EQ(changes, 3);
  // While the update count is not zero, changes are made silently: the next AddPoint leaves the
  // counter at 3.
  list.SetUpdateCount(1);
  list.AddPoint({1, 2});
  EXPECT_EQ(changes, 3);
}

TEST(KitPointList, StoredPropertyRoundTrip) {
  TKitPointList a;
  // An empty list reports that there is nothing to store; the first point changes that.
  EXPECT_FALSE(a.Stored());
  a.AddPoint({10, 20});
  a.AddPoint({-5, -6});
  ASSERT_TRUE(a.Stored());
  // The stored form is flat, x then y for each point in list order, with no count in front: two
  // points give four numbers.
  EXPECT_EQ(a.WritePointList(), (std::vector<std::int32_t>{10, 20, -5, -6}));
  TKitPointList b;
  int changes = 0;
  b.OnChange = [&](TKitPointList&) { ++changes; };
  // b starts empty, so after the read its contents can be compared directly with a's.
  b.ReadPointList(a.WritePointList());
  EXPECT_EQ(b.All(), a.All());
  EXPECT_EQ(changes, 2);  // added one by one
}

// ---- Region settings

TEST(KitRegion, DefaultsAndRoundNotification) {
  TKitRegion r;
  EXPECT_EQ(r.Shape(), TKitRegionShape::rsRoundRect);
  EXPECT_EQ(r.RoundX(), 20);
  EXPECT_EQ(r.RoundY(), 20);
  EXPECT_EQ(r.BubbleCount(), 4);
  EXPECT_EQ(r.ExtPos(), TKitExtPos::epLeftTop);
  EXPECT_EQ(r.Shadow().Style(), TKitShadowStyle::hssNone);
  EXPECT_EQ(r.Border().BorderStyle(), TKitRegionBorderStyle::rbSingle);
  EXPECT_EQ(r.Border().LightColor(), colors::BtnHighlight);
  EXPECT_EQ(r.Border().ShadowColor(), colors::BtnShadow);
  EXPECT_EQ(r.Border().SingleColor(), colors::Black);

  // The counter is attached after the defaults are read and runs on through the test, so each
  // expected value includes the earlier changes.
  int changes = 0;
  r.OnChange = [&](TKitObject&) { ++changes; };
  r.SetShape(TKitRegionShape::rsRect);
  EXPECT_EQ(changes, 1);
  // The rounding has no effect on a plain rectangle, so the new value is kept but nobody is told.
  r.SetRoundX(30);  // stored without a notification
  EXPECT_EQ(r.RoundX(), 30);
  EXPECT_EQ(changes, 1);
  // Going back to the rounded shape notifies once (1 to 2). RoundX now matters, so setting it
  // notifies as well (2 to 3).
  r.SetShape(TKitRegionShape::rsRoundRect);
  r.SetRoundX(40);
  EXPECT_EQ(changes, 3);
  r.Border().SetSingleColor(colors::Red);  // sub-objects report through the region
  EXPECT_EQ(changes, 4);
}

TEST(KitRegion, AssignCopiesShapeButNotPointsOrBubbles) {
  TKitRegion a, b;
  a.SetShape(TKitRegionShape::rsStar);
  // 7 differs from the default of 4, so a bubble count that was copied by mistake would show up
  // below.
  a.SetBubbleCount(7);
  a.Points().AddPoint({1, 1});
  a.Shadow().SetStyle(TKitShadowStyle::hssSolid);
  a.Border().SetBorderStyle(TKitRegionBorderStyle::rbRaised);
  int changes = 0;
  b.OnChange = [&](TKitObject&) { ++changes; };
  // Shape, shadow and border all change here, yet b reports them as a single change. Its bubble
  // count and its point list keep their own values.
  b.Assign(a);
  EXPECT_EQ(b.Shape(), TKitRegionShape::rsStar);
  EXPECT_EQ(b.Shadow().Style(), TKitShadowStyle::hssSolid);
  EXPECT_EQ(b.Border().BorderStyle(), TKitRegionBorderStyle::rbRaised);
  EXPECT_EQ(b.BubbleCount(), 4);
  EXPECT_EQ(b.Points().Count(), 0);
  EXPECT_EQ(changes, 1);
}

// ---- Geometry

TEST(KitRegionShapes, PolygonVertices) {
  const Rect r(10, 20, 110, 70);  // W 100, H 50
  // Vertices run from the top by way of the left side. The centre is (10 + 100/2, 20 + 50/2) =
  // (60, 45), and each vertex is the middle of one side of the rectangle. The right and bottom
  // values 110 and 70 are used as they are, without subtracting one.
  EXPECT_EQ(KitDiamondPoints(r), (std::vector<Point>{{60, 20}, {10, 45}, {60, 70}, {110, 45}}));
  EXPECT_EQ(
      KitOctagonPoints(r),
      (std::vector<Point>{{76, 20}, {43, 20}, {10, 36}, {10, 52}, {43, 70}, {76, 70}, {110, 52}, {110, 36}}));
  // The side vertices lie at one and three whole quarters of the height: 50/4 gives 12, so y is 20
  // + 12 = 32 and 20 + 36 = 56. Because the quarter is cut to a whole number before it is
  // multiplied, the lower part comes out 2 longer than the upper.
  EXPECT_EQ(KitCombPoints(r),
            (std::vector<Point>{{60, 20}, {10, 32}, {10, 56}, {60, 70}, {110, 56}, {110, 32}}));
  // nearest(): 0.38 x 50 = 19, 0.75 x 50 = 37.5 -> 38 (half to even), 0.65 x 100 = 65.
  EXPECT_EQ(KitStarPoints(r), (std::vector<Point>{{60, 20},
                                                  {75, 39},
                                                  {110, 39},
                                                  {80, 50},
                                                  {95, 70},
                                                  {60, 58},
                                                  {25, 70},
                                                  {40, 50},
                                                  {10, 39},
                                                  {45, 39}}));
  // The ten vertices alternate between tip and notch, so the outline never crosses itself and the
  // middle counts as inside under either polygon fill rule.
  const Region star = KitCreateStarRgn(r);
  EXPECT_TRUE(star.contains(60, 45));   // the middle
  EXPECT_FALSE(star.contains(12, 68));  // between the lower arms
}

TEST(KitRegionShapes, NoseRectOf200By100) {
  TKitRegion reg;
  reg.SetShape(TKitRegionShape::rsNoseRect);
  // The region works out its own nose here, while the next call gets its sizes as arguments. The
  // points tested below tie the two together.
  reg.CreateRegion(Rect(0, 0, 200, 100));
  const KitNoseGeometry g = KitNoseRectGeometry(Rect(0, 0, 200, 100), 20, TKitExtPos::epLeftTop, 5, 5);
  EXPECT_EQ(g.Body, Rect(20, 20, 200, 100));  // 180 x 80
  EXPECT_EQ(g.Tip, (Point{0, 0}));
  // The base starts 5 below the body's top corner, 20 + 5 = 25, and ends 28 further on, at 53.
  EXPECT_EQ(g.BaseFrom, (Point{20, 25}));
  EXPECT_EQ(g.BaseTo, (Point{20, 53}));  // 28 long
  const Region& rgn = reg.CreatedHandle();
  EXPECT_TRUE(rgn.contains(100, 60));
  // The nose is the triangle (0,0), (20,25), (20,53). At x 12 it covers y from 12 x 25/20 = 15 to
  // 12 x 53/20 = 31.8, so 30 is just inside.
  EXPECT_TRUE(rgn.contains(12, 30));    // inside the nose
  // At x 5 the nose covers only y 6.25 to 13.25, and the body does not start before x 20.
  EXPECT_FALSE(rgn.contains(5, 90));    // beside the body, outside the nose
  EXPECT_FALSE(rgn.contains(100, 10));  // above the body

  // The other positions put the nose on their own sides.
  const KitNoseGeometry br = KitNoseRectGeometry(Rect(0, 0, 200, 100), 20, TKitExtPos::epBottomRight, 5, 5);
  // The body now gives up its right and bottom 20 pixels. The base runs along the bottom edge away
  // from the corner: 180 - 5 = 175, then 175 - 28 = 147. It is 28 long on this 180 edge just as on
  // the 80 edge above.
  EXPECT_EQ(br.Body, Rect(0, 0, 180, 80));
  EXPECT_EQ(br.Tip, (Point{200, 100}));
  EXPECT_EQ(br.BaseFrom, (Point{175, 80}));
  EXPECT_EQ(br.BaseTo, (Point{147, 80}));
}

TEST(KitRegionShapes, ThinkBubblesOnTheQuarterCircle) {
  const Rect r(0, 0, 120, 90);
  // A sixth of the width gives 20, which is also how far the body is moved in from the left and
  // the top.
  const int size = 120 / 6;
  const KitBubbleGeometry g = KitThinkBubbleGeometry(r, size, 4, TKitExtPos::epLeftTop);
  EXPECT_EQ(g.Body, Rect(20, 20, 120, 90));
  // A count of 4 gives six rectangles, the empty one at the corner included. The assertion stops
  // the test here if there are fewer, because index 5 is read below.
  ASSERT_EQ(g.Bubbles.size(), 6u);
  EXPECT_TRUE(g.Bubbles[0].isEmpty());  // diameter 0 at the outer corner
  // size x pi / 2 is the length of a quarter circle of radius 20, about 31.4. A sixteenth of it is
  // 1.96, so the widths grow 2, 4, 6, 8, 10 after rounding.
  const double k = (size * M_PI / 2) / 16;
  for (int i = 1; i < 6; ++i) EXPECT_EQ(g.Bubbles[i].width(), platform::RoundHalfEven(i * k)) << i;
  // The last one is centred on the body's corner.
  const Rect last = g.Bubbles[5];
  // The bubble has whole-number edges, so its centre can miss the corner by a fraction; a
  // difference of 1 is allowed.
  EXPECT_NEAR((last.left + last.right) / 2.0, 20, 1);
  EXPECT_NEAR((last.top + last.bottom) / 2.0, 20, 1);
  // A bubble count of 0 does not divide by zero.
  EXPECT_EQ(KitThinkBubbleGeometry(r, size, 0, TKitExtPos::epLeftTop).Bubbles.size(), 3u);
}

TEST(KitRegionShapes, ShadowMakesTheShapeSmaller) {
  TKitRegion reg;
  reg.SetShape(TKitRegionShape::rsRect);
  reg.Shadow().SetStyle(TKitShadowStyle::hssSolid);
  reg.Shadow().SetDepth(6);
  reg.CreateRegion(Rect(0, 0, 100, 60));
  // The depth is taken from the right and the bottom to leave room for the shadow: 100 - 6 = 94
  // and 60 - 6 = 54.
  EXPECT_EQ(reg.CreatedHandle().bounds(), Rect(0, 0, 94, 54));
  reg.SetOffsetRegion({3, 2});
  reg.CreateRegion(Rect(0, 0, 100, 60));
  // The offset moves only the left and top edges. Right and bottom stay at 94 and 54, so the shape
  // shrinks to 91 x 52 instead of sliding.
  EXPECT_EQ(reg.CreatedHandle().bounds(), Rect(3, 2, 94, 54));
}

TEST(KitRegionShapes, EveryShapeMakesARegion) {
  // One object goes through all the shapes, so every CreateRegion has to replace the region left
  // by the shape before.
  TKitRegion reg;
  reg.Points().AddPoint({0, 0});
  reg.Points().AddPoint({80, 10});
  reg.Points().AddPoint({40, 60});
  // The loop needs rsPointList to be the last shape and the values to run from 0 without gaps. A
  // shape added after it would not be tested.
  for (int s = 0; s <= static_cast<int>(TKitRegionShape::rsPointList); ++s) {
    reg.SetShape(static_cast<TKitRegionShape>(s));
    reg.CreateRegion(Rect(0, 0, 100, 80));
    const bool empty = reg.CreatedHandle().isEmpty();
    // Without mask data the bitmap shape is empty; the points set the user region.
    const bool expectEmpty = s == static_cast<int>(TKitRegionShape::rsBitmap);
    EXPECT_EQ(empty, expectEmpty) << s;
  }
  // No points were ever added to this one, so its user region has nothing in it.
  TKitRegion fresh;
  fresh.SetShape(TKitRegionShape::rsUserRegion);
  fresh.CreateRegion(Rect(0, 0, 100, 80));
  EXPECT_TRUE(fresh.CreatedHandle().isEmpty());
  // The point polygon.
  reg.SetShape(TKitRegionShape::rsPointList);
  reg.CreateRegion(Rect(0, 0, 100, 80));
  // The triangle's upper edge is at y 5 for x 40, so y 20 is inside. Its left edge passes x 5 at y
  // 7.5, so (5, 50) lies outside.
  EXPECT_TRUE(reg.CreatedHandle().contains(40, 20));
  EXPECT_FALSE(reg.CreatedHandle().contains(5, 50));
  // Half round: flat at the top, round at the bottom.
  const Region half = KitCreateHalfRoundRgn(Rect(0, 0, 100, 50));
  // The upper corner is kept square, the bottom is reached in the middle, and the lower left
  // corner is rounded off.
  EXPECT_TRUE(half.contains(1, 1));
  EXPECT_TRUE(half.contains(50, 48));
  EXPECT_FALSE(half.contains(2, 48));
}

// ---- Painting

TEST(KitRegionPaint, RaisedRingLightAtTopLeftShadowAtBottomRight) {
  Bitmap b = Filled(60, 40, colors::White);
  // The frame painters take their thickness from the canvas pen, so the width has to be set before
  // the call.
  b.canvas().pen().setWidth(2);
  // The three colours are light, shadow and single, in that order. Raised and lowered frames use
  // the first two, a single frame the third.
  KitFrameRectRgn(b.canvas(), Rect(10, 10, 50, 30), {colors::Yellow, colors::Blue, colors::Black},
                  TKitRegionBorderStyle::rbRaised);
  EXPECT_EQ(b.pixel(20, 10), colors::Yellow);
  EXPECT_EQ(b.pixel(20, 11), colors::Yellow);
  EXPECT_EQ(b.pixel(10, 20), colors::Yellow);
  // Right and bottom are exclusive, so a rectangle ending at 50 and 30 has its last column at 49
  // and its last row at 29.
  EXPECT_EQ(b.pixel(20, 29), colors::Blue);
  EXPECT_EQ(b.pixel(49, 20), colors::Blue);
  EXPECT_EQ(b.pixel(20, 12), colors::White);  // two pixels wide
  EXPECT_EQ(b.pixel(20, 9), colors::White);   // nothing outside

  // Lowered exchanges the colours; single draws the outline in one colour.
  Bitmap l = Filled(60, 40, colors::White);
  l.canvas().pen().setWidth(2);
  KitFrameEllipticRgn(l.canvas(), Rect(10, 0, 50, 40), {colors::Yellow, colors::Blue, colors::Black},
                      TKitRegionBorderStyle::rbLowered);
  EXPECT_EQ(l.pixel(11, 20), colors::Blue);    // left
  EXPECT_EQ(l.pixel(48, 20), colors::Yellow);  // right
  Bitmap s = Filled(60, 40, colors::White);
  s.canvas().pen().setWidth(2);
  KitFrameDiamondRgn(s.canvas(), Rect(0, 0, 60, 40), {colors::Yellow, colors::Blue, colors::Red},
                     TKitRegionBorderStyle::rbSingle);
  // Only the outline is drawn; the inside keeps the background.
  EXPECT_EQ(s.pixel(30, 20), colors::White);
  int red = 0;
  // This edge runs from (30, 0) to (0, 20) and crosses row 10 near x 15. Ten pixels are searched
  // instead of testing an exact one, because the slanted line may be rasterised slightly to either
  // side.
  for (int x = 10; x < 20; ++x) red += s.pixel(x, 10) == colors::Red;  // the upper-left edge
  EXPECT_GE(red, 2);
}

TEST(KitRegionPaint, PointPolygonSegmentColours) {
  Bitmap b(100, 100);
  platform::CallRecorder rec;
  b.canvas().setRecorder(&rec);
  // Right, down, left and up-left: light, shadow, shadow, shadow (left decides).
  const std::vector<Point> pts = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  KitFramePointListRgn(b.canvas(), pts, {colors::Yellow, colors::Blue, colors::Red},
                       TKitRegionBorderStyle::rbRaised);
  const auto lines = rec.of("lineTo");
  // Four points give four lines because the outline is closed: the last line goes from (10, 90)
  // back up to (10, 10).
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].penColor, colors::Yellow);
  EXPECT_EQ(lines[1].penColor, colors::Blue);
  EXPECT_EQ(lines[2].penColor, colors::Blue);
  EXPECT_EQ(lines[3].penColor, colors::Yellow);  // upward
  EXPECT_EQ(lines[1].points.back(), (Point{90, 90}));
  // Drops the lines of the raised frame, which would otherwise fail the check for a single colour.
  rec.clear();
  KitFramePointListRgn(b.canvas(), pts, {colors::Yellow, colors::Blue, colors::Red},
                       TKitRegionBorderStyle::rbSingle);
  for (const auto& c : rec.of("lineTo")) EXPECT_EQ(c.penColor, colors::Red);
}

TEST(KitRegionPaint, SolidShadowBesideTheShape) {
  TKitRegion reg;
  reg.SetShape(TKitRegionShape::rsRect);
  // Without a border, the shadow is the only thing painted, and the shape's own pixels stay white.
  reg.Border().SetBorderStyle(TKitRegionBorderStyle::rbNone);
  reg.Shadow().SetStyle(TKitShadowStyle::hssSolid);
  reg.Shadow().SetColor(colors::Green);
  reg.Shadow().SetDepth(6);
  reg.CreateRegion(Rect(0, 0, 60, 40));
  Bitmap b = Filled(60, 40, colors::White);
  reg.PaintRegionShape(b.canvas(), Rect(0, 0, 60, 40));
  // The shape covers x 0..53 and y 0..33. The shadow is the same shape moved by (6, 6), so it
  // shows from x 54 on the right and from y 34 below, and it does not reach x 2.
  EXPECT_EQ(b.pixel(56, 20), colors::Green);  // right of the shape
  EXPECT_EQ(b.pixel(30, 37), colors::Green);  // below it
  EXPECT_EQ(b.pixel(30, 20), colors::White);  // the shape itself
  EXPECT_EQ(b.pixel(2, 37), colors::White);   // not under the shadow's offset
  // The border follows the smaller shape.
  reg.Border().SetBorderStyle(TKitRegionBorderStyle::rbRaised);
  reg.Border().SetLightColor(colors::Yellow);
  reg.Border().SetShadowColor(colors::Blue);
  Bitmap f = Filled(60, 40, colors::White);
  reg.PaintRegionShape(f.canvas(), Rect(0, 0, 60, 40));
  EXPECT_EQ(f.pixel(10, 0), colors::Yellow);
  // 53 is the last column of the shape, not of the rectangle passed in; the shadow still begins
  // right beside it.
  EXPECT_EQ(f.pixel(53, 20), colors::Blue);
  EXPECT_EQ(f.pixel(56, 20), colors::Green);
  reg.Border().SetBorderStyle(TKitRegionBorderStyle::rbNone);
  // The shadow style stays hssSolid; this switch alone keeps the shadow from being painted.
  reg.SetTurnOffShadow(true);
  Bitmap c = Filled(60, 40, colors::White);
  reg.PaintRegionShape(c.canvas(), Rect(0, 0, 60, 40));
  EXPECT_EQ(c.pixel(56, 20), colors::White);
}

TEST(KitRegionPaint, NoseFrameStaysOpenWhereTheNoseJoins) {
  Bitmap b = Filled(200, 100, colors::White);
  b.canvas().pen().setWidth(2);
  KitFrameNoseRectRgn(b.canvas(), Rect(0, 0, 200, 100), {colors::Yellow, colors::Blue, colors::Red},
                      TKitRegionBorderStyle::rbSingle, 20, TKitExtPos::epLeftTop);
  // The frame leaves out the stretch of the body's left edge between the two ends of the nose's
  // base, so that nose and body read as one outline. Beyond y 53 the edge is drawn again.
  EXPECT_EQ(b.pixel(20, 40), colors::White);  // the base (y 25..53 on x 20)
  EXPECT_EQ(b.pixel(20, 70), colors::Red);    // the body's left edge below it
}

// ---- Mask

TEST(KitRegionMask, RegionDataIsCheckedAndStored) {
  TKitRegionMask mask;
  // A square with a narrow stem below it. The point (1, 15) is within the bounding box but outside
  // the region, so keeping only the bounds would fail the check.
  Region shape = Region(Rect(0, 0, 10, 10)).united(Region(Rect(5, 10, 8, 20)));
  mask.SetRegion(shape);
  EXPECT_GT(mask.RegionDataSize(), 32);
  EXPECT_TRUE(mask.GetRegion().contains(6, 15));
  EXPECT_FALSE(mask.GetRegion().contains(1, 15));
  const std::vector<std::uint8_t> kept = mask.RegionData();
  // The damage is done to a copy, so the good bytes remain for comparison.
  std::vector<std::uint8_t> bad = kept;
  bad[8] = 0xFF;  // a count past the bytes
  EXPECT_THROW(mask.SetRegionData(bad), EKitStreamError);
  // Rejected data leaves the mask as it was: the check comes before anything is replaced.
  EXPECT_EQ(mask.RegionData(), kept);

  KitMemoryStream s;
  mask.WriteRegionData(s);
  // Writing leaves the position at the end, so the stream has to be rewound before it is read.
  s.SetPosition(0);
  TKitRegionMask back;
  // The reader is told how many bytes to take.
  back.ReadRegionData(s, mask.RegionDataSize());
  EXPECT_EQ(back.RegionData(), kept);

  // A mask region becomes the rsBitmap shape.
  TKitRegion reg;
  reg.SetShape(TKitRegionShape::rsBitmap);
  // The region has to get its mask before CreateRegion, as rsBitmap without mask data gives an
  // empty region.
  reg.Mask().Assign(mask);
  reg.CreateRegion(Rect(0, 0, 50, 50));
  EXPECT_TRUE(reg.CreatedHandle().contains(6, 15));
}

TEST(KitRegionMask, BitmapPropertyRoundTrip) {
  TKitRegionMask mask;
  // Index 0 stands for the border bitmap; with none set there is nothing to store.
  EXPECT_FALSE(mask.BitmapStored(0));
  mask.SetBorderBmp(Filled(7, 5, colors::Olive));
  // Set before writing, so the round trip covers the compressed form and the flag together.
  mask.SetCompressed(true);
  KitMemoryStream s;
  mask.WriteBitmap(s, 0);
  s.SetPosition(0);
  TKitRegionMask back;
  back.ReadBitmap(s, 0);
  EXPECT_TRUE(back.Compressed());
  // The size is checked first, since an empty bitmap has no pixel to compare.
  ASSERT_EQ(back.BorderBmp().width(), 7);
  EXPECT_EQ(back.BorderBmp().pixel(3, 3), colors::Olive);
}

// ---- The shaped form

TEST(KitFormShape, WindowRegionWithShadowAndCaptionBand) {
  QWidget form;
  form.resize(200, 150);
  auto* shape = new TKitFormShape(&form);
  shape->Region().SetShape(TKitRegionShape::rsRect);
  shape->Region().Shadow().SetStyle(TKitShadowStyle::hssSolid);
  shape->Region().Shadow().SetDepth(6);
  shape->ReRegion();
  // Region rectangle grown by 1 on every side, shape 6 narrower and lower,
  // plus the copy moved by (6, 6).
  EXPECT_EQ(shape->RegionRect(), Rect(-1, -1, 201, 151));
  // The shape covers -1..195 by -1..145 and its copy 5..201 by 5..151. So (198, 148) is found only
  // in the shadow's copy and (0, 0) only in the shape, and together they span the whole rectangle.
  EXPECT_TRUE(shape->WindowRegion().contains(198, 148));
  EXPECT_TRUE(shape->WindowRegion().contains(0, 0));
  EXPECT_EQ(shape->WindowRegion().bounds(), Rect(-1, -1, 201, 151));

  // No border, no caption: there is no band to lose.
  shape->SetShowFormCaption(false);
  EXPECT_TRUE(shape->WindowRegion().contains(10, 2));

  // With a caption and ShowFormCaption off, the band is cut away.
  shape->Metrics = [](const QWidget&) { return TKitFormMetrics{4, 4, 20}; };
  // Assigning Metrics recalculates nothing by itself; the new sizes count from this call on.
  shape->ReRegion();
  EXPECT_EQ(shape->CaptionH(), 20);
  EXPECT_FALSE(shape->WindowRegion().contains(10, 10));
  EXPECT_TRUE(shape->WindowRegion().contains(10, 40));
  // The setter rebuilds the region itself, so the band is back without another ReRegion.
  shape->SetShowFormCaption(true);
  EXPECT_TRUE(shape->WindowRegion().contains(10, 10));
  // The region is also applied to the widget as its mask.
  EXPECT_FALSE(form.mask().isEmpty());
}

TEST(KitFormShape, BackBitmapFromTheFill) {
  QWidget form;
  form.resize(40, 30);
  auto* shape = new TKitFormShape(&form);
  EXPECT_EQ(KitFindFormShape(&form), shape);
  shape->FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  shape->FillObject().Brush().setColor(colors::Teal);
  // Leaves the fill as the only thing that colours the back bitmap.
  shape->Region().Border().SetBorderStyle(TKitRegionBorderStyle::rbNone);
  EXPECT_FALSE(shape->BackBitmapCheck());  // not painted yet
  Bitmap face(40, 30);
  // Painting is what creates the back bitmap, so a child that asks before the form's first paint
  // gets none.
  shape->PaintBorder(face.canvas());
  // Has to hold before BackBitmap() is dereferenced below.
  ASSERT_TRUE(shape->BackBitmapCheck());
  EXPECT_EQ(shape->BackBitmap()->pixel(5, 5), colors::Teal);
  Bitmap out = Filled(10, 10, colors::White);
  // Copies the part of the back bitmap that starts at (3, 3) into the target. The target begins
  // white, so a teal pixel proves that something was drawn.
  EXPECT_TRUE(shape->BackDrawArea(out.canvas(), Rect(0, 0, 10, 10), {3, 3}));
  EXPECT_EQ(out.pixel(0, 0), colors::Teal);
}

}  // namespace
