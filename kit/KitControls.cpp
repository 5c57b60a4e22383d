/*
 * Implements the background, border and message logic behind a family of windowed controls and
 * panels. Painting starts in paint(), which calls FillControl and RepBack; these copy from a back
 * bitmap when CheckOptimized() allows it and otherwise fill with the control's colour. A panel
 * either owns that bitmap, built by CreateBack(), or climbs to its parent's, adding its own
 * position on the way. Owned settings objects report through OnChange into the virtual
 * GetChange(), which rebuilds what depends on them and invalidates. A bitmap has to be rebuilt
 * before CM_KITBACKCHANGED is broadcast, because children react by copying from it.
 */
#include "kit/KitControls.h"

#include <QCoreApplication>
#include <QEvent>

#include "kit/KitCont.h"
#include "kit/KitRegion.h"
#include "kit/KitText.h"

namespace kit {

using platform::Bitmap;
using platform::Canvas;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

// A plain cast: the result is null for a null P and for an object of another class, and P's
// parents are not searched. KitParent() relies on the null case for a control without a parent
// widget.
TKitCustomControl* KitControlOf(QObject* P) {
  return qobject_cast<TKitCustomControl*>(P);
}

// ---- TKitCustomControl

TKitCustomControl::TKitCustomControl(QWidget* Parent)
    : platform::Control(Parent, platform::ControlKind::Windowed),
      FImageLink([this] { GetIMLChange(); }, [this] { ImageListDestroyed(); }),
      FBackFX(std::make_unique<TKitBitmapEffectObject>()) {
  // Not a tab stop; a click still gives the focus.
  setFocusPolicy(Qt::ClickFocus);
  setBounds(x(), y(), 100, 40);
  // The lambda calls the virtual GetChange, so a change of the effect reaches the override of the
  // finished class and not just the base version.
  FBackFX->OnChange = [this](TKitObject& s) { GetChange(s); };
}

TKitCustomControl::~TKitCustomControl() {
  FDestroying = true;
  // The callback captures this, so it is cut before the members are destroyed.
  FBackFX->OnChange = nullptr;
}

// The flag must fall before Loaded() runs: TKitCustomPanelFill::CreateBack returns at once while
// IsLoading(), so its first back bitmap would otherwise never be built here.
void TKitCustomControl::EndLoading() {
  FLoading = false;
  Loaded();
}

void TKitCustomControl::Loaded() {
  // A list of the application-wide container was named by "Internal".
  if (ImageList() && InternalStored()) GetIMLChange();
}

void TKitCustomControl::SetCtl3D(bool v) {
  if (v == FCtl3D) return;
  FCtl3D = v;
  // The border width of a bmWindows bevel depends on FCtl3D (2 pixels with it, 1 without), so
  // CreateParams has to run again.
  RecreateWnd();
}

void TKitCustomControl::CreateParams() {}

void TKitCustomControl::SetWindowBorder(int Pixels) {
  FWindowBorder = Pixels;
  setContentsMargins(Pixels, Pixels, Pixels, Pixels);
}

void TKitCustomControl::SetFlat(bool v) {
  if (v == FFlat) return;
  // Set before the border calls below, because RestoreBorderBack does nothing unless FFlat is
  // already true.
  FFlat = v;
  DoFlatChanged();
  if (v)
    RestoreBorderBack();
  else
    RestoreBorderFront();
}

void TKitCustomControl::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  TransparentChanged();
}

void TKitCustomControl::TransparentChanged() {
  invalidate();
  BroadcastToChildren(CM_KITBACKCHANGED);
}

// ---- The image-list link

void TKitCustomControl::ImageListDestroyed() {}

// ---- The back-bitmap protocol: the base reaches nothing

