#pragma once
// The base of every control: a Qt widget with a retained surface of its own
// size, which it copies to the screen. paint(Canvas&) draws the whole face
// when a full paint is pending (or at once through ensurePainted()); drawing
// outside a paint goes to the surface and drawNow(rect) shows it. Input keeps
// the classic order: the user's On... handler fires, then the control's
// virtual one; a left release inside fires OnClick, then OnMouseUp.

#include <QWidget>
#include <string>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Event.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Input.h"
#include "platform/gui/Types.h"

namespace platform {

// Windowed controls take the keyboard focus (and are tab stops); graphic
// controls never do.
enum class ControlKind { Windowed, Graphic };

class Control : public QWidget {
  Q_OBJECT

 public:
  explicit Control(QWidget* parent = nullptr, ControlKind kind = ControlKind::Windowed);
  ~Control() override;

  ControlKind kind() const { return kind_; }

  // Position and size. Unlike QWidget::setGeometry on a hidden widget, the
  // resize is handled at once (surface, Resized()).
  void setBounds(int x, int y, int width, int height);
  void setSize(int width, int height) { setBounds(x(), y(), width, height); }
  Rect clientRect() const { return Rect(0, 0, width(), height()); }

  // The retained surface, always the control's size.
  Bitmap& surface();
  Canvas& canvas() { return surface().canvas(); }

  // A full paint is due at the next paint of the widget; windowless child
  // controls (which show this face behind them) paint again too. Resizing
  // and showing a hidden control invalidate it.
  void invalidate();
  bool paintPending() const;
  // Runs paint() now when a full paint is pending.
  void ensurePainted();
  // ensurePainted() and then the widget is painted synchronously.
  void repaintNow();
  // The area of the surface reaches the screen at the next paint.
  void drawNow(const Rect& r);
  void drawNow() { drawNow(clientRect()); }

  // The control's own visibility flag: false only after it was hidden
  // explicitly (a control on a window that is not shown yet is visible).
  bool isShownFlag() const;

  // The control's font (the canvas takes it for text) and colour.
  Font& textFont() { return font_; }
  const Font& textFont() const { return font_; }
  Colour color() const { return color_; }
  void setColor(Colour c);

  // The control's text (caption); a change runs TextChanged().
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // The component name (Qt's object name).
  std::string name() const { return objectName().toStdString(); }
  void setName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

  // The cursor over the control, as an identifier of the cursor table.
  int cursorId() const { return cursorId_; }
  void setCursorId(int id);

  // What a child sees behind it: the area `area` (in this control's
  // coordinates) of the surface, painted first when due. Panels with a
  // background of their own may answer differently.
  virtual void backgroundFor(const Rect& area, Bitmap& out);

  // User events; they fire before the control's own handling.
  Event<Control&, MouseButton, ShiftState, int, int> OnMouseDown;
  Event<Control&, MouseButton, ShiftState, int, int> OnMouseUp;
  Event<Control&, ShiftState, int, int> OnMouseMove;
  Event<Control&> OnClick;
  Event<Control&, int&, ShiftState> OnKeyDown;
  Event<Control&, int&, ShiftState> OnKeyUp;
  Event<Control&> OnEnter;
  Event<Control&> OnExit;
  Event<Control&> OnMouseEnter;
  Event<Control&> OnMouseLeave;

 protected:
  // Draws the whole face into the surface.
  virtual void paint(Canvas& canvas);

  // The control's own handlers, after the user events.
  virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(ShiftState shift, int x, int y);
  virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
  // Key codes are virtual key codes (see Input.h); set key to 0 to swallow.
  virtual void KeyDown(int& key, ShiftState shift);
  virtual void KeyUp(int& key, ShiftState shift);
  // The wheel's raw delta (120 per notch); return true when handled.
  virtual bool MouseWheel(int delta, ShiftState shift, Point pos);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  virtual void Resized();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void TextChanged();

  // Qt events, turned into the handlers above.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 public:
  // Runs VisibleChanged() when the control's own visibility flag changes.
  void setVisible(bool visible) override;

 private:
  void press(QMouseEvent* event, bool dbl);
  void syncSurfaceSize();

  ControlKind kind_;
  Bitmap surface_;
  bool fullPaintPending_ = true;
  bool inPaint_ = false;
  bool inPaintEvent_ = false;
  bool leftPressed_ = false;
  Font font_;
  Colour color_ = colors::BtnFace;
  std::string text_;
  int cursorId_ = 0;
};

// Fills `out` (resized to the child's size) with what lies behind `child` on
// its parent: the parent's surface when it is a Control, otherwise the
// parent's background colour.
void CaptureParentBackground(const QWidget& child, Bitmap& out);

}  // namespace platform
