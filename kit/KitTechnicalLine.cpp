/*
 * Draws a connector with optional signs at its two ends. The setters store a changed value and ask
 * for a repaint, and a change made directly to the pen arrives through its OnChange callback.
 * Paint draws the background and bevel, then hands the remaining rectangle to a Painter, which
 * derives its measures once and keeps them for the whole paint. Run asks Boxes for the two sign
 * squares and ShapeOf for the path and drawing order, then carries out the three steps so that
 * later ones lie over earlier ones.
 */
#include "kit/KitTechnicalLine.h"

#include <array>
#include <cstddef>
#include <vector>

namespace kit {

using platform::Canvas;
using platform::Colour;
using platform::Pen;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

namespace {

using Type = TKitTechnicalLineTypes;
using Sign = TKitLineEndings;

// Where an arrow at each end of a shape points (outward, away from the line).
enum class Dir { Up, Down, Left, Right };

// The directions follow the ends of the path, not its general course: lsTopLeftEdge starts at the
// bottom of the left side and ends at the right of the top side, so its arrows point Down and
// Right. The table below is indexed by the numeric line type, so its rows must keep the order of
// the enum.
struct Outward {
  Dir start;
  Dir end;
};

// Indexed by the line type.
constexpr std::array<Outward, 12> kOutward{{
    {Dir::Left, Dir::Right},  // lsStraightLeftToRight
    {Dir::Up, Dir::Down},     // lsStraightTopToBottom
    {Dir::Left, Dir::Right},  // lsTopLeftToBottomRight
    {Dir::Left, Dir::Right},  // lsBottomLeftToTopRight
    {Dir::Down, Dir::Right},  // lsTopLeftEdge
    {Dir::Right, Dir::Up},    // lsBottomLeftEdge
    {Dir::Left, Dir::Down},   // lsTopRightEdge
    {Dir::Up, Dir::Left},     // lsBottomRightEdge
    {Dir::Down, Dir::Right},  // lsTopLeftCurve
    {Dir::Right, Dir::Up},    // lsBottomLeftCurve
    {Dir::Left, Dir::Down},   // lsTopRightCurve
    {Dir::Up, Dir::Left},     // lsBottomRightCurve
}};

Sign OpenArrow(Dir d) {
  switch (d) {
    case Dir::Up:
      return Sign::leOpenArrowUp;
    case Dir::Down:
      return Sign::leOpenArrowDown;
    case Dir::Left:
      return Sign::leOpenArrowLeft;
    case Dir::Right:
      return Sign::leOpenArrowRight;
  }
  // Reached only when d holds a value outside the four enumerators.
  return Sign::leNothing;
}

Sign ClosedArrow(Dir d) {
  switch (d) {
    case Dir::Up:
      return Sign::leClosedArrowUp;
    case Dir::Down:
      return Sign::leClosedArrowDown;
    case Dir::Left:
      return Sign::leClosedArrowLeft;
    case Dir::Right:
      return Sign::leClosedArrowRight;
  }
  return Sign::leNothing;
}

// An arrow turned to `d`, keeping open or closed; any other sign unchanged.
Sign Repointed(Sign s, Dir d) {
  // The ranges rest on the numeric order of TKitLineEndings: 1 to 4 are the open arrows and 5 to 8
  // the closed ones. A sign inserted before them would shift both ranges. Left and Right stand in
  // opposite order in the two groups, so the new sign is chosen by direction and not by adding an
  // offset.
  const int v = static_cast<int>(s);
  if (v >= 1 && v <= 4) return OpenArrow(d);
  if (v >= 5 && v <= 8) return ClosedArrow(d);
  return s;
}

// What comes first when a line is drawn: its start sign, its path, its end
// sign.
enum class Step { Start, Path, End };
using Order = std::array<Step, 3>;
// The four orders decide what covers what where a sign, the path and their shadows overlap;
// ShapeOf chooses one for each line type.
constexpr Order kStartPathEnd{Step::Start, Step::Path, Step::End};
constexpr Order kPathStartEnd{Step::Path, Step::Start, Step::End};
constexpr Order kEndPathStart{Step::End, Step::Path, Step::Start};
constexpr Order kEndStartPath{Step::End, Step::Start, Step::Path};

// One of four, by which signs are shown.
template <class T>
const T& Pick(bool start, bool end, const T& none, const T& endOnly, const T& startOnly, const T& both) {
  // Tested first, because the two single tests below would also hold when both signs are shown.
  if (start && end) return both;
  if (end) return endOnly;
  if (start) return startOnly;
  return none;
}

// The elliptic arc of a curve: bounding box and the two radial points.
struct ArcSpec {
  // The first four numbers are the corners of the ellipse's bounding box. The points (x3, y3) and
  // (x4, y4) mark where the arc begins and ends; the curve table lists them counterclockwise as
  // seen on screen.
  int x1, y1, x2, y2, x3, y3, x4, y4;
};

}  // namespace

// ---- TKitTechnicalLine

TKitTechnicalLine::TKitTechnicalLine(QWidget* Parent)
    : TKitGraphicControl(Parent), FLineSettings(std::make_unique<Pen>()) {
  // Callers can alter the pen through LineSettings() without passing a setter, so this callback is
  // how the control learns of such a change.
  FLineSettings->OnChange = [this](Pen&) { GetChange(nullptr); };
  SetBounds(x(), y(), 130, 45);
}

TKitTechnicalLine::~TKitTechnicalLine() {
  // The callback captures this, so it is detached before the members are destroyed and cannot call
  // into a control that is going away.
  FLineSettings->OnChange = nullptr;
}

// Tells whether a place is reserved for the sign, not whether something is drawn in it: with
// leNothing the line still stops short by the size of the sign.
bool TKitTechnicalLine::StartShown() const {
  return FSignPlaces == TKitSignPlaces::spStart || FSignPlaces == TKitSignPlaces::spBoth;
}

bool TKitTechnicalLine::EndShown() const {
  return FSignPlaces == TKitSignPlaces::spEnd || FSignPlaces == TKitSignPlaces::spBoth;
}

void TKitTechnicalLine::SetLineType(TKitTechnicalLineTypes v) {
  if (v == FTechnicalLineType) return;
  FTechnicalLineType = v;
  const auto index = static_cast<std::size_t>(v);
  // The bound keeps a value from outside the enum from reading past the table. Hidden signs are
  // turned as well, so they point the right way once shown. For example, leClosedArrowRight at the
  // end becomes leClosedArrowDown when the type changes to lsStraightTopToBottom.
  if (FArrowed && index < kOutward.size()) {
    FLineStartSign = Repointed(FLineStartSign, kOutward[index].start);
    FLineEndingsign = Repointed(FLineEndingsign, kOutward[index].end);
  }
  invalidate();
}

void TKitTechnicalLine::SetLineEndingsign(TKitLineEndings v) {
  if (v == FLineEndingsign) return;
  FLineEndingsign = v;
  // A hidden sign is stored all the same and appears when SignPlaces next includes this end.
  if (EndShown()) invalidate();
}

void TKitTechnicalLine::SetLineStartSign(TKitLineEndings v) {
  if (v == FLineStartSign) return;
  FLineStartSign = v;
  if (StartShown()) invalidate();
}

void TKitTechnicalLine::SetSignSize(int v) {
  if (v == FSignSize) return;
  FSignSize = v;
  invalidate();
}

void TKitTechnicalLine::SetSignPlaces(TKitSignPlaces v) {
  if (v == FSignPlaces) return;
  FSignPlaces = v;
  invalidate();
}

void TKitTechnicalLine::SetShadowColor(Colour v) {
  if (v == FShadowColor) return;
  FShadowColor = v;
  invalidate();
}

void TKitTechnicalLine::SetShadowVisible(bool v) {
  if (v == FShadowVisible) return;
  FShadowVisible = v;
  invalidate();
}

void TKitTechnicalLine::SetShadowDepth(int v) {
  if (v == FShadowDepth) return;
  FShadowDepth = v;
  invalidate();
}

void TKitTechnicalLine::SetFillColor(Colour v) {
  if (v == FFillColor) return;
  FFillColor = v;
  invalidate();
}

void TKitTechnicalLine::SetArrowed(bool v) {
  if (v == FArrowed) return;
  // The present signs stay as they are; they are turned at the next change of line type.
  FArrowed = v;
  invalidate();
}

// ---- Painting

// One paint of the line: the measures of the inner rectangle, the shadow
// pen, and the drawing steps. Coordinates handed to the steps are relative
// to the inner rectangle's top-left corner.
struct TKitTechnicalLine::Painter {
  const TKitTechnicalLine& Line;
  Canvas& C;
  Point O;  // the inner rectangle's top-left corner
  Pen Shadow;
  bool ShadowOn;
  // Here p is half the pen width, W and H the inner size, D the shadow offset, S the sign size, h
  // half of it, E the room of a sign with its shadow, and cx and cy the middle; dx and e are half
  // of D and E. With S 40 and a shadow of depth 6, E is 46, e is 23, h is 20 and dx is 3.
  int p, W, H, D, S, h, E, cx, cy, dx, e;