bool TKitCustomControl::BackBitmapCheck() {
  return false;
}
Bitmap* TKitCustomControl::BackBitmap() {
  return nullptr;
}
Point TKitCustomControl::BackMapPoint(Point P) {
  return P;
}
bool TKitCustomControl::BackDrawArea(Canvas&, const Rect&, Point) {
  return false;
}
const KitPalette* TKitCustomControl::BackBitmapPalette() {
  // Bitmaps here are true colour: there is never a palette to realize.
  return nullptr;
}
// The base BackBitmapCheck() answers false, so a control that overrides neither method is painted
// in its solid colour even when transparent.
bool TKitCustomControl::CheckOptimized() {
  return FTransparent && BackBitmapCheck();
}

TKitCustomControl* TKitCustomControl::KitParent() const {
  return KitControlOf(parentWidget());
}

TKitFormShape* TKitCustomControl::ParentFormShape() const {
  QWidget* p = parentWidget();
  if (!p || !KitIsForm(p)) return nullptr;
  return KitFindFormShape(p);
}

// ---- Painting

void TKitCustomControl::FillControl(Canvas& C) {
  RepBack(C, clientRect());
}

void TKitCustomControl::RepBack(Canvas& C, const Rect& R) {
  // BackDrawArea can still refuse, for instance while a panel is loading; the solid fill below
  // then takes over, so the area is painted either way.
  if (CheckOptimized() && BackDrawArea(C, R, {0, 0})) return;
  // The canvas keeps its brush between uses, so a pattern left by earlier drawing is cleared
  // before the solid fill.
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Solid);
  C.brush().setColor(color());
  C.fillRect(R);
}

void TKitCustomControl::paint(Canvas& C) {
  FillControl(C);
  // Returns without drawing unless the control is flat, not entered and not under the mouse.
  RestoreBorderBack();
}

void TKitCustomControl::RepaintNow() {
  invalidate();
  ensurePainted();
}

void TKitCustomControl::BroadcastToChildren(int Msg) {
  // Iterates over a copy of the list, so a handler that adds or restacks children does not disturb
  // the loop.
  const QObjectList kids = children();
  for (QObject* c : kids)
    if (c->isWidgetType()) KitSendMessage(c, Msg);
}

void TKitCustomControl::GetChange(TKitObject&) {
  if (FNeedInvalidate) invalidate();
}

bool TKitCustomControl::GetEmpty() {
  return false;
}

void TKitCustomControl::GetIMLChange() {
  // GetChange needs a sender, and the base has no object for the image list, so the effect object
  // stands in. TKitCustomPanelFill tells senders apart by address and therefore overrides this
  // method to pass its fill object.
  GetChange(*FBackFX);
}

// ---- The flat look

void TKitCustomControl::RestoreBorderFront() {
  Canvas& C = canvas();
  const Rect r = clientRect();
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Solid);
  if (FCtl3D) {
    C.brush().setColor(colors::WindowFrame);
    // The right and bottom sides of this frame lie on the client's outer edge, where frame3D draws
    // next; the left and top sides stay visible one pixel further in.
    C.frameRect(Rect(1, 1, r.right, r.bottom));
    Rect edge = r;
    C.frame3D(edge, colors::BtnShadow, colors::BtnHighlight, 1);
  } else {
    C.brush().setColor(colors::WindowFrame);
    C.frameRect(r);
  }
  drawNow();
}

void TKitCustomControl::RestoreBorderBack() {
  // Entering and hovering each keep the border up on their own; it is erased only when both have
  // ended.
  if (!FFlat || FEntered || FMouseAbove) return;
  Canvas& C = canvas();
  const Rect r = clientRect();
  C.brush().setPattern(QImage());
  C.brush().setStyle(platform::BrushStyle::Solid);
  C.brush().setColor(colors::BtnFace);
  C.frameRect(r);
  // The Ctl3D border covers the two outermost pixel rings, so a second frame one pixel further in
  // is needed to erase it.
  if (FCtl3D) C.frameRect(r.inflated(-1, -1));
  drawNow();
}

void TKitCustomControl::MouseEnter() {
  // OnMouseEnter has fired already (the framework fires it first).
  FMouseAbove = true;
}

