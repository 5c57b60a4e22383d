/*
 * Paints three boxes with a song position and turns presses on them into repeated callbacks. A
 * paint works out the layout and leaves it in r and fTextY; later position changes redraw just the
 * boxes from that layout, and the mouse code finds the box under the pointer with the same
 * rectangles. Mouse moves keep fCaptureRect up to date, a press fires the callback and starts the
 * timer, and the timer reports whichever box fCaptureRect then names.
 */
#include "midi/display/PosDisplay.h"

#include <algorithm>
#include <string>

#include "platform/gui/Cursors.h"

namespace midi::display {

using platform::Rect;

TPosDisplay::TPosDisplay(QWidget* parent) : platform::Control(parent, platform::ControlKind::Windowed) {
  setFocusPolicy(Qt::NoFocus);
  setSize(100, 20);
  // The cursor shown over the boxes; the analog controls' hand uses the same
  // number and the same picture.
  platform::InstallCursor(kPositionCursor, Qt::PointingHandCursor);
  Timer.setInterval(kFirstRepeat);
  connect(&Timer, &QTimer::timeout, this, &TPosDisplay::FOnTimer);
}

// Shared by the appearance setters: a change asks for a whole repaint, because bevels and spacing
// alter the layout that only paint works out.
template <class T>
void TPosDisplay::Store(T& field, T value) {
  if (field == value) return;
  field = value;
  invalidate();
}

void TPosDisplay::SetSpacing(int value) {
  Store(fSpacing, value);
}
void TPosDisplay::SetBevelInner(TBevelCut value) {
  Store(fBevelInner, value);
}
void TPosDisplay::SetBevelOuter(TBevelCut value) {
  Store(fBevelOuter, value);
}
void TPosDisplay::SetBorderStyle(TBorderStyle value) {
  Store(fBorderStyle, value);
}
void TPosDisplay::SetBackgroundColor(platform::Colour value) {
  Store(fBackgroundColor, value);
}
void TPosDisplay::SetAlignment(TAlignment value) {
  Store(fAlignment, value);
}

void TPosDisplay::SetPosition(std::int64_t bar, std::int64_t beat, std::int64_t tick) {
  fBar = bar;
  fBeat = beat;
  fTick = tick;
  UpdateDisplay();
}

void TPosDisplay::SetBar(std::int64_t value) {
  if (value == fBar) return;
  fBar = value;
  UpdateDisplay();
}
void TPosDisplay::SetBeat(std::int64_t value) {
  if (value == fBeat) return;
  fBeat = value;
  UpdateDisplay();
}
void TPosDisplay::SetTick(std::int64_t value) {
  if (value == fTick) return;
  fTick = value;
  UpdateDisplay();
}

std::string TPosDisplay::BoxText(int box) const {
  switch (box) {
    case 0:
      return std::to_string(fBar + 1);
    case 1:
      return std::to_string(fBeat + 1);
    default:
      return std::to_string(fTick);
  }
}

void TPosDisplay::paint(platform::Canvas& canvas) {
  // The window's background: the gaps between the boxes.
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(color());
  canvas.fillRect(clientRect());

  canvas.pen().setWidth(1);
  canvas.font() = textFont();
  canvas.brush().setColor(fBackgroundColor);

  // The inner bevel is drawn one pixel in whether or not there is an outer one, so it takes 2
  // pixels of inset by itself.
  fBevelWidth = fBevelInner != TBevelCut::None ? 2 : fBevelOuter != TBevelCut::None ? 1 : 0;
  const int bw = fBevelWidth;
  // The width is one less than the columns a box covers. At width 100 and spacing 2, w is 96 / 3 -
  // 1 = 31, and the boxes cover columns 0..31, 34..65 and 68..99.
  const int w = (width() - 2 * fSpacing) / 3 - 1;
  const int h = height() - 1;
  fRectWidth = w;
  fRectHeight = h;
  for (int k = 0; k < 3; ++k) {
    // Box k covers the columns x..x + w and the rows 0..h.
    const int x = k * (w + fSpacing + 1);
    DrawBevel(canvas, x, 0, x + w, h, fBevelOuter);
    DrawBevel(canvas, x + 1, 1, x + w - 1, h - 1, fBevelInner);
    r[static_cast<std::size_t>(k)] = Rect::fromSize(x + bw, bw, w - 2 * bw, h - 2 * bw);
  }
  fTextY = (height() - canvas.textHeight("0")) / 2 + bw + 1;
  UpdateDisplay(canvas);
}

void TPosDisplay::UpdateDisplay() {
  // With a paint still to come the stored layout may be out of date, so nothing is drawn from it
  // here.
  if (paintPending()) {
    // The whole face, boxes included, is drawn at the next paint.
    update();
    return;
  }
  UpdateDisplay(canvas());
  // Joins the boxes into one rectangle for a single drawNow. Empty boxes are passed over, and an
  // empty start is replaced by the first box that has an area.
  Rect dirty = r[0];
  for (const Rect& box : r)
    if (!box.isEmpty())
      dirty = dirty.isEmpty() ? box
                              : Rect(std::min(dirty.left, box.left), std::min(dirty.top, box.top),
                                     std::max(dirty.right, box.right), std::max(dirty.bottom, box.bottom));
  drawNow(dirty);
}

void TPosDisplay::UpdateDisplay(platform::Canvas& canvas) {
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(fBackgroundColor);
  for (int k = 0; k < 3; ++k)
    DrawTextIn(canvas, r[static_cast<std::size_t>(k)], fTextY - 1, BoxText(k), fAlignment);
}

// Tests the text rectangles of the last paint, so bevels and gaps count as no box.
int TPosDisplay::BoxAt(int x, int y) const {
  for (int k = 0; k < 3; ++k)
    if (r[static_cast<std::size_t>(k)].contains(x, y)) return k;
  return -1;
}

// ---- mouse

void TPosDisplay::MouseMove(platform::ShiftState, int x, int y) {
  WMMouseMove(x, y);
}

void TPosDisplay::MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) {
  FnMouseDown(button, shift, x, y);
}

