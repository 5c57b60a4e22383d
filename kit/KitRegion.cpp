/*
 * Builds pixel regions for a set of shapes, paints borders along them, and uses the result to mask
 * and draw a window. A change in a border, mask, shadow or point list climbs through TKitRegion to
 * TKitFormShape, which rebuilds the region and sets it as the form's mask. On a paint event the
 * same TKitRegion draws shadow and border, using the region the last rebuild stored, so
 * CreateRegion has to run before a shadow can show. Region builders and frame painters call the
 * same geometry functions, which keeps the border on the edge of the mask.
 */
#include "kit/KitRegion.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/KitClass.h"
#include "kit/KitDrawState.h"
#include "kit/KitStreamBmp.h"
#include "kit/codec/KitStreamUtils.h"

namespace kit {

using platform::Colour;
using platform::Point;
using platform::RoundHalfEven;

namespace {

// Right and bottom are exclusive in KitRgnRect, so a width is simply right minus left. RectsOf is
// the inverse and has to keep the same convention.
Region RegionFromRects(const std::vector<KitRgnRect>& rects) {
  QRegion q;
  QList<QRect> list;
  list.reserve(static_cast<qsizetype>(rects.size()));
  for (const KitRgnRect& r : rects) list.append(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  // setRects wants y-x banded rectangles; uniting keeps any input valid.
  Region out;
  for (const QRect& r : list) out = out.united(Region(Rect::fromSize(r.x(), r.y(), r.width(), r.height())));
  return out;
}

std::vector<KitRgnRect> RectsOf(const Region& R) {
  std::vector<KitRgnRect> out;
  // Adds the width to x instead of calling QRect::right(), which by Qt's definition returns x +
  // width - 1 and would lose a pixel column.
  for (const QRect& r : R.toQRegion()) out.push_back({r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
  return out;
}

// The region shrunk by n pixels on every side of its outline.
Region Erode(const Region& R, int n) {
  // A pixel survives only if the pixels n steps left, right, above and below it also belong to R.
  // A 10 by 10 rectangle at 0,0 with n = 1 leaves 1,1 to 9,9.
  return R.intersected(R.offset(n, 0))
      .intersected(R.offset(-n, 0))
      .intersected(R.offset(0, n))
      .intersected(R.offset(0, -n));
}

// Fills by clipping to R and painting one rectangle over its bounds. The clip already on the
// canvas is intersected, not replaced, so the bubble and nose painters can block areas from
// outside. Ring calls this twice with different areas and relies on the clip being put back in
// between.
void FillRegion(Canvas& C, const Region& R, Colour Color) {
  if (Color == platform::colors::None || R.isEmpty()) return;
  KitCanvasState keep(C);
  const Region clip = C.hasClip() ? C.clipRegion().intersected(R) : R;
  if (clip.isEmpty()) return;
  C.setClipRegion(clip);
  // The pattern is cleared first because PaintRegionShape may have left a bitmap pattern in the
  // brush.
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Solid);
  C.brush().setColor(Color);
  C.fillRect(clip.bounds());
}

// The upper and left part of the outline (Width pixels) in Light, then the
// lower and right part in Shadow; None leaves a part out.
void Ring(Canvas& C, const Region& R, int Width, Colour Light, Colour Shadow) {
  // For a 10 by 10 region at 0,0 and Width 2 the shifted copy covers 2 to 10, so rows 0 and 1 and
  // columns 0 and 1 remain for Light. Shadow then gets rows and columns 8 and 9. The top right and
  // bottom left corners belong to both, and Shadow wins there because it is painted last.
  FillRegion(C, R.subtracted(R.offset(Width, Width)), Light);
  FillRegion(C, R.subtracted(R.offset(-Width, -Width)), Shadow);
}

// One colour on all sides: the band between R and its eroded copy, lying wholly inside R.
void Single(Canvas& C, const Region& R, int Width, Colour Color) {
  FillRegion(C, R.subtracted(Erode(R, Width)), Color);
}

int PenWidthOf(const Canvas& C) {
  // Border width comes from the canvas pen, so a caller sets the pen before framing. A width of 0
  // counts as 1, since a zero shift would leave nothing to paint.
  return std::max(1, C.pen().width());
}

// The border style along the shape of R.
void FrameRegion(Canvas& C, const Region& R, KitFrameColors K, TKitRegionBorderStyle Style) {
  // Lowered styles are the raised ones with Light and Shadow swapped. The two-layer styles start
  // the second layer one pixel further in, whatever the width: with a pen of 2 the outer layer
  // covers pixels 0 and 1 and the inner one 1 and 2, so the order of the calls decides who owns
  // pixel 1.
  const int w = PenWidthOf(C);
  using S = TKitRegionBorderStyle;
  switch (Style) {
    case S::rbNone:
      break;
    case S::rbLowered:
      Ring(C, R, w, K.Shadow, K.Light);
      break;
    case S::rbRaised:
      Ring(C, R, w, K.Light, K.Shadow);
      break;
    case S::rbSingle:
      Single(C, R, w, K.Single);
      break;
    case S::rbSingleRaised:
      Single(C, R, w, K.Single);
      Ring(C, Erode(R, 1), w, K.Light, K.Shadow);
      break;
    case S::rbSingleLowered:
      Single(C, R, w, K.Single);
      Ring(C, Erode(R, 1), w, K.Shadow, K.Light);
      break;
    case S::rbRaisedpsb:
      Ring(C, R, w, K.Light, K.Single);
      Ring(C, Erode(R, 1), w, platform::colors::None, K.Shadow);
      break;
    case S::rbLoweredpsb:
      Ring(C, R, w, K.Shadow, K.Single);
      Ring(C, Erode(R, 1), w, platform::colors::None, K.Light);
      break;
  }
}

Region Ellipse(int l, int t, int r, int b) {
  return Region::ellipse(Rect(l, t, r, b));
}

// Positions whose nose or bubbles sit on the top side / the left side.
bool TopSide(TKitExtPos p) {
  // These three tests rest on the numeric order of TKitExtPos, which runs clockwise from the upper
  // end of the left edge: 0 left edge, 1 and 2 top edge, 3 and 4 right edge, 5 and 6 bottom edge,
  // 7 left edge again. Reordering the enum breaks all of them.
  return static_cast<int>(p) <= 3;
}
bool LeftSide(TKitExtPos p) {
  const int i = static_cast<int>(p);
  return i == 0 || i == 1 || i == 6 || i == 7;
}
// Positions whose nose base lies on the left or right edge.
bool VerticalBase(TKitExtPos p) {
  const int i = static_cast<int>(p);
  return i == 0 || i == 3 || i == 4 || i == 7;
}

// Takes Size off the two sides that meet at the chosen corner, which leaves room for the nose or
// bubbles inside R. With R 0,0 to 100,60, Size 10 and position 0 the body is 10,10 to 100,60.
Rect ShrunkBody(const Rect& R, int Size, TKitExtPos Pos) {
  Rect b = R;
  if (TopSide(Pos))
    b.top += Size;
  else
    b.bottom -= Size;
  if (LeftSide(Pos))
    b.left += Size;
  else
    b.right -= Size;
  return b;
}

// The stretch where the nose meets the body, widened by Grow on every side.
Rect NoseBaseArea(const KitNoseGeometry& g, int Grow) {
  // BaseTo lies before BaseFrom on the right and bottom runs, hence the min and max. The base is a
  // line on the body's edge, so the rectangle has no area until Grow widens it.
  const Rect r(std::min(g.BaseFrom.x, g.BaseTo.x), std::min(g.BaseFrom.y, g.BaseTo.y),
               std::max(g.BaseFrom.x, g.BaseTo.x), std::max(g.BaseFrom.y, g.BaseTo.y));
  return r.inflated(Grow, Grow);
}

Region NoseRegion(const KitNoseGeometry& g, const Region& Body) {
  // The triangle shares its base with the body's edge, so uniting the two gives one connected
  // shape.
  return Body.united(Region::polygon({g.Tip, g.BaseFrom, g.BaseTo}));
}

void FrameNose(Canvas& C, const KitNoseGeometry& g, const Region& Body, KitFrameColors K,
               TKitRegionBorderStyle Style, int Grow) {
  // Frames the body only, with the stretch under the nose taken out of the clip, so no border line
  // separates the nose from the body. The sides of the nose get no line here.
  KitCanvasState keep(C);
  const Rect base = NoseBaseArea(g, Grow);
  const Region whole(Rect(0, 0, C.width(), C.height()));
  // A canvas without a clip is treated as clipped to its full size, because the base can only be
  // subtracted from an existing region.
  const Region clip = (C.hasClip() ? C.clipRegion() : whole).subtracted(Region(base));
  C.setClipRegion(clip);
  FrameRegion(C, Body, K, Style);
}

void FrameBubbles(Canvas& C, const KitBubbleGeometry& g, const Region& Body, KitFrameColors K,
                  TKitRegionBorderStyle Style) {
  KitCanvasState keep(C);
  const Region whole(Rect(0, 0, C.width(), C.height()));
  // The clip shrinks as the loop goes on: each framed bubble is removed from it, so later bubbles
  // and finally the body cannot paint a border across one already drawn.
  Region clip = C.hasClip() ? C.clipRegion() : whole;
  for (const Rect& b : g.Bubbles) {
    // The first bubble from KitThinkBubbleGeometry always has size 0, and small sizes can round
    // others down to 0 too.
    if (b.isEmpty()) continue;
    const Region bubble = Region::ellipse(b);
    C.setClipRegion(clip);
    FrameRegion(C, bubble, K, Style);
    clip = clip.subtracted(bubble);
  }
  C.setClipRegion(clip);
  FrameRegion(C, Body, K, Style);
}

Region BubbleRegion(const KitBubbleGeometry& g, Region Body) {
  // Body is passed by value and serves as the accumulator, so the caller's region stays unchanged.
  for (const Rect& b : g.Bubbles)
    if (!b.isEmpty()) Body = Body.united(Region::ellipse(b));
  return Body;
}

// The notches and the band the two shields lose at the top.
Region ShieldCut(int W, int H) {
  // Two ellipses centred on the top corners, each reaching half the width inwards and H / 5 down,
  // bite out the notches. The rectangle removes what the shield ellipses have just above y = 0.
  // Coordinates start at 0,0, so only a size is needed.
  return Ellipse(-W / 2, -H / 5, W / 2, H / 5)
      .united(Ellipse(W / 2, -H / 5, W / 2 + W, H / 5))
      .united(Region(Rect(0, -40, W, 0)));
}

}  // namespace

// ---- Point list

void TKitPointList::Changed() {
  // While the update counter is above zero, changes stay silent.
  if (FUpdateCount > 0) return;
  if (OnChange) OnChange(*this);
}

// Points are kept packed, one value per point, so coordinates pass through KitPackPoint on the way
// in and KitUnpackPoint on the way out.
void TKitPointList::AddPoint(Point P) {
  FList.push_back(KitPackPoint(P.x, P.y));
  Changed();
}

Point TKitPointList::Points(int Index) const {
  // An index out of range gives a default point instead of an error, and SetPoints ignores such an
  // index without notifying.
  if (Index < 0 || Index >= Count()) return {};
  Point p;
  KitUnpackPoint(FList[static_cast<std::size_t>(Index)], p.x, p.y);
  return p;
}

void TKitPointList::SetPoints(int Index, Point P) {
  if (Index < 0 || Index >= Count()) return;
  FList[static_cast<std::size_t>(Index)] = KitPackPoint(P.x, P.y);
  Changed();
}

void TKitPointList::Clear() {
  // Clearing an empty list is not a change, so listeners are not called.
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

std::vector<Point> TKitPointList::All() const {
  std::vector<Point> out;
  for (int i = 0; i < Count(); ++i) out.push_back(Points(i));
  return out;
}

void TKitPointList::ReadPointList(const std::vector<std::int32_t>& Values) {
  // Appends to the points already present. Every point goes through AddPoint, so a listener is
  // called once per point unless updates are being held.
  for (std::uint32_t p : KitPointListFromInts(Values)) {
    int x = 0, y = 0;
    KitUnpackPoint(p, x, y);
    AddPoint({x, y});
  }
}

// ---- Region mask

void TKitRegionMask::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitRegionMask*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // A source without region data changes nothing here, not even the bitmaps, and no notification
  // goes out.
  if (s->FRegionData.empty()) return;
  FRegionData = s->FRegionData;
  FBmp = s->FBmp;
  FBmpUp = s->FBmpUp;
  FBmpDn = s->FBmpDn;
  Change();
}

void TKitRegionMask::SetRegionData(const std::vector<std::uint8_t>& Bytes) {
  // Validation happens before the assignment, so after an exception the old data is still in
  // place. GetRegion decodes without checking again and depends on this. Empty data is allowed and
  // means no region.
  if (!Bytes.empty() && !KitRegionDataValid(Bytes)) throw EKitStreamError("Invalid region data");
  FRegionData = Bytes;
  Change();
}

Region TKitRegionMask::GetRegion() const {
  if (FRegionData.empty()) return {};
  return RegionFromRects(KitRegionDataDecode(FRegionData));
}

void TKitRegionMask::SetRegion(const Region& R) {
  const std::vector<KitRgnRect> rects = RectsOf(R);
  SetRegionData(KitRegionDataEncode(rects));
}

Bitmap& TKitRegionMask::Bmp(int Which) {
  // 1 selects the up bitmap, 2 the down bitmap, and any other value the normal one. The reading,
  // writing and stored checks all use this numbering.
  return Which == 1 ? FBmpUp : Which == 2 ? FBmpDn : FBmp;
}
const Bitmap& TKitRegionMask::Bmp(int Which) const {
  return Which == 1 ? FBmpUp : Which == 2 ? FBmpDn : FBmp;
}

void TKitRegionMask::WriteRegionData(KitStream& Stream) const {
  if (!FRegionData.empty()) Stream.WriteBytes(FRegionData);
}

void TKitRegionMask::ReadRegionData(KitStream& Stream, int Size) {
  // The size comes from the stream's side, so a negative one is rejected before any bytes are
  // read.
  if (Size < 0) throw EKitStreamError(SReadError);
  SetRegionData(Stream.ReadBytes(Size));
}

bool TKitRegionMask::BitmapStored(int Which) const {
  return !Bmp(Which).empty();
}

void TKitRegionMask::WriteBitmap(KitStream& Stream, int Which) const {
  if (!BitmapStored(Which)) return;
  // The compression flag goes in front of the bitmap because ReadBitmap needs it to know how to
  // read the rest. Both methods must keep this order.
  stWriteByte(Stream, FCompressed ? 1 : 0);
  stWriteBitmap(Stream, Bmp(Which), FCompressed, -1);
}

void TKitRegionMask::ReadBitmap(KitStream& Stream, int Which) {
  // The flag just read also replaces the object's own setting, so a later WriteBitmap uses the
  // same form.
  FCompressed = stReadByte(Stream) != 0;
  stReadBitmap(Stream, Bmp(Which), FCompressed);
  Change();
}

TKitRgnShadow::TKitRgnShadow() {
  // A new shadow starts switched off, so CreateRegion reserves no space for it until a style is
  // chosen.
  SetStyle(TKitShadowStyle::hssNone);
}

void TKitRegionBorder::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitRegionBorder*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // Fields are copied directly and not through setters, which leaves a single notification at the
  // end.
  FBorderStyle = s->FBorderStyle;
  FUpColor = s->FUpColor;
  FDnColor = s->FDnColor;
  FSiColor = s->FSiColor;
  Change();
}

// ---- Shapes

std::vector<Point> KitStarPoints(const Rect& R) {
  // Ten points, outer tips and inner corners in turn, clockwise from the top. For a rectangle 0,0
  // to 100,100 the first four are 50,0 then 65,38 then 100,38 and 70,60. Tips on the right and
  // bottom use R.right and R.bottom directly, so rounding cannot pull them off the edge.
  const int L = R.left, T = R.top, W = R.width(), H = R.height();
  auto nx = [&](double f) { return L + RoundHalfEven(f * W); };
  auto ny = [&](double f) { return T + RoundHalfEven(f * H); };
  return {{L + W / 2, T},       {nx(0.65), ny(0.38)},  {R.right, ny(0.38)},  {nx(0.7), ny(0.6)},
          {nx(0.85), R.bottom}, {L + W / 2, ny(0.75)}, {nx(0.15), R.bottom}, {nx(0.3), ny(0.6)},
          {L, ny(0.38)},        {nx(0.35), ny(0.38)}};
}

std::vector<Point> KitDiamondPoints(const Rect& R) {
  const int L = R.left, T = R.top, W = R.width(), H = R.height();
  return {{L + W / 2, T}, {L, T + H / 2}, {L + W / 2, R.bottom}, {R.right, T + H / 2}};
}

std::vector<Point> KitOctagonPoints(const Rect& R) {
  const int L = R.left, T = R.top, W = R.width(), H = R.height();
  // The third is taken before doubling, so the rounding rest falls to the far side: a width of 100
  // gives cuts at 33 and 66 and a last part of 34.
  return {{L + 2 * (W / 3), T},       {L + W / 3, T},        {L, T + H / 3},
          {L, T + 2 * (H / 3)},       {L + W / 3, R.bottom}, {L + 2 * (W / 3), R.bottom},
          {R.right, T + 2 * (H / 3)}, {R.right, T + H / 3}};
}

std::vector<Point> KitCombPoints(const Rect& R) {
  const int L = R.left, T = R.top, W = R.width(), H = R.height();
  // The quarter is rounded before it is multiplied: a height of 10 gives 2 and 6, not 7, for the
  // two side corners.
  return {{L + W / 2, T},
          {L, T + H / 4},
          {L, T + 3 * (H / 4)},
          {L + W / 2, R.bottom},
          {R.right, T + 3 * (H / 4)},
          {R.right, T + H / 4}};
}

// CornerW and CornerH are full diameters of the corner ellipses, not radii. Two crossing
// rectangles cover everything but the corners, then four ellipses fill those. For 0,0 to 100,50
// with corners 20 by 10 the rectangles are 0,5 to 100,45 and 10,0 to 90,50.
Region KitCreateRoundRectRgn(const Rect& R, int CornerW, int CornerH) {
  if (R.isEmpty()) return {};
  // Clamping keeps an ellipse from growing past the rectangle, and negative values become 0. Below
  // 2 the halves used next would be 0, so the plain rectangle is returned.
  const int w = std::clamp(CornerW, 0, R.width());
  const int h = std::clamp(CornerH, 0, R.height());
  if (w < 2 || h < 2) return Region(R);
  Region out = Region(Rect(R.left, R.top + h / 2, R.right, R.bottom - h / 2))
                   .united(Region(Rect(R.left + w / 2, R.top, R.right - w / 2, R.bottom)));
  out = out.united(Ellipse(R.left, R.top, R.left + w, R.top + h));
  out = out.united(Ellipse(R.right - w, R.top, R.right, R.top + h));
  out = out.united(Ellipse(R.left, R.bottom - h, R.left + w, R.bottom));
  out = out.united(Ellipse(R.right - w, R.bottom - h, R.right, R.bottom));
  return out;
}

Region KitCreateDiamondRgn(const Rect& R) {
  return Region::polygon(KitDiamondPoints(R));
}
Region KitCreateStarRgn(const Rect& R) {
  return Region::polygon(KitStarPoints(R));
}
Region KitCreateOctagonRgn(const Rect& R) {
  return Region::polygon(KitOctagonPoints(R));
}
Region KitCreateCombRgn(const Rect& R) {
  return Region::polygon(KitCombPoints(R));
}

Region KitCreateRoundShieldRgn(const Rect& R) {
  const int W = R.width(), H = R.height();
  if (W <= 0 || H <= 0) return {};
  // With H = 100 the ellipse runs from -80 to 100, so its widest line lies at y = 10 and the lower
  // part tapers to the bottom. Only the size of R counts; the result is placed from 0,0.
  return Ellipse(0, -(H - H / 5), W, H).subtracted(ShieldCut(W, H));
}

Region KitCreateSharpShieldRgn(const Rect& R) {
  const int W = R.width(), H = R.height();
  if (W <= 0 || H <= 0) return {};
  // The two ellipses are centred on the top corners and cross at half the width, where their
  // height is about 0.866 of e. The factor 8 / 7 makes up for that: H = 70 gives e = 80 and a
  // point at about 69.
  const int e = 8 * H / 7;
  return Ellipse(-W, -e, W, e).intersected(Ellipse(0, -e, 2 * W, e)).subtracted(ShieldCut(W, H));
}

Region KitCreateHalfRoundRgn(const Rect& R) {
  if (R.isEmpty()) return {};
  // The ellipse is twice as tall as R and starts one height above it, so intersecting with R keeps
  // just the lower half.
  return Ellipse(R.left, R.top - R.height(), R.right, R.bottom).intersected(Region(R));
}

// Places the tip on the outer corner of R and the base on the body's edge, starting the given
// offset away from the body's corner. With R 0,0 to 100,60, Size 10, position 0 and offsets of 5,
// the tip is 0,0 and the base runs from 10,15 to 10,29.
KitNoseGeometry KitNoseRectGeometry(const Rect& R, int Size, TKitExtPos Pos, int OffsetH, int OffsetV) {
  KitNoseGeometry g;
  g.Body = ShrunkBody(R, Size, Pos);
  const bool top = TopSide(Pos), left = LeftSide(Pos);
  g.Tip = {left ? R.left : R.right, top ? R.top : R.bottom};
  const Point corner{left ? g.Body.left : g.Body.right, top ? g.Body.top : g.Body.bottom};
  // The base is as long as the diagonal of the Size by Size corner square: 10 gives 14.
  const int D = RoundHalfEven(std::sqrt(2.0 * Size * Size));
  if (VerticalBase(Pos)) {
    // The base always runs away from the corner towards the middle of the edge, so the sign flips
    // for bottom and right positions.
    const int dir = top ? 1 : -1;
    g.BaseFrom = {corner.x, corner.y + dir * OffsetV};
    g.BaseTo = {corner.x, corner.y + dir * (OffsetV + D)};
  } else {
    const int dir = left ? 1 : -1;
    g.BaseFrom = {corner.x + dir * OffsetH, corner.y};
    g.BaseTo = {corner.x + dir * (OffsetH + D), corner.y};
  }
  return g;
}

Region KitCreateNoseRectRgn(const Rect& R, int Size, TKitExtPos Pos) {
  // The offset of 5 has to match KitFrameNoseRectRgn, or the gap in the border would miss the
  // nose.
  const KitNoseGeometry g = KitNoseRectGeometry(R, Size, Pos, 5, 5);
  return NoseRegion(g, Region(g.Body));
}

Region KitCreateRoundNoseRectRgn(const Rect& R, int Size, TKitExtPos Pos, int CornerW, int CornerH) {
  // Corner sizes serve as offsets, which puts the base past the rounded corner and onto the
  // straight part of the edge.
  const KitNoseGeometry g = KitNoseRectGeometry(R, Size, Pos, CornerW, CornerH);
  return NoseRegion(g, KitCreateRoundRectRgn(g.Body, CornerW, CornerH));
}

KitBubbleGeometry KitThinkBubbleGeometry(const Rect& R, int Size, int Count, TKitExtPos Pos) {
  KitBubbleGeometry g;
  g.Body = ShrunkBody(R, Size, Pos);
  // A count of 0 or less would divide by zero in k, so at least 1 is used.
  const int count = std::max(1, Count);
  const int N = count + 1;
  const bool top = TopSide(Pos), left = LeftSide(Pos);
  const double cx = left ? R.left : R.right, cy = top ? R.top : R.bottom;
  const double bx = left ? g.Body.left : g.Body.right, by = top ? g.Body.top : g.Body.bottom;
  const double k = (Size * std::numbers::pi / 2.0) / (static_cast<double>(count) * count);
  for (int i = 0; i <= N; ++i) {
    const double a = (i * (std::numbers::pi / 2.0)) / N;
    double px = 0, py = 0;
    if (VerticalBase(Pos)) {  // centred on the body's vertical edge line
      px = bx + (cx - bx) * std::cos(a);
      py = cy + (by - cy) * std::sin(a);
    } else {  // centred on its horizontal edge line
      px = cx + (bx - cx) * std::sin(a);
      py = by + (cy - by) * std::cos(a);
    }
    const int d = RoundHalfEven(i * k);
    // The path point is the centre, so half the diameter is taken off to get the upper left
    // corner.
    const int x0 = RoundHalfEven(px) - d / 2, y0 = RoundHalfEven(py) - d / 2;
    g.Bubbles.push_back(Rect(x0, y0, x0 + d, y0 + d));
  }
  return g;
}

Region KitCreateThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  return BubbleRegion(g, Region(g.Body));
}
Region KitCreateEllipticThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  return BubbleRegion(g, Region::ellipse(g.Body));
}
Region KitCreateRoundThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos, int CornerW,
                                    int CornerH) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  return BubbleRegion(g, KitCreateRoundRectRgn(g.Body, CornerW, CornerH));
}