void TKitCustomControl::MouseExit() {
  // Cleared first, since RestoreBorderBack returns early while FMouseAbove is set.
  FMouseAbove = false;
  if (!FEntered) RestoreBorderBack();
  platform::Fire(OnMouseLeave, *this);
}

void TKitCustomControl::DoEnter() {
  FEntered = true;
  if (FFlat) RestoreBorderFront();
}

void TKitCustomControl::DoExit() {
  FEntered = false;
  // If the mouse is still over the control this leaves the border alone, and MouseExit removes it
  // later.
  RestoreBorderBack();
}

// ---- Messages

bool TKitCustomControl::KitMessage(KitMessageEvent& M) {
  switch (M.Msg()) {
    case CM_KITAFTERENTER:
      platform::Fire(OnAfterEnter, *this);
      return true;
    case CM_KITAFTEREXIT:
      platform::Fire(OnAfterExit, *this);
      return true;
    case CM_KITBACKCHANGED:
      // Reported as handled although nothing is done, so the message goes no further.
      if (FLoading || FDestroying) return true;
      FBackFX->DestroyBuffer();
      // Only a control that itself paints from a back bitmap passes the message down. One painted
      // in a solid colour ends it here, since its own background did not change for its children.
      if (CheckOptimized()) {
        RepaintNow();
        BroadcastToChildren(CM_KITBACKCHANGED);
      } else {
        invalidate();
      }
      return true;
    case CM_KITSCROLLBOXSCROLLEVENT:
      // Scrolling shifts the children against the back bitmap, so each must copy a different part
      // of it; this control itself is not repainted.
      if (CheckOptimized()) BroadcastToChildren(CM_KITBACKCHANGED);
      return true;
    default:
      return false;
  }
}

bool TKitCustomControl::event(QEvent* e) {
  if (IsKitMessage(e)) {
    if (KitMessage(*static_cast<KitMessageEvent*>(e))) return true;
  }
  return platform::Control::event(e);
}

void TKitCustomControl::focusInEvent(QFocusEvent* e) {
  platform::Control::focusInEvent(e);
  // Posted and not sent, so OnAfterEnter fires from the event loop once the focus change has been
  // handled. focusOutEvent does the same for OnAfterExit.
  KitPostMessage(this, CM_KITAFTERENTER);
}

void TKitCustomControl::focusOutEvent(QFocusEvent* e) {
  platform::Control::focusOutEvent(e);
  KitPostMessage(this, CM_KITAFTEREXIT);
}

void TKitCustomControl::leaveEvent(QEvent* e) {
  // Goes straight to QWidget and bypasses the handler of platform::Control; MouseExit clears the
  // hover state and fires OnMouseLeave itself.
  QWidget::leaveEvent(e);
  MouseExit();
}

void TKitCustomControl::resizeEvent(QResizeEvent* e) {
  platform::Control::resizeEvent(e);
  WMSize();
}

void TKitCustomControl::moveEvent(QMoveEvent* e) {
  platform::Control::moveEvent(e);
  WMMove();
}

void TKitCustomControl::changeEvent(QEvent* e) {
  platform::Control::changeEvent(e);
  // The colour matters for the solid fill. This is also where kit children of a
  // TKitCustomPanelFill react to the PaletteChange events sent by NotifyChildren.
  if (e->type() == QEvent::PaletteChange && !FTransparent) invalidate();
}

void TKitCustomControl::WMSize() {
  FBackFX->DestroyBuffer();
  if (CheckOptimized()) {
    RepaintNow();
    BroadcastToChildren(CM_KITBACKCHANGED);
  }
}

void TKitCustomControl::WMMove() {
  // Moving changes which part of the parent's bitmap lies behind the control, so a control painted
  // from one must be drawn again; a solid one looks the same anywhere.
  if (!CheckOptimized()) return;
  FBackFX->DestroyBuffer();
  // invalidate() also repaints the windowless children.
  RepaintNow();
}

// ---- TKitCustomPanel

