// The connector line: the drum remix panel's short rules pixel by pixel;
// for every shape and every choice of shown signs, that the path runs from
// its start to its end and stops at the edges of the sign boxes, which sit
// at the right ends; the sign shapes, shadow copies and fills; thick pens;
// which property changes repaint; arrows re-pointed on a change of shape.

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitTechnicalLine.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::CallRecorder;
using platform::CanvasCall;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;
using Type = TKitTechnicalLineTypes;
using Sign = TKitLineEndings;
using Places = TKitSignPlaces;

namespace {

// The drawing calls of one paint, without the background.
std::vector<CanvasCall> Record(TKitTechnicalLine& line) {
  // The recorder is attached before the repaint and detached before it goes out of scope, because
  // the canvas keeps its address. invalidate() forces a paint even when no property has changed,
  // so the same line can be recorded twice. The ensurePainted() call then paints at once, without
  // waiting for the event loop.
  CallRecorder rec;
  line.canvas().setRecorder(&rec);
  line.invalidate();
  line.ensurePainted();
  line.canvas().setRecorder(nullptr);
  std::vector<CanvasCall> face;
  // Plain fills and copies are left out as background, so the counts and indexes in the tests
  // refer to the path and the signs alone, in drawing order. A sign drawn with fillRect would not
  // show up here.
  for (const CanvasCall& c : rec.calls)
    if (c.op != "copyRect" && c.op != "fillRect") face.push_back(c);
  return face;
}

// The order of the calls is kept, which PathEnds needs for chaining segments and the fill test
// needs to tell a shadow from its sign.
std::vector<CanvasCall> Only(const std::vector<CanvasCall>& calls, const std::string& op) {
  std::vector<CanvasCall> out;
  for (const CanvasCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

const std::array<Type, 12> kAllTypes{
    Type::lsStraightLeftToRight,  Type::lsStraightTopToBottom, Type::lsTopLeftToBottomRight,
    Type::lsBottomLeftToTopRight, Type::lsTopLeftEdge,         Type::lsBottomLeftEdge,
    Type::lsTopRightEdge,         Type::lsBottomRightEdge,     Type::lsTopLeftCurve,
    Type::lsBottomLeftCurve,      Type::lsTopRightCurve,       Type::lsBottomRightCurve,
};

// Depends on the order of the enumeration: the four curve types must have the highest values,
// starting at lsTopLeftCurve. A new straight or bent shape placed after them would be taken for a
// curve.
bool IsCurve(Type t) {
  return static_cast<int>(t) >= static_cast<int>(Type::lsTopLeftCurve);
}

// Where a shape starts and ends on its drawing area of w by h.
struct Ends {
  Point start, end;
};
// The points are relative to the drawing area, and w and h themselves are its right and bottom
// edges, not one past them. Start and end are meant logically, as the places of the start sign and
// the end sign, so they need not run left to right: lsBottomLeftEdge on 78 by 58 starts at (78,
// 58) and ends at (0, 0).
Ends EndsOf(Type t, int w, int h) {
  const Point tl{0, 0}, tr{w, 0}, bl{0, h}, br{w, h};
  switch (t) {
    case Type::lsStraightLeftToRight:
      return {{0, h / 2}, {w, h / 2}};
    case Type::lsStraightTopToBottom:
      return {{w / 2, 0}, {w / 2, h}};
    case Type::lsTopLeftToBottomRight:
    case Type::lsTopRightEdge:
    case Type::lsTopRightCurve:
      return {tl, br};
    case Type::lsBottomLeftToTopRight:
    case Type::lsTopLeftEdge:
    case Type::lsTopLeftCurve:
      return {bl, tr};
    case Type::lsBottomLeftEdge:
    case Type::lsBottomLeftCurve:
      return {br, tl};
    case Type::lsBottomRightEdge:
    case Type::lsBottomRightCurve:
      return {tr, bl};
  }
  return {};
}

// All four edges count as inside, since a line's end lies exactly on the border of its sign's box.
// For the straight line the end (79, 30) is on the right edge of the box (69, 25, 79, 35), which a
// half-open test would reject.
bool Closed(const Rect& r, Point pt) {
  return pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom;
}

// The point is the middle of one side of the box.
bool MiddleOfASide(const Rect& r, Point pt) {
  // Halves are taken in whole pixels. For the box (69, 25, 79, 35) mx is 74 and my is 30, so (69,
  // 30), where a path coming from the left stops, passes, while the corner (69, 25) does not.
  const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  return ((pt.x == r.left || pt.x == r.right) && pt.y == my) ||
         ((pt.y == r.top || pt.y == r.bottom) && pt.x == mx);
}

// The two far ends of the drawn path: the first and last point of the
// chained segments, or where a curve's arc begins and ends. For an arc the
// radial points must be the ends of the ellipse's axes (then they are the
// arc's ends themselves).
std::array<Point, 2> PathEnds(const std::vector<CanvasCall>& calls) {
  const auto lines = Only(calls, "lineTo");
  if (!lines.empty()) {
    // Each segment must begin where the one before it ended; otherwise the first and last points
    // would say nothing about a path with a gap in it. The check does not stop the helper, so the
    // ends are still returned and compared by the caller.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].points[0], lines[i - 1].points[1]);
    return {lines.front().points[0], lines.back().points[1]};
  }
  const auto arcs = Only(calls, "arc");
  EXPECT_EQ(arcs.size(), 1u);
  if (arcs.size() != 1) return {};
  const Rect b = arcs[0].rect;
  // Minimum and maximum make the check independent of whether the box was given with its edges
  // swapped. With the box (-52, -32, 74, 54) the centre is (11, 11), so the radial points (11, 54)
  // and (74, 11) are the bottom and right ends of the axes. Radial points elsewhere would merely
  // give a direction from the centre, and the arc's real ends would have to be computed.
  const int l = std::min(b.left, b.right), r = std::max(b.left, b.right);
  const int t = std::min(b.top, b.bottom), bo = std::max(b.top, b.bottom);
  const int cx = (l + r) / 2, cy = (t + bo) / 2;
  for (const Point& p : arcs[0].points) {
    const bool axisEnd = ((p.x == l || p.x == r) && p.y == cy) || ((p.y == t || p.y == bo) && p.x == cx);
    EXPECT_TRUE(axisEnd) << "radial point (" << p.x << ", " << p.y << ") is not on the ellipse's axis";
  }
  // The order is that of the drawing call, which for a curve may lead from the end sign to the
  // start sign. Callers must therefore accept both directions.
  return {arcs[0].points[0], arcs[0].points[1]};
}

// A line of 80 by 60 with a pen of width 1, so its drawing area is (1, 1)
// to (79, 59): 78 by 58.
constexpr int kW = 78, kH = 58, kO = 1;

// Turns a point of the drawing area into control coordinates, which the recorded calls use. It
// holds for a pen of width 1 only; the thick pen test has another margin and works out its numbers
// itself.
Point Abs(Point p) {
  return {p.x + kO, p.y + kO};
}

// ---- The drum remix panel's rules

TEST(KitTechnicalLine, Defaults) {
  // Later tests build on these defaults without setting them: the end sign is a closed arrow to
  // the right, it alone is shown, the pen is 1 wide, and there is neither shadow nor fill.
  TKitTechnicalLine line;
  EXPECT_EQ(line.width(), 130);
  EXPECT_EQ(line.height(), 45);
  EXPECT_EQ(line.LineType(), Type::lsStraightLeftToRight);
  EXPECT_EQ(line.LineEndingsign(), Sign::leClosedArrowRight);
  EXPECT_EQ(line.LineStartSign(), Sign::leNothing);
  EXPECT_EQ(line.SignSize(), 40);
  EXPECT_EQ(line.SignPlaces(), Places::spEnd);
  EXPECT_EQ(line.LineSettings().color(), colors::Black);
  EXPECT_EQ(line.LineSettings().width(), 1);
  EXPECT_EQ(line.LineSettings().style(), platform::PenStyle::Solid);
  EXPECT_EQ(line.ShadowColor(), colors::BtnShadow);
  EXPECT_FALSE(line.ShadowVisible());
  EXPECT_EQ(line.ShadowDepth(), 6);
  EXPECT_EQ(line.FillColor(), colors::None);
  EXPECT_FALSE(line.Arrowed());
  EXPECT_TRUE(line.Transparent());
  EXPECT_FALSE(line.GetEmpty());
}

// The settings the panel's description gives each of its ten rules.
void AsRemixRule(TKitTechnicalLine& line, int width) {
  // A height of 9 leaves a drawing area 7 high, whose middle is 7 / 2 = 3, or y = 4 in the
  // control. The closed arrow is set but spNoWhere hides it, so the path keeps its full length.
  line.SetBounds(0, 0, width, 9);
  line.Bevel().SetMode(TKitBevelMode::bmCustom);
  line.SetLineEndingsign(Sign::leClosedArrowRight);
  line.SetSignPlaces(Places::spNoWhere);
  line.SetLineStartSign(Sign::leNothing);
}

TEST(KitTechnicalLine, RemixRuleIsOneLineThroughTheMiddle) {
  for (int width : {43, 50, 62}) {
    // The form is declared before the line so that it outlives it: locals are destroyed in reverse
    // order, and the line holds a pointer to its parent.
    QWidget form;
    form.resize(100, 20);
    TKitTechnicalLine line(&form);
    AsRemixRule(line, width);
    const auto calls = Record(line);
    ASSERT_EQ(calls.size(), 1u) << width;
    EXPECT_EQ(calls[0].op, "lineTo");
    EXPECT_EQ(calls[0].points[0], (Point{1, 4}));
    EXPECT_EQ(calls[0].points[1], (Point{width - 1, 4}));
    EXPECT_EQ(calls[0].penColor, colors::Black);
    EXPECT_EQ(calls[0].penWidth, 1);

    const platform::Bitmap& s = line.surface();
    // The corner lies outside the drawing area and so shows the bare background. It must differ
    // from black, or the pixel comparison below could not tell the line from what is behind it.
    const Colour back = s.pixel(0, 0);
    EXPECT_NE(back, platform::ResolveRgb(colors::Black));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < width; ++x) {
        // The call ends at x = width - 1, but lineTo leaves its last point unpainted, so the last
        // black pixel is at width - 2. For a width of 43 the call goes from 1 to 42 and colours 1
        // to 41.
        const bool onLine = y == 4 && x >= 1 && x <= width - 2;
        EXPECT_EQ(s.pixel(x, y), onLine ? platform::ResolveRgb(colors::Black) : back) << x << ", " << y;
      }
  }
}

// ---- Geometry of every shape

struct PlaceCase {
  // Pairs each choice of places with the signs expected to be visible, so the geometry test can
  // derive the number of boxes and where the path stops.
  Places places;
  bool start, end;
};
const std::array<PlaceCase, 4> kPlaces{{
    {Places::spNoWhere, false, false},
    {Places::spEnd, false, true},
    {Places::spStart, true, false},
    {Places::spBoth, true, true},
}};

TEST(KitTechnicalLine, PathRunsFromStartToEndAndStopsAtTheSigns) {
  for (const Type t : kAllTypes)
    for (const PlaceCase& pc : kPlaces) {
      SCOPED_TRACE(testing::Message()
                   << "type " << static_cast<int>(t) << ", places " << static_cast<int>(pc.places));
      TKitTechnicalLine line;
      line.SetBounds(0, 0, kW + 2, kH + 2);
      line.SetLineType(t);
      line.SetSignSize(10);
      // Rectangles serve as signs because the recorder then reports the whole box of each sign,
      // under an operation that neither straight segments nor arcs use. With a pen of width 1 the
      // box is not inset, so its edges are exactly where the path has to stop.
      line.SetLineStartSign(Sign::leRectangle);
      line.SetLineEndingsign(Sign::leRectangle);
      line.SetSignPlaces(pc.places);
      const auto calls = Record(line);
      const Ends ends = EndsOf(t, kW, kH);
      const Point start = Abs(ends.start), end = Abs(ends.end);
      const auto boxes = Only(calls, "rectangle");
      // The two flags add up to 0, 1 or 2 boxes. The shadow is off by default, so a shown sign
      // gives one rectangle and not two.
      ASSERT_EQ(boxes.size(), static_cast<std::size_t>(pc.start) + pc.end);

      // Each sign's box is 10 by 10 and holds its own end of the line.
      Rect startBox, endBox;
      for (const CanvasCall& c : boxes) {
        EXPECT_EQ(c.rect.width(), 10);
        EXPECT_EQ(c.rect.height(), 10);
        const bool holdsStart = Closed(c.rect, start), holdsEnd = Closed(c.rect, end);
        // Exactly one end must lie in the box: a box holding neither is misplaced, and one holding
        // both could not be assigned to a sign. For the straight line with its end sign, the box
        // (69, 25, 79, 35) holds (79, 30) but not (1, 30).
        EXPECT_NE(holdsStart, holdsEnd);
        (holdsStart ? startBox : endBox) = c.rect;
      }
      // A box that was not assigned stays empty. This also catches two boxes landing at the same
      // end, because the other one would then be missing.
      EXPECT_EQ(startBox.isEmpty(), !pc.start);
      EXPECT_EQ(endBox.isEmpty(), !pc.end);

      // The path reaches the start (or the middle of a side of the start
      // sign's box) and the end likewise, whichever way it is drawn.
      const auto far = PathEnds(calls);
      // Without a sign the path must hit the corner exactly. With a sign it must meet the middle
      // of one side of the box, whichever side the shape approaches from.
      const auto reaches = [](Point pt, Point corner, bool shown, const Rect& box) {
        return shown ? MiddleOfASide(box, pt) : pt == corner;
      };
      // Both ends have to match in the same direction, so a path touching one end twice fails.
      // lsBottomRightCurve with both signs is a backward case: its arc begins at (11, 54), the
      // right side of the end box (1, 49, 11, 59), and finishes at (74, 11), the bottom of the
      // start box (69, 1, 79, 11).
      const bool forward = reaches(far[0], start, pc.start, startBox) && reaches(far[1], end, pc.end, endBox);
      const bool backward =
          reaches(far[1], start, pc.start, startBox) && reaches(far[0], end, pc.end, endBox);
      EXPECT_TRUE(forward || backward)
          << "(" << far[0].x << ", " << far[0].y << ") to (" << far[1].x << ", " << far[1].y << ")";
      EXPECT_EQ(Only(calls, "lineTo").empty(), IsCurve(t));
    }
}

TEST(KitTechnicalLine, ExactCallsOfAStraightLineWithBothSigns) {
  // Drawing area 78 by 58: cy = 29. Signs of 10, shadow 4: boxes of 14.
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  // The end sign is not set and stays the default closed arrow to the right. Different signs at
  // the two ends make it visible in the recorded points which sign is drawn when.
  line.SetSignSize(10);
  line.SetShadowDepth(4);
  line.SetShadowVisible(true);
  line.SetShadowColor(colors::Gray);
  line.SetLineStartSign(Sign::leDiamond);
  line.SetSignPlaces(Places::spBoth);
  const auto calls = Record(line);
  // The order is start shadow, start sign, path shadow, path, end shadow, end sign. Each shadow
  // precedes its original, so the original covers it where they overlap.
  ASSERT_EQ(calls.size(), 6u);
  // Start box (0, 22, 14, 36): the shadow in (4, 26, 14, 36), the sign in
  // (0, 22, 10, 32); all offset by the drawing area's corner (1, 1).
  EXPECT_EQ(calls[0].op, "polygon");
  EXPECT_EQ(calls[0].points, (std::vector<Point>{{10, 27}, {15, 32}, {10, 37}, {5, 32}}));
  EXPECT_EQ(calls[0].penColor, colors::Gray);
  EXPECT_EQ(calls[1].points, (std::vector<Point>{{6, 23}, {11, 28}, {6, 33}, {1, 28}}));
  EXPECT_EQ(calls[1].penColor, colors::Black);
  // The path at cy - 2 from the start sign's edge to the end box; shadow first.
  EXPECT_EQ(calls[2].op, "lineTo");
  // The shadow is the path moved by the depth of 4 in both directions. The path itself begins at
  // the sign's edge, 10 + 1 = 11, and ends at the left of the end box, 64 + 1 = 65. Its height is
  // the middle of the sign, (22 + 32) / 2 + 1 = 28, and not that of the larger box with the
  // shadow.
  EXPECT_EQ(calls[2].points, (std::vector<Point>{{15, 32}, {69, 32}}));
  EXPECT_EQ(calls[2].penColor, colors::Gray);
  EXPECT_EQ(calls[3].points, (std::vector<Point>{{11, 28}, {65, 28}}));
  EXPECT_EQ(calls[3].penColor, colors::Black);
  // End sign: box (64, 22, 78, 36).
  EXPECT_EQ(calls[4].points, (std::vector<Point>{{69, 27}, {79, 32}, {69, 37}}));
  // The sign takes the top left 10 by 10 of its box, (64, 22, 74, 32), so its tip is at (75, 28).
  // The shadow takes the bottom right 10 by 10, and its tip reaches the right edge at 79.
  EXPECT_EQ(calls[5].points, (std::vector<Point>{{65, 23}, {75, 28}, {65, 33}}));
  for (const CanvasCall& c : calls) EXPECT_TRUE(c.brushClear);
}

TEST(KitTechnicalLine, ExactCallsOfABentLineWithItsEndSign) {
  // lsBottomRightEdge with its end sign: the end sign first, then the path
  // down the right side and along the bottom to the sign.
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  line.SetSignSize(10);
  line.SetLineType(Type::lsBottomRightEdge);
  line.SetLineEndingsign(Sign::leOpenArrowLeft);
  const auto calls = Record(line);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "polyline");  // box (0, 48, 10, 58)
  EXPECT_EQ(calls[0].points, (std::vector<Point>{{11, 49}, {1, 54}, {11, 59}}));
  // The start sign is hidden, so the path begins in the corner (79, 1) itself. It turns at y = 54
  // and not at the bottom edge 59, because the lower run must meet the middle of the sign, (48 +
  // 58) / 2 + 1. That run then stops at the sign's right side, 10 + 1 = 11.
  EXPECT_EQ(calls[1].points, (std::vector<Point>{{79, 1}, {79, 54}}));
  EXPECT_EQ(calls[2].points, (std::vector<Point>{{79, 54}, {11, 54}}));
}

TEST(KitTechnicalLine, ExactArcOfACurveWithBothSigns) {
  // lsBottomRightCurve, both signs of 10: box (20 + 5 - 78, 20 + 5 - 58,
  // 78 - 5, 58 - 5) from (10, 53) to (73, 10), offset by the drawing area.
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  line.SetSignSize(10);
  line.SetLineType(Type::lsBottomRightCurve);
  line.SetSignPlaces(Places::spBoth);
  line.SetLineStartSign(Sign::leCircle);
  const auto calls = Record(line);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "polygon");  // the end sign first: (0, 48, 10, 58)
  // The arrow still points right although this curve ends at the bottom left: signs follow the
  // shape only when Arrowed is set.
  EXPECT_EQ(calls[0].points, (std::vector<Point>{{1, 49}, {11, 54}, {1, 59}}));
  EXPECT_EQ(calls[1].op, "ellipse");  // the start sign: (68, 0, 78, 10)
  EXPECT_EQ(calls[1].rect, Rect(69, 1, 79, 11));
  EXPECT_EQ(calls[2].op, "arc");
  // The ellipse is centred on (10, 10) of the drawing area with half axes of 63 and 43, so the
  // quarter from its lowest to its rightmost point joins the two signs. Moved by 1, the box (-53,
  // -33, 73, 53) gives the values here; most of it lies outside the control.
  EXPECT_EQ(calls[2].rect, Rect(-52, -32, 74, 54));
  EXPECT_EQ(calls[2].points, (std::vector<Point>{{11, 54}, {74, 11}}));
}