// ---- Frame painters

void KitFrameRectRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  // This painter and the ones below rebuild the region their KitCreate counterpart gives for the
  // same arguments and frame that. A change to a shape belongs in the shared builder, so mask and
  // border stay together.
  FrameRegion(C, Region(R), K, S);
}
void KitFrameRoundRectRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S, int CW,
                          int CH) {
  FrameRegion(C, KitCreateRoundRectRgn(R, CW, CH), K, S);
}
void KitFrameEllipticRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, Region::ellipse(R), K, S);
}
void KitFrameHalfRoundRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateHalfRoundRgn(R), K, S);
}
void KitFrameDiamondRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateDiamondRgn(R), K, S);
}
void KitFrameStarRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateStarRgn(R), K, S);
}
void KitFrameOctagonRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateOctagonRgn(R), K, S);
}
void KitFrameCombRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateCombRgn(R), K, S);
}
void KitFrameRoundShieldRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateRoundShieldRgn(R), K, S);
}
void KitFrameSharpShieldRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S) {
  FrameRegion(C, KitCreateSharpShieldRgn(R), K, S);
}
void KitFrameNoseRectRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S, int Size,
                         TKitExtPos Pos) {
  const KitNoseGeometry g = KitNoseRectGeometry(R, Size, Pos, 5, 5);
  // Must use the same offsets as KitCreateNoseRectRgn. Growing by 2 turns a base on x = 10 into a
  // gap from 8 to 12, enough to span a ring two pixels wide.
  FrameNose(C, g, Region(g.Body), K, S, 2);
}
void KitFrameRoundNoseRectRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S, int Size,
                              TKitExtPos Pos, int CW, int CH) {
  const KitNoseGeometry g = KitNoseRectGeometry(R, Size, Pos, CW, CH);
  FrameNose(C, g, KitCreateRoundRectRgn(g.Body, CW, CH), K, S, 4);
}
void KitFrameThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S, int Size,
                            int Count, TKitExtPos Pos) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  FrameBubbles(C, g, Region(g.Body), K, S);
}
void KitFrameRoundThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S,
                                 int Size, int Count, TKitExtPos Pos, int CW, int CH) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  FrameBubbles(C, g, KitCreateRoundRectRgn(g.Body, CW, CH), K, S);
}
void KitFrameEllipticThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors K, TKitRegionBorderStyle S,
                                    int Size, int Count, TKitExtPos Pos) {
  const KitBubbleGeometry g = KitThinkBubbleGeometry(R, Size, Count, Pos);
  FrameBubbles(C, g, Region::ellipse(g.Body), K, S);
}

