/*
 * Paints the kit's graphic controls and the backgrounds of hooked forms, and turns changed
 * settings into repaints. For a control, paint draws the background, resets the drawing tools and
 * then calls the virtual Paint. Appearance objects and image lists report through GetChange and
 * GetIMLChange, which lead to an invalidation. A form fill instead gets its window's events in
 * WndProc, renders into a scratch bitmap and answers the paint event if something was drawn.
 * FLoading and FDestroying hold back parts of this while an object is incomplete.
 */
#include "kit/KitGraphicControls.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "kit/KitCont.h"
#include "kit/KitControls.h"
#include "kit/KitRegion.h"

namespace kit {

using platform::Bitmap;
using platform::Canvas;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

// ---- TKitControl

TKitControl::TKitControl(QWidget* Parent) : platform::Control(Parent, platform::ControlKind::Graphic) {
  StayBelowWindowedSiblings();
}

TKitControl::~TKitControl() {
  FDestroying = true;
}

void TKitControl::EndLoading() {
  // Cleared before Loaded runs, so that overrides already count as loaded: bounds changes are
  // reported again and Paint no longer returns early.
  FLoading = false;
  Loaded();
}

void TKitControl::Loaded() {}

// Compares the geometry before and after the move and reports only what really differs. Moving a
// 50 x 20 control from (10, 10) to (10, 30) passes bcPos alone; setting the same bounds again
// reports nothing. While loading, the bounds change silently.
void TKitControl::SetBounds(int Left, int Top, int Width, int Height) {
  const QRect old = geometry();
  setBounds(Left, Top, Width, Height);
  if (FLoading) return;
  const QRect now = geometry();
  TKitBoundsChangeStates changes;
  if (now.topLeft() != old.topLeft()) changes.Include(TKitBoundsChangeState::bcPos);
  if (now.size() != old.size()) changes.Include(TKitBoundsChangeState::bcSize);
  if (!changes.Empty()) BoundsChange(changes);
}

void TKitControl::BoundsChange(TKitBoundsChangeStates Changes) {
  platform::Fire(OnBoundsChange, *this, Changes);
}

void TKitControl::MouseEnter() {
  if (isEnabled()) platform::Fire(OnMouseEnter, *this);
}

void TKitControl::MouseExit() {
  if (isEnabled()) platform::Fire(OnMouseLeave, *this);
}

void TKitControl::enterEvent(QEnterEvent* e) {
  // The framework's own handling, then the kit's (which tests Enabled).
  QWidget::enterEvent(e);
  MouseEnter();
}

void TKitControl::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseExit();
}

void TKitControl::GetChange(TKitObject*) {
  InvalidateControl();
}

bool TKitControl::GetEmpty() {
  return true;
}

void TKitControl::InvalidateControl() {
  invalidate();
  // An opaque control covers its rectangle: it paints at once, and nothing
  // behind it has to be painted first.
  if (FOpaque && !FDesigning) repaintNow();
}

void TKitControl::FillControl(Canvas& C) {
  C.pen().setStyle(platform::PenStyle::Clear);
  // A pattern left on the brush is dropped so that the fill uses the plain colour.
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Solid);
  C.brush().setColor(color());
  C.fillRect(clientRect());
}

bool TKitControl::CheckOptimized() {
  return false;
}

TKitCustomControl* TKitControl::KitParent() const {
  return KitControlOf(parentWidget());
}

