#include "kit/KitScrollBox.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "kit/KitRegion.h"

namespace kit {

using platform::Bitmap;
using platform::Canvas;
using platform::Point;
using platform::Rect;

TKitScrollBoxBevel::TKitScrollBoxBevel() {
  SetSupportWindowsMode(true);
  SetMode(TKitBevelMode::bmWindows);
  // Made in that look: there is no window yet to re-create.
  RecreateWnd();
}

TKitCustomScrollBox::TKitCustomScrollBox(QWidget* Parent)
    : TKitCustomControl(Parent),
      FBevel(std::make_unique<TKitScrollBoxBevel>()),
      FHorz(new QScrollBar(Qt::Horizontal, this)),
      FVert(new QScrollBar(Qt::Vertical, this)) {
  setColor(platform::colors::BtnFace);
  setBounds(x(), y(), 185, 41);
  FBevel->OnChange = [this](TKitObject& s) { GetChange(s); };
  for (QScrollBar* bar : {FHorz.data(), FVert.data()}) {
    const Qt::Orientation o = bar->orientation();
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar, o](int v) {
      ScrollTo(o == Qt::Horizontal ? Point{v, FPos.y} : Point{FPos.x, v});
      ScrollMessage(o, false);
      // A click on an arrow or the track, or a key, ends the scrolling at
      // once; a drag ends when the thumb is let go.
      if (!bar->isSliderDown()) ScrollMessage(o, true);
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this, o] { ScrollMessage(o, true); });
  }
  CreateParams();
}

TKitCustomScrollBox::~TKitCustomScrollBox() {
  FBevel->OnChange = nullptr;
}

void TKitCustomScrollBox::SetBevel(const TKitBevel& v) {
  FBevel->Assign(v);
}

bool TKitCustomScrollBox::IsBar(const QObject* o) const {
  return o == FHorz.data() || o == FVert.data();
}

// ---- Geometry

void TKitCustomScrollBox::CreateParams() {
  if (FBevel && FBevel->Mode() == TKitBevelMode::bmWindows)
    SetWindowBorder(Ctl3D() ? 2 : 1);
  else
    SetWindowBorder(0);
  if (FHorz) Realign();
}

Rect TKitCustomScrollBox::ScrollArea() const {
  Rect r = FBevel->ClientRect(clientRect()).inflated(-WindowBorder(), -WindowBorder());
  if (FVert && !FVert->isHidden()) r.right -= FVert->width();
  if (FHorz && !FHorz->isHidden()) r.bottom -= FHorz->height();
  return r;
}

Rect TKitCustomScrollBox::CornerRect() const {
  if (FHorz->isHidden() || FVert->isHidden()) return {};
  const Rect a = ScrollArea();
  return {a.right, a.bottom, a.right + FVert->width(), a.bottom + FHorz->height()};
}

void TKitCustomScrollBox::Realign() {
  if (FAligning || !FHorz || !FVert) return;
  FAligning = true;
  const Rect frame = FBevel->ClientRect(clientRect()).inflated(-WindowBorder(), -WindowBorder());
  // The extent of the children as if nothing were scrolled.
  int contentRight = frame.left, contentBottom = frame.top;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || IsBar(w) || w->isHidden()) continue;
    contentRight = std::max(contentRight, w->x() + w->width() + FPos.x);
    contentBottom = std::max(contentBottom, w->y() + w->height() + FPos.y);
  }
  const int barW = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FVert);
  const int barH = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FHorz);
  bool needH = contentRight > frame.right, needV = contentBottom > frame.bottom;
  for (int i = 0; i < 2; ++i) {
    needH = contentRight > frame.right - (needV ? barW : 0);
    needV = contentBottom > frame.bottom - (needH ? barH : 0);
  }
  const Rect area{frame.left, frame.top, frame.right - (needV ? barW : 0), frame.bottom - (needH ? barH : 0)};
  FHorz->setGeometry(area.left, area.bottom, std::max(0, area.width()), barH);
  FVert->setGeometry(area.right, area.top, barW, std::max(0, area.height()));
  FHorz->setVisible(needH);
  FVert->setVisible(needV);
  FHorz->setPageStep(std::max(1, area.width()));
  FVert->setPageStep(std::max(1, area.height()));
  FHorz->setSingleStep(8);
  FVert->setSingleStep(8);
  FAligning = false;
  // Setting a smaller range clamps the position and scrolls the children.
  FHorz->setRange(0, needH ? contentRight - area.right : 0);
  FVert->setRange(0, needV ? contentBottom - area.bottom : 0);
  invalidate();
}

void TKitCustomScrollBox::ScrollTo(Point NewPos) {
  const int dx = FPos.x - NewPos.x, dy = FPos.y - NewPos.y;
  if (dx == 0 && dy == 0) return;
  FPos = NewPos;
  FAligning = true;
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || IsBar(w)) continue;
    w->move(w->x() + dx, w->y() + dy);
  }
  FAligning = false;
}