// Draws lines with the pen instead of filling a region. Colour follows direction: to the right or
// straight up is Light, to the left or straight down is Shadow, so a clockwise outline looks lit
// from the upper left. Every style other than rbNone and rbSingle is drawn this same way.
void KitFramePointListRgn(Canvas& C, const std::vector<Point>& P, KitFrameColors K, TKitRegionBorderStyle S) {
  if (S == TKitRegionBorderStyle::rbNone || P.size() < 2) return;
  KitCanvasState keep(C);
  const bool single = S == TKitRegionBorderStyle::rbSingle;
  Colour color = K.Light;
  for (std::size_t i = 0; i < P.size(); ++i) {
    // The modulo joins the last point back to the first and closes the outline.
    const Point a = P[i], b = P[(i + 1) % P.size()];
    if (single) {
      color = K.Single;
    } else if (b.x != a.x) {
      color = b.x > a.x ? K.Light : K.Shadow;
    } else if (b.y != a.y) {
      // Two equal points match neither test, so the colour of the previous segment stays.
      color = b.y < a.y ? K.Light : K.Shadow;
    }
    C.pen().setColor(color);
    C.moveTo(a.x, a.y);
    C.lineTo(b.x, b.y);
  }
}

// ---- The region description

TKitRegion::TKitRegion(QWidget* Owner)
    : FBorder(std::make_unique<TKitRegionBorder>()),
      FMask(std::make_unique<TKitRegionMask>()),
      FShadow(std::make_unique<TKitRgnShadow>()),
      FOwner(Owner),
      FPointList(std::make_unique<TKitPointList>()) {
  // The parts report here and TKitRegion reports onwards, so its owner needs just one handler. The
  // point list has its own route because the stored region must be rebuilt before anyone is told.
  auto forward = [this](TKitObject& s) { GetChange(s); };
  FBorder->OnChange = forward;
  FMask->OnChange = forward;
  FShadow->OnChange = forward;
  FPointList->OnChange = [this](TKitPointList&) { PointsChanged(); };
}

