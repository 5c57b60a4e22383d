/*
 * Draws a level meter as a row of LEDs whose lit number follows from the position. Most setters go
 * through Store, which asks for a full repaint on a real change, while SetPosition redraws just
 * the LEDs at once. Both ways end in PaintLEDs, which takes the lit count from LitCount and the
 * places from LedRect.
 */
#include "controls/LedLadder.h"

#include <algorithm>
#include <cstdint>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::Colour;
using platform::Rect;
namespace colors = platform::colors;

TLedLadderR::TLedLadderR(QWidget* parent) : platform::Control(parent, platform::ControlKind::Windowed) {
  setFocusPolicy(Qt::NoFocus);
  setSize(30, 200);
}

template <class T>
void TLedLadderR::Store(T& field, T value) {
  if (field == value) return;
  field = value;
  invalidate();
}

void TLedLadderR::SetOrientation(TLadderOrientation o) {
  Store(Orientation_, o);
}
void TLedLadderR::SetLedCount(int n) {
  Store(LedCount_, std::max(n, 1));
}
void TLedLadderR::SetBorderStyle(TLadderBorder b) {
  Store(BorderStyle_, b);
}
void TLedLadderR::SetCtl3D(bool on) {
  Store(Ctl3D_, on);
}
void TLedLadderR::SetSpacing(int n) {
  Store(Spacing_, n);
}
void TLedLadderR::SetMin(int n) {
  Store(Min_, n);
}
void TLedLadderR::SetMax(int n) {
  Store(Max_, n);
}

void TLedLadderR::SetPosition(int n) {
  if (n == Position_) return;
  Position_ = n;
  // With a paint pending, the background and layout on screen may be out of date, so the LEDs wait
  // for the full paint.
  if (paintPending()) {
    update();
    return;
  }
  PaintLEDs(canvas());
}

int TLedLadderR::LitCount() const {
  const std::int64_t L = LedCount_;
  const std::int64_t M = Max_;
  if (L <= 0 || M <= 0) return 0;
  // With 10 LEDs and Max 100, Position 9 gives 949 / 1000 = 0 and Position 10 gives 1049 / 1000 =
  // 1. The clamp covers positions below zero and above Max.
  const std::int64_t n = (L * (std::int64_t{Position_} * L + L / 2) - 1) / (M * L);
  return static_cast<int>(std::clamp<std::int64_t>(n, 0, L));
}

Rect TLedLadderR::LedRect(int i) const {
  const int L = LedCount_;
  if (Orientation_ == TLadderOrientation::Vertical) {
    // Whole division gives each LED the same pitch and leaves the remainder dark at the bottom.
    // Height 205 with 10 LEDs gives h 20; LED 0 spans 180 to 198 at spacing 2.
    const int h = height() / L;
    const int top = (L - i - 1) * h;
    return Rect(1, top, width() - 1, top + h - Spacing_);
  }
  const int w = width() / L - Spacing_;
  const int left = i * (w + Spacing_);
  return Rect(left, 1, left + w, height() - 1);
}

void TLedLadderR::paint(platform::Canvas& canvas) {
  // The window's background first: the gaps between the LEDs and the edge
  // columns show the control's colour.
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(color());
  canvas.fillRect(clientRect());
  if (BorderStyle_ == TLadderBorder::Single) {
    canvas.brush().setStyle(platform::BrushStyle::Solid);
    canvas.brush().setColor(colors::Black);
    canvas.frameRect(clientRect());
  }
  PaintLEDs(canvas);
}

void TLedLadderR::PaintLEDs(platform::Canvas& canvas) {
  const int L = LedCount_;
  const int n = LitCount();
  // Ten LEDs give low 5 and middle 8: five green, three yellow, two red. Both shares round down,
  // so three LEDs give one green, no yellow and two red.
  const int low = L * 50 / 100;
  const int middle = low + L * 30 / 100;
  const bool vertical = Orientation_ == TLadderOrientation::Vertical;
  Rect dirty;
  for (int i = 0; i < L; ++i) {
    const bool lit = i < n;
    Colour c;
    if (!vertical || i < low)
      c = lit ? colors::Lime : colors::Green;
    else if (i < middle)
      c = lit ? colors::Yellow : colors::Olive;
    else
      c = lit ? colors::Red : colors::Maroon;
    Rect r = LedRect(i);
    // A spacing as large as the pitch leaves nothing to draw.
    if (r.isEmpty()) continue;
    dirty = dirty.isEmpty() ? r
                            : Rect(std::min(dirty.left, r.left), std::min(dirty.top, r.top),
                                   std::max(dirty.right, r.right), std::max(dirty.bottom, r.bottom));
    if (Ctl3D_) canvas.frame3D(r, colors::BtnShadow, colors::BtnHighlight, 1);
    canvas.brush().setStyle(platform::BrushStyle::Solid);
    canvas.brush().setColor(c);
    canvas.fillRect(r);
  }
  drawNow(dirty);
}

}  // namespace controls