TEST(KitTechnicalLine, ShownSignOfNothingStillShortensTheLine) {
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  line.SetSignSize(10);
  line.SetLineEndingsign(Sign::leNothing);
  const auto calls = Record(line);
  ASSERT_EQ(calls.size(), 1u);
  // The end sign counts as shown by its place, whatever its kind, so its box of 10 stays reserved
  // and the path ends at 78 - 10 + 1 = 69 instead of 79.
  EXPECT_EQ(calls[0].points, (std::vector<Point>{{1, 30}, {69, 30}}));
}

TEST(KitTechnicalLine, ShadowDepthMattersOnlyWithTheShadowShown) {
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  line.SetSignSize(10);
  line.SetSignPlaces(Places::spBoth);
  const auto before = Record(line);
  // The depth goes from the default 6 to 9 while the shadow is hidden. If the hidden depth still
  // enlarged the boxes, the signs and the ends of the path would move between the two recordings.
  line.SetShadowDepth(9);
  const auto after = Record(line);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].op, after[i].op);
    EXPECT_EQ(before[i].points, after[i].points);
    EXPECT_EQ(before[i].rect, after[i].rect);
  }
}

// ---- Signs

TEST(KitTechnicalLine, EverySignInItsBox) {
  // End sign of a straight line, signs of 20 on a drawing area of 78 by 58:
  // box (58, 19, 78, 39), absolute (59, 20, 79, 40); mx 69, my 30, q 5.
  struct Case {
    // The recorder keeps a sign's geometry either in points or in rect, and for pies and round
    // rectangles in both. The one not used stays empty, so comparing both also shows that nothing
    // else was passed.
    Sign sign;
    std::string op;
    std::vector<Point> points;
    Rect rect;
  };
  const Rect box(59, 20, 79, 40);
  // An open and a closed arrow of one direction share their points and differ in polyline or
  // polygon. The parallelogram and the comb use the quarter of 5 for their slants, and the round
  // rectangle has it as its corner size. Opposite half circles have the same box and swap the two
  // radial points, so their order is significant.
  const std::vector<Case> cases{
      {Sign::leOpenArrowUp, "polyline", {{59, 40}, {69, 20}, {79, 40}}, {}},
      {Sign::leOpenArrowDown, "polyline", {{59, 20}, {69, 40}, {79, 20}}, {}},
      {Sign::leOpenArrowRight, "polyline", {{59, 20}, {79, 30}, {59, 40}}, {}},
      {Sign::leOpenArrowLeft, "polyline", {{79, 20}, {59, 30}, {79, 40}}, {}},
      {Sign::leClosedArrowUp, "polygon", {{59, 40}, {69, 20}, {79, 40}}, {}},
      {Sign::leClosedArrowDown, "polygon", {{59, 20}, {69, 40}, {79, 20}}, {}},
      {Sign::leClosedArrowLeft, "polygon", {{79, 20}, {59, 30}, {79, 40}}, {}},
      {Sign::leClosedArrowRight, "polygon", {{59, 20}, {79, 30}, {59, 40}}, {}},
      {Sign::leDiamond, "polygon", {{69, 20}, {79, 30}, {69, 40}, {59, 30}}, {}},
      {Sign::leCircle, "ellipse", {}, box},
      {Sign::leRectangle, "rectangle", {}, box},
      {Sign::leRoundRect, "roundRect", {{5, 5}}, box},
      {Sign::leParallelogramm, "polygon", {{64, 20}, {79, 20}, {74, 40}, {59, 40}}, {}},
      {Sign::leComb, "polygon", {{69, 20}, {79, 25}, {79, 35}, {69, 40}, {59, 35}, {59, 25}}, {}},
      {Sign::leHalfCircleLeft, "pie", {{69, 20}, {69, 40}}, box},
      {Sign::leHalfCircleRight, "pie", {{69, 40}, {69, 20}}, box},
      {Sign::leHalfCircleUp, "pie", {{59, 30}, {79, 30}}, box},
      {Sign::leHalfCircleDown, "pie", {{79, 30}, {59, 30}}, box},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sign));
    TKitTechnicalLine line;
    line.SetBounds(0, 0, kW + 2, kH + 2);
    line.SetSignSize(20);
    line.SetLineEndingsign(c.sign);
    const auto calls = Record(line);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "lineTo");
    // The path must not depend on the sign: it ends at the box's left edge, 59, for every kind,
    // even for a diamond or a circle.
    EXPECT_EQ(calls[0].points, (std::vector<Point>{{1, 30}, {59, 30}}));
    EXPECT_EQ(calls[1].op, c.op);
    EXPECT_EQ(calls[1].points, c.points);
    EXPECT_EQ(calls[1].rect, c.rect);
  }
}