// Tries three sources in turn: the control's own colour when opaque, the back bitmap of a kit
// parent or form shape, and last a capture of the parent. A BackDrawArea that returns false falls
// through to the capture, so a missing back bitmap still gives a background.
void TKitControl::PaintBackground(Canvas& C) {
  if (FOpaque) {
    FillControl(C);
    return;
  }
  const Rect r = clientRect();
  if (CheckOptimized()) {
    // The position within the parent, which tells the back bitmap's owner which part of it lies
    // behind this control.
    const Point at{x(), y()};
    if (TKitCustomControl* p = KitParent()) {
      if (p->BackDrawArea(C, r, at)) return;
    } else if (QWidget* form = parentWidget(); form && KitIsForm(form)) {
      if (TKitFormShape* shape = KitFindFormShape(form); shape && shape->BackDrawArea(C, r, at)) return;
    }
  }
  // No back bitmap: what the parent shows at this place.
  Bitmap behind;
  platform::CaptureParentBackground(*this, behind);
  if (!behind.empty()) C.copyRect(r, behind, behind.rect());
}

void TKitControl::paint(Canvas& C) {
  PaintBackground(C);
  // PaintBackground may leave a clear pen or another brush on the canvas, so Paint overrides are
  // given fresh tools.
  C.pen() = platform::Pen();
  C.brush() = platform::Brush(color());
  C.font() = textFont();
  Paint(C);
}

void TKitControl::Paint(Canvas&) {}

// Places the control directly under the lowest sibling that is not a graphic control; plain Qt
// widgets count as windowed, top-level windows are skipped. With graphic G, windowed W1 and W2 and
// this control on top, the order G, W1, W2, this becomes G, this, W1, W2. Without a windowed
// sibling nothing moves.
void TKitControl::StayBelowWindowedSiblings() {
  QWidget* p = parentWidget();
  if (!p) return;
  // Children are listed from the bottom of the stack up.
  for (QObject* o : p->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == this || w->isWindow()) continue;
    auto* c = qobject_cast<platform::Control*>(w);
    if (c && c->kind() == platform::ControlKind::Graphic) continue;
    stackUnder(w);
    return;
  }
}

bool TKitControl::KitMessage(KitMessageEvent&) {
  return false;
}

// Kit messages go to the virtual KitMessage first, and one it answers with true never reaches Qt's
// handling. A new parent brings new siblings, so the stacking order is set again.
bool TKitControl::event(QEvent* e) {
  if (IsKitMessage(e) && KitMessage(*static_cast<KitMessageEvent*>(e))) return true;
  if (e->type() == QEvent::ParentChange) StayBelowWindowedSiblings();
  return platform::Control::event(e);
}

// ---- TKitBaseControl

TKitBaseControl::TKitBaseControl(QWidget* Parent)
    : TKitControl(Parent),
      FImageLink([this] { GetIMLChange(); }, [this] { ImageListDestroyed(); }),
      FBackFX(std::make_unique<TKitBitmapEffectObject>()) {
  FBackFX->OnChange = [this](TKitObject& s) { GetChange(&s); };
}

TKitBaseControl::~TKitBaseControl() {
  // The base destructor sets this flag too, but only after this class's members are gone. Setting
  // it here covers their destruction as well, and detaching OnChange keeps the effects object from
  // calling into a half-destroyed control.
  FDestroying = true;
  FBackFX->OnChange = nullptr;
}

void TKitBaseControl::Loaded() {
  TKitControl::Loaded();
  // A list of the application-wide container was named by "Internal".
  if (ImageList() && InternalStored()) GetIMLChange();
}

void TKitBaseControl::ImageListDestroyed() {}

void TKitBaseControl::GetIMLChange() {
  GetChange(nullptr);
}

// Right and bottom are exclusive: a 100 x 50 control at screen position (10, 20) gives (10, 20,
// 110, 70).
void TKitBaseControl::GetScreenRect(Rect& R) const {
  const QPoint tl = mapToGlobal(QPoint(0, 0));
  const QPoint br = mapToGlobal(QPoint(width(), height()));
  R = Rect(tl.x(), tl.y(), br.x(), br.y());
}

bool TKitBaseControl::KitMessage(KitMessageEvent& M) {
  if (M.Msg() == CM_KITBACKCHANGED) {
    // Only a control that shows the back bitmap has to repaint when it changes. The effects buffer
    // is invalidated in every case, because its stored result may contain the old background.
    if (!IsLoading() && !FDestroying && CheckOptimized()) GetChange(nullptr);
    FBackFX->DestroyBuffer();
    return true;
  }
  return TKitControl::KitMessage(M);
}