TKitCustomPanel::TKitCustomPanel(QWidget* Parent) : TKitCustomControl(Parent) {
  setColor(colors::BtnFace);
}

// The argument is ignored. Through the virtual BackBitmapCheck() the question climbs from panel to
// panel until one owns a bitmap (true) or one is neither transparent nor an owner (false). A form
// shape is asked only when the parent is not a kit control.
bool TKitCustomPanel::ParentBackCheck(bool) const {
  if (TKitCustomControl* p = KitParent()) return p->BackBitmapCheck();
  if (TKitFormShape* shape = ParentFormShape()) return shape->BackBitmapCheck();
  return false;
}

Bitmap* TKitCustomPanel::ParentBackBitmap() const {
  if (TKitCustomControl* p = KitParent()) return p->BackBitmap();
  if (TKitFormShape* shape = ParentFormShape()) return shape->BackBitmap();
  return nullptr;
}

bool TKitCustomPanel::BackBitmapCheck() {
  return FTransparent && ParentBackCheck(true);
}

Bitmap* TKitCustomPanel::BackBitmap() {
  return BackBitmapCheck() ? ParentBackBitmap() : nullptr;
}

// The parent's BackMapPoint turns the position into bitmap coordinates, then the border is added,
// as (width - clientW) / 2 equals WindowBorder(). Example: a panel at x = 10 with border 2 sits in
// a transparent, borderless panel at x = 30, whose parent owns the bitmap. The parent maps 10 to
// 40 and the result is 42. Under a form the position is used as it is.
Point TKitCustomPanel::ClientOrigin() {
  Point pos{x(), y()};
  if (TKitCustomControl* p = KitParent()) pos = p->BackMapPoint(pos);
  const int clientW = width() - 2 * WindowBorder();
  const int clientH = height() - 2 * WindowBorder();
  return {pos.x + (width() - clientW) / 2, pos.y + (height() - clientH) / 2};
}

Point TKitCustomPanel::BackMapPoint(Point P) {
  if (!BackBitmapCheck()) return P;
  const Point o = ClientOrigin();
  return {P.x + o.x, P.y + o.y};
}

bool TKitCustomPanel::BackDrawArea(Canvas& C, const Rect& Dest, Point Offset) {
  if (IsLoading() || IsDestroying()) return false;
  Bitmap* back = BackBitmap();
  if (!back) return false;
  const Point o = ClientOrigin();
  // Dest is in client coordinates and the source is the same rectangle moved by the origin: with
  // an origin of x = 42, a Dest starting at 0 is read from column 42.
  C.copyRect(Dest, *back, Dest.offset(o.x + Offset.x, o.y + Offset.y));
  return true;
}

// ---- TKitCustomBevelPanel

TKitCustomBevelPanel::TKitCustomBevelPanel(QWidget* Parent)
    : TKitCustomPanel(Parent), FBevel(std::make_unique<TKitBevel>()) {
  // Set before OnChange is hooked up, so it causes no call to GetChange during construction.
  FBevel->SetSupportWindowsMode(true);
  FBevel->OnChange = [this](TKitObject& s) { GetChange(s); };
  // Within the constructor this resolves to this class's version, which reads FBevel and sets the
  // first border width.
  CreateParams();
}

TKitCustomBevelPanel::~TKitCustomBevelPanel() {
  FBevel->OnChange = nullptr;
}

void TKitCustomBevelPanel::SetBevel(const TKitBevel& v) {
  FBevel->Assign(v);
  KitSendMessage(this, CM_KITBEVELCHANGED);
}

Rect TKitCustomBevelPanel::AlignRect() const {
  return FBevel->ClientRect(Rect(0, 0, width(), height()));
}