TKitRegion::~TKitRegion() {
  // The handlers capture this, so they are removed before the parts are destroyed.
  FBorder->OnChange = nullptr;
  FMask->OnChange = nullptr;
  FShadow->OnChange = nullptr;
  FPointList->OnChange = nullptr;
}

void TKitRegion::GetChange(TKitObject&) {
  Change();
}

void TKitRegion::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitRegion*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // Assigning shadow, border and mask would each send a change. The update bracket holds them
  // back, and EndUpdate closes it once all parts agree.
  BeginUpdate();
  FShape = s->FShape;
  FRoundX = s->FRoundX;
  FRoundY = s->FRoundY;
  FShadow->Assign(*s->FShadow);
  FNosePos = s->FNosePos;
  FBorder->Assign(*s->FBorder);
  FMask->Assign(*s->FMask);
  EndUpdate(true);
}

void TKitRegion::SetShape(TKitRegionShape v) {
  // Choosing the point list rebuilds the stored region even if the shape is unchanged, since that
  // data may hold an older user region.
  if (v == TKitRegionShape::rsPointList) {
    FShape = v;
    PointsChanged();
    return;
  }
  if (v == FShape) return;
  FShape = v;
  Change();
}

namespace {
bool Rounded(TKitRegionShape s) {
  return s == TKitRegionShape::rsRoundRect || s == TKitRegionShape::rsRoundNoseRect ||
         s == TKitRegionShape::rsRoundThinkBubble;
}
}  // namespace

