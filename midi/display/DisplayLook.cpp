/*
 * Drawing helpers that work straight on the caller's canvas and keep no state of their own.
 */
#include "midi/display/DisplayLook.h"

namespace midi::display {

namespace colors = platform::colors;
using platform::Rect;

void DrawBevel(platform::Canvas& canvas, int left, int top, int right, int bottom, TBevelCut cut) {
  if (cut == TBevelCut::None) return;
  const bool lowered = cut == TBevelCut::Lowered;
  // The parameters are inclusive and Rect ends one past its last column and row, hence the added
  // ones: columns 0..32 become left 0, right 33.
  Rect r(left, top, right + 1, bottom + 1);
  canvas.frame3D(r, lowered ? colors::BtnShadow : colors::BtnHighlight,
                 lowered ? colors::BtnHighlight : colors::BtnShadow, 1);
}

void DrawTextIn(platform::Canvas& canvas, const Rect& r, int y, std::string_view text, TAlignment alignment) {
  canvas.fillRect(r);
  if (r.isEmpty()) return;
  const int tw = canvas.textWidth(text);
  int x = r.left + 1;
  if (alignment == TAlignment::RightJustify)
    x = r.right - tw - 1;
  else if (alignment == TAlignment::Center)
    x = r.left + (r.width() - tw) / 2;
  // Clipping keeps a text wider than the box from spilling over its neighbours.
  canvas.setClipRect(r);
  canvas.textOut(x, y, text);
  canvas.resetClip();
}

}  // namespace midi::display
