// The windowed edit: Qt's input events drive the editing core, the caret
// blinks with a timer of its own, the clipboard is the system's.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

#include "kit/KitEdit.h"
#include "kit/KitText.h"

// ---- TKitBaseEdit

namespace kit {

// Builds the control while the update count is above zero, so a redraw triggered by the setters
// below stops before DrawText, which is still pure virtual here. The count is then set straight to
// 0 and CreateBack runs. Virtual calls made from this constructor reach this class's versions, so
// a descendant's ModifyPaintRect and ModifyTextRect have no part in these first rectangles.
TKitBaseEdit::TKitBaseEdit(QWidget* Parent)
    : TKitCustomBevelPanel(Parent), FFont3D(std::make_unique<TKit3DCaption>()) {
  // Nothing is drawn until the descendant's layout exists.
  BeginUpdate();
  FFont3D->OnChange = [this](TKitObject& Sender) { GetChange(Sender); };
  // Any caret property change lands here. The shape is rebuilt only if it was built before;
  // otherwise Enable builds it on first use. The interval is held at 1 or more because a zero
  // QTimer interval fires on every pass of the event loop.
  FCaret.OnChange = [this](TKitObject&) {
    if (FCaret.Created()) FCaret.BuildCaret();
    FBlinkTimer.setInterval(std::max(1, FCaret.BlinkRate()));
    update();
  };
  setBounds(x(), y(), width(), 21);
  Bevel().SetMode(TKitBevelMode::bmWindows);
  setCursor(Qt::IBeamCursor);
  setColor(platform::colors::White);
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt sends the widget no input method events.
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt no longer clears the background before a paint, so painting has to cover the whole client
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBlinkTimer.setInterval(std::max(1, FCaret.BlinkRate()));
  connect(&FBlinkTimer, &QTimer::timeout, this, [this] {
    FCaret.Blink();
    update();
  });
  FUpdateCount = 0;
  CreateBack();
}

// The pool's callback captures this, so a timer left running would call into a destroyed edit. The
// blink timer is a member and stops by itself.
TKitBaseEdit::~TKitBaseEdit() {
  if (FTimerID != 0) KitApplication().RemoveTimer(FTimerID);
}

void TKitBaseEdit::SetFont3D(const TKit3DCaption& Value) {
  FFont3D->Assign(Value);
  FontChanged();
}

void TKitBaseEdit::SetHighlightText(platform::Colour Value) {
  FHighTextColor = Value;
  RedrawAll();
}

void TKitBaseEdit::SetHighlightBack(platform::Colour Value) {
  FHighBackColor = Value;
  RedrawAll();
}

void TKitBaseEdit::SetAlignment(TKitAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  // The descendant adapts its layout before the redraw uses it.
  DoAlignmentChange();
  RedrawAll();
}

// Height of a row in the current font, plus the shadow depth for the three shadow styles: a text
// height of 16 with a depth of 2 gives 18, while other styles stay at 16.
int TKitBaseEdit::RowHeight(const QString& Text) {
  platform::Canvas& c = canvas();
  c.font() = textFont();
  int h = c.textHeight(Text.toStdString());
  const TKitThreeDStyle style = FFont3D->Style();
  if (style == TKitThreeDStyle::tdSunkenShadow || style == TKitThreeDStyle::tdRaisedShadow ||
      style == TKitThreeDStyle::tdShadow)
    h += FFont3D->ShadowDepth();
  return h;
}

int TKitBaseEdit::RowWidth(const QString& Text) {
  if (Text.isEmpty()) return 0;
  platform::Canvas& c = canvas();
  c.font() = textFont();
  platform::Rect r(0, 0, 0, 0);
  // The measured bounds come back in r. The 3D settings are passed along so that their effect
  // counts towards the width.
  KitDrawTextCalcExt(c, Text.toStdString(), FFont3D.get(), r, false, false, 0, 0);
  return r.width();
}

void TKitBaseEdit::FontChanged() {
  FCaret.SetFontHeight(RowHeight(QStringLiteral("Qp")));
  // SetFontHeight raises no change event, unlike the other caret setters, so a built caret has to
  // be rebuilt here.
  if (FCaret.Created()) FCaret.BuildCaret();
  RedrawAll();
}

platform::Canvas& TKitBaseEdit::DrawCanvas() {
  return FOutBuffered && FBack ? FBack->canvas() : canvas();
}

// Derives each rectangle from the one before: bevel interior, paint area, then text area one pixel
// further in. Each hook runs right after its rectangle is set, so what ModifyPaintRect changes
// carries over into FTextRect. While updating or loading the old values stay; Loaded calls
// CreateBack to catch up.
void TKitBaseEdit::SetupRects() {
  if (Updating() || IsLoading()) return;
  FInnerRect = Bevel().ClientRect(clientRect());
  FPaintRect = FInnerRect;
  ModifyPaintRect();
  FTextRect = FPaintRect.inflated(-1, -1);
  ModifyTextRect();
}

void TKitBaseEdit::CreateBack() {
  if (!FOutBuffered) {
    SetupRects();
    return;
  }
  // The bitmap is replaced only when the size differs, and is at least 1 by 1 even for a control
  // of zero width or height.
  if (!FBack || FBack->width() != width() || FBack->height() != height())
    FBack = std::make_unique<platform::Bitmap>(std::max(1, width()), std::max(1, height()));
  RepaintBack(clientRect());
  SetupRects();
}

void TKitBaseEdit::RepaintBack(const platform::Rect& R) {
  RepBack(DrawCanvas(), R);
}

void TKitBaseEdit::paint(platform::Canvas& Canvas) {
  if (Updating() || IsLoading()) return;
  // The background and the bevel (or the flat border while unfocused).
  TKitCustomBevelPanel::paint(Canvas);
  SetCaret();
}

void TKitBaseEdit::paintEvent(QPaintEvent* Event) {
  TKitCustomBevelPanel::paintEvent(Event);
  if (!hasFocus() || !FCaret.Visible()) return;
  // The caret is drawn over the face, never into it, so that blinking
  // leaves the face alone.
  QPainter p(this);
  const platform::Rect r = FCaret.CaretRect();
  if (const platform::Bitmap* b = FCaret.ShapeBitmap()) {
    p.drawImage(QPoint(r.left, r.top), b->image());
  } else {
    // XOR with white inverts what lies below, so the caret shows on light and dark faces alike:
    // white turns black, and 204060 turns into DFBF9F.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(r.left, r.top, r.width(), r.height()), Qt::white);
  }
}

void TKitBaseEdit::Loaded() {
  TKitCustomBevelPanel::Loaded();
  CreateBack();
}

void TKitBaseEdit::WMSize() {
  TKitCustomBevelPanel::WMSize();
  CreateBack();
}

// A change of the 3D font leaves the bevel alone, so the inherited handling and the rectangles are
// skipped for it. OnChange fires for every sender, even though the text itself may be the same.
void TKitBaseEdit::GetChange(TKitObject& Sender) {
  if (&Sender != FFont3D.get()) {
    TKitCustomBevelPanel::GetChange(Sender);
    SetupRects();
  }
  RedrawAll();
  platform::Fire(TKitEditCore::OnChange, static_cast<TKitEditCore&>(*this));
}

void TKitBaseEdit::EnabledChanged() {
  TKitCustomBevelPanel::EnabledChanged();
  RedrawAll();
}

void TKitBaseEdit::TextChanged() {
  TKitCustomBevelPanel::TextChanged();
  // Stops re-entry: if SetText or ChangedText writes the control's text back, the nested call ends
  // here.
  if (FSettingText) return;
  FSettingText = true;
  // Taken before SetText, which resets the caret and selection when the text differs; ChangedText
  // needs the earlier start.
  const int oldPos = FSelStart;
  SetText(QString::fromStdString(text()));
  ChangedText(oldPos);
  FSettingText = false;
}

void TKitBaseEdit::DoEnter() {
  TKitCustomBevelPanel::DoEnter();
  FocusGained();
  FBlinkTimer.start(std::max(1, FCaret.BlinkRate()));
  update();
}

void TKitBaseEdit::DoExit() {
  FocusLost();
  TKitCustomBevelPanel::DoExit();
  // The update after the stop repaints the face without the caret, since paintEvent skips it when
  // unfocused.
  FBlinkTimer.stop();
  update();
}

void TKitBaseEdit::MouseEnter() {
  TKitCustomBevelPanel::MouseEnter();
  MouseEntered();
}

void TKitBaseEdit::MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  TKitCustomBevelPanel::MouseDown(Button, Shift, X, Y);
  // A left double click goes to DblClick instead of MouseDownAt, not in addition to it.
  if (Button == platform::MouseButton::Left && (Shift & platform::shift::Double) != 0)
    DblClick();
  else
    MouseDownAt(Button, Shift, {X, Y});
}