void TKitRegion::SetRoundX(int v) {
  if (v == FRoundX) return;
  FRoundX = v;
  // The corner size is kept for any shape, but only the rounded ones are affected, so others skip
  // the rebuild.
  if (Rounded(FShape)) Change();
}

void TKitRegion::SetRoundY(int v) {
  if (v == FRoundY) return;
  FRoundY = v;
  if (Rounded(FShape)) Change();
}

void TKitRegion::SetExtPos(TKitExtPos v) {
  if (v == FNosePos) return;
  FNosePos = v;
  Change();
}

void TKitRegion::PointsChanged() {
  // An empty list leaves the last stored region in place. The polygon goes into the same data that
  // rsUserRegion reads, so setting one replaces the other.
  if (FPointList->Count() >= 1) SetUserRgn(Region::polygon(FPointList->All()));
  Change();
}

void TKitRegion::SetUserRgn(const Region& R) {
  FUserRgnData = KitRegionDataEncode(RectsOf(R));
}

bool TKitRegion::OwnerDestroying() const {
  return FOwnerDestroying;
}

void TKitRegion::CreateSpecialRectRgn(const Rect& R) {
  // Once the owner is being destroyed the stored region is no longer touched. TKitFormShape sets
  // that flag on WM_DESTROY.
  if (OwnerDestroying()) return;
  // Takes the rectangle as it is, without regard to shape, offset or shadow.
  FNewHandle = Region(R);
  FHasHandle = true;
}