  Painter(const TKitTechnicalLine& line, Canvas& canvas, const Rect& client)
      : Line(line), C(canvas), Shadow(*line.FLineSettings), ShadowOn(line.FShadowVisible) {
    p = line.FLineSettings->width() / 2;
    // A stroke spreads to both sides of its path, so the rectangle is taken in by half the pen
    // width and one more pixel. A pen 5 wide gives p = 2 and an inset of 3.
    const Rect inner = client.inflated(-(p + 1), -(p + 1));
    O = inner.topLeft();
    W = inner.width();
    H = inner.height();
    Shadow.setColor(line.FShadowColor);
    // Zero without a shadow, so the formulas below need no separate case for it.
    D = ShadowOn ? line.FShadowDepth : 0;
    S = line.FSignSize;
    h = S / 2;
    E = S + D;
    cx = W / 2;
    cy = H / 2;
    dx = D / 2;
    e = E / 2;
  }

  void UseShadowPen() { C.pen() = Shadow; }
  void UseLinePen() { C.pen() = *Line.FLineSettings; }

  void DrawLine(int x1, int y1, int x2, int y2) {
    // The shadow goes first so that the line itself lies on top of it.
    if (ShadowOn) {
      UseShadowPen();
      C.moveTo(O.x + x1 + D, O.y + y1 + D);
      C.lineTo(O.x + x2 + D, O.y + y2 + D);
    }
    UseLinePen();
    C.moveTo(O.x + x1, O.y + y1);
    C.lineTo(O.x + x2, O.y + y2);
  }

