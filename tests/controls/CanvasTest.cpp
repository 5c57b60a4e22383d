// The drawing layer: value helpers, canvas pixels, bitmaps, clipping, the
// call recorder and the retained-surface control base.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Control.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/FloatFormat.h"
#include "platform/gui/Types.h"

using namespace platform;

namespace {

// Draws on small in-memory bitmaps and reads the pixels back, which pins edge rules to the exact
// pixel. Row and Column turn a line of pixels into a string, so a failed comparison shows the
// shape that was drawn. The number, colour and format helpers are checked as plain values. The
// control tests use Probe, which logs its handlers, counts its paints and fills itself with one
// colour; its surface is read with the same pixel calls.
constexpr Colour kRed = colors::Red, kBlue = colors::Blue, kWhite = colors::White, kBlack = colors::Black;

// A white bitmap of the given size.
Bitmap White(int w, int h) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(kWhite);
  b.canvas().fillRect(b.rect());
  return b;
}

// The set pixels of one row (or column) as a string: '#' for `c`, '.' else.
std::string Row(const Bitmap& b, int y, Colour c) {
  // A dot only means "not `c`": a pixel of a third colour also becomes a dot, so a white
  // background has to be checked separately.
  std::string s;
  for (int x = 0; x < b.width(); ++x) s += b.pixel(x, y) == c ? '#' : '.';
  return s;
}
std::string Column(const Bitmap& b, int x, Colour c) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) s += b.pixel(x, y) == c ? '#' : '.';
  return s;
}

}  // namespace

// Two rounding rules exist side by side: RoundHalfEven sends a tie to the even neighbour, MulDiv
// sends it away from zero. They can't be exchanged: 2.5 gives 2 here, where rounding away from
// zero would give 3.
TEST(Types, RoundingHelpers) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(127.5), 128);
  EXPECT_EQ(RoundHalfEven(1e12), 2147483647);
  EXPECT_EQ(MulDiv(10, 3, 4), 8);    // 7.5 goes away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);  // also for negatives
  EXPECT_EQ(MulDiv(10, 1, 3), 3);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
  EXPECT_EQ(MulDiv(2000000000, 2, 4), 1000000000);  // no overflow in between
}

TEST(Types, ColourBytesAndResolution) {
  EXPECT_EQ(RedOf(0x123456), 0x56);
  EXPECT_EQ(GreenOf(0x123456), 0x34);
  EXPECT_EQ(BlueOf(0x123456), 0x12);
  EXPECT_EQ(ResolveRgb(colors::None), kWhite);
  EXPECT_EQ(ResolveRgb(kRed), kRed);
  EXPECT_TRUE(IsSystemColour(colors::BtnFace));
  EXPECT_FALSE(IsSystemColour(ResolveRgb(colors::BtnFace)));
  EXPECT_EQ(ResolveRgb(colors::System + 200), kBlack);  // unknown index
  // The two share columns 5 to 7 but no row, as the first ends at 20 and the second starts at 25.
  // The result must be the plain empty rectangle, not one whose top lies below its bottom.
  EXPECT_EQ(Rect(0, 0, 10, 20).intersected(Rect(5, 25, 8, 30)), Rect());
}

