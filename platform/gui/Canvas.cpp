/*
 * Turns drawing calls into pixels of a 32-bit image that somebody else owns. A drawing method
 * typically logs itself through record, returns early when there is nothing to paint, and then
 * takes one of two routes. Solid fills and one-pixel solid lines are written straight to the scan
 * lines by fillSolid, plot and thinLine, while wide or dashed pens, patterned brushes, curves,
 * text and scaled images go through a short-lived QPainter set up by beginPainter. Pen, brush,
 * font, pen position and clip persist from call to call and decide both the route and the result.
 */
#include "platform/gui/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// qRgb sets the top byte to 0xFF, so values from here are opaque; code that compares colours has
// to mask that byte off.
QRgb Argb(Colour c) {
  const Colour rgb = ResolveRgb(c);
  return qRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// Lets callers give the corners in any order: (10, 8, 2, 3) becomes (2, 3, 10, 8).
Rect Normalized(const Rect& r) {
  return Rect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom));
}

QPolygon ToQPolygon(const std::vector<Point>& pts) {
  QPolygon poly;
  poly.reserve(static_cast<int>(pts.size()));
  for (const Point& p : pts) poly << QPoint(p.x, p.y);
  return poly;
}

Qt::PenStyle ToQtPenStyle(PenStyle s) {
  switch (s) {
    case PenStyle::Dash:
      return Qt::DashLine;
    case PenStyle::Dot:
      return Qt::DotLine;
    case PenStyle::DashDot:
      return Qt::DashDotLine;
    case PenStyle::DashDotDot:
      return Qt::DashDotDotLine;
    case PenStyle::Clear:
      return Qt::NoPen;
    case PenStyle::Solid:
    case PenStyle::InsideFrame:
      return Qt::SolidLine;
  }
  // A style the switch does not name is drawn solid.
  return Qt::SolidLine;
}

}  // namespace

