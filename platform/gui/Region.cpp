/*
 * Builds clip regions on top of QRegion and converts between its rectangles and the exclusive
 * edges of Rect. The set operations and offset return new regions and leave their operands
 * unchanged.
 */
#include "platform/gui/Region.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace platform {

Region::Region(const Rect& r) {
  if (!r.isEmpty()) region_ = QRegion(r.left, r.top, r.width(), r.height());
}

Region Region::ellipse(const Rect& b) {
  if (b.isEmpty()) return Region();
  // At two pixels or fewer in either direction the whole rectangle is taken instead of a drawn
  // ellipse.
  if (b.width() <= 2 || b.height() <= 2) return Region(b);
  // Rasterised like Canvas::ellipse with a pen, so that the region covers
  // exactly the pixels of the drawn ellipse, outline included.
  QImage mask(b.width(), b.height(), QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::black);
    // The one-pixel outline adds a column and a row, hence the -1: a width of 10 draws with 9 and
    // covers columns 0 to 9.
    p.drawEllipse(QRect(0, 0, b.width() - 1, b.height() - 1));
  }
  QList<QRect> spans;
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    int x = 0;
    while (x < mask.width()) {
      while (x < mask.width() && (line[x] & 0xFFFFFF) != 0) ++x;
      const int start = x;
      while (x < mask.width() && (line[x] & 0xFFFFFF) == 0) ++x;
      // Each run of black pixels becomes a rectangle one row high, moved from mask to region
      // coordinates.
      if (x > start) spans.append(QRect(b.left + start, b.top + y, x - start, 1));
    }
  }
  QRegion region;
  // setRects needs rectangles sorted by row, then column, without overlap; the scan order above
  // provides this.
  region.setRects(spans.constData(), static_cast<int>(spans.size()));
  return Region(region);
}

Region Region::polygon(const std::vector<Point>& points) {
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  // With the odd-even rule, areas that the outline encloses twice become holes.
  return Region(QRegion(poly, Qt::OddEvenFill));
}

bool Region::contains(int x, int y) const {
  return region_.contains(QPoint(x, y));
}

Rect Region::bounds() const {
  const QRect b = region_.boundingRect();
  if (b.isEmpty()) return Rect();
  // Built from width and height because QRect::right() is the last column inside, one less than
  // Rect's right edge.
  return Rect::fromSize(b.x(), b.y(), b.width(), b.height());
}

Region Region::offset(int dx, int dy) const {
  return Region(region_.translated(dx, dy));
}
Region Region::united(const Region& o) const {
  return Region(region_.united(o.region_));
}
Region Region::intersected(const Region& o) const {
  return Region(region_.intersected(o.region_));
}
Region Region::subtracted(const Region& o) const {
  return Region(region_.subtracted(o.region_));
}
Region Region::xored(const Region& o) const {
  // Keeps the pixels that lie in exactly one of the two regions.
  return Region(region_.xored(o.region_));
}

}  // namespace platform