// ---- TKitBaseGraphicControl

TKitBaseGraphicControl::TKitBaseGraphicControl(QWidget* Parent) : TKitBaseControl(Parent) {
  FOpaque = false;
  FReplicatable = true;
  // The base setBounds is used, not SetBounds, so the default size raises no OnBoundsChange.
  setBounds(x(), y(), 30, 30);
}

void TKitBaseGraphicControl::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  // Both flags must be set before the message goes out: its handler calls InvalidateControl, which
  // reads FOpaque to decide whether to paint at once.
  FOpaque = !v;
  KitSendMessage(this, CM_KITTRANSPARENTCHANGED);
}

bool TKitBaseGraphicControl::KitMessage(KitMessageEvent& M) {
  if (M.Msg() == CM_KITTRANSPARENTCHANGED) {
    InvalidateControl();
    return true;
  }
  return TKitBaseControl::KitMessage(M);
}

// True when the background can come from a ready back bitmap. A kit parent decides alone; the
// form's shape is asked only when the direct parent is a form and not a kit control.
bool TKitBaseGraphicControl::CheckOptimized() {
  if (!FTransparent) return false;
  if (TKitCustomControl* p = KitParent()) return p->BackBitmapCheck();
  QWidget* form = parentWidget();
  if (!form || !KitIsForm(form)) return false;
  TKitFormShape* shape = KitFindFormShape(form);
  return shape && shape->BackBitmapCheck();
}

// ---- TKitGraphicControl

TKitGraphicControl::TKitGraphicControl(QWidget* Parent)
    : TKitBaseGraphicControl(Parent), FBevel(std::make_unique<TKitBevel>()) {
  FBevel->OnChange = [this](TKitObject& s) { GetChange(&s); };
}

TKitGraphicControl::~TKitGraphicControl() {
  FBevel->OnChange = nullptr;
}

void TKitGraphicControl::SetBevel(const TKitBevel& v) {
  FBevel->Assign(v);
  // Sent in addition to the bevel's own OnChange, so that a subclass can react in KitMessage to a
  // bevel replaced as a whole.
  KitSendMessage(this, CM_KITBEVELCHANGED);
}

void TKitGraphicControl::Paint(Canvas& C) {
  if (IsLoading()) return;
  // An empty control with a bevel still goes on to draw its frame; only one with neither stops
  // here.
  if (GetEmpty() && BevelExt() == 0) {
    if (!IsDesigning()) return;
    // The outline a designer sees of an empty control.
    C.pen() = platform::Pen(colors::Black);
    C.pen().setStyle(platform::PenStyle::Dash);
    C.brush().setStyle(platform::BrushStyle::Clear);
    C.rectangle(clientRect());
    return;
  }
  FBevel->PaintBevel(C, clientRect(), FTransparent);
}

// ---- TKitCustomFormFill

TKitCustomFormFill::TKitCustomFormFill(QObject* Owner)
    : TKitWndProcComponent(Owner), FImageLink([this] { GetIMLChange(); }) {}

TKitCustomFormFill::~TKitCustomFormFill() = default;

void TKitCustomFormFill::SetDefaultFill(bool v) {
  if (v == FDefaultFill) return;
  FDefaultFill = v;
  // The default fill is used in owner-draw mode alone, so in other modes the new value needs no
  // repaint.
  if (FPaintMode == TKitPaintMode::pcOwnerDraw) InvalidateClient(true);
}

void TKitCustomFormFill::SetPaintMode(TKitPaintMode v) {
  if (v == FPaintMode) return;
  FPaintMode = v;
  Changed();
}