void TKitBaseEdit::MouseMove(platform::ShiftState Shift, int X, int Y) {
  TKitCustomBevelPanel::MouseMove(Shift, X, Y);
  MouseMoveTo(Shift, {X, Y});
}

void TKitBaseEdit::MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  TKitCustomBevelPanel::MouseUp(Button, Shift, X, Y);
  MouseUpAt(Button, Shift, {X, Y});
  // Setting any other context menu policy on the widget turns the built-in menu off.
  if (Button == platform::MouseButton::Right && isEnabled() && contextMenuPolicy() == Qt::DefaultContextMenu)
    PopupContextMenu({X, Y});
}

void TKitBaseEdit::KeyDown(int& Key, platform::ShiftState Shift) {
  TKitCustomBevelPanel::KeyDown(Key, Shift);
  // The inherited handler may consume the key by setting it to 0, and the core then never sees it.
  // KeyUp has no such test, so the core still receives the modifiers.
  if (Key) TKitEditCore::KeyDown(Key, Shift);
}

void TKitBaseEdit::KeyUp(int& Key, platform::ShiftState Shift) {
  TKitCustomBevelPanel::KeyUp(Key, Shift);
  TKitEditCore::KeyUp(Key, Shift);
}

void TKitBaseEdit::keyPressEvent(QKeyEvent* Event) {
  TKitCustomBevelPanel::keyPressEvent(Event);
  // Characters typed with Ctrl or Alt are commands, not text.
  if (isEnabled() && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) KeyPress(Event->text());
}

