#include "platform/gui/Types.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// The fixed system colour table (red in the low byte).
constexpr std::array<Colour, 25> kSystemColours = {
    0xC8C8C8,  // ScrollBar
    0x000000,  // Background
    0xD1B499,  // ActiveCaption
    0xDBCDBF,  // InactiveCaption
    0xF0F0F0,  // Menu
    0xFFFFFF,  // Window
    0x646464,  // WindowFrame
    0x000000,  // MenuText
    0x000000,  // WindowText
    0x000000,  // CaptionText
    0xB4B4B4,  // ActiveBorder
    0xFCF7F4,  // InactiveBorder
    0xABABAB,  // AppWorkSpace
    0xD77800,  // Highlight
    0xFFFFFF,  // HighlightText
    0xF0F0F0,  // BtnFace
    0xA0A0A0,  // BtnShadow
    0x6D6D6D,  // GrayText
    0x000000,  // BtnText
    0x000000,  // InactiveCaptionText
    0xFFFFFF,  // BtnHighlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // InfoText
    0xE1FFFF,  // InfoBk
};

}  // namespace

Colour ResolveRgb(Colour c) {
  if (IsSystemColour(c)) {
    const std::size_t index = c & 0xFF;
    return index < kSystemColours.size() ? kSystemColours[index] : colors::Black;
  }
  if (c == colors::None || c == colors::Default) return colors::White;
  return c & 0xFFFFFF;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c;
  const std::int64_t rem = p % c;
  // Halves and above go away from zero.
  if (2 * std::llabs(rem) >= std::llabs(static_cast<std::int64_t>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

}  // namespace platform
