/*
 * Translates Qt key, modifier and button values into the program's own codes by two independent,
 * stateless functions.
 */
#include "platform/gui/Input.h"

namespace platform {

int VirtualKeyFromQt(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same codes as upper-case ASCII
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
  // Qt numbers the function keys consecutively, so an offset is enough: F5 gives 112 + 4 = 116.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return vk::F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace:
      return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both map to Tab, and the direction has to be read from the
    // shift state.
    case Qt::Key_Backtab:
      return vk::Tab;
    case Qt::Key_Return:
    // Key_Enter is the keypad's key and cannot be told from Return afterwards.
    case Qt::Key_Enter:
      return vk::Return;
    case Qt::Key_Shift:
      return vk::Shift;
    case Qt::Key_Control:
      return vk::Control;
    case Qt::Key_Alt:
      return vk::Menu;
    case Qt::Key_Escape:
      return vk::Escape;
    case Qt::Key_Space:
      return vk::Space;
    case Qt::Key_PageUp:
      return vk::Prior;
    case Qt::Key_PageDown:
      return vk::Next;
    case Qt::Key_End:
      return vk::End;
    case Qt::Key_Home:
      return vk::Home;
    case Qt::Key_Left:
      return vk::Left;
    case Qt::Key_Up:
      return vk::Up;
    case Qt::Key_Right:
      return vk::Right;
    case Qt::Key_Down:
      return vk::Down;
    case Qt::Key_Insert:
      return vk::Insert;
    case Qt::Key_Delete:
      return vk::Delete;
    default:
      return vk::Unknown;
  }
}

// The bits add up: Ctrl with the left button gives 4 + 8 = 12. shift::Double is not set here, as
// neither argument tells of a double click.
ShiftState ShiftFromQt(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  ShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= shift::Shift;
  if (m & Qt::AltModifier) s |= shift::Alt;
  if (m & Qt::ControlModifier) s |= shift::Ctrl;
  if (b & Qt::LeftButton) s |= shift::Left;
  if (b & Qt::RightButton) s |= shift::Right;
  if (b & Qt::MiddleButton) s |= shift::Middle;
  return s;
}

}  // namespace platform
