/*
 * Keeps a control's face in an off-screen bitmap and turns Qt events into handler calls. A change
 * sets fullPaintPending_ and asks Qt for an update; the next paint event runs ensurePainted(),
 * which calls paint() on the bitmap, and then copies the exposed part to the screen. Drawing made
 * on the bitmap between paints stays until the next full paint. inPaint_ keeps ensurePainted()
 * from re-entering paint(), and inPaintEvent_ drops update requests that the running paint event
 * already serves. leftPressed_ ties a left release to an earlier press and so decides whether
 * OnClick fires.
 */
#include "platform/gui/Control.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "platform/gui/Cursors.h"

namespace platform {

namespace {
// Leaves out unset when it returns false, so callers hand the event to QWidget and return before
// reading it.
bool ButtonOf(Qt::MouseButton b, MouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = MouseButton::Left;
      return true;
    case Qt::RightButton:
      out = MouseButton::Right;
      return true;
    case Qt::MiddleButton:
      out = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}
}  // namespace

Control::Control(QWidget* parent, ControlKind kind) : QWidget(parent), kind_(kind) {
  setFocusPolicy(kind == ControlKind::Windowed ? Qt::StrongFocus : Qt::NoFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  font_.OnChange = [this](Font&) { invalidate(); };
}

Control::~Control() = default;

void Control::setBounds(int x, int y, int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  const QSize old = size();
  setGeometry(x, y, w, h);
  // Qt sets this attribute when it puts the resize off. Clearing it keeps show() from delivering
  // the same resize again; a visible widget already had its event from setGeometry() and skips
  // this block.
  if (old != QSize(w, h) && testAttribute(Qt::WA_PendingResizeEvent)) {
    // A hidden widget would only hear of its size when shown: handle it now.
    setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent ev(QSize(w, h), old);
    QCoreApplication::sendEvent(this, &ev);
  }
}

// A resized bitmap no longer holds a complete face, so a full paint falls due. At an unchanged
// size nothing happens, which preserves drawing made between paints.
void Control::syncSurfaceSize() {
  if (surface_.width() != width() || surface_.height() != height()) {
    surface_.setSize(width(), height());
    fullPaintPending_ = true;
  }
}

Bitmap& Control::surface() {
  syncSurfaceSize();
  return surface_;
}

void Control::invalidate() {
  fullPaintPending_ = true;
  update();
  // Windowless children show this control's face as their background: they
  // paint again too.
  for (QObject* child : children()) {
    // The cast gives null for layouts and plain widgets. The recursion goes down through Graphic
    // children and stops at a Windowed one.
    auto* c = qobject_cast<Control*>(child);
    if (c && c->kind_ == ControlKind::Graphic) c->invalidate();
  }
}

bool Control::paintPending() const {
  return fullPaintPending_ || surface_.width() != width() || surface_.height() != height();
}

void Control::ensurePainted() {
  syncSurfaceSize();
  // If paint() leads back here, for instance through a child asking for its background, the caller
  // gets the surface as drawn so far.
  if (!fullPaintPending_ || inPaint_) return;
  // Cleared before paint() runs, so that an invalidate() made inside it stays pending instead of
  // being lost.
  fullPaintPending_ = false;
  Canvas& c = surface_.canvas();
  c.resetClip();
  c.pen() = Pen();
  c.brush() = Brush(color_);
  c.font() = font_;
  inPaint_ = true;
  paint(c);
  inPaint_ = false;
  // Outside a paint event the new face exists only in the bitmap, so Qt must be asked to copy it.
  if (!inPaintEvent_) update();
}

void Control::repaintNow() {
  ensurePainted();
  repaint();
}

void Control::drawNow(const Rect& r) {
  // An update() requested during a paint event would schedule another one, and a face that calls
  // this while painting would repaint without end.
  if (inPaintEvent_ || r.isEmpty()) return;
  update(QRect(r.left, r.top, r.width(), r.height()));
}

bool Control::isShownFlag() const {
  // Qt marks a new widget hidden before anyone has shown or hidden it, so the Hidden bit counts
  // only together with ExplicitShowHide.
  return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void Control::setVisible(bool visible) {
  const bool before = isShownFlag();
  QWidget::setVisible(visible);
  // Calling setVisible(true) on a control that was never hidden leaves the flag true and stops
  // here; a first setVisible(false) changes it and goes on.
  if (before == isShownFlag()) return;
  // What was drawn "at once" is skipped while hidden: show the whole face.
  invalidate();
  VisibleChanged();
}

void Control::setColor(Colour c) {
  if (c == color_) return;
  color_ = c;
  invalidate();
}

void Control::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  // No repaint is requested here; a class that shows its text has to do that in TextChanged().
  TextChanged();
}

void Control::setCursorId(int id) {
  cursorId_ = id;
  setCursor(CursorFromId(id));
}

void Control::backgroundFor(const Rect& area, Bitmap& out) {
  ensurePainted();
  out.setSize(area.width(), area.height());
  if (out.empty()) return;
  Canvas& c = out.canvas();
  c.brush().setStyle(BrushStyle::Solid);
  c.brush().setColor(color_);
  c.fillRect(out.rect());
  c.copyRect(out.rect(), surface_, area);
}

void CaptureParentBackground(const QWidget& child, Bitmap& out) {
  QWidget* parent = child.parentWidget();
  const QRect g = child.geometry();
  // A child's geometry is in its parent's coordinates, which is what backgroundFor() expects.
  const Rect area = Rect::fromSize(g.x(), g.y(), g.width(), g.height());
  if (auto* pc = dynamic_cast<Control*>(parent)) {
    pc->backgroundFor(area, out);
    return;
  }
  out.setSize(area.width(), area.height());
  if (out.empty()) return;
  const QWidget& from = parent ? *parent : child;
  out.image().fill(from.palette().color(from.backgroundRole()).rgb());
}

// ---- default handlers

void Control::paint(Canvas& canvas) {
  canvas.brush().setStyle(BrushStyle::Solid);
  canvas.brush().setColor(color_);
  canvas.fillRect(clientRect());
}
void Control::MouseDown(MouseButton, ShiftState, int, int) {}
void Control::MouseMove(ShiftState, int, int) {}
void Control::MouseUp(MouseButton, ShiftState, int, int) {}
void Control::KeyDown(int&, ShiftState) {}
void Control::KeyUp(int&, ShiftState) {}
bool Control::MouseWheel(int, ShiftState, Point) {
  return false;
}
void Control::DoEnter() {}
void Control::DoExit() {}
void Control::EnabledChanged() {}
void Control::VisibleChanged() {}
void Control::Resized() {}
void Control::MouseEnter() {}
void Control::MouseLeave() {}
void Control::TextChanged() {}

// ---- Qt events

void Control::paintEvent(QPaintEvent* event) {
  inPaintEvent_ = true;
  ensurePainted();
  inPaintEvent_ = false;
  if (surface_.empty()) return;
  QPainter p(this);
  p.drawImage(event->rect(), surface_.image(), event->rect());
}

void Control::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncSurfaceSize();
  // Needed although syncSurfaceSize() may have set the flag, because the Graphic children must be
  // invalidated too. Resized() runs last and finds the surface at its new size.
  invalidate();
  Resized();
}

void Control::press(QMouseEvent* event, bool dbl) {
  MouseButton b;
  if (!ButtonOf(event->button(), b)) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  ShiftState s = ShiftFromQt(event->modifiers(), event->buttons());
  if (dbl) s |= shift::Double;
  // Qt sends a double click in place of the second press, so the flag is set for it as well. A
  // left double click inside the control gives OnMouseDown, OnClick, OnMouseUp twice over, the
  // second OnMouseDown carrying shift::Double.
  if (b == MouseButton::Left) leftPressed_ = true;
  Fire(OnMouseDown, *this, b, s, pos.x(), pos.y());
  MouseDown(b, s, pos.x(), pos.y());
  event->accept();
}

void Control::mousePressEvent(QMouseEvent* event) {
  press(event, false);
}

void Control::mouseDoubleClickEvent(QMouseEvent* event) {
  press(event, true);
}

void Control::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const ShiftState s = ShiftFromQt(event->modifiers(), event->buttons());
  // The left button went up where this control could not see it (a message
  // box opened during a drag took the release): the press ends here, or the
  // control would go on following a pointer that holds no button.
  if (leftPressed_ && !(event->buttons() & Qt::LeftButton)) {
    // Cleared before the handlers run: one that opens a dialog lets further moves arrive here, and
    // they would end the press again. This path fires no OnClick.
    leftPressed_ = false;
    Fire(OnMouseUp, *this, MouseButton::Left, s, pos.x(), pos.y());
    MouseUp(MouseButton::Left, s, pos.x(), pos.y());
  }
  Fire(OnMouseMove, *this, s, pos.x(), pos.y());
  MouseMove(s, pos.x(), pos.y());
  event->accept();
}

