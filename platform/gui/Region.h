#pragma once
// A clip region: rectangles, ellipses and polygons with the drawing layer's
// exclusive right and bottom edges, combined by the usual set operations.

#include <QRegion>
#include <vector>

#include "platform/gui/Types.h"

namespace platform {

class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r);
  static Region ellipse(const Rect& bounds);
  static Region polygon(const std::vector<Point>& points);

  bool isEmpty() const { return region_.isEmpty(); }
  bool contains(int x, int y) const;
  Rect bounds() const;

  Region offset(int dx, int dy) const;
  Region united(const Region& o) const;
  Region intersected(const Region& o) const;
  Region subtracted(const Region& o) const;
  Region xored(const Region& o) const;

  const QRegion& toQRegion() const { return region_; }

 private:
  explicit Region(QRegion r) : region_(std::move(r)) {}
  QRegion region_;
};

}  // namespace platform