// Turns the current shape into a region and stores it for CreatedHandle and for the shadow in
// PaintRegionShape. The offset moves only the left and top edges, so it makes the shape smaller
// instead of shifting it.
void TKitRegion::CreateRegion(const Rect& Rc) {
  if (OwnerDestroying()) return;
  Rect R = Rc;
  R.left += FOffsetRgn.x;
  R.top += FOffsetRgn.y;
  if (FShadow->Style() != TKitShadowStyle::hssNone) {
    // The shape gives up Depth pixels at the right and bottom so that its shifted shadow still
    // fits into Rc.
    R.right -= FShadow->Depth();
    R.bottom -= FShadow->Depth();
  }
  // Measured after offset and shadow are taken off, as PaintRegionShape does too. A width of 200
  // with a depth of 6 gives 194, hence a nose of 19 or bubbles based on 32.
  const int W = R.width();
  using S = TKitRegionShape;
  Region out;
  switch (FShape) {
    case S::rsRect:
      out = Region(R);
      break;
    case S::rsRoundRect:
      out = KitCreateRoundRectRgn(R, FRoundX, FRoundY);
      break;
    case S::rsBitmap:
      out = FMask->GetRegion();
      break;
    case S::rsNoseRect:
      out = KitCreateNoseRectRgn(R, W / 10, FNosePos);
      break;
    case S::rsRoundNoseRect:
      out = KitCreateRoundNoseRectRgn(R, W / 10, FNosePos, FRoundX, FRoundY);
      break;
    case S::rsElliptic:
      out = Region::ellipse(R);
      break;
    case S::rsStar:
      out = KitCreateStarRgn(R);
      break;
    case S::rsRoundShield:
      out = KitCreateRoundShieldRgn(R);
      break;
    case S::rsSharpShield:
      out = KitCreateSharpShieldRgn(R);
      break;
    case S::rsDiamond:
      out = KitCreateDiamondRgn(R);
      break;
    case S::rsOctagon:
      out = KitCreateOctagonRgn(R);
      break;
    case S::rsComb:
      out = KitCreateCombRgn(R);
      break;
    case S::rsHalfRound:
      out = KitCreateHalfRoundRgn(R);
      break;
    case S::rsUserRegion:
      // In the designer a user region shows as the full rectangle. At run time missing data leaves
      // the region empty.
      if (FDesigning)
        out = Region(R);
      else if (!FUserRgnData.empty())
        out = RegionFromRects(KitRegionDataDecode(FUserRgnData));
      break;
    case S::rsThinkBubble:
      out = KitCreateThinkBubbleRgn(R, W / 6, FBubbleCount, FNosePos);
      break;
    case S::rsRoundThinkBubble:
      out = KitCreateRoundThinkBubbleRgn(R, W / 6, FBubbleCount, FNosePos, FRoundX, FRoundY);
      break;
    case S::rsEllipticThinkBubble:
      out = KitCreateEllipticThinkBubbleRgn(R, W / 6, FBubbleCount, FNosePos);
      break;
    case S::rsPointList:
      if (!FUserRgnData.empty()) out = RegionFromRects(KitRegionDataDecode(FUserRgnData));
      break;
  }
  FNewHandle = out;
  // Set even if the region came out empty: the flag says that CreateRegion ran, not that there is
  // something to show.
  FHasHandle = true;
}