void Control::mouseReleaseEvent(QMouseEvent* event) {
  MouseButton b;
  if (!ButtonOf(event->button(), b)) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  const ShiftState s = ShiftFromQt(event->modifiers(), event->buttons());
  if (b == MouseButton::Left) {
    // Qt keeps sending events here while the button is held, so the pointer may have left: a press
    // at (10, 10) released at (-5, 10) gives OnMouseUp without OnClick.
    const bool click = leftPressed_ && rect().contains(pos);
    leftPressed_ = false;
    if (click) Fire(OnClick, *this);
  }
  Fire(OnMouseUp, *this, b, s, pos.x(), pos.y());
  MouseUp(b, s, pos.x(), pos.y());
  event->accept();
}

void Control::keyPressEvent(QKeyEvent* event) {
  // Passed by reference to the user's handler, which can replace the key or set it to 0 to skip
  // KeyDown().
  int key = VirtualKeyFromQt(event->key());
  const ShiftState s = ShiftFromQt(event->modifiers(), Qt::NoButton);
  Fire(OnKeyDown, *this, key, s);
  if (key) KeyDown(key, s);
  // Enter and Escape also reach the window (default and cancel buttons).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
    QWidget::keyPressEvent(event);
  else
    event->accept();
}

void Control::keyReleaseEvent(QKeyEvent* event) {
  // A held key makes Qt send repeated releases; dropping them leaves one OnKeyUp for the real
  // release.
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  int key = VirtualKeyFromQt(event->key());
  const ShiftState s = ShiftFromQt(event->modifiers(), Qt::NoButton);
  Fire(OnKeyUp, *this, key, s);
  if (key) KeyUp(key, s);
  event->accept();
}

void Control::wheelEvent(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  const ShiftState s = ShiftFromQt(event->modifiers(), event->buttons());
  // An ignored wheel event travels on to the parent widget, so a scrolling parent still gets it.
  if (MouseWheel(event->angleDelta().y(), s, {pos.x(), pos.y()}))
    event->accept();
  else
    event->ignore();
}

void Control::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  Fire(OnEnter, *this);
  DoEnter();
}

void Control::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  Fire(OnExit, *this);
  DoExit();
}

void Control::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) EnabledChanged();
}

void Control::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  Fire(OnMouseEnter, *this);
  MouseEnter();
}

void Control::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  Fire(OnMouseLeave, *this);
  MouseLeave();
}

}  // namespace platform
