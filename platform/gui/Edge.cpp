/*
 * Draws a bevel as nested one-pixel rings of filled strips. The edge bits choose a colour pair for
 * the outer and the inner ring, and each ring drawn hands the rectangle inside it to the next
 * step, ending with the optional middle fill. The strips are painted through the canvas's own
 * brush, so DrawEdge() saves its colour, style and pattern and restores them at the end.
 */
#include "platform/gui/Edge.h"

#include "platform/gui/Canvas.h"

namespace platform {

namespace {

struct Ring {
  Colour topLeft;
  Colour bottomRight;
};

// The ring of one kind bit (0 when the edge has none of that layer).
bool OuterRing(unsigned edge, bool soft, Ring& out) {
  // The raised bit is tested first and wins if both bits of this layer are set.
  if (edge & BDR_RAISEDOUTER) {
    out = {soft ? colors::BtnHighlight : colors::Light3D, colors::DkShadow3D};
    return true;
  }
  if (edge & BDR_SUNKENOUTER) {
    out = {soft ? colors::DkShadow3D : colors::BtnShadow, colors::BtnHighlight};
    return true;
  }
  return false;
}

bool InnerRing(unsigned edge, bool soft, Ring& out) {
  if (edge & BDR_RAISEDINNER) {
    out = {soft ? colors::Light3D : colors::BtnHighlight, colors::BtnShadow};
    return true;
  }
  if (edge & BDR_SUNKENINNER) {
    out = {soft ? colors::BtnShadow : colors::DkShadow3D, colors::Light3D};
    return true;
  }
  return false;
}

void Fill(Canvas& c, const Rect& r, Colour colour) {
  if (r.isEmpty()) return;
  Brush& b = c.brush();
  b.setColor(colour);
  b.setStyle(BrushStyle::Solid);
  c.fillRect(r);
}

// One ring on the sides in `flags`; returns the rectangle inside it.
Rect DrawRing(Canvas& c, const Rect& r, const Ring& ring, unsigned flags) {
  const bool left = flags & BF_LEFT, top = flags & BF_TOP, right = flags & BF_RIGHT,
             bottom = flags & BF_BOTTOM;
  // Top and left stop one pixel short where they meet a drawn right or bottom side, which owns
  // that corner. For (0, 0, 10, 10) with all sides, top is (0, 0, 9, 1), right is (9, 0, 10, 10)
  // and the result is (1, 1, 9, 9).
  if (top) Fill(c, Rect(r.left, r.top, right ? r.right - 1 : r.right, r.top + 1), ring.topLeft);
  if (left) Fill(c, Rect(r.left, r.top, r.left + 1, bottom ? r.bottom - 1 : r.bottom), ring.topLeft);
  if (bottom) Fill(c, Rect(r.left, r.bottom - 1, r.right, r.bottom), ring.bottomRight);
  if (right) Fill(c, Rect(r.right - 1, r.top, r.right, r.bottom), ring.bottomRight);
  return Rect(r.left + (left ? 1 : 0), r.top + (top ? 1 : 0), r.right - (right ? 1 : 0),
              r.bottom - (bottom ? 1 : 0));
}

}  // namespace

bool DrawEdge(Canvas& canvas, Rect& r, unsigned edge, unsigned flags) {
  if (r.isEmpty()) return false;
  const bool soft = flags & BF_SOFT;
  // The brush is the caller's: keep it as it was.
  const Brush saved = canvas.brush();
  Rect inner = r;
  Ring ring{};
  if (OuterRing(edge, soft, ring)) inner = DrawRing(canvas, inner, ring, flags);
  // Without an outer ring, inner still equals r, so the inner ring lies on the border itself.
  if (InnerRing(edge, soft, ring)) inner = DrawRing(canvas, inner, ring, flags);
  if (flags & BF_MIDDLE) Fill(canvas, inner, colors::BtnFace);
  Brush& b = canvas.brush();
  b.setColor(saved.color());
  b.setStyle(saved.style());
  b.setPattern(saved.pattern());
  if (flags & BF_ADJUST) r = inner;
  return true;
}

}  // namespace platform
