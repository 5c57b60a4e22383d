#pragma once
// Simulated keyboard, mouse and wheel input for the control tests: the events
// are sent straight to the widget, as a window system would deliver them,
// with no event loop.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace inputsim {

inline void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonPress, b, b, p);
}
inline void Release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonRelease, b, Qt::NoButton, p);
}
inline void Move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
  Mouse(w, QEvent::MouseMove, Qt::NoButton, held, p);
}
inline void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Press(w, p, b);
  Release(w, p, b);
}

inline void KeyPress(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void KeyRelease(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void Key(QWidget* w, int key) {
  KeyPress(w, key);
  KeyRelease(w, key);
}

inline void Wheel(QWidget* w, int delta, QPoint p = {1, 1}) {
  QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// A shown, active top-level window for controls that need the focus.
class Host : public QWidget {
 public:
  Host() {
    resize(640, 480);
    show();
    QApplication::setActiveWindow(this);
  }
};

}  // namespace inputsim