void TKitBaseEdit::inputMethodEvent(QInputMethodEvent* Event) {
  // Only committed text is entered, by the same path as typed characters; a composition in
  // progress leaves the text unchanged.
  if (isEnabled() && !Event->commitString().isEmpty()) KeyPress(Event->commitString());
  Event->accept();
}

QVariant TKitBaseEdit::inputMethodQuery(Qt::InputMethodQuery Query) const {
  switch (Query) {
    case Qt::ImCursorRectangle: {
      const platform::Rect r = FCaret.CaretRect();
      return QRect(r.left, r.top, std::max(1, r.width()), std::max(1, r.height()));
    }
    case Qt::ImSurroundingText:
      return FText;
    case Qt::ImCursorPosition:
      // Qt counts cursor positions from 0, the core from 1.
      return FCurrentChar - 1;
    case Qt::ImAnchorPosition:
      // The anchor is the selection's end opposite the caret. With start 3 and length 4, a caret
      // at 3 gives anchor 6, and a caret at 7 gives anchor 2.
      return FSelLength > 0 && FCurrentChar == FSelStart ? FSelStart + FSelLength - 1 : FSelStart - 1;
    default:
      return TKitCustomBevelPanel::inputMethodQuery(Query);
  }
}

void TKitBaseEdit::contextMenuEvent(QContextMenuEvent* Event) {
  // The built-in menu opens when the right button is released (MouseUp).
  Event->accept();
}

void TKitBaseEdit::PopupContextMenu(platform::Point P) {
  QMenu menu(this);
  for (const TKitEditMenuItem& item : ContextMenuItems()) {
    if (item.Text.isEmpty()) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(item.Text);
    a->setEnabled(item.Enabled);
    a->setData(static_cast<int>(item.Cmd));
  }
  // Blocks until the menu closes; a dismissed menu returns null and runs nothing. The command
  // travels as the action's data.
  if (QAction* chosen = menu.exec(mapToGlobal(QPoint(P.x, P.y))))
    RunMenuCommand(static_cast<TKitEditMenuItem::Command>(chosen->data().toInt()));
}

TKitEditModes TKitBaseEdit::GetEditMode() const {
  return KitApplication().EditMode();
}

void TKitBaseEdit::SetEditMode(TKitEditModes Value) {
  KitApplication().SetEditMode(Value);
}

bool TKitBaseEdit::ClipboardHasText() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Mime data can offer text that is empty, which counts as no text.
  return data && data->hasText() && !data->text().isEmpty();
}

QString TKitBaseEdit::ClipboardText() const {
  return QGuiApplication::clipboard()->text();
}

void TKitBaseEdit::SetClipboardText(const QString& Value) {
  QGuiApplication::clipboard()->setText(Value);
}

// Reports failure as false, turning the pool's exception into ident 0. FTimerID holds a single
// ident, so a running timer must be stopped before another start.
bool TKitBaseEdit::StartSelectTimer() {
  try {
    FTimerID = KitApplication().AddTimer(200, [this](TKitTimerPool&) { DoOnTimer(); });
  } catch (const EKitError&) {
    FTimerID = 0;
  }
  return FTimerID != 0;
}

void TKitBaseEdit::StopSelectTimer() {
  if (FTimerID != 0) KitApplication().RemoveTimer(FTimerID);
  // Clearing the ident makes a repeated stop harmless and keeps the destructor from removing the
  // timer again.
  FTimerID = 0;
}

// Calls must come in pairs: a second On in a row would save the drag cursor as the one to restore.
void TKitBaseEdit::ShowDragCursor(bool On) {
  if (On) {
    FSavedCursor = cursor();
    setCursor(Qt::DragMoveCursor);
  } else {
    setCursor(FSavedCursor);
  }
}

void TKitBaseEdit::RedrawAll() {
  if (!Updating() && !IsLoading()) DrawText(-1);
  // A repaint is requested even when DrawText was held back.
  update();
}

}  // namespace kit