// Halves go away from zero here, so 62.5 gives 63 where RoundHalfEven would give 62. In a mask '0'
// forces a digit and '#' allows one; the part after ";" formats negatives and gets no minus sign
// added.
TEST(FloatFormat, Masks) {
  struct Case {
    const char* mask;
    double value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"##0", 0, "0"},
      {"##0", 25.4, "25"},
      {"##0", 50.8, "51"},
      {"##0", 63.5, "64"},  // halves away from zero
      {"##0", 62.5, "63"},
      {"##0.0", 10, "10.0"},
      {"##0.0", 0.05, "0.1"},
      {"##0.0", -3.25, "-3.3"},
      {"##0.0", -0.04, "0.0"},  // no "-0.0"
      {"0.00", 1.005, "1.01"},  // the decimal value, not its binary neighbour
      {"#.##", 0.5, ".5"},
      {"#,##0", 1234567, "1,234,567"},
      {"##0;(##0)", -12, "(12)"},
      {"##0;(##0)", 12, "12"},
      {"##0 dB", 6, "6 dB"},
      {"\"L\"##0", 3, "L3"},
      {"00", 7, "07"},
      {"##0", 999.6, "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

TEST(Canvas, RectangleOutlinesAndFillsWithExclusiveEdges) {
  Bitmap b = White(12, 12);
  Canvas& c = b.canvas();
  c.pen().setColor(kRed);
  c.brush().setColor(kBlue);
  // Right and bottom are exclusive, so the rectangle covers columns 1 to 5 and rows 1 to 4. The
  // pen takes the border pixels, which leaves columns 2 to 4 of rows 2 and 3 to the brush.
  c.rectangle(Rect(1, 1, 6, 5));
  EXPECT_EQ(Row(b, 1, kRed), ".#####......");
  EXPECT_EQ(Row(b, 2, kRed), ".#...#......");
  EXPECT_EQ(Row(b, 2, kBlue), "..###.......");
  EXPECT_EQ(Row(b, 4, kRed), ".#####......");
  EXPECT_EQ(Row(b, 5, kRed), "............");

  // A clear pen: the filled area is one pixel smaller; a clear brush: outline only.
  Bitmap n = White(8, 8);
  n.canvas().pen().setStyle(PenStyle::Clear);
  n.canvas().brush().setColor(kBlue);
  n.canvas().rectangle(Rect(0, 0, 4, 4));
  // The fill ends at column 2 and row 2 although the rectangle reaches column 3 and row 3: the
  // last column and row are given up even when no outline is drawn there.
  EXPECT_EQ(Row(n, 2, kBlue), "###.....");
  EXPECT_EQ(Row(n, 3, kBlue), "........");
  n.canvas().pen().setStyle(PenStyle::Solid);
  n.canvas().brush().setStyle(BrushStyle::Clear);
  n.canvas().rectangle(Rect(4, 4, 8, 8));
  EXPECT_EQ(n.pixel(5, 5), kWhite);
}

TEST(Canvas, LinesLeaveOutTheirLastPoint) {
  Bitmap b = White(8, 8);
  Canvas& c = b.canvas();
  c.pen().setColor(kRed);
  c.moveTo(1, 2);
  c.lineTo(5, 2);
  EXPECT_EQ(Row(b, 2, kRed), ".####...");
  // The pen moves to the end point although that pixel wasn't painted. The next lineTo starts
  // there and paints it, so joined lines have neither a gap nor a pixel drawn twice.
  EXPECT_EQ(c.penPos(), (Point{5, 2}));
  c.lineTo(5, 6);
  EXPECT_EQ(Column(b, 5, kRed), "..####..");
  // A diagonal: one pixel per step, end point excluded.
  Bitmap d = White(6, 6);
  d.canvas().pen().setColor(kRed);
  d.canvas().moveTo(0, 0);
  d.canvas().lineTo(4, 4);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.pixel(i, i) == kRed, i < 4) << i;
  // A polyline leaves out only its final point.
  Bitmap p = White(6, 3);
  p.canvas().pen().setColor(kRed);
  p.canvas().polyline({{0, 0}, {3, 0}, {3, 2}});
  EXPECT_EQ(Row(p, 0, kRed), "####..");
  EXPECT_EQ(Column(p, 3, kRed), "##.");
  // A clear pen draws nothing.
  p.canvas().pen().setStyle(PenStyle::Clear);
  p.canvas().moveTo(0, 2);
  p.canvas().lineTo(6, 2);
  EXPECT_EQ(Row(p, 2, kRed), "......");
}

TEST(Canvas, FillFrameInvertAndPixelsStayInsideTheImage) {
  Bitmap b = White(6, 6);
  Canvas& c = b.canvas();
  c.brush().setColor(kBlue);
  c.fillRect(Rect(-3, -3, 2, 2));  // partly outside: clipped, no crash
  EXPECT_EQ(Row(b, 1, kBlue), "##....");
  c.fillRect(Rect(4, 4, 2, 2));  // empty: nothing
  EXPECT_EQ(b.pixel(3, 3), kWhite);
  c.brush().setColor(kRed);
  // frameRect takes its colour from the brush, not from the pen, whose colour is never set in this
  // test.
  c.frameRect(Rect(1, 1, 5, 5));
  EXPECT_EQ(Row(b, 1, kRed), ".####.");
  EXPECT_EQ(Row(b, 2, kRed), ".#..#.");
  c.invertRect(Rect(0, 0, 6, 1));
  EXPECT_EQ(b.pixel(0, 0), colors::Yellow);  // blue inverted
  EXPECT_EQ(b.pixel(5, 0), kBlack);          // white inverted
  c.setPixel(100, -1, kRed);                 // outside: ignored
  EXPECT_EQ(b.pixel(100, -1), 0xFFFFFFFFu);
  // A focus rectangle drawn twice leaves no trace.
  const Bitmap before = b;
  c.drawFocusRect(Rect(0, 0, 6, 6));
  EXPECT_NE(b.pixel(0, 0), before.pixel(0, 0));
  c.drawFocusRect(Rect(0, 0, 6, 6));
  EXPECT_EQ(b.image(), before.image());
}

TEST(Canvas, Frame3DPinsTheCornerPixelsAndShrinks) {
  Bitmap b = White(10, 10);
  Rect r(0, 0, 10, 10);
  // frame3D changes the rectangle it is given: each ring takes one pixel from every side, and `r`
  // ends up as the area left inside, ready for the next frame.
  b.canvas().frame3D(r, kRed, kBlue, 1);
  EXPECT_EQ(r, Rect(1, 1, 9, 9));
  // The top right and bottom left corners belong to both colours' sides and go to the second one.
  // That is why the red strings stop after nine pixels while the blue ones run to ten.
  EXPECT_EQ(Row(b, 0, kRed), "#########.");
  EXPECT_EQ(Column(b, 0, kRed), "#########.");
  EXPECT_EQ(Column(b, 9, kBlue), "##########");
  EXPECT_EQ(Row(b, 9, kBlue), "##########");
  Rect two(0, 0, 10, 10);
  b.canvas().frame3D(two, kBlue, kRed, 2);
  EXPECT_EQ(two, Rect(2, 2, 8, 8));
  EXPECT_EQ(b.pixel(1, 1), kBlue);
  EXPECT_EQ(b.pixel(8, 8), kRed);
}

TEST(Canvas, ClipRegionLimitsEveryCall) {
  Bitmap b = White(10, 10);
  Canvas& c = b.canvas();
  c.setClipRect(Rect(2, 2, 5, 5));
  EXPECT_EQ(c.clipRect(), Rect(2, 2, 5, 5));
  c.brush().setColor(kBlue);
  c.fillRect(b.rect());
  c.pen().setColor(kRed);
  c.moveTo(0, 3);
  c.lineTo(10, 3);
  c.invertRect(Rect(0, 0, 10, 1));
  EXPECT_EQ(Row(b, 2, kBlue), "..###.....");
  EXPECT_EQ(Row(b, 3, kRed), "..###.....");
  EXPECT_EQ(b.pixel(0, 0), kWhite);
  // A new region replaces the old clip instead of narrowing it: (5, 5) was just outside Rect(2, 2,
  // 5, 5) and can now be painted.
  c.setClipRegion(Region::ellipse(Rect(0, 0, 10, 10)));
  c.brush().setColor(kRed);
  c.fillRect(b.rect());
  EXPECT_EQ(b.pixel(0, 0), kWhite);  // corner outside the ellipse
  EXPECT_EQ(b.pixel(5, 5), kRed);
  c.resetClip();
  EXPECT_EQ(c.clipRect(), b.rect());
  c.fillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(b.pixel(0, 0), kRed);
}

// Pen and brush share one colour, so the outline counts as part of the shape. The region must then
// match the drawing on each pixel of the bitmap, for an odd-sized, an even-sized and a 2 x 2
// ellipse.
TEST(Canvas, EllipticRegionCoversTheDrawnEllipse) {
  for (const Rect r : {Rect(0, 0, 17, 11), Rect(3, 2, 23, 22), Rect(1, 1, 3, 3)}) {
    Bitmap b = White(25, 25);
    b.canvas().pen().setColor(kRed);
    b.canvas().brush().setColor(kRed);
    b.canvas().ellipse(r);
    const Region region = Region::ellipse(r);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) ASSERT_EQ(region.contains(x, y), b.pixel(x, y) == kRed) << x << "," << y;
  }
}