  void ArcAt(const ArcSpec& a, int shift) {
    const int sx = O.x + shift, sy = O.y + shift;
    // The box and both end points move together; shifting the box alone would change the angles at
    // which the arc begins and ends.
    C.arc(Rect(a.x1 + sx, a.y1 + sy, a.x2 + sx, a.y2 + sy), {a.x3 + sx, a.y3 + sy}, {a.x4 + sx, a.y4 + sy});
  }

  void DrawArc(const ArcSpec& a) {
    if (ShadowOn) {
      UseShadowPen();
      ArcAt(a, D);
    }
    UseLinePen();
    ArcAt(a, 0);
  }

  // The sign in `box` (relative), with its shadow copy in the box's lower
  // right part and the sign itself in the upper-left part.
  void DrawSignAt(Rect box, Sign sign) {
    // Without a fill colour the brush is left as Paint set it, which is Clear, so closed signs
    // come out as outlines.
    const bool filled = Line.FFillColor != colors::None;
    if (ShadowOn) {
      UseShadowPen();
      if (filled) {
        C.brush().setStyle(platform::BrushStyle::Solid);
        C.brush().setColor(Shadow.color());
      }
      // The box is E wide and each copy takes S of it: with S 40 and D 6, the shadow spans 6 to 46
      // and the sign 0 to 40.
      DrawSign(Rect(box.left + D, box.top + D, box.right, box.bottom), sign);
      box = Rect(box.left, box.top, box.right - D, box.bottom - D);
    }
    UseLinePen();
    if (filled) {
      C.brush().setStyle(platform::BrushStyle::Solid);
      C.brush().setColor(Line.FFillColor);
    }
    DrawSign(box, sign);
  }