TEST(KitTechnicalLine, FillColourFillsClosedSignsAndTheirShadow) {
  for (const Colour fill : {colors::None, colors::Red}) {
    TKitTechnicalLine line;
    line.SetBounds(0, 0, kW + 2, kH + 2);
    line.SetSignSize(10);
    line.SetShadowVisible(true);
    line.SetShadowDepth(4);
    line.SetShadowColor(colors::Gray);
    line.SetFillColor(fill);
    // The path consists of lineTo calls, so the polygons are just the arrow's shadow and then the
    // arrow. The shadow is filled with the shadow colour and not with the fill colour; without a
    // fill colour both stay outlines.
    const auto signs = Only(Record(line), "polygon");
    ASSERT_EQ(signs.size(), 2u);
    if (fill == colors::None) {
      EXPECT_TRUE(signs[0].brushClear);
      EXPECT_TRUE(signs[1].brushClear);
    } else {
      EXPECT_FALSE(signs[0].brushClear);
      EXPECT_EQ(signs[0].brushColor, colors::Gray);
      EXPECT_FALSE(signs[1].brushClear);
      EXPECT_EQ(signs[1].brushColor, colors::Red);
    }
  }
}

TEST(KitTechnicalLine, ThickPenStaysInsideTheControl) {
  // Width 5: the drawing area shrinks by 3 on every side (74 by 54, cy 27)
  // and the sign's box by 2.
  TKitTechnicalLine line;
  line.SetBounds(0, 0, kW + 2, kH + 2);
  line.SetSignSize(10);
  line.LineSettings().setWidth(5);
  const auto calls = Record(line);
  ASSERT_EQ(calls.size(), 2u);
  // The height is 54 / 2 + 3 = 30. The free start is at 5, another 2 inside the area's edge at 3,
  // while the other end stops at the uninset box, 64 + 3 = 67. The arrow itself begins at 69,
  // because its box is drawn in by 2.
  EXPECT_EQ(calls[0].points, (std::vector<Point>{{5, 30}, {67, 30}}));
  EXPECT_EQ(calls[0].penWidth, 5);
  // Box (64, 22, 74, 32) of the area, (67, 25, 77, 35) absolute, less 2.
  EXPECT_EQ(calls[1].points, (std::vector<Point>{{69, 27}, {75, 30}, {69, 33}}));
}