TEST(Canvas, BitmapsCopyStretchAndKeyOutColours) {
  Bitmap src(2, 2);
  src.setPixel(0, 0, kRed);
  src.setPixel(1, 0, kBlue);
  src.setPixel(0, 1, kWhite);
  src.setPixel(1, 1, kBlack);
  Bitmap b = White(8, 8);
  b.canvas().stretchDraw(Rect(0, 0, 4, 4), src);  // each pixel becomes 2 x 2
  EXPECT_EQ(b.pixel(1, 1), kRed);
  EXPECT_EQ(b.pixel(2, 1), kBlue);
  EXPECT_EQ(b.pixel(3, 3), kBlack);
  b.canvas().copyRect(Rect(4, 4, 5, 5), src, Rect(1, 0, 2, 1));
  EXPECT_EQ(b.pixel(4, 4), kBlue);
  src.setTransparent(true);
  src.setTransparentColor(kBlack);
  b.canvas().draw(6, 6, src);
  EXPECT_EQ(b.pixel(6, 6), kRed);
  EXPECT_EQ(b.pixel(7, 7), kWhite);  // the key colour left the white behind
  Bitmap m = src.mirrored(true, true);
  EXPECT_EQ(m.pixel(1, 1), kRed);
  // A source rectangle partly outside the source copies only what exists.
  b.canvas().copyRect(Rect(0, 6, 4, 8), src, Rect(-2, 0, 2, 2));
  EXPECT_EQ(b.pixel(0, 6), kWhite);
  EXPECT_EQ(b.pixel(2, 6), kRed);
  // Copying within one bitmap reads the old pixels.
  b.canvas().copyRect(Rect(1, 0, 4, 1), b, Rect(0, 0, 3, 1));
  EXPECT_EQ(b.pixel(1, 0), kRed);
  EXPECT_EQ(b.pixel(3, 0), kBlue);
}