void TKitCustomBevelPanel::BevelChanged() {
  if (!FBevel->SupportWindowsMode()) {
    // The flag is put back inside an update pair closed with false, because a notification from
    // here would lead through GetChange into this method again.
    FBevel->BeginUpdate();
    FBevel->SetSupportWindowsMode(true);
    FBevel->EndUpdate(false);
  }
  // Re-create only when the window style must change (a copied bevel does
  // not carry the flag, so the style is compared as well).
  const bool flagged = FBevel->RecreateWnd();
  // Must follow the same rule as CreateParams. If a bevel leaves bmWindows while Ctl3D is on,
  // wanted is 0 but WindowBorder() is still 2, so the margins are set again. Were the two rules to
  // differ, each bevel change would re-create the style.
  const int wanted = FBevel->Mode() == TKitBevelMode::bmWindows ? (Ctl3D() ? 2 : 1) : 0;
  if (flagged || wanted != WindowBorder()) RecreateWnd();
}

void TKitCustomBevelPanel::GetChange(TKitObject& Sender) {
  if (!IsLoading() && &Sender == FBevel.get()) BevelChanged();
  TKitCustomPanel::GetChange(Sender);
}

bool TKitCustomBevelPanel::GetEmpty() {
  // The window border of bmWindows is not part of the bevel's extent, so the mode is tested
  // separately.
  return FBevel->BevelExtend() == 0 && FBevel->Mode() != TKitBevelMode::bmWindows;
}

void TKitCustomBevelPanel::CreateParams() {
  if (FBevel && FBevel->Mode() == TKitBevelMode::bmWindows)
    SetWindowBorder(Ctl3D() ? 2 : 1);
  else
    SetWindowBorder(0);
}

namespace {
// The window border the window system would draw around a bmWindows panel.
void PaintWindowBorder(Canvas& C, Rect r, int Border) {
  if (Border >= 2) {
    C.frame3D(r, colors::BtnShadow, colors::BtnHighlight, 1);
    C.frame3D(r, colors::DkShadow3D, colors::Light3D, 1);
  } else if (Border == 1) {
    C.brush().setStyle(platform::BrushStyle::Solid);
    C.brush().setColor(colors::WindowFrame);
    C.frameRect(r);
  }
}
}  // namespace

void TKitCustomBevelPanel::paint(Canvas& C) {
  FillControl(C);
  if (Flat() && !Entered()) {
    RestoreBorderBack();
    return;
  }
  FBevel->PaintBevel(C, clientRect(), Transparent());
  PaintWindowBorder(C, clientRect(), WindowBorder());
}

void TKitCustomBevelPanel::RestoreBorderFront() {
  if (FBevel->Mode() == TKitBevelMode::bmWindows) {
    TKitCustomPanel::RestoreBorderFront();
    return;
  }
  FBevel->PaintBevel(canvas(), clientRect(), Transparent());
  drawNow();
}

// Erases the bevel by repainting just the strips it covers. RepBack is used instead of a plain
// frame so that a transparent panel gets its parent's picture back there.
void TKitCustomBevelPanel::RestoreBorderBack() {
  if (FBevel->Mode() == TKitBevelMode::bmWindows) {
    TKitCustomPanel::RestoreBorderBack();
    return;
  }
  if (!Flat() || Entered() || MouseAbove()) return;
  const int ext = FBevel->BevelExtend(), extr = FBevel->BevelExtendRight();
  const int W = width(), H = height();
  Canvas& C = canvas();
  // With W = 100, H = 40 and both extents 3, the strips are top (0, 0, 100, 3), left (0, 3, 3,
  // 40), bottom (3, 36, 100, 40) and right (97, 3, 100, 37). The interior is left untouched.
  RepBack(C, Rect(0, 0, W, ext));
  RepBack(C, Rect(0, ext, ext, H));
  RepBack(C, Rect(ext, H - extr - 1, W, H));
  RepBack(C, Rect(W - extr, ext, W, H - extr));
  drawNow();
}

void TKitCustomBevelPanel::MouseEnter() {
  // A focused or entered panel already shows its border, so hovering draws it only for the others.
  // The inherited MouseEnter merely records the mouse.
  const bool showFront = Flat() && !hasFocus() && !Entered();
  TKitCustomPanel::MouseEnter();
  if (showFront) RestoreBorderFront();
}