// ---- Changes

TEST(KitTechnicalLine, SignChangesRepaintOnlyWhileTheSignIsShown) {
  struct Case {
    Places places;
    bool startRepaints, endRepaints;
  };
  for (const Case& c : {Case{Places::spEnd, false, true}, Case{Places::spStart, true, false},
                        Case{Places::spBoth, true, true}, Case{Places::spNoWhere, false, false}}) {
    TKitTechnicalLine line;
    line.SetSignPlaces(c.places);
    // Clears the repaint that setting the places may have requested, so that paintPending() below
    // answers for the sign change alone. The same is done again between the two signs. A hidden
    // sign must still store its new value.
    line.ensurePainted();
    line.SetLineStartSign(Sign::leCircle);
    EXPECT_EQ(line.LineStartSign(), Sign::leCircle);
    EXPECT_EQ(line.paintPending(), c.startRepaints);
    line.ensurePainted();
    line.SetLineEndingsign(Sign::leDiamond);
    EXPECT_EQ(line.LineEndingsign(), Sign::leDiamond);
    EXPECT_EQ(line.paintPending(), c.endRepaints);
  }
}

TEST(KitTechnicalLine, OtherChangesRepaintAndEqualValuesDoNot) {
  TKitTechnicalLine line;
  line.ensurePainted();
  // The remix panel's explicit settings equal the defaults: nothing changes.
  line.SetLineEndingsign(Sign::leClosedArrowRight);
  line.SetLineStartSign(Sign::leNothing);
  line.SetSignSize(40);
  line.SetShadowDepth(6);
  EXPECT_FALSE(line.paintPending());
  // The changes run one after another on the same line, so each value has to differ from what is
  // then in force. The shadow depth comes after the shadow is shown, since a hidden depth has no
  // effect on the picture. The pen entries show that changes made directly on the pen reach the
  // control.
  const std::vector<std::function<void()>> changes{
      [&] { line.SetLineType(Type::lsTopLeftEdge); },
      [&] { line.SetSignSize(12); },
      [&] { line.SetSignPlaces(Places::spBoth); },
      [&] { line.SetShadowColor(colors::Red); },
      [&] { line.SetShadowVisible(true); },
      [&] { line.SetShadowDepth(3); },
      [&] { line.SetFillColor(colors::Blue); },
      [&] { line.SetArrowed(true); },
      [&] { line.LineSettings().setColor(colors::Navy); },
      [&] { line.LineSettings().setWidth(3); },
      [&] { line.LineSettings().setStyle(platform::PenStyle::Dot); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    line.ensurePainted();
    changes[i]();
    EXPECT_TRUE(line.paintPending()) << i;
  }
}

TEST(KitTechnicalLine, ArrowedRepointsArrowsOnAChangeOfShape) {
  struct Case {
    Type type;
    Sign openStart, openEnd, closedStart, closedEnd;
  };
  // In each row the arrows point outwards, away from the path at both ends. lsTopLeftEdge starts
  // at the bottom left and ends at the top right, so its start arrow points down and its end arrow
  // right. Diagonals use the horizontal arrows, and a curve has the same arrows as the bent line
  // of the same corner.
  const std::vector<Case> cases{
      {Type::lsStraightLeftToRight, Sign::leOpenArrowLeft, Sign::leOpenArrowRight, Sign::leClosedArrowLeft,
       Sign::leClosedArrowRight},
      {Type::lsStraightTopToBottom, Sign::leOpenArrowUp, Sign::leOpenArrowDown, Sign::leClosedArrowUp,
       Sign::leClosedArrowDown},
      {Type::lsTopLeftToBottomRight, Sign::leOpenArrowLeft, Sign::leOpenArrowRight, Sign::leClosedArrowLeft,
       Sign::leClosedArrowRight},
      {Type::lsBottomLeftToTopRight, Sign::leOpenArrowLeft, Sign::leOpenArrowRight, Sign::leClosedArrowLeft,
       Sign::leClosedArrowRight},
      {Type::lsTopLeftEdge, Sign::leOpenArrowDown, Sign::leOpenArrowRight, Sign::leClosedArrowDown,
       Sign::leClosedArrowRight},
      {Type::lsBottomLeftEdge, Sign::leOpenArrowRight, Sign::leOpenArrowUp, Sign::leClosedArrowRight,
       Sign::leClosedArrowUp},
      {Type::lsTopRightEdge, Sign::leOpenArrowLeft, Sign::leOpenArrowDown, Sign::leClosedArrowLeft,
       Sign::leClosedArrowDown},
      {Type::lsBottomRightEdge, Sign::leOpenArrowUp, Sign::leOpenArrowLeft, Sign::leClosedArrowUp,
       Sign::leClosedArrowLeft},
      {Type::lsTopLeftCurve, Sign::leOpenArrowDown, Sign::leOpenArrowRight, Sign::leClosedArrowDown,
       Sign::leClosedArrowRight},
      {Type::lsBottomLeftCurve, Sign::leOpenArrowRight, Sign::leOpenArrowUp, Sign::leClosedArrowRight,
       Sign::leClosedArrowUp},
      {Type::lsTopRightCurve, Sign::leOpenArrowLeft, Sign::leOpenArrowDown, Sign::leClosedArrowLeft,
       Sign::leClosedArrowDown},
      {Type::lsBottomRightCurve, Sign::leOpenArrowUp, Sign::leOpenArrowLeft, Sign::leClosedArrowUp,
       Sign::leClosedArrowLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // From a shape other than the target, with arrows pointing elsewhere.
    const Type from = c.type == Type::lsTopRightCurve ? Type::lsTopLeftEdge : Type::lsTopRightCurve;
    TKitTechnicalLine open;
    open.SetLineType(from);
    open.SetLineStartSign(Sign::leOpenArrowRight);
    open.SetLineEndingsign(Sign::leOpenArrowUp);
    open.SetArrowed(true);
    open.SetLineType(c.type);
    EXPECT_EQ(open.LineStartSign(), c.openStart);
    EXPECT_EQ(open.LineEndingsign(), c.openEnd);
    // A second line with closed arrows shows that re-pointing changes the direction and keeps the
    // kind: closed arrows stay closed as open ones stay open.
    TKitTechnicalLine closed;
    closed.SetLineType(from);
    closed.SetLineStartSign(Sign::leClosedArrowDown);
    closed.SetLineEndingsign(Sign::leClosedArrowLeft);
    closed.SetArrowed(true);
    closed.SetLineType(c.type);
    EXPECT_EQ(closed.LineStartSign(), c.closedStart);
    EXPECT_EQ(closed.LineEndingsign(), c.closedEnd);
  }
}

TEST(KitTechnicalLine, ArrowedKeepsOtherSignsAndSettingItRepointsNothing) {
  TKitTechnicalLine line;
  line.SetLineStartSign(Sign::leDiamond);
  line.SetArrowed(true);
  EXPECT_EQ(line.LineEndingsign(), Sign::leClosedArrowRight);  // unchanged by Arrowed itself
  line.SetLineType(Type::lsBottomLeftEdge);
  // lsBottomLeftEdge ends at the top left, reached from below, so the end arrow turns up. The
  // diamond at the start has no direction and is kept.
  EXPECT_EQ(line.LineEndingsign(), Sign::leClosedArrowUp);
  EXPECT_EQ(line.LineStartSign(), Sign::leDiamond);
  line.SetLineEndingsign(Sign::leDiamond);
  line.SetLineType(Type::lsTopRightCurve);
  EXPECT_EQ(line.LineEndingsign(), Sign::leDiamond);

  // Without Arrowed a change of shape leaves the signs alone.
  TKitTechnicalLine plain;
  plain.SetLineType(Type::lsBottomLeftEdge);
  EXPECT_EQ(plain.LineEndingsign(), Sign::leClosedArrowRight);
}

TEST(KitTechnicalLine, OpaqueLineFillsItsColourFirst) {
  TKitTechnicalLine line;
  line.setColor(colors::Yellow);
  line.SetTransparent(false);
  line.SetSignPlaces(Places::spNoWhere);
  line.ensurePainted();
  EXPECT_EQ(line.surface().pixel(0, 0), platform::ResolveRgb(colors::Yellow));
  // With the default size of 130 by 45 the middle is 43 / 2 + 1 = 22, so (1, 22) is the first
  // pixel of the line. The corner (0, 0) lies in the margin and shows the fill, which must come
  // before the line or it would cover it.
  EXPECT_EQ(line.surface().pixel(1, 22), platform::ResolveRgb(colors::Black));
}

}  // namespace
