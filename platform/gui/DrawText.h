#pragma once
// Formatted text in a rectangle with the desktop's draw-text flags: lines,
// word breaks, alignment, the '&' prefix, measuring. Each line is drawn with
// the canvas's textOut, so a recorder sees one textOut per line.

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Types.h"

namespace platform {

class Canvas;

inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

// Draws `text` in `r` with the canvas font (or, with DT_CALCRECT, only
// measures it: r keeps its left and top, its right becomes left plus the
// widest line and its bottom top plus the height of all lines). Returns the
// height of the text.
// - Lines end at "\n" (a "\r" before it is dropped) unless DT_SINGLELINE.
// - DT_WORDBREAK breaks lines between words that would pass the right edge;
//   a word wider than the rectangle keeps a line of its own.
// - Unless DT_NOPREFIX, "&&" shows one "&" and a lone "&" is left out (the
//   character after it is the accelerator).
// - DT_EXPANDTABS turns a tab into spaces up to the next multiple of 8.
// - DT_VCENTER and DT_BOTTOM place a single line (they need DT_SINGLELINE).
// - The drawing is clipped to r unless DT_NOCLIP.
// The canvas's character extra spacing applies.
int DrawTextEx(Canvas& canvas, std::string_view text, Rect& r, unsigned format);

// The lines DrawTextEx lays out for `text` within `width` pixels.
std::vector<std::string> LayoutTextLines(const Canvas& canvas, std::string_view text, int width,
                                         unsigned format);

}  // namespace platform