std::vector<CanvasCall> CallRecorder::of(std::string_view op) const {
  std::vector<CanvasCall> out;
  for (const CanvasCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Only the address of the image is kept and its size is read afresh on each use, so the owner may
// assign a new image to the same object.
Canvas::Canvas(QImage& target) : target_(&target), font_("MS Sans Serif", 8, colors::WindowText) {}

Canvas::~Canvas() = default;

// ---- internals

void Canvas::record(const char* op, std::vector<Point> points, Rect rect, std::string_view text) {
  if (!recorder_) return;
  CanvasCall c;
  c.op = op;
  c.points = std::move(points);
  c.rect = rect;
  c.text = std::string(text);
  c.penColor = pen_.color();
  c.penWidth = pen_.width();
  c.brushColor = brush_.color();
  c.brushClear = brush_.style() == BrushStyle::Clear;
  c.fontColor = font_.color();
  c.fontName = font_.name();
  c.fontSize = font_.size();
  c.fontBold = font_.bold();
  c.charExtra = charExtra_;
  recorder_->calls.push_back(std::move(c));
}

void Canvas::beginPainter(QPainter& p) const {
  p.begin(target_);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Without a clip the painter is bounded by the image alone.
  if (hasClip_) p.setClipRegion(clip_.toQRegion());
}

bool Canvas::penVisible() const {
  return pen_.style() != PenStyle::Clear;
}

// A brush with a pattern paints even when its style is Clear.
bool Canvas::brushVisible() const {
  return brush_.style() != BrushStyle::Clear || !brush_.pattern().isNull();
}

// Chooses the lines that are plotted pixel by pixel; widths of 0 and below count as one pixel.
bool Canvas::thinPen() const {
  return pen_.width() <= 1 && (pen_.style() == PenStyle::Solid || pen_.style() == PenStyle::InsideFrame);
}

void Canvas::applyPen(QPainter& p) const {
  if (!penVisible()) {
    p.setPen(Qt::NoPen);
    return;
  }
  QPen qp(ToQColor(pen_.color()));
  // Width 0 is Qt's cosmetic pen, which stays one pixel wide.
  qp.setWidth(pen_.width() <= 1 ? 0 : pen_.width());
  qp.setStyle(ToQtPenStyle(pen_.style()));
  qp.setCapStyle(Qt::RoundCap);
  qp.setJoinStyle(Qt::RoundJoin);
  p.setPen(qp);
}

// Each rectangle is cut to the image, which lets fillSolid and invertRect write to raw scan lines
// without further bounds checks. In a 100 x 100 image a clip of (90, 90, 120, 120) gives (90, 90,
// 100, 100). The rectangles of a QRegion do not overlap, so no pixel is visited twice.
std::vector<Rect> Canvas::clipRects() const {
  const Rect whole(0, 0, target_->width(), target_->height());
  std::vector<Rect> out;
  if (!hasClip_) {
    if (!whole.isEmpty()) out.push_back(whole);
    return out;
  }
  for (const QRect& q : clip_.toQRegion()) {
    const Rect r = Rect::fromSize(q.x(), q.y(), q.width(), q.height()).intersected(whole);
    if (!r.isEmpty()) out.push_back(r);
  }
  return out;
}

bool Canvas::inClip(int x, int y) const {
  if (x < 0 || y < 0 || x >= target_->width() || y >= target_->height()) return false;
  return !hasClip_ || clip_.contains(x, y);
}

// Points outside the image or the clip are dropped, so line code may run past the edges freely.
void Canvas::plot(int x, int y, std::uint32_t argb) {
  if (!inClip(x, y)) return;
  reinterpret_cast<QRgb*>(target_->scanLine(y))[x] = argb;
}

void Canvas::fillSolid(const Rect& r, std::uint32_t argb) {
  if (r.isEmpty()) return;
  for (const Rect& c : clipRects()) {
    const Rect a = c.intersected(r);
    if (a.isEmpty()) continue;
    for (int y = a.top; y < a.bottom; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(target_->scanLine(y));
      std::fill(line + a.left, line + a.right, argb);
    }
  }
}

// The four strips share their corner pixels. That does no harm when writing one colour, but the
// same strips could not be used for inverting.
void Canvas::outlineSolid(const Rect& r, std::uint32_t argb) {
  fillSolid(Rect(r.left, r.top, r.right, r.top + 1), argb);
  fillSolid(Rect(r.left, r.bottom - 1, r.right, r.bottom), argb);
  fillSolid(Rect(r.left, r.top, r.left + 1, r.bottom), argb);
  fillSolid(Rect(r.right - 1, r.top, r.right, r.bottom), argb);
}

void Canvas::fillWithBrush(const Rect& r) {
  if (r.isEmpty() || !brushVisible()) return;
  // A plain solid brush skips the painter; hatches and patterns need Qt's brush.
  if (brush_.style() == BrushStyle::Solid && brush_.pattern().isNull()) {
    fillSolid(r, Argb(brush_.color()));
    return;
  }
  QPainter p;
  beginPainter(p);
  p.fillRect(QRect(r.left, r.top, r.width(), r.height()), brush_.toQBrush());
}

// Bresenham from a towards b; b itself is left out.
void Canvas::thinLine(Point a, Point b, std::uint32_t argb) {
  int x = a.x, y = a.y;
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  while (x != b.x || y != b.y) {
    plot(x, y, argb);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Samples the source into a temporary image of the destination's size, then paints that under the
// clip. As sampling is finished before painting begins, source and target may be the same image.
// Source rows are read as 32-bit pixels, so the source must have such a format.
void Canvas::blit(const Rect& dest, const QImage& src, const Rect& srcRect, bool keyed, Colour key) {
  if (dest.isEmpty() || srcRect.isEmpty() || src.isNull() || target_->isNull()) return;
  const int dw = dest.width(), dh = dest.height();
  const int sw = srcRect.width(), sh = srcRect.height();
  // The top byte is left out on both sides of the comparison, so only red, green and blue decide a
  // match.
  const QRgb keyRgb = Argb(key) & 0xFFFFFF;
  // The source scaled to the destination (nearest pixel); pixels outside
  // the source or of the key colour stay transparent.
  QImage scaled(dw, dh, QImage::Format_ARGB32);
  // The source column for each destination column, worked out once for all rows. It takes the
  // pixel under the destination pixel's centre: stretching 2 columns to 4 gives (2x + 1) * 2 / 8,
  // that is 0, 0, 1, 1. The product is formed in long long to keep it from overflowing.
  std::vector<int> xs(static_cast<std::size_t>(dw));
  for (int x = 0; x < dw; ++x)
    xs[static_cast<std::size_t>(x)] =
        srcRect.left + static_cast<int>((static_cast<long long>(2 * x + 1) * sw) / (2LL * dw));
  for (int y = 0; y < dh; ++y) {
    const int sy = srcRect.top + static_cast<int>((static_cast<long long>(2 * y + 1) * sh) / (2LL * dh));
    QRgb* out = reinterpret_cast<QRgb*>(scaled.scanLine(y));
    const bool rowIn = sy >= 0 && sy < src.height();
    const QRgb* in = rowIn ? reinterpret_cast<const QRgb*>(src.constScanLine(sy)) : nullptr;
    for (int x = 0; x < dw; ++x) {
      const int sx = xs[static_cast<std::size_t>(x)];
      if (!rowIn || sx < 0 || sx >= src.width()) {
        out[x] = 0;
        continue;
      }
      const QRgb p = in[sx] & 0xFFFFFF;
      // Kept pixels are made fully opaque, so source-over either replaces the target pixel or
      // leaves it alone.
      out[x] = (keyed && p == keyRgb) ? 0 : (p | 0xFF000000u);
    }
  }
  QPainter p;
  beginPainter(p);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(dest.left, dest.top, scaled);
}

// ---- lines and shapes

void Canvas::moveTo(int x, int y) {
  penPos_ = {x, y};
}

void Canvas::lineTo(int x, int y) {
  const Point from = penPos_;
  // The position moves before any early return, so a clear pen still advances it.
  penPos_ = {x, y};
  record("lineTo", {from, {x, y}});
  if (!penVisible() || target_->isNull()) return;
  if (thinPen()) {
    thinLine(from, {x, y}, Argb(pen_.color()));
    return;
  }
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.drawLine(from.x, from.y, x, y);
}

void Canvas::polyline(const std::vector<Point>& points) {
  record("polyline", points);
  if (points.size() < 2 || !penVisible() || target_->isNull()) return;
  if (thinPen()) {
    const QRgb c = Argb(pen_.color());
    // Each segment leaves out its end, which the next one plots as its start; the last vertex of
    // the whole line stays unpainted.
    for (std::size_t i = 1; i < points.size(); ++i) thinLine(points[i - 1], points[i], c);
    return;
  }
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.drawPolyline(ToQPolygon(points));
}

void Canvas::polygon(const std::vector<Point>& points) {
  record("polygon", points);
  if (points.size() < 2 || target_->isNull()) return;
  QPainter p;
  beginPainter(p);
  if (thinPen()) {
    // Fill first, then the closed outline through every vertex.
    p.setPen(Qt::NoPen);
    p.setBrush(brush_.toQBrush());
    p.drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
    // The painter has to be finished before thinLine writes to the same image directly.
    p.end();
    const QRgb c = Argb(pen_.color());
    // The modulo joins the last vertex back to the first, so every vertex is the start of one edge
    // and gets painted. With two points the line runs there and back.
    for (std::size_t i = 0; i < points.size(); ++i) thinLine(points[i], points[(i + 1) % points.size()], c);
    return;
  }
  applyPen(p);
  p.setBrush(brush_.toQBrush());
  p.drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

void Canvas::rectangle(const Rect& given) {
  record("rectangle", {}, given);
  const Rect r = Normalized(given);
  if (r.isEmpty() || target_->isNull()) return;
  if (!penVisible()) {
    // Without a pen the filled area is one pixel smaller.
    fillWithBrush(Rect(r.left, r.top, r.right - 1, r.bottom - 1));
    return;
  }
  if (thinPen()) {
    // The outline takes the outermost ring of pixels, so the fill is drawn one pixel further in.
    fillWithBrush(r.inflated(-1, -1));
    outlineSolid(r, Argb(pen_.color()));
    return;
  }
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.setBrush(brush_.toQBrush());
  // Qt's outline covers one pixel more than the given width and height, hence the minus one: a box
  // 10 wide is passed as 9 and a one-pixel pen touches 10 columns.
  p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void Canvas::roundRect(const Rect& given, int cornerWidth, int cornerHeight) {
  record("roundRect", {{cornerWidth, cornerHeight}}, given);
  const Rect r = Normalized(given);
  if (r.isEmpty() || target_->isNull()) return;
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.setBrush(brush_.toQBrush());
  const QRectF box = penVisible() ? QRectF(r.left, r.top, r.width() - 1, r.height() - 1)
                                  : QRectF(r.left, r.top, r.width(), r.height());
  // The corner sizes are full diameters while Qt wants radii: a corner width of 12 becomes 6.
  p.drawRoundedRect(box, cornerWidth / 2.0, cornerHeight / 2.0);
}

void Canvas::ellipse(const Rect& given) {
  record("ellipse", {}, given);
  const Rect r = Normalized(given);
  if (r.isEmpty() || target_->isNull()) return;
  if (r.width() <= 2 || r.height() <= 2) {
    // Too small to be round: the outline covers the whole box.
    if (penVisible())
      fillSolid(r, Argb(pen_.color()));
    else if (brushVisible())
      fillSolid(r, Argb(brush_.color()));
    return;
  }
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.setBrush(brush_.toQBrush());
  if (penVisible())
    p.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
  else
    p.drawEllipse(QRect(r.left, r.top, r.width(), r.height()));
}

void Canvas::arc(const Rect& given, Point start, Point end) {
  record("arc", {start, end}, given);
  const Rect r = Normalized(given);
  if (r.isEmpty() || !penVisible() || target_->isNull()) return;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  // Image y grows downwards, so it is negated to make angles run counter-clockwise. In the box (0,
  // 0, 10, 10) the centre is (5, 5), the point (10, 5) lies at 0 degrees and (5, 0) at 90.
  const double a1 = std::atan2(-(start.y - cy), start.x - cx) * 180.0 / kPi;
  const double a2 = std::atan2(-(end.y - cy), end.x - cx) * 180.0 / kPi;
  // Brought into the range above 0 by adding full turns: from 0 to 90 the span is 90, from 90 to 0
  // it is -90 + 360 = 270, and equal angles give the full 360.
  double span = a2 - a1;
  while (span <= 0) span += 360.0;
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.setBrush(Qt::NoBrush);
  // The arc's pixels are those of the ellipse's own outline (the stroke that
  // ellipse() draws), kept to the sector between the two rays; a stroke of
  // its own would fall beside the outline on small ellipses.
  const double far = 2.0 * (r.width() + r.height());
  // The wedge's radius is far larger than the box, so its curved edge lies beyond the ellipse and
  // only the two rays cut the outline.
  QPainterPath sector;
  sector.moveTo(cx, cy);
  sector.arcTo(QRectF(cx - far, cy - far, 2 * far, 2 * far), a1, span);
  sector.closeSubpath();
  p.setClipPath(sector);
  p.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void Canvas::pie(const Rect& given, Point start, Point end) {
  record("pie", {start, end}, given);
  const Rect r = Normalized(given);
  if (r.isEmpty() || target_->isNull()) return;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double a1 = std::atan2(-(start.y - cy), start.x - cx) * 180.0 / kPi;
  const double a2 = std::atan2(-(end.y - cy), end.x - cx) * 180.0 / kPi;
  // Same rule as in arc: equal rays give a span of 360, a whole ellipse.
  double span = a2 - a1;
  while (span <= 0) span += 360.0;
  QPainter p;
  beginPainter(p);
  applyPen(p);
  p.setBrush(brush_.toQBrush());
  const QRect box = penVisible() ? QRect(r.left, r.top, r.width() - 1, r.height() - 1)
                                 : QRect(r.left, r.top, r.width(), r.height());
  // Qt takes pie angles in sixteenths of a degree, so 90 degrees is passed as 1440.
  p.drawPie(box, static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround(span * 16)));
}

// ---- brush fills

void Canvas::fillRect(const Rect& r) {
  record("fillRect", {}, r);
  if (target_->isNull()) return;
  fillWithBrush(r);
}

void Canvas::frameRect(const Rect& r) {
  record("frameRect", {}, r);
  if (r.isEmpty() || !brushVisible() || target_->isNull()) return;
  outlineSolid(r, Argb(brush_.color()));
}

// Works inwards ring by ring and hands the remaining inner rectangle back through r: (0, 0, 10,
// 10) with width 2 returns (2, 2, 8, 8). The log holds the rectangle as it was on entry.
void Canvas::frame3D(Rect& r, Colour topLeft, Colour bottomRight, int width) {
  record("frame3D", {}, r);
  const QRgb tl = Argb(topLeft), br = Argb(bottomRight);
  // Inclusive corners of the current ring.
  int L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
  for (int i = 0; i < width; ++i) {
    if (R >= L && B >= T && !target_->isNull()) {
      fillSolid(Rect(L, T, L + 1, B + 1), tl);
      // Stops before R, leaving the top-right pixel to the right edge; the bottom edge, drawn
      // last, takes over the bottom-left one.
      fillSolid(Rect(L, T, R, T + 1), tl);
      fillSolid(Rect(R, T, R + 1, B + 1), br);
      fillSolid(Rect(L, B, R + 1, B + 1), br);
    }
    // The corners move on even when a ring had no room or the image is null, so the result depends
    // only on r and width.
    ++L;
    ++T;
    --R;
    --B;
  }
  r = Rect(L, T, R + 1, B + 1);
}

void Canvas::invertRect(const Rect& r) {
  record("invertRect", {}, r);
  if (r.isEmpty() || target_->isNull()) return;
  for (const Rect& c : clipRects()) {
    const Rect a = c.intersected(r);
    if (a.isEmpty()) continue;
    for (int y = a.top; y < a.bottom; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(target_->scanLine(y));
      // Flips the colour bits and leaves the top byte alone, so a second call restores the pixels.
      // This relies on clipRects giving rectangles that do not overlap.
      for (int x = a.left; x < a.right; ++x) line[x] ^= 0x00FFFFFFu;
    }
  }
}

void Canvas::drawFocusRect(const Rect& r) {
  record("drawFocusRect", {}, r);
  if (r.isEmpty() || target_->isNull()) return;
  auto flip = [this](int x, int y) {
    if (inClip(x, y)) reinterpret_cast<QRgb*>(target_->scanLine(y))[x] ^= 0x00FFFFFFu;
  };
  for (int x = r.left; x < r.right; ++x) {
    // The dots are counted from the rectangle's own corner, not from the image origin, so the same
    // rectangle hits the same pixels again: with left at 3 the columns are 3, 5, 7 and so on.
    if (((x - r.left) & 1) == 0) {
      flip(x, r.top);
      // In a rectangle one pixel high both edges are the same row, and flipping it twice would
      // undo the dots.
      if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
    }
  }
  // The first and last rows are left out because the horizontal pass has dealt with the corners.
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    if (((y - r.top) & 1) == 0) {
      flip(r.left, y);
      if (r.right - 1 > r.left) flip(r.right - 1, y);
    }
  }
}

Colour Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= target_->width() || y >= target_->height()) return 0xFFFFFFFF;
  const QRgb p = reinterpret_cast<const QRgb*>(target_->constScanLine(y))[x];
  return MakeColour(qRed(p), qGreen(p), qBlue(p));
}

void Canvas::setPixel(int x, int y, Colour c) {
  record("setPixel", {{x, y}});
  if (target_->isNull()) return;
  plot(x, y, Argb(c));
}

// ---- text

void Canvas::textOut(int x, int y, std::string_view text) {
  record("textOut", {{x, y}}, {}, text);
  if (text.empty() || target_->isNull()) return;
  QFont f = font_.toQFont();
  if (charExtra_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra_);
  const QFontMetrics fm(f);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Any style but Clear paints the text cell in the brush colour first, so transparent text needs
  // a clear brush.
  if (brush_.style() != BrushStyle::Clear) {
    const Rect cell = Rect::fromSize(x, y, fm.horizontalAdvance(s), fm.height());
    fillSolid(cell, Argb(brush_.color()));
  }
  QPainter p;
  beginPainter(p);
  p.setFont(f);
  p.setPen(ToQColor(font_.color()));
  // drawText places the baseline, so the ascent is added to make y the top of the cell: y = 10
  // with an ascent of 11 draws at 21.
  p.drawText(x, y + fm.ascent(), s);
}

// Sets up the font exactly as textOut does, letter spacing included, so the size matches the cell
// painted there.
Size Canvas::textExtent(std::string_view text) const {
  QFont f = font_.toQFont();
  if (charExtra_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra_);
  const QFontMetrics fm(f);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return {fm.horizontalAdvance(s), fm.height()};
}

// ---- clipping

void Canvas::setClipRect(const Rect& r) {
  clip_ = Region(r);
  // The flag, not the region, says whether a clip is in force, which keeps an empty clip distinct
  // from having none.
  hasClip_ = true;
}

void Canvas::setClipRegion(const Region& region) {
  clip_ = region;
  hasClip_ = true;
}

void Canvas::resetClip() {
  clip_ = Region();
  hasClip_ = false;
}

Rect Canvas::clipRect() const {
  const Rect whole(0, 0, target_->width(), target_->height());
  // The bounds are cut to the image, so a clip reaching past the edge reports only the part
  // inside.
  return hasClip_ ? clip_.bounds().intersected(whole) : whole;
}

}  // namespace platform