  void DrawSign(Rect box, Sign sign) {
    // Uses the pen and brush that DrawSignAt has just set. The box is taken in by half the pen
    // width so that a thick outline stays inside it.
    if (C.pen().width() != 1) {
      const int shrink = C.pen().width() / 2;
      box = box.inflated(-shrink, -shrink);
    }
    // From here on the coordinates are the canvas's own, no longer relative to the inner
    // rectangle.
    const int L = O.x + box.left, T = O.y + box.top, R = O.x + box.right, B = O.y + box.bottom;
    const int mx = L + (R - L) / 2, my = T + (B - T) / 2;
    const int qx = (R - L) / 4, qy = (B - T) / 4;
    switch (sign) {
      case Sign::leNothing:
        break;
      case Sign::leOpenArrowUp:
        C.polyline({{L, B}, {mx, T}, {R, B}});
        break;
      case Sign::leOpenArrowDown:
        C.polyline({{L, T}, {mx, B}, {R, T}});
        break;
      case Sign::leOpenArrowRight:
        C.polyline({{L, T}, {R, my}, {L, B}});
        break;
      case Sign::leOpenArrowLeft:
        C.polyline({{R, T}, {L, my}, {R, B}});
        break;
      case Sign::leClosedArrowUp:
        C.polygon({{L, B}, {mx, T}, {R, B}});
        break;
      case Sign::leClosedArrowDown:
        C.polygon({{L, T}, {mx, B}, {R, T}});
        break;
      case Sign::leClosedArrowLeft:
        C.polygon({{R, T}, {L, my}, {R, B}});
        break;
      case Sign::leClosedArrowRight:
        C.polygon({{L, T}, {R, my}, {L, B}});
        break;
      case Sign::leDiamond:
        C.polygon({{mx, T}, {R, my}, {mx, B}, {L, my}});
        break;
      case Sign::leCircle:
        C.ellipse(Rect(L, T, R, B));
        break;
      case Sign::leRectangle:
        C.rectangle(Rect(L, T, R, B));
        break;
      case Sign::leRoundRect:
        C.roundRect(Rect(L, T, R, B), qx, qy);
        break;
      case Sign::leParallelogramm:
        C.polygon({{L + qx, T}, {R, T}, {R - qx, B}, {L, B}});
        break;
      case Sign::leComb:
        C.polygon({{mx, T}, {R, T + qy}, {R, B - qy}, {mx, B}, {L, B - qy}, {L, T + qy}});
        break;
      case Sign::leHalfCircleLeft:
        // The left and right halves use the same circle and differ only in the order of the two
        // end points.
        C.pie(Rect(L, T, R, B), {mx, T}, {mx, B});
        break;
      case Sign::leHalfCircleRight:
        C.pie(Rect(L, T, R, B), {mx, B}, {mx, T});
        break;
      case Sign::leHalfCircleUp:
        C.pie(Rect(L, T, R, B), {L, my}, {R, my});
        break;
      case Sign::leHalfCircleDown:
        C.pie(Rect(L, T, R, B), {R, my}, {L, my});
        break;
    }
  }

  // Start box and end box of a shape, by the corners its ends lie in.
  bool Boxes(Type t, Rect& start, Rect& end) const {
    const Rect topLeft(0, 0, E, E), bottomRight(W - E, H - E, W, H);
    const Rect bottomLeft(0, H - E, E, H), topRight(W - E, 0, W, E);
    // Shapes that run between the same two corners share a case. The direction counts too:
    // lsBottomLeftEdge starts at the bottom right, so its start box is there.
    switch (t) {
      case Type::lsStraightLeftToRight:
        start = Rect(0, cy - e, E, cy + e);
        end = Rect(W - E, cy - e, W, cy + e);
        return true;
      case Type::lsStraightTopToBottom:
        start = Rect(cx - e, 0, cx + e, E);
        end = Rect(cx - e, H - E, cx + e, H);
        return true;
      case Type::lsTopLeftToBottomRight:
      case Type::lsTopRightEdge:
      case Type::lsTopRightCurve:
        start = topLeft;
        end = bottomRight;
        return true;
      case Type::lsBottomLeftToTopRight:
      case Type::lsTopLeftEdge:
      case Type::lsTopLeftCurve:
        start = bottomLeft;
        end = topRight;
        return true;
      case Type::lsBottomLeftEdge:
      case Type::lsBottomLeftCurve:
        start = bottomRight;
        end = topLeft;
        return true;
      case Type::lsBottomRightEdge:
      case Type::lsBottomRightCurve:
        start = topRight;
        end = bottomLeft;
        return true;
    }
    return false;
  }