TEST(Canvas, ShapesFillTheirInsideAndStayInTheirBox) {
  Bitmap b = White(20, 20);
  Canvas& c = b.canvas();
  c.pen().setColor(kRed);
  c.brush().setColor(kBlue);
  c.ellipse(Rect(2, 2, 12, 12));
  EXPECT_EQ(b.pixel(7, 7), kBlue);
  EXPECT_EQ(b.pixel(2, 2), kWhite);
  EXPECT_EQ(Row(b, 12, kRed), std::string(20, '.'));
  EXPECT_EQ(Column(b, 12, kRed), std::string(20, '.'));
  c.polygon({{14, 14}, {19, 14}, {14, 19}});
  EXPECT_EQ(b.pixel(15, 15), kBlue);
  EXPECT_EQ(b.pixel(14, 14), kRed);
  EXPECT_EQ(b.pixel(19, 19), kWhite);
}

TEST(Canvas, TextGoesBelowItsTopLeftAndTheRecorderLogsIt) {
  Bitmap b = White(80, 30);
  Canvas& c = b.canvas();
  CallRecorder rec;
  // The canvas gets the recorder's address, so `rec` fills up as calls are made. Setting the font
  // and brush adds no entry: the first one is the textOut.
  c.setRecorder(&rec);
  c.font() = Font("Arial", 10, kRed);
  c.brush().setStyle(BrushStyle::Clear);
  c.textOut(5, 6, "Wg");
  ASSERT_EQ(rec.of("textOut").size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "Wg");
  EXPECT_EQ(rec.calls[0].points[0], (Point{5, 6}));
  EXPECT_EQ(rec.calls[0].fontColor, kRed);
  const Size ext = c.textExtent("Wg");
  EXPECT_GT(ext.width, 0);
  // The height comes from the font, not from the letters: "x" measures as tall as "Wg".
  EXPECT_EQ(ext.height, c.textHeight("x"));
  // Ink lies inside the text cell and is exactly the font colour (no
  // antialiasing); the transparent background stays white.
  int ink = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const Colour p = b.pixel(x, y);
      if (p == kWhite) continue;
      ++ink;
      EXPECT_EQ(p, kRed);
      EXPECT_TRUE(Rect::fromSize(5, 6, ext.width, ext.height).contains(x, y)) << x << "," << y;
    }
  // Without a minimum, the loop above would also pass if no text were drawn at all.
  EXPECT_GT(ink, 10);
  // A solid brush fills the cell first.
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(kBlue);
  c.textOut(40, 0, "Wg");
  EXPECT_EQ(b.pixel(40, ext.height - 1), kBlue);
}