void TPosDisplay::MouseUp(platform::MouseButton, platform::ShiftState, int, int) {
  FnMouseUp();
}

void TPosDisplay::WMMouseMove(int x, int y) {
  fCaptureRect = BoxAt(x, y);
  if (fCaptureRect >= 0) {
    // Saved only on entering the boxes; saving on every move would overwrite the old cursor with
    // the position cursor, and leaving could not bring it back.
    if (!oldCursor) {
      oldCursor = cursorId();
      setCursorId(kPositionCursor);
    }
    return;
  }
  if (oldCursor) {
    setCursorId(*oldCursor);
    oldCursor.reset();
  }
  // Leaving the boxes ends the repeat for good: coming back with the button still held does not
  // restart it, only a new press does.
  Timer.stop();
}

void TPosDisplay::FnMouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) {
  // The box under the press point, which the move before the press has
  // normally reported already.
  fCaptureRect = BoxAt(x, y);
  if (fCaptureRect < 0 || !OnBoxClicked) return;
  // Kept for the repeats, since a timer tick carries no button or shift state.
  CaptureButton = button;
  CaptureShift = shift;
  // Started before the callback, so that a release handled while the callback runs can stop it;
  // started afterwards, it would repeat with the button already up.
  Timer.start(kFirstRepeat);
  Fire(OnBoxClicked, *this, button, shift, fCaptureRect);
}

void TPosDisplay::FnMouseUp() {
  Timer.stop();
}

void TPosDisplay::FOnTimer() {
  if (!Timer.isActive() || fCaptureRect < 0) return;
  Fire(OnBoxClicked, *this, CaptureButton, CaptureShift, fCaptureRect);
  // The callback may have ended the repeat, so the timer is checked again. From 100 ms the step
  // would give 0, which makes a QTimer fire continuously; the lower bound holds it at 50.
  if (Timer.isActive()) Timer.setInterval(std::max(Timer.interval() - kRepeatStep, kFastestRepeat));
}

}  // namespace midi::display