void TKitCustomBevelPanel::DoEnter() {
  TKitCustomPanel::DoEnter();
}

// ---- TKitCustomParentPanel

TKitCustomParentPanel::TKitCustomParentPanel(QWidget* Parent) : TKitCustomBevelPanel(Parent) {}

TKitCustomParentPanel::~TKitCustomParentPanel() = default;

bool TKitCustomParentPanel::BackBitmapCheck() {
  // An own bitmap answers for the panel whatever its parents say; CreateBack frees it when the
  // panel turns transparent, and the question then goes upwards.
  if (FBack) return true;
  if (!FTransparent) return false;
  if (TKitCustomControl* p = KitParent()) return p->BackBitmapCheck();
  if (TKitFormShape* shape = ParentFormShape()) return shape->BackBitmapCheck();
  return false;
}

Bitmap* TKitCustomParentPanel::BackBitmap() {
  if (FBack) return FBack.get();
  return BackBitmapCheck() ? ParentBackBitmap() : nullptr;
}

Point TKitCustomParentPanel::BackMapPoint(Point P) {
  if (FBack) return P;  // the own bitmap is in the panel's coordinates
  return TKitCustomBevelPanel::BackMapPoint(P);
}

bool TKitCustomParentPanel::BackDrawArea(Canvas& C, const Rect& Dest, Point Offset) {
  if (IsLoading()) return false;
  if (!FBack) return TKitCustomBevelPanel::BackDrawArea(C, Dest, Offset);
  Rect dest = Dest;
  Point src = {Dest.left + Offset.x, Dest.top + Offset.y};
  // A request for the whole client is cut down to the part being repainted. With a client of (0,
  // 0, 100, 40) and a clip of (10, 5, 30, 20), only 20 by 15 pixels are copied, from (10, 5) to
  // (10, 5).
  if (Dest == clientRect()) {
    dest = Dest.intersected(C.clipRect());
    src = dest.topLeft();
  }
  // Nothing left to copy still counts as drawn; returning false would make RepBack fill with the
  // solid colour.
  if (dest.isEmpty()) return true;
  C.copyRect(dest, *FBack, Rect::fromSize(src.x, src.y, dest.width(), dest.height()));
  return true;
}

bool TKitCustomParentPanel::CheckOptimized() {
  // Unlike the base this does not require FTransparent, because an opaque panel with its own
  // bitmap is painted from it too.
  return FBack != nullptr || BackBitmapCheck();
}

void TKitCustomParentPanel::GetChange(TKitObject& Sender) {
  if (!IsLoading() && &Sender == FBevel.get()) BevelChanged();
  // Invalidates whatever FNeedInvalidate says, unlike the inherited GetChange, which is not called
  // here.
  invalidate();
}

bool TKitCustomParentPanel::GetEmpty() {
  return TKitCustomBevelPanel::GetEmpty() && IMLEmpty();
}

void TKitCustomParentPanel::GetIMLChange() {
  // Forced, since the new image may have to go into a bitmap whose size already fits and which
  // would otherwise be kept.
  CreateBack(true);
  TKitCustomControl::GetChange(*FBackFX);
  BroadcastToChildren(CM_KITBACKCHANGED);
}

void TKitCustomParentPanel::TransparentChanged() {
  // Runs before the inherited call, which invalidates and broadcasts: by then the children must
  // find either the new bitmap or the way to the parent's.
  CreateBack(true);
  TKitCustomBevelPanel::TransparentChanged();
}

void TKitCustomParentPanel::ImageListDestroyed() {
  TKitCustomBevelPanel::ImageListDestroyed();
  FNeedInvalidate = true;
}

void TKitCustomParentPanel::CreateBack(bool Force) {
  // Past this test a list is certainly linked, which is why ImageList() can be used below without
  // a null check.
  if (IMLEmpty() || FTransparent) {
    FBack.reset();
    FNeedInvalidate = true;
    return;
  }
  if (!FBack) FBack = std::make_unique<Bitmap>();
  if (!Force && FBack->width() == width() && FBack->height() == height()) return;
  FBack->setSize(width(), height());
  ImageList()->DrawExt(FBack->canvas(), FBack->rect(), ListIndex(), ImageIndex(), KIT_BMP_STRETCH);
}