TEST(Font, SizedInPixelsAt96DpiAndNotifies) {
  // Points become pixels by size * 96 / 72: 10 gives 13.33 and so 13, 14 gives 18.67 and so 19.
  Font f("Arial", 10);
  EXPECT_EQ(f.pixelSize(), 13);  // 13.33
  f.setSize(14);
  EXPECT_EQ(f.pixelSize(), 19);  // 18.67
  EXPECT_EQ(f.toQFont().pixelSize(), 19);
  int changes = 0;
  f.OnChange = [&](Font&) { ++changes; };
  f.setSize(14);
  EXPECT_EQ(changes, 0);
  f.setBold(true);
  Font g("System", 8);
  f = g;  // assigning keeps f's handler and fires it
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(f.sameAs(g));
  // A copy-constructed font starts without a handler, while assignment keeps the target's own. In
  // neither case does a handler travel from one font to another.
  Font copy(f);
  EXPECT_FALSE(copy.OnChange);
}

namespace {

// A control that records the order of its handlers.
class Probe : public Control {
 public:
  explicit Probe(QWidget* parent = nullptr, ControlKind kind = ControlKind::Windowed)
      : Control(parent, kind) {}
  std::vector<std::string> log;
  int paints = 0;
  Colour face = colors::Lime;

 protected:
  // Fills the whole client area, so a repaint wipes whatever was drawn directly on the surface.
  // The tests use this to tell a repaint from a surface that was kept.
  void paint(Canvas& c) override {
    ++paints;
    c.brush().setColor(face);
    c.fillRect(clientRect());
  }
  void MouseDown(MouseButton, ShiftState s, int x, int y) override {
    log.push_back("MouseDown " + std::to_string(x) + "," + std::to_string(y) +
                  ((s & shift::Left) ? " left" : ""));
  }
  void MouseUp(MouseButton, ShiftState, int, int) override { log.push_back("MouseUp"); }
  void KeyDown(int& key, ShiftState) override { log.push_back("KeyDown " + std::to_string(key)); }
  void KeyUp(int& key, ShiftState) override { log.push_back("KeyUp " + std::to_string(key)); }
  bool MouseWheel(int delta, ShiftState, Point) override {
    log.push_back("Wheel " + std::to_string(delta));
    return true;
  }
  // The width is read inside the handler, so the log also shows that the new size is in place
  // before Resized runs.
  void Resized() override { log.push_back("Resized " + std::to_string(width())); }
};

}  // namespace

TEST(Control, SurfaceFollowsTheSizeAndPaintsOnDemand) {
  Probe p;
  // Qt holds back resize events for a widget that isn't shown. The control must not wait for them,
  // or its surface would have the wrong size when it is painted while hidden.
  p.setBounds(0, 0, 30, 20);  // hidden: handled at once
  ASSERT_FALSE(p.log.empty());
  EXPECT_EQ(p.log.back(), "Resized 30");
  EXPECT_EQ(p.surface().width(), 30);
  EXPECT_TRUE(p.paintPending());
  p.ensurePainted();
  EXPECT_EQ(p.paints, 1);
  EXPECT_EQ(p.surface().pixel(29, 19), colors::Lime);
  p.ensurePainted();  // nothing pending
  EXPECT_EQ(p.paints, 1);
  // Drawing at once outside a paint stays on the surface.
  p.canvas().brush().setColor(kRed);
  p.canvas().fillRect(Rect(0, 0, 1, 1));
  // drawNow must not call paint(), which would cover the red pixel with the face colour and raise
  // the count to 2.
  p.drawNow(Rect(0, 0, 1, 1));
  EXPECT_EQ(p.surface().pixel(0, 0), kRed);
  EXPECT_EQ(p.paints, 1);
  p.invalidate();
  p.repaintNow();
  EXPECT_EQ(p.paints, 2);
  EXPECT_EQ(p.surface().pixel(0, 0), colors::Lime);
  // The widget shows the surface.
  p.show();
  EXPECT_EQ(p.grab().toImage().pixelColor(0, 0), QColor(0, 255, 0));
  EXPECT_TRUE(p.isShownFlag());
  p.hide();
  EXPECT_FALSE(p.isShownFlag());
}