// Keeps EraseBackFlag in step with the paint mode; pcNone leaves the previous value. Changed and
// Loaded both call this, so the flag is also set after loading, during which change notifications
// are ignored.
void TKitCustomFormFill::SetEraseMode() {
  switch (FPaintMode) {
    case TKitPaintMode::pcOwnerDraw:
      EraseBackFlag = true;
      break;
    case TKitPaintMode::pcControl:
      EraseBackFlag = MustRedraw();
      break;
    case TKitPaintMode::pcNone:
      break;
  }
}

void TKitCustomFormFill::Changed() {
  SetEraseMode();
  if (FEnabled && !IsDesigning()) {
    // Marks a rendered gradient as stale, so that the repaint requested next rebuilds it instead
    // of copying the old picture.
    FFlag = true;
    InvalidateClient(true);
  }
}

void TKitCustomFormFill::GetChange(TKitObject&) {
  if (IsLoading()) return;
  Changed();
}

void TKitCustomFormFill::GetIMLChange() {
  if (IsLoading()) return;
  Changed();
}

void TKitCustomFormFill::Loaded() {
  TKitWndProcComponent::Loaded();
  SetEraseMode();
}

void TKitCustomFormFill::Init() {
  TKitWndProcComponent::Init();
  if (!Hooked()) return;
  HookScrollBars();
  if (!IsLoading()) InvalidateClient(true);
}

void TKitCustomFormFill::RestoreState() {
  if (!FDestroying) InvalidateClient(true);
}

void TKitCustomFormFill::HookScrollBars() {
  // The client area of a multiple-document window scrolls through its
  // area's scroll bars: they stand for the scroll messages.
  QWidget* w = WndHandle();
  auto* area = w ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
  // Goes on only if the hooked window is the viewport of its scroll area. FScrollHooked keeps a
  // repeated Init from connecting the bars twice, which would send each scroll message twice.
  if (!area || area->viewport() != w || FScrollHooked) return;
  FScrollHooked = true;
  const auto scrolled = [this](unsigned Msg) {
    // Passing through WndProc gives these messages the same enabled and destroying checks as real
    // events.
    TKitMessage m;
    m.Msg = Msg;
    WndProc(m);
  };
  connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [scrolled] { scrolled(WM_HSCROLL); });
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [scrolled] { scrolled(WM_VSCROLL); });
}

void TKitCustomFormFill::InvalidateClient(bool) {
  // Every repaint of the hooked window passes its paint event, where the
  // background is drawn: erasing or not, the whole area is repainted.
  if (QWidget* w = WndHandle()) w->update();
}

platform::Size TKitCustomFormFill::ClientSize() const {
  const QWidget* w = WndHandle() ? WndHandle() : GetOwnerHandle();
  return w ? platform::Size{w->width(), w->height()} : platform::Size{};
}

platform::Colour TKitCustomFormFill::FormColor() const {
  const QWidget* form = GetOwnerForm();
  if (!form) return colors::BtnFace;
  return platform::FromQColor(form->palette().color(QPalette::Window));
}

// Returns false without touching the canvas unless owner drawing is active and a handler is set,
// which leaves the erase to the normal handling. The default fill comes first, so the handler
// draws on top of the form's colour.
bool TKitCustomFormFill::PaintClientArea(Canvas& C) {
  if (FPaintMode != TKitPaintMode::pcOwnerDraw || !OnPaint || IsLoading()) return false;
  const platform::Size s = ClientSize();
  const Rect client(0, 0, s.width, s.height);
  if (FDefaultFill) {
    C.pen().setStyle(platform::PenStyle::Clear);
    C.brush().setStyle(platform::BrushStyle::Solid);
    C.brush().setColor(FormColor());
    C.fillRect(client);
  }
  OnPaint(*this, C, client);
  return true;
}