void TKitCustomParentPanel::Loaded() {
  TKitCustomBevelPanel::Loaded();
  if (IsDesigning()) CreateBack(false);
}

void TKitCustomParentPanel::paint(Canvas& C) {
  FillControl(C);
  if (GetEmpty()) return;
  FBevel->PaintBevel(C, clientRect(), Transparent());
  PaintWindowBorder(C, clientRect(), WindowBorder());
}

void TKitCustomParentPanel::WMSize() {
  // The bitmap takes the new size first, because the inherited WMSize repaints at once and makes
  // the children copy from it.
  if (!IsLoading()) CreateBack(false);
  TKitCustomBevelPanel::WMSize();
}

// ---- TKitCustomPanelFill

TKitCustomPanelFill::TKitCustomPanelFill(QWidget* Parent)
    : TKitCustomParentPanel(Parent),
      FFontFx(std::make_unique<TKitFxCaption>()),
      FFillObject(std::make_unique<TKitFillObject>()) {
  FFontFx->OnChange = [this](TKitObject& s) { GetChange(s); };
  FFillObject->OnChange = [this](TKitObject& s) { GetChange(s); };
}

TKitCustomPanelFill::~TKitCustomPanelFill() {
  FFontFx->OnChange = nullptr;
  FFillObject->OnChange = nullptr;
}

void TKitCustomPanelFill::SetAlignment(TKitAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  invalidate();
}

void TKitCustomPanelFill::SetTransparentBorder(bool v) {
  if (v == FTransparentBorder) return;
  FTransparentBorder = v;
  invalidate();
}

namespace {
void NotifyChildren(QWidget& w, QEvent::Type type) {
  const QObjectList kids = w.children();
  for (QObject* c : kids) {
    if (!c->isWidgetType()) continue;
    // Each child gets a fresh event, so the accepted state left by one receiver does not carry
    // over to the next. sendEvent delivers at once and does not take ownership, so the event can
    // live on the stack.
    QEvent e(type);
    QCoreApplication::sendEvent(c, &e);
  }
}
}  // namespace

// Here the fill object, not the image list, decides whether the panel has a background of its own;
// list images arrive through GetIMLChange. Calls made while loading are dropped, and Loaded()
// makes up for them with one forced build.
void TKitCustomPanelFill::CreateBack(bool Force) {
  if (IsLoading() || IsDestroying()) return;
  if (FFillObject->Empty() || FTransparent) {
    FBack.reset();
    FNeedInvalidate = true;
    return;
  }
  if (!FBack) FBack = std::make_unique<Bitmap>();
  // Without Force a bitmap of the right size is kept, except for a gradient, which is drawn again
  // on every call.
  if (!Force && FFillObject->FillStyle() != TKitFillStyle::sfGradient && FBack->width() == width() &&
      FBack->height() == height())
    return;
  FBack->setSize(width(), height());
  Canvas& c = FBack->canvas();
  if (!FFillObject->FillCanvas(c, FBack->rect(), color())) {
    c.brush().setStyle(platform::BrushStyle::Solid);
    c.brush().setColor(color());
    c.fillRect(FBack->rect());
  }
  FBack->setPixelFormat(platform::PixelFormat::Bit24);
  // The effect is drawn into the stored bitmap itself, so GetChange has to rebuild the bitmap when
  // FBackFX changes.
  FBackFX->Draw(*FBack);
}