  // The path of a straight or bent line (each pair of neighbours is one
  // segment) or the arc of a curve, and the drawing order, for the signs
  // shown.
  struct Shape {
    Order order = kStartPathEnd;
    std::vector<Point> path;
    bool curve = false;
    ArcSpec arc{};
  };

  Shape ShapeOf(Type t, bool st, bool en) const {
    using Pts = std::vector<Point>;
    Shape s;
    const auto lines = [&](Order o, Pts none, Pts endOnly, Pts startOnly, Pts both) {
      s.order = o;
      // Pick returns a reference to one of this lambda's own parameters, so the choice is copied
      // while they are still alive.
      s.path = Pick(st, en, none, endOnly, startOnly, both);
    };
    const auto curve = [&](Order o, ArcSpec none, ArcSpec endOnly, ArcSpec startOnly, ArcSpec both) {
      s.order = o;
      s.curve = true;
      s.arc = Pick(st, en, none, endOnly, startOnly, both);
    };
    switch (t) {
      case Type::lsStraightLeftToRight:
        // With signs, the line rises by dx to meet the middle of the sign, which sits in the upper
        // part of a box that also holds its shadow. In an inner rectangle of 128 by 43 with S 40,
        // no shadow, a pen 1 wide and only the end sign, it runs from (0, 21) to (88, 21), where
        // the end box begins.
        lines(kStartPathEnd, {{p, cy}, {W - D - p, cy}}, {{p, cy - dx}, {W - E, cy - dx}},
              {{S, cy - dx}, {W - D - p, cy - dx}}, {{S, cy - dx}, {W - E, cy - dx}});
        break;
      case Type::lsStraightTopToBottom:
        lines(kStartPathEnd, {{cx, p}, {cx, H - D - p}}, {{cx - dx, p}, {cx - dx, H - E}},
              {{cx - dx, S}, {cx - dx, H - D - p}}, {{cx - dx, S}, {cx - dx, H - E}});
        break;
      case Type::lsTopLeftToBottomRight:
        // A diagonal meets its sign at the middle of the side facing the line, hence h below the
        // top of the start sign and h above the bottom of the end sign.
        lines(kStartPathEnd, {{0, 0}, {W - D, H - D}}, {{0, 0}, {W - E, H - D - h}}, {{S, h}, {W - D, H - D}},
              {{S, h}, {W - E, H - D - h}});
        break;
      case Type::lsBottomLeftToTopRight:
        lines(kStartPathEnd, {{0, H - D}, {W - D, 0}}, {{0, H}, {W - E, h}}, {{S, H - D - h}, {W - D, 0}},
              {{S, H - D - h}, {W - E, h}});
        break;
      case Type::lsTopLeftEdge:
        // A bent line moves inward by h on the side where a sign stands, so that it meets the
        // middle of that sign: the start sign below is reached at x = h and the end sign to the
        // right at y = h.
        lines(kPathStartEnd, {{0, H - D}, {0, 0}, {W - D, 0}}, {{0, H - D}, {0, h}, {W - E, h}},
              {{h, H - E}, {h, 0}, {W - D, 0}}, {{h, H - E}, {h, h}, {W - E, h}});
        break;
      case Type::lsBottomLeftEdge:
        lines(kEndPathStart, {{0, 0}, {0, H - D}, {W - D, H - D}}, {{h, S}, {h, H - D}, {W - D, H - D}},
              {{0, 0}, {0, H - D - h}, {W - E, H - D - h}}, {{h, S}, {h, H - D - h}, {W - E, H - D - h}});
        break;
      case Type::lsTopRightEdge:
        lines(kStartPathEnd, {{0, 0}, {W - D, 0}, {W - D, H - D}},
              {{0, 0}, {W - D - h, 0}, {W - D - h, H - E}}, {{S, h}, {W - D, h}, {W - D, H - D}},
              {{S, h}, {W - D - h, h}, {W - D - h, H - E}});
        break;
      case Type::lsBottomRightEdge:
        lines(kEndStartPath, {{W - D, 0}, {W - D, H - D}, {0, H - D}},
              {{W - D, 0}, {W - D, H - D - h}, {S, H - D - h}},
              {{W - D - h, S}, {W - D - h, H - D}, {0, H - D}},
              {{W - D - h, S}, {W - D - h, H - D - h}, {S, H - D - h}});
        break;
      case Type::lsTopLeftCurve:
        // The curve is a quarter of a whole ellipse, so the box is twice the size of the control:
        // 2W by 2H puts the centre at (W, H), and the arc from the top to the left side is the
        // part that shows.
        curve(kPathStartEnd, {0, 0, 2 * W, 2 * H, W - D, 0, 0, H - D},
              {0, h, 2 * W - 2 * E, 2 * H - h, W - E, h, 0, H - D},
              {h, 0, 2 * W - h, 2 * H - 2 * E, W - D, 0, h, H - E},
              {h, h, 2 * W - 2 * S - h, 2 * H - 2 * S - h, W - E, h, h, H - E});
        break;
      case Type::lsBottomLeftCurve:
        curve(kEndPathStart, {D, H - D, 2 * W - D, D - H, 0, 0, W - D, H - D},
              {h, 2 * S + D - H, 2 * W - S + h, H - D, h, S, W - D, H},
              {0, D - H + h, 2 * W - 2 * E, H - D - h, 0, 0, W - E, H - D - h},
              {h, 2 * S + h + D - H, 2 * W - 2 * E - h, H - D - h, h, S, W - E, H - D - h});
        break;
      case Type::lsTopRightCurve:
        curve(kStartPathEnd, {D - W, 0, W - D, 2 * H, W - D, H - D, 0, 0},
              {D + h - W, 0, W - D - h, 2 * H - 2 * E, W - D - h, H - E, 0, 0},
              {2 * E - D - W, h, W - D, 2 * H + h - E, W, H - D, S, h},
              {2 * E + D + h - W, h, W - D - h, 2 * H - h - 2 * E, W - D - h, H - E, S, h});
        break;
      case Type::lsBottomRightCurve:
        curve(kEndStartPath, {D - W, D - H, W - D, H - D, 0, H - D, W, 0},
              {D + 2 * S - W, h - H, W - D, H - D - h, S, H - h, W, 0},
              {D + h - W, 2 * S + D - H, W - D - h, H - D, 0, H - D, W - D - h, S},
              {D + 2 * S + h - W, 2 * S + h + D - H, W - D - h, H - D - h, S, H - D - h, W - D - h, S});
        break;
    }
    return s;
  }

