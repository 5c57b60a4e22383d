#pragma once
// Look settings and drawing helpers shared by the position and time displays:
// the bevel kinds, the text alignment and the border style, a one-pixel
// bevel and the aligned text drawn into a filled rectangle.

#include <string_view>

#include "platform/gui/Canvas.h"
#include "platform/gui/Types.h"

namespace midi::display {

enum class TBevelCut { None, Lowered, Raised };
enum class TAlignment { LeftJustify, RightJustify, Center };
// Kept with the other appearance settings; the displays draw no border.
enum class TBorderStyle { None, Single };

// A one-pixel bevel whose edges lie on the columns left..right and the rows
// top..bottom (all inclusive). Lowered: left and top in the button-shadow
// colour, right and bottom in the button-highlight colour; raised: the
// reverse; none draws nothing.
void DrawBevel(platform::Canvas& canvas, int left, int top, int right, int bottom, TBevelCut cut);

// Fills `r` with the canvas brush and draws `text` in it at row `y`, one
// pixel in from the left edge, one pixel in from the right edge, or centred;
// the text is clipped to `r`.
void DrawTextIn(platform::Canvas& canvas, const platform::Rect& r, int y, std::string_view text,
                TAlignment alignment);

}  // namespace midi::display