void TKitCustomScrollBox::ScrollMessage(Qt::Orientation, bool End) {
  if (!CheckOptimized()) return;
  bool refresh = End && !FInstantUpdate;
  if (FInstantUpdate) {
    // The end of a scroll always brings the children up to date, whichever
    // bar it was, so that none is left showing the background of its old
    // place.
    if (End)
      refresh = true;
    else
      refresh = ++FScrollCount % FUpdateDelta == 0;
  }
  if (!refresh) return;
  invalidate();
  BroadcastToChildren(CM_KITSCROLLBOXSCROLLEVENT);
}

// ---- The back-bitmap protocol

bool TKitCustomScrollBox::BackBitmapCheck() {
  if (!FTransparent) return false;
  if (TKitCustomControl* p = KitParent()) return p->BackBitmapCheck();
  if (TKitFormShape* shape = ParentFormShape()) return shape->BackBitmapCheck();
  return false;
}

Bitmap* TKitCustomScrollBox::BackBitmap() {
  if (!BackBitmapCheck()) return nullptr;
  if (TKitCustomControl* p = KitParent()) return p->BackBitmap();
  if (TKitFormShape* shape = ParentFormShape()) return shape->BackBitmap();
  return nullptr;
}

Point TKitCustomScrollBox::Origin() {
  // Children sit in this control's own coordinates (the frame included), so
  // the control's top-left corner is the origin they are mapped from.
  Point pos{x(), y()};
  if (TKitCustomControl* p = KitParent()) pos = p->BackMapPoint(pos);
  return pos;
}

Point TKitCustomScrollBox::BackMapPoint(Point P) {
  if (!BackBitmapCheck()) return P;
  const Point o = Origin();
  return {P.x + o.x, P.y + o.y};
}

bool TKitCustomScrollBox::BackDrawArea(Canvas& C, const Rect& Dest, Point Offset) {
  if (IsLoading() || IsDestroying()) return false;
  Bitmap* back = BackBitmap();
  if (!back) return false;
  const Point o = Origin();
  C.copyRect(Dest, *back, Dest.offset(o.x + Offset.x, o.y + Offset.y));
  return true;
}

// ---- Painting and changes

void TKitCustomScrollBox::paint(Canvas& C) {
  // The background under the frame, the scrolling area and the corner
  // between the bars: from the back bitmap, or the control's colour.
  FillControl(C);
  FBevel->PaintBevel(C, clientRect(), Transparent());
  if (WindowBorder() >= 2) {
    Rect r = clientRect();
    C.frame3D(r, platform::colors::BtnShadow, platform::colors::BtnHighlight, 1);
    C.frame3D(r, platform::colors::DkShadow3D, platform::colors::Light3D, 1);
  } else if (WindowBorder() == 1) {
    C.brush().setStyle(platform::BrushStyle::Solid);
    C.brush().setColor(platform::colors::WindowFrame);
    C.frameRect(clientRect());
  }
  platform::Fire(OnPaint, *this, C);
}

void TKitCustomScrollBox::GetChange(TKitObject& Sender) {
  if (&Sender == FBevel.get()) {
    if (!IsLoading()) RecreateWnd();
    return;
  }
  TKitCustomControl::GetChange(Sender);
  invalidate();
}

void TKitCustomScrollBox::WMSize() {
  TKitCustomControl::WMSize();
  Realign();
}

bool TKitCustomScrollBox::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded: {
      QObject* c = static_cast<QChildEvent*>(e)->child();
      // The bars are made before they are known by name; the filter skips
      // them.
      if (c->isWidgetType()) c->installEventFilter(this);
      break;
    }
    case QEvent::ChildRemoved:
    case QEvent::Show:
      Realign();
      break;
    default:
      break;
  }
  return TKitCustomControl::event(e);
}

bool TKitCustomScrollBox::eventFilter(QObject* Watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (!FAligning && Watched->parent() == this && !IsBar(Watched)) Realign();
      break;
    default:
      break;
  }
  return TKitCustomControl::eventFilter(Watched, e);
}

void TKitCustomScrollBox::wheelEvent(QWheelEvent* e) {
  if (!FMouseWheel) {
    e->ignore();
    return;
  }
  // A turn of the wheel steps the vertical bar (the horizontal one when
  // there is no vertical one), as the bar's own wheel handling would.
  QScrollBar* bar = !FVert->isHidden() ? FVert.data() : !FHorz->isHidden() ? FHorz.data() : nullptr;
  if (!bar) {
    e->ignore();
    return;
  }
  QApplication::sendEvent(bar, e);
}

void TKitCustomScrollBox::changeEvent(QEvent* e) {
  TKitCustomControl::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) invalidate();
}

}  // namespace kit