  void Run() {
    const Type t = Line.FTechnicalLineType;
    Rect startBox, endBox;
    if (!Boxes(t, startBox, endBox)) return;  // not a known shape: nothing to draw
    const bool st = Line.StartShown(), en = Line.EndShown();
    const Shape shape = ShapeOf(t, st, en);
    for (const Step step : shape.order) {
      switch (step) {
        case Step::Start:
          if (st) DrawSignAt(startBox, Line.FLineStartSign);
          break;
        case Step::End:
          if (en) DrawSignAt(endBox, Line.FLineEndingsign);
          break;
        case Step::Path:
          // A curve leaves the path empty and uses the arc instead.
          if (shape.curve) {
            DrawArc(shape.arc);
          } else {
            for (std::size_t i = 1; i < shape.path.size(); ++i)
              DrawLine(shape.path[i - 1].x, shape.path[i - 1].y, shape.path[i].x, shape.path[i].y);
          }
          break;
      }
    }
  }
};

void TKitTechnicalLine::Paint(Canvas& C) {
  if (!FTransparent) FillControl(C);
  Rect r = clientRect();
  // The bevel takes its share first; what PaintBevel returns is the space the Painter measures.
  if (BevelExt() != 0) r = FBevel->PaintBevel(C, r, FBevel->BorderColor() == color() || FTransparent);
  Painter painter(*this, C, r);
  // Set after the background and bevel are painted, so that signs without a fill colour are not
  // filled with a brush left over from them.
  C.brush().setStyle(platform::BrushStyle::Clear);
  painter.Run();
}

}  // namespace kit