void TKitRegion::PaintRegionShape(Canvas& C, const Rect& Rc) {
  Rect R = Rc;
  const int depth = FShadow->Depth();
  const TKitShadowStyle style = FShadow->Style();
  if (style != TKitShadowStyle::hssNone) {
    R.right -= depth;
    R.bottom -= depth;
    if (!FTurnOffShadow && FHasHandle) {
      // The shadow is the region moved by depth with the region itself cut out, so it never paints
      // over the shape's face.
      const Region area = FNewHandle.offset(depth, depth).subtracted(FNewHandle);
      if (!area.isEmpty()) {
        KitCanvasState keep(C);
        // The fill covers the bounding box of the area, so this clip is what gives the shadow its
        // outline.
        C.setClipRegion(C.hasClip() ? C.clipRegion().intersected(area) : area);
        if (style == TKitShadowStyle::hssSolid) {
          C.brush().setPattern(QImage());
          C.brush().setStyle(platform::BrushStyle::Solid);
          C.brush().setColor(FShadow->Color());
        } else {
          // Styles other than solid paint with a brush bitmap made for the shadow colour.
          C.brush().setPattern(KitApplication().GetBrushBitmap(FShadow->Color()).image());
        }
        C.fillRect(area.bounds());
      }
    }
  }
  // Reset pen and brush: clear brush, solid pen.
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Clear);
  C.pen().setStyle(platform::PenStyle::Solid);

  // FrameRegion takes its border width from this pen, so borders are two pixels wide. These pen
  // and brush settings are made outside the saved block above and remain after the call.
  C.pen().setWidth(2);
  R.left += FOffsetRgn.x;
  R.top += FOffsetRgn.y;
  const KitFrameColors K{FBorder->LightColor(), FBorder->ShadowColor(), FBorder->SingleColor()};
  const TKitRegionBorderStyle S = FBorder->BorderStyle();
  const int W = R.width();
  using Sh = TKitRegionShape;
  switch (FShape) {
    case Sh::rsRect:
      KitFrameRectRgn(C, R, K, S);
      break;
    case Sh::rsRoundRect:
      KitFrameRoundRectRgn(C, R, K, S, FRoundX, FRoundY);
      break;
    // These two shapes get a shadow but no border.
    case Sh::rsBitmap:
    case Sh::rsUserRegion:
      break;
    case Sh::rsNoseRect:
      KitFrameNoseRectRgn(C, R, K, S, W / 10, FNosePos);
      break;
    case Sh::rsRoundNoseRect:
      KitFrameRoundNoseRectRgn(C, R, K, S, W / 10, FNosePos, FRoundX, FRoundY);
      break;
    case Sh::rsElliptic:
      KitFrameEllipticRgn(C, R, K, S);
      break;
    case Sh::rsStar:
      KitFrameStarRgn(C, R, K, S);
      break;
    case Sh::rsRoundShield:
      KitFrameRoundShieldRgn(C, R, K, S);
      break;
    case Sh::rsSharpShield:
      KitFrameSharpShieldRgn(C, R, K, S);
      break;
    case Sh::rsDiamond:
      KitFrameDiamondRgn(C, R, K, S);
      break;
    case Sh::rsOctagon:
      KitFrameOctagonRgn(C, R, K, S);
      break;
    case Sh::rsComb:
      KitFrameCombRgn(C, R, K, S);
      break;
    case Sh::rsHalfRound:
      KitFrameHalfRoundRgn(C, R, K, S);
      break;
    case Sh::rsThinkBubble:
      KitFrameThinkBubbleRgn(C, R, K, S, W / 6, FBubbleCount, FNosePos);
      break;
    case Sh::rsRoundThinkBubble:
      KitFrameRoundThinkBubbleRgn(C, R, K, S, W / 6, FBubbleCount, FNosePos, FRoundX, FRoundY);
      break;
    case Sh::rsEllipticThinkBubble:
      KitFrameEllipticThinkBubbleRgn(C, R, K, S, W / 6, FBubbleCount, FNosePos);
      break;
    case Sh::rsPointList:
      KitFramePointListRgn(C, FPointList->All(), K, S);
      break;
  }
}

// ---- The shaped form

TKitFormShape* KitFindFormShape(const QObject* Form) {
  // Looks at direct children only and returns the first match, so a shape placed deeper in the
  // tree is not found.
  if (!Form) return nullptr;
  for (QObject* c : Form->children())
    if (auto* s = qobject_cast<TKitFormShape*>(c)) return s;
  return nullptr;
}

TKitFormShape::TKitFormShape(QObject* Owner)
    : TKitWndProcComponent(Owner),
      FRegion(std::make_unique<TKitBorderRegion>(qobject_cast<QWidget*>(Owner))),
      FFillObject(std::make_unique<TKitFillObject>()),
      FChangeLink(std::make_unique<TKitChangeLink>()) {
  // A change in any part ends in GetChange, which rebuilds the mask and repaints, so the setters
  // of those parts need no extra call.
  FRegion->OnChange = [this](TKitObject& s) { GetChange(s); };
  FFillObject->OnChange = [this](TKitObject& s) { GetChange(s); };
  FChangeLink->OnChange = [this](TKitChangeLink&) { GetIMLChange(); };
}

TKitFormShape::~TKitFormShape() {
  FRegion->OnChange = nullptr;
  FFillObject->OnChange = nullptr;
  FChangeLink->OnChange = nullptr;
}

void TKitFormShape::Loaded() {
  if (IsDesigning() && KitCheckForSameClass(Owner(), &staticMetaObject, false))
    throw KitEOneInstError("TKitFormShape", 0);
  // CreateRegion reads the design flag for user regions, so it is passed on before ReRegion.
  // ReRegion itself does nothing while IsLoading holds, which is why it comes after the base
  // class's Loaded.
  FRegion->SetDesigning(IsDesigning());
  TKitWndProcComponent::Loaded();
  if (FEnabled) ReRegion();
}

void TKitFormShape::SetUseRgnBitmap(bool v) {
  if (v == FUseRgnBitmap) return;
  FUseRgnBitmap = v;
  GetChange(*FRegion);
}

void TKitFormShape::SetShowFormCaption(bool v) {
  if (v == FFormCaption) return;
  FFormCaption = v;
  ReRegion();
}

void TKitFormShape::SetImageList(TKitCustomImageList* v) {
  // The old list is released before the new one is registered. Otherwise it would go on triggering
  // repaints here.
  if (FImageList) FImageList->UnRegisterChanges(*FChangeLink);
  FImageList = v;
  if (v) v->RegisterChanges(*FChangeLink);
  GetChange(*FFillObject);
}

void TKitFormShape::GetIMLChange() {
  GetChange(*FFillObject);
}

void TKitFormShape::GetChange(TKitObject&) {
  ReRegion();
  if (QWidget* form = GetOwnerForm()) form->update();
}

bool TKitFormShape::BitmapShape() const {
  return FRegion->Shape() == TKitRegionShape::rsBitmap;
}

TKitFormMetrics TKitFormShape::FormMetrics(const QWidget& Form) const {
  // Without a Metrics callback the default frame and caption sizes apply.
  return Metrics ? Metrics(Form) : TKitFormMetrics{};
}