TEST(Control, UserEventsFireBeforeTheControlsOwnHandling) {
  Probe p;
  p.setBounds(0, 0, 40, 40);
  p.show();
  std::vector<std::string>& log = p.log;
  log.clear();
  p.OnMouseDown = [&](Control&, MouseButton, ShiftState, int, int) { log.push_back("OnMouseDown"); };
  p.OnMouseUp = [&](Control&, MouseButton, ShiftState, int, int) { log.push_back("OnMouseUp"); };
  p.OnClick = [&](Control&) { log.push_back("OnClick"); };
  p.OnKeyDown = [&](Control&, int& key, ShiftState) { log.push_back("OnKeyDown " + std::to_string(key)); };
  QTest::mousePress(&p, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseRelease(&p, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  // In each pair the user's handler runs before the control's own. The click belongs to the
  // release and comes ahead of both release handlers.
  EXPECT_EQ(log, (std::vector<std::string>{"OnMouseDown", "MouseDown 5,6 left", "OnClick", "OnMouseUp",
                                           "MouseUp"}));
  // A release outside the control is no click; other buttons never click.
  log.clear();
  QTest::mousePress(&p, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseRelease(&p, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6));
  QTest::mouseClick(&p, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnClick"), 0);
  // Keys arrive as virtual key codes; the user handler may swallow a key.
  log.clear();
  p.setFocus();
  QTest::keyClick(&p, Qt::Key_PageUp);
  // A key set to 0 never reaches KeyDown, yet its release still arrives as KeyUp 38. This handler
  // replaces the logging one, so the second key leaves no OnKeyDown entry either.
  p.OnKeyDown = [&](Control&, int& key, ShiftState) { key = 0; };
  QTest::keyClick(&p, Qt::Key_Up);
  EXPECT_EQ(log, (std::vector<std::string>{"OnKeyDown 33", "KeyDown 33", "KeyUp 33", "KeyUp 38"}));
}

TEST(Control, WheelDeltaAndGraphicControlsTakeNoFocus) {
  Probe p;
  p.setBounds(0, 0, 40, 40);
  QWheelEvent w(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&p, &w);
  EXPECT_EQ(p.log.back(), "Wheel -120");
  Probe g(nullptr, ControlKind::Graphic);
  EXPECT_EQ(g.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(p.focusPolicy(), Qt::StrongFocus);
}

TEST(Control, ChildrenSeeTheirParentsSurfaceAsBackground) {
  Probe parent;
  parent.setBounds(0, 0, 50, 50);
  parent.face = kBlue;
  // Painted before the red square is drawn, because a later paint would cover the square with the
  // blue face.
  parent.ensurePainted();
  parent.canvas().brush().setColor(kRed);
  parent.canvas().fillRect(Rect(10, 10, 12, 12));
  // Declared after its parent so that it is destroyed first. In the opposite order the parent's
  // destructor would try to delete a child that lives on the stack.
  Probe child(&parent);
  child.setBounds(10, 10, 5, 5);
  Bitmap bg;
  CaptureParentBackground(child, bg);
  EXPECT_EQ(bg.width(), 5);
  // The child's origin is (10, 10) on the parent, inside the red square. The pixel (4, 4) checked
  // next is parent pixel (14, 14), beyond the square's last column and row, 11.
  EXPECT_EQ(bg.pixel(0, 0), kRed);
  EXPECT_EQ(bg.pixel(4, 4), kBlue);
  // A plain Qt parent gives its background colour.
  QWidget plain;
  QPalette pal = plain.palette();
  pal.setColor(plain.backgroundRole(), QColor(0, 255, 0));
  plain.setPalette(pal);
  Probe other(&plain);
  other.setBounds(0, 0, 3, 3);
  // `bg` still holds the 5 x 5 capture, so the function has to fit the bitmap to the new child.
  CaptureParentBackground(other, bg);
  EXPECT_EQ(bg.width(), 3);
  EXPECT_EQ(bg.pixel(2, 2), colors::Lime);
}

TEST(Cursors, TableFallsBackToTheArrow) {
  InstallCursor(42, Qt::CrossCursor);
  EXPECT_TRUE(HasCursor(42));
  EXPECT_EQ(CursorFromId(42).shape(), Qt::CrossCursor);
  EXPECT_EQ(CursorFromId(4242).shape(), Qt::ArrowCursor);
  Probe p;
  p.setCursorId(42);
  EXPECT_EQ(p.cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(p.cursorId(), 42);
}