bool TKitCustomFormFill::PaintHooked() {
  QWidget* w = WndHandle();
  if (!w) return false;
  FScratch.setSize(w->width(), w->height());
  if (FScratch.empty()) return false;
  Canvas& c = FScratch.canvas();
  // The scratch canvas is reused between paint events, so clip, pen and brush left by an earlier
  // handler are reset.
  c.resetClip();
  c.pen() = platform::Pen();
  c.brush() = platform::Brush(FormColor());
  if (!PaintClientArea(c)) return false;
  // The window is touched only after drawing has succeeded, in one copy, which avoids flicker and
  // leaves it untouched on failure. Qt allows a painter on a widget only during its paint event,
  // so this must be called from there.
  QPainter p(w);
  p.drawImage(QPoint(0, 0), FScratch.image());
  return true;
}

// Qt events arrive as their type added to kKitQtEventBase, so they share one switch with the
// scroll messages. Apart from a paint event that was answered, every message goes on to the
// inherited handler.
void TKitCustomFormFill::WndProc(TKitMessage& M) {
  if (!FEnabled || FDestroying) {
    TKitWndProcComponent::WndProc(M);
    return;
  }
  switch (M.Msg) {
    case kKitQtEventBase + QEvent::Resize:
      FFlag = true;
      InvalidateClient(EraseBackFlag);
      break;
    case kKitQtEventBase + QEvent::Paint:
      // The erase of the background: answered here when painted.
      if (PaintHooked()) {
        M.Result = 1;
        return;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      InvalidateClient(false);
      break;
    case kKitQtEventBase + QEvent::PaletteChange:
      // FormColor is read from the form's palette, so a new palette can change the background.
      InvalidateClient(true);
      break;
    default:
      break;
  }
  TKitWndProcComponent::WndProc(M);
}

// ---- TKitFormFill

TKitFormFill::TKitFormFill(QObject* Owner)
    : TKitCustomFormFill(Owner), FFillObject(std::make_unique<TKitFillObject>()) {
  FFillObject->OnChange = [this](TKitObject& s) { GetChange(s); };
}

TKitFormFill::~TKitFormFill() {
  FFillObject->OnChange = nullptr;
}

void TKitFormFill::Changed() {
  // The cached picture serves gradients alone; with another fill style its memory is released.
  if (FPaintMode == TKitPaintMode::pcControl && FFillObject->FillStyle() != TKitFillStyle::sfGradient &&
      !FBitmap.empty())
    FBitmap = Bitmap();
  TKitCustomFormFill::Changed();
}

void TKitFormFill::GetIMLChange() {
  Bitmap item;
  // With no item, the bitmap stays empty and thereby clears the fill's list bitmap.
  if (!IMLEmpty()) ImageList()->GetBitmapItem(ListIndex(), ImageIndex(), &item);
  FFillObject->BeginUpdate();
  FFillObject->SetListBitmap(item);
  // Ends the update silently, since the inherited call below already triggers the repaint;
  // notifying here would do it twice.
  FFillObject->EndUpdate(false);
  TKitCustomFormFill::GetIMLChange();
}

bool TKitFormFill::PaintClientArea(Canvas& C) {
  if (FPaintMode != TKitPaintMode::pcControl || FFillObject->Empty())
    return TKitCustomFormFill::PaintClientArea(C);
  const platform::Size s = ClientSize();
  if (FFillObject->FillStyle() != TKitFillStyle::sfGradient)
    return FFillObject->FillCanvas(C, Rect(0, 0, s.width + 1, s.height + 1), FormColor());
  // Rebuilds the gradient after a change or when the size differs. After a render at 800 x 600,
  // further paints only copy it until a resize or a setting raises FFlag.
  if (FFlag || FBitmap.width() != s.width || FBitmap.height() != s.height) {
    FBitmap = Bitmap();
    FBitmap.setSize(s.width, s.height);
    if (!FBitmap.empty()) FFillObject->FillCanvas(FBitmap.canvas(), FBitmap.rect(), FormColor());
    // Rendered for this size and these settings: the next erase reuses it.
    FFlag = false;
  }
  FFillObject->Gradient().SetRealPalette(C);
  C.draw(0, 0, FBitmap);
  return true;
}

}  // namespace kit