// Computes the form's visible area: the shape is built in client coordinates, moved past frame and
// caption, joined with its shadow, and then the caption band is added or cut. Outside the designer
// the result becomes the window mask if the component is enabled.
void TKitFormShape::ReRegion() {
  if (IsLoading()) return;
  QWidget* form = GetOwnerForm();
  if (!form) return;
  const bool minimized = form->isMinimized();
  FRegioning = true;
  const TKitFormMetrics m = FormMetrics(*form);
  const TKitRgnShadow& shadow = FRegion->Shadow();
  const int depth = shadow.Style() != TKitShadowStyle::hssNone ? shadow.Depth() : 0;
  if (BitmapShape() && !minimized && !FRegion->Mask().BorderBmp().empty()) {
    const Bitmap& bmp = FRegion->Mask().BorderBmp();
    // A bitmap shape dictates the form's size. A 300 by 200 bitmap with depth 6, frame 4 and
    // caption 20 gives 314 by 234.
    form->resize(bmp.width() + depth + 2 * m.FrameWidth,
                 bmp.height() + m.CaptionHeight + 2 * m.FrameHeight + depth);
  }
  const Rect band(0, 0, form->width(), m.FrameHeight + m.CaptionHeight);
  platform::Region result;
  if (!minimized) {
    // With those numbers the client area is 306 by 206, and growing it by one pixel gives -1,-1 to
    // 307,207. The shape's outermost pixels then fall just outside the client area.
    const Rect r =
        Rect(0, 0, form->width() - 2 * m.FrameWidth, form->height() - 2 * m.FrameHeight - m.CaptionHeight)
            .inflated(1, 1);
    FRegionRect = r;
    FRegion->CreateRegion(r);
    result = FRegion->CreatedHandle().offset(m.FrameWidth, m.FrameHeight + m.CaptionHeight);
    // Without the shifted copy the mask would cut off the shadow that PaintRegionShape draws.
    if (depth > 0) result = result.united(result.offset(depth, depth));
    // In the designer the band is kept even if the caption height is 0.
    if (FFormCaption && (m.CaptionHeight > 0 || IsDesigning()))
      result = result.united(platform::Region(band));
    else
      result = result.subtracted(platform::Region(band));
  } else {
    // A minimized form shows nothing but its caption band.
    result = platform::Region(band);
  }
  // The designer keeps the whole form visible, so neither the stored handle nor the mask is
  // changed there.
  if (!IsDesigning()) {
    FRegionHandle = result;
    if (FEnabled) form->setMask(result.toQRegion());
  }
  FCaptionH = m.CaptionHeight;
  FRegioning = false;
}

// Paints the background first and the shadow and border last, since the fill would cover them.
// Which background is used depends on whether the mask's own bitmap serves as the face.
void TKitFormShape::PaintBorder(Canvas& C) {
  QWidget* form = GetOwnerForm();
  if (!form) return;
  const Rect client(0, 0, form->width(), form->height());
  const bool rgnBitmap = FUseRgnBitmap && BitmapShape();
  if (!rgnBitmap) {
    if (FFillObject->FillStyle() != TKitFillStyle::sfNone) {
      // The background is kept as a member, not a local, because BackBitmap hands it out to code
      // that wants to draw the same backdrop.
      if (!FBack) FBack = std::make_unique<Bitmap>();
      FBack->setSize(client.width(), client.height());
      if (FFillObject->FillStyle() == TKitFillStyle::sfBitmapList && FImageList &&
          FImageList->IsValidItem(FListIndex, FImageIndex)) {
        Bitmap item;
        FImageList->GetBitmapItem(FListIndex, FImageIndex, &item);
        // The list image must be in place before FillCanvas, which draws from the fill object.
        FFillObject->SetListBitmap(item);
      }
      FFillObject->FillCanvas(FBack->canvas(), client,
                              platform::FromQColor(form->palette().window().color()));
      if (!IsDesigning()) C.draw(0, 0, *FBack);
    } else if (!BitmapShape()) {
      C.brush().setStyle(platform::BrushStyle::Solid);
      C.brush().setColor(platform::FromQColor(form->palette().window().color()));
      C.fillRect(client);
    }
  } else if (!IsDesigning()) {
    // The bitmap is the complete face and is drawn at 0,0 without scaling.
    C.draw(0, 0, FRegion->Mask().BorderBmp());
  } else {
    KitCanvasState keep(C);
    C.brush().setStyle(platform::BrushStyle::Solid);
    C.brush().setColor(platform::colors::Black);
    const platform::Region r = FRegion->Mask().GetRegion();
    // At design time a one pixel black outline of the mask region stands in for the bitmap.
    Single(C, r, 1, platform::colors::Black);
  }
  FRegion->PaintRegionShape(C, client);
}

bool TKitFormShape::BackBitmapCheck() {
  return BackBitmap() != nullptr;
}

// The returned bitmap still belongs to this object, so callers must not delete it or keep it past
// the next change. Null means there is no backdrop: no fill, design mode, or nothing painted yet.
platform::Bitmap* TKitFormShape::BackBitmap() {
  if (FUseRgnBitmap && BitmapShape()) {
    auto& bmp = const_cast<Bitmap&>(FRegion->Mask().BorderBmp());
    return bmp.empty() ? nullptr : &bmp;
  }
  if (FFillObject->FillStyle() != TKitFillStyle::sfNone && !IsDesigning() && FBack && !FBack->empty())
    return FBack.get();
  return nullptr;
}

bool TKitFormShape::BackDrawArea(Canvas& C, const Rect& Dest, Point Offset) {
  Bitmap* back = BackBitmap();
  if (!back) return false;
  // Offset turns the caller's coordinates into form coordinates. A control at 40,30 that paints
  // 0,0 to 10,10 gets the piece from 40,30 to 50,40.
  C.copyRect(Dest, *back, Dest.offset(Offset.x, Offset.y));
  return true;
}

void TKitFormShape::WndProc(TKitMessage& Message) {
  // The base class handles the message first, and the shape reacts afterwards.
  TKitWndProcComponent::WndProc(Message);
  if (Message.Msg == WM_DESTROY) {
    // Set before the enabled check, so a disabled shape also stops building regions for a dying
    // owner.
    FRegion->SetOwnerDestroying(true);
    return;
  }
  if (Message.Msg < kKitQtEventBase || !Message.Event) return;
  QWidget* form = GetOwnerForm();
  if (!form || !FEnabled) return;
  switch (Message.Event->type()) {
    case QEvent::Resize:
      // The mask depends on the form's size, so it is rebuilt before the repaint is requested.
      ReRegion();
      form->update();
      break;
    case QEvent::Paint: {
      // The background and the border, before the form paints its own face.
      Bitmap face(form->width(), form->height());
      PaintBorder(face.canvas());
      QPainter p(form);
      p.drawImage(0, 0, face.image());
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(Message.Event);
      // While the right button is held, a left press does not start a drag.
      if (e->button() == Qt::RightButton) FRightMouseBtn = true;
      // Dragged by its face: a press on the form where no control lies.
      if (e->button() == Qt::LeftButton && FFormDragable && !FRightMouseBtn && form->windowHandle() &&
          !form->childAt(e->position().toPoint()))
        form->windowHandle()->startSystemMove();
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(Message.Event)->button() == Qt::RightButton) FRightMouseBtn = false;
      break;
    case QEvent::UngrabMouse:
      // If the mouse grab is lost, the release may never arrive. Without this reset, dragging
      // would stay blocked.
      FRightMouseBtn = false;
      break;
    default:
      break;
  }
}

}  // namespace kit
