/*
 * Shows a song time as one line of text in a bevelled box. SetTime splits the milliseconds into
 * fields, TimeText formats them, and the text is redrawn in the rectangle r that the last paint
 * worked out.
 */
#include "midi/display/TimeDisplay.h"

#include <cstdio>

namespace midi::display {

using platform::Rect;

TTimeDisplay::TTimeDisplay(QWidget* parent) : platform::Control(parent, platform::ControlKind::Windowed) {
  setFocusPolicy(Qt::NoFocus);
  setSize(100, 20);
}

template <class T>
void TTimeDisplay::Store(T& field, T value) {
  if (field == value) return;
  field = value;
  invalidate();
}

void TTimeDisplay::SetBevelInner(TBevelCut value) {
  Store(fBevelInner, value);
}
void TTimeDisplay::SetBevelOuter(TBevelCut value) {
  Store(fBevelOuter, value);
}
void TTimeDisplay::SetBorderStyle(TBorderStyle value) {
  Store(fBorderStyle, value);
}
void TTimeDisplay::SetAlignment(TAlignment value) {
  Store(fAlignment, value);
}

void TTimeDisplay::SetTime(std::int64_t ms) {
  // The fields start at zero, which already matches a time of 0, so skipping an equal value leaves
  // them right.
  if (ms == fTime) return;
  fTime = ms;
  fCs = (ms % 1000) / 10;
  const std::int64_t seconds = ms / 1000;
  // fMins first holds all the minutes, and the hours must be taken from it before it is cut to
  // 0..59. For 3725678 ms: 67 hundredths (cut, not rounded), 3725 seconds, 62 minutes and 5
  // seconds, then 1 hour and 2 minutes.
  fMins = seconds / 60;
  fSecs = seconds % 60;
  fHours = fMins / 60;
  fMins = fMins % 60;
  UpdateDisplay();
}

std::string TTimeDisplay::TimeText() const {
  // Large enough for four 64-bit numbers of up to 20 characters each, the three separators and the
  // end mark.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02lld:%.2lld:%.2lld.%.2lld", static_cast<long long>(fHours),
                static_cast<long long>(fMins), static_cast<long long>(fSecs), static_cast<long long>(fCs));
  return buf;
}

void TTimeDisplay::paint(platform::Canvas& canvas) {
  // The window's background, then the bevels and the text box.
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(color());
  canvas.fillRect(clientRect());
  canvas.pen().setWidth(1);
  canvas.font() = textFont();

  const int w = width();
  const int h = height();
  DrawBevel(canvas, 0, 0, w - 1, h - 1, fBevelOuter);
  DrawBevel(canvas, 1, 1, w - 2, h - 2, fBevelInner);
  const int inset = fBevelInner != TBevelCut::None ? 2 : fBevelOuter != TBevelCut::None ? 1 : 0;
  r = clientRect().inflated(-inset, -inset);
  UpdateDisplay(canvas);
}

void TTimeDisplay::UpdateDisplay() {
  // A pending paint will set r anew and draw the text itself.
  if (paintPending()) {
    update();
    return;
  }
  UpdateDisplay(canvas());
  drawNow(r);
}

void TTimeDisplay::UpdateDisplay(platform::Canvas& canvas) {
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.brush().setColor(color());
  DrawTextIn(canvas, r, 1, TimeText(), fAlignment);
}

}  // namespace midi::display
