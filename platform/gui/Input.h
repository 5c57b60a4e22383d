#pragma once
// Key codes and shift states of the controls' input handlers, independent of
// Qt's own numbering.

#include <Qt>

namespace platform {

// Virtual key codes.
namespace vk {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33;  // Page Up
inline constexpr int Next = 34;   // Page Down
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;  // F1..F12 are 112..123
// Any other key (punctuation, keys of other layouts).
inline constexpr int Unknown = 0xFF;
}  // namespace vk

// The virtual key code of a Qt key: letters and digits keep their upper-case
// ASCII code; vk::Unknown for a key without a code of its own.
int VirtualKeyFromQt(int qtKey);

// Shift state: which modifier keys and mouse buttons are down.
using ShiftState = unsigned;
namespace shift {
inline constexpr ShiftState Shift = 1;
inline constexpr ShiftState Alt = 2;
inline constexpr ShiftState Ctrl = 4;
inline constexpr ShiftState Left = 8;
inline constexpr ShiftState Right = 16;
inline constexpr ShiftState Middle = 32;
inline constexpr ShiftState Double = 64;
}  // namespace shift

ShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

enum class MouseButton { Left, Right, Middle };

}  // namespace platform