void TKitCustomPanelFill::GetChange(TKitObject& Sender) {
  TKitCustomParentPanel::GetChange(Sender);
  if (&Sender == FFontFx.get()) {
    // Angled captions need a TrueType font, so any other font is replaced by the default one.
    if (FFontFx->Angle() != 0 && !KitIsTrueTypeFont(textFont())) textFont().setName(KIT_DEFAULTFONT);
    NotifyChildren(*this, QEvent::FontChange);
    // The font branch ends before the loading test, so children hear of font changes during
    // loading as well.
    return;
  }
  if (IsLoading()) return;
  if (&Sender == FFillObject.get() || &Sender == FBackFX.get()) {
    CreateBack(true);
    BroadcastToChildren(CM_KITBACKCHANGED);
  } else if (&Sender == FBevel.get()) {
    NotifyChildren(*this, QEvent::PaletteChange);
  }
}

bool TKitCustomPanelFill::GetEmpty() {
  return TKitCustomParentPanel::GetEmpty() && text().empty() && FFillObject->Empty();
}

void TKitCustomPanelFill::GetIMLChange() {
  // Stays an empty bitmap when there is no image, so the fill object also loses the picture of a
  // list that was unlinked.
  Bitmap item;
  if (!IMLEmpty()) ImageList()->GetBitmapItem(ListIndex(), ImageIndex(), &item);
  FFillObject->BeginUpdate();
  FFillObject->SetListBitmap(item);
  FFillObject->EndUpdate(false);
  // Called by hand with the fill object as sender, which selects the branch that rebuilds the
  // bitmap and informs the children.
  GetChange(*FFillObject);
}

void TKitCustomPanelFill::FontChanged() {
  // Naming FFontFx as the sender reuses the font branch: the TrueType check for angled text, then
  // the FontChange events to the children.
  GetChange(*FFontFx);
}

void TKitCustomPanelFill::Loaded() {
  TKitCustomParentPanel::Loaded();
  CreateBack(true);
}

void TKitCustomPanelFill::paint(Canvas& C) {
  FillControl(C);
  if (GetEmpty()) return;
  if (!Flat() || Entered()) {
    // PaintBevel returns the area inside the bevel, and the caption is aligned in that; the flat
    // branch paints no bevel and aligns in the whole client.
    const Rect inner = FBevel->PaintBevel(C, clientRect(), FTransparentBorder);
    PaintWindowBorder(C, clientRect(), WindowBorder());
    DrawCaption(C, inner, FAlignment);
  } else {
    DrawCaption(C, clientRect(), FAlignment);
  }
}

void TKitCustomPanelFill::WMSize() {
  TKitCustomParentPanel::WMSize();
  if (FFillObject->FillStyle() == TKitFillStyle::sfGradient) NotifyChildren(*this, QEvent::PaletteChange);
}

void TKitCustomPanelFill::TextChanged() {
  invalidate();
}

void TKitCustomPanelFill::EnabledChanged() {
  invalidate();
}

void TKitCustomPanelFill::DrawCaption(Canvas& C, const Rect& R, TKitAlignment Alignment) {
  if (text().empty()) return;
  // A clear brush keeps the background behind the letters visible.
  C.brush().setStyle(platform::BrushStyle::Clear);
  C.brush().setColor(color());
  C.font() = textFont();
  // The enum value is the index into the table, so the order of TKitAlignment and of
  // TKITALIGNFLAGS must match.
  const unsigned align = TKITALIGNFLAGS[static_cast<int>(Alignment)];
  const unsigned format = platform::DT_SINGLELINE | platform::DT_NOPREFIX | platform::DT_EXPANDTABS | align;
  Rect r = R;
  // Rotated text takes up a different area, so its rectangle is computed for the alignment;
  // agTopLeft and unrotated text use R unchanged.
  if (FFontFx->Angle() != 0 && Alignment != TKitAlignment::agTopLeft)
    r = KitAlignTextRect(Alignment, text(), FFontFx.get(), R, textFont(), false, false, format);
  TKitDrawTextStyles styles{isEnabled() ? TKitDrawTextStyle::dtEnabled : TKitDrawTextStyle::dtDisabled};
  KitDrawTextExt(C, text(), FFontFx.get(), r, format, styles, nullptr);
}

}  // namespace kit
