/*
 * Keeps a top-level or sub-window within size limits, snaps it to the screen edges, and carries
 * its placement, colour and font over to the next run through an ini store. Messages and Qt events
 * enter at WndProc, which fires the matching handlers and passes on what was not taken. Each show
 * restores the stored state and then applies the limits. Moves, resizes and style changes refresh
 * a snapshot, and destruction writes that snapshot because the window may no longer be readable by
 * then. Limits are held both as set and as pixels derived from the current screen size, so a
 * display change can recompute them.
 */
#include "kit/KitFormExt.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMoveEvent>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "kit/KitClass.h"
#include "kit/KitSys.h"
#include "kit/KitText.h"
#include "platform/gui/Graphics.h"

namespace kit {

using platform::Point;
using platform::Rect;
using platform::Size;

// ---- Placement strings

namespace {
constexpr int kPlacementMark = 200;

// Succeeds only when the whole trimmed field is one number in int range. The out value may already
// be overwritten when it fails, as with "12x", so callers should parse into a temporary.
bool ToInt(const std::string& field, int& out) {
  const std::string s = KitTrim(field);
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // std::from_chars accepts a minus sign but not a plus sign, so a leading plus is skipped by
  // hand.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && end == last;
}

Size PrimaryScreenSize() {
  // The instance may be absent or a plain QCoreApplication, as in a console test; asking for a
  // screen makes sense only with a QGuiApplication.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (const QScreen* s = QGuiApplication::primaryScreen())
      return {s->geometry().width(), s->geometry().height()};
  return {};
}

// Packs red into the low byte, green into the next and blue above it, and drops alpha: red 255,
// green 128, blue 0 becomes 255 + 128 * 256 = 33023.
platform::Colour FromQColor(const QColor& c) {
  return static_cast<platform::Colour>(c.red()) | static_cast<platform::Colour>(c.green()) << 8 |
         static_cast<platform::Colour>(c.blue()) << 16;
}

// Qt reports a point size of -1 for a font sized in pixels; such a font is given 8 points here.
platform::Font FromQFont(const QFont& q, const QColor& colour) {
  platform::Font f(q.family().toStdString(), q.pointSize() > 0 ? q.pointSize() : 8, FromQColor(colour));
  f.setBold(q.bold());
  f.setItalic(q.italic());
  f.setUnderline(q.underline());
  f.setStrikeOut(q.strikeOut());
  return f;
}

// Works byte by byte. The cast to unsigned char is required because the C functions are undefined
// for negative values, which a plain char can hold for non-ASCII bytes.
std::string Cased(std::string name, TKitCharCase c) {
  if (c == TKitCharCase::ccLowerCase)
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  else if (c == TKitCharCase::ccUpperCase)
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}
}  // namespace

std::string KitPlacementToString(const TKitWindowPlacement& P) {
  const Rect& r = P.NormalPosition;
  return KitCodeInt({kPlacementMark, P.Flags, P.ShowCmd, r.left, r.top, r.right, r.bottom}, ',');
}

bool KitPlacementFromString(const std::string& Text, TKitWindowPlacement& Placement) {
  std::vector<std::string> fields;
  KitParseToStrList(Text, ',', &fields);
  if (fields.size() != 7) return false;
  // All seven numbers go into a local array first, so Placement is not touched until the whole
  // text has proved good.
  int v[7];
  // A damaged entry counts as no entry rather than failing the window's show.
  for (std::size_t i = 0; i < 7; ++i)
    if (!ToInt(fields[i], v[i])) return false;
  if (v[0] != kPlacementMark) return false;
  Placement.Flags = v[1];
  Placement.ShowCmd = v[2];
  Placement.NormalPosition = Rect(v[3], v[4], v[5], v[6]);
  return true;
}

// Only the right and bottom edges are checked. On a 1280 wide screen, 1000..1400 moves by -120 to
// 880..1280. A window wider than the screen ends up with a negative left: 0..1500 becomes
// -220..1280.
Rect KitKeepOnScreen(const Rect& R, Size Screen) {
  Rect r = R;
  if (r.right > Screen.width) r = r.offset(Screen.width - r.right, 0);
  if (r.bottom > Screen.height) r = r.offset(0, Screen.height - r.bottom);
  return r;
}

// ---- Snapping

Point TKitAutoDockObject::Snap(Point P, Size S, Size Screen) const {
  using enum TKitAutoDockSide;
  // The edge tests below work on r, while the move-out tests at the end look at P, the position as
  // proposed.
  Point r = P;
  if (FSides.Has(adLeft) && r.x < FLeft) r.x = 0;
  // With a screen width of 1920, a window width of 400 and a margin of 40, x = 1490 ends at 1890,
  // past 1880, so x becomes 1520. This test sees the result of the left one, so for a window
  // nearly as wide as the screen the right edge wins.
  if (FSides.Has(adRight) && r.x + S.width > Screen.width - FRight) r.x = Screen.width - S.width;
  if (FSides.Has(adTop) && r.y < FTop) r.y = 0;
  if (FSides.Has(adBottom) && r.y + S.height > Screen.height - FBottom) r.y = Screen.height - S.height;
  // A window already past an edge listed in FMoveOut keeps its proposed coordinate, which undoes
  // any snap on that axis. Without this the user could not push a window partly off the screen: x
  // = -5 would go back to 0.
  if ((FMoveOut.Has(adLeft) && P.x < 0) || (FMoveOut.Has(adRight) && P.x + S.width > Screen.width)) r.x = P.x;
  if ((FMoveOut.Has(adTop) && P.y < 0) || (FMoveOut.Has(adBottom) && P.y + S.height > Screen.height))
    r.y = P.y;
  return r;
}

// ---- The component

TKitForm::TKitForm(QObject* Owner) : TKitWndProcComponent(Owner), FScreen(PrimaryScreenSize()) {
  // The default key is the form's class name without its namespace and first letter, so
  // "app::TMainForm" gives "MainForm". A one-letter name is kept whole, since cutting it would
  // leave an empty key.
  if (KitIsForm(Owner)) {
    std::string name = Owner->metaObject()->className();
    const auto colons = name.rfind("::");
    if (colons != std::string::npos) name = name.substr(colons + 2);
    FKey = name.size() > 1 ? name.substr(1) : name;
  } else {
    FKey = IDS_FORMSAVE;
  }
}

// Does nothing here if WM_DESTROY has already caused the write, because FWritten lets it happen
// once.
TKitForm::~TKitForm() {
  // A component that goes with its form stores what it saw last.
  OwnerFormDestroy();
  // The connected lambda uses this object, so the link is ended here rather than left to the
  // QObject base, which runs after this class's members are gone.
  if (FScreenLink) disconnect(FScreenLink);
}

void TKitForm::Loaded() {
  // Makes the first show after loading restore again, even with foRestoreOnce set.
  FRestored = false;
  TKitWndProcComponent::Loaded();
}

// Does the run-time setup once the window is hooked. The screen size must be read before
// SetRunTimeValues, which divides it for negative sizes.
void TKitForm::Init() {
  TKitWndProcComponent::Init();
  if (!FEnabled || !Hooked()) return;
  if (QWidget* w = WndHandle()) w->setAcceptDrops(FAcceptFiles);
  FScreen = PrimaryScreenSize();
  SetRunTimeValues();
  // FScreenLink guards against a second connection when Init runs again; two links would report
  // each display change twice.
  if (!FScreenLink && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen())
      FScreenLink = connect(s, &QScreen::geometryChanged, this, [this](const QRect& g) {
        // The change is sent through the window as a message, so it takes the same path in WndProc
        // as one sent by a platform layer. A 1920 by 1080 screen packs as 1920 + 1080 * 65536 =
        // 70780800.
        if (QWidget* w = WndHandle())
          KitSendMessage(w, CM_KITFORMDISPLAYCHANGE, KitSIColorDepth(), g.width() | g.height() << 16);
      });
  // Takes a first snapshot, so there is something to store even if no later event refreshes it.
  RememberPlacement();
}

void TKitForm::RestoreState() {
  if (QWidget* w = WndHandle()) w->setAcceptDrops(false);
  if (FScreenLink) disconnect(FScreenLink);
  // An empty handle lets a later Init connect to the screen again.
  FScreenLink = {};
  RestoreWndProc();
}

// While disabled or designing only the field changes; Init puts the value on the window later.
void TKitForm::SetAcceptFiles(bool Value) {
  if (Value == FAcceptFiles) return;
  FAcceptFiles = Value;
  if (FEnabled && !IsDesigning())
    if (QWidget* w = WndHandle()) w->setAcceptDrops(Value);
}

// ---- Sizes

int TKitForm::GetRealValue(int Value, bool Vertical) const {
  if (Value >= 0) return Value;
  return (Vertical ? FScreen.height : FScreen.width) / -Value;
}

int TKitForm::GetInteger(int Index) const {
  return Index >= 0 && Index < 8 ? FSizes[Index] : 0;
}

// Ignores an unknown index, a value below -100 and an unchanged value without any report. Checks
// between a minimum and its maximum use pixels, so -2 can be compared with 900.
void TKitForm::SetInteger(int Index, int Value) {
  if (Value < -100 || Index < 0 || Index > 7 || FSizes[Index] == Value) return;
  const bool vertical = Index == kTrackMaxHeight || Index == kTrackMinHeight || Index == kMaximizedHeight ||
                        Index == kMaximizedPosY;
  const int real = GetRealValue(Value, vertical);
  switch (Index) {
    case kTrackMaxHeight:
      // Zero means no limit and is always accepted. Otherwise a maximum below the minimum in force
      // is refused, so the order of calls matters: to go from 600..800 to 900..1000 set the
      // maximum first, since a minimum of 900 would be refused against 800.
      if (real != 0 && real < FTrackInfo.MinHeight) return;
      FTrackInfo.MaxHeight = real;
      break;
    case kTrackMaxWidth:
      if (real != 0 && real < FTrackInfo.MinWidth) return;
      FTrackInfo.MaxWidth = real;
      break;
    case kTrackMinHeight:
      if (real != 0 && FTrackInfo.MaxHeight > 0 && real > FTrackInfo.MaxHeight) return;
      FTrackInfo.MinHeight = real;
      break;
    case kTrackMinWidth:
      if (real != 0 && FTrackInfo.MaxWidth > 0 && real > FTrackInfo.MaxWidth) return;
      FTrackInfo.MinWidth = real;
      break;
    case kMaximizedHeight:
      FMaximized.Height = real;
      break;
    case kMaximizedWidth:
      FMaximized.Width = real;
      break;
    case kMaximizedPosX:
      FMaximized.X = real;
      break;
    default:
      FMaximized.Y = real;
      break;
  }
  // The value is kept as given, not as pixels, because SetRunTimeValues has to derive it again
  // when the screen size changes.
  FSizes[Index] = Value;
  LimitsChanged();
}

// Rebuilds every pixel value from FSizes and FScreen, so it must follow any change of FScreen.
// Maximums are cut to the screen here, which SetInteger does not do; an unset maximum stays 0.
void TKitForm::SetRunTimeValues() {
  FTrackInfo.MaxHeight = std::min(GetRealValue(FSizes[kTrackMaxHeight], true), FScreen.height);
  FTrackInfo.MaxWidth = std::min(GetRealValue(FSizes[kTrackMaxWidth], false), FScreen.width);
  FTrackInfo.MinHeight = GetRealValue(FSizes[kTrackMinHeight], true);
  FTrackInfo.MinWidth = GetRealValue(FSizes[kTrackMinWidth], false);
  // Cutting the maximum to a smaller screen can leave it below the minimum, and then the minimum
  // gives way: 1400..1600 on a 1280 wide screen becomes 1280..1280.
  if (FTrackInfo.MaxHeight > 0 && FTrackInfo.MaxHeight < FTrackInfo.MinHeight)
    FTrackInfo.MinHeight = FTrackInfo.MaxHeight;
  if (FTrackInfo.MaxWidth > 0 && FTrackInfo.MaxWidth < FTrackInfo.MinWidth)
    FTrackInfo.MinWidth = FTrackInfo.MaxWidth;
  FMaximized.Height = GetRealValue(FSizes[kMaximizedHeight], true);
  FMaximized.Width = GetRealValue(FSizes[kMaximizedWidth], false);
  FMaximized.X = GetRealValue(FSizes[kMaximizedPosX], false);
  FMaximized.Y = GetRealValue(FSizes[kMaximizedPosY], true);
}

// A handler takes over its pair of values completely, and the component's own limits for that pair
// are then not used. Without a handler only positive limits are written, so an unset one leaves
// the caller's value in Info.
void TKitForm::GetMinMaxInfo(TKitMinMaxInfo& Info) {
  if (!FEnabled) return;
  if (OnTrackInfo) {
    OnTrackInfo(*this, Info.MinTrackSize.x, Info.MinTrackSize.y, Info.MaxTrackSize.x, Info.MaxTrackSize.y);
  } else {
    if (FTrackInfo.MaxWidth > 0) Info.MaxTrackSize.x = FTrackInfo.MaxWidth;
    if (FTrackInfo.MaxHeight > 0) Info.MaxTrackSize.y = FTrackInfo.MaxHeight;
    if (FTrackInfo.MinWidth > 0) Info.MinTrackSize.x = FTrackInfo.MinWidth;
    if (FTrackInfo.MinHeight > 0) Info.MinTrackSize.y = FTrackInfo.MinHeight;
  }
  if (OnMaximizeInfo) {
    OnMaximizeInfo(*this, Info.MaxPosition.x, Info.MaxPosition.y, Info.MaxSize.x, Info.MaxSize.y);
  } else {
    if (FMaximized.X > 0) Info.MaxPosition.x = FMaximized.X;
    if (FMaximized.Y > 0) Info.MaxPosition.y = FMaximized.Y;
    if (FMaximized.Width > 0) Info.MaxSize.x = FMaximized.Width;
    if (FMaximized.Height > 0) Info.MaxSize.y = FMaximized.Height;
  }
}

// ---- Geometry of the hooked form

QWidget* TKitForm::FrameWidget() const {
  QWidget* form = GetOwnerForm();
  if (!form) return nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
  return form;
}

Size TKitForm::OuterSize() const {
  const QWidget* w = FrameWidget();
  if (!w) return {};
  // For a top-level window Qt's size() leaves out the frame drawn by the window system. A
  // sub-window draws its title bar inside its own area, so its size() is already the outer size.
  const QSize s = w->isWindow() ? w->frameGeometry().size() : w->size();
  return {s.width(), s.height()};
}

// What the frame adds to the client size (nothing while it is unknown).
Size TKitForm::FrameExtra() const {
  const QWidget* w = FrameWidget();
  if (!w || !w->isWindow()) return {};
  const QSize d = w->frameGeometry().size() - w->size();
  return {std::max(0, d.width()), std::max(0, d.height())};
}

// QWidget::resize takes the size without the frame, so the frame is subtracted: 800 outside with
// 16 of frame becomes 784. Minimum and maximum sizes already on the widget still bound the result.
void TKitForm::ResizeOuter(int Width, int Height) {
  QWidget* w = FrameWidget();
  if (!w) return;
  const Size extra = FrameExtra();
  w->resize(std::max(0, Width - extra.width), std::max(0, Height - extra.height));
}

// Before the first show the window's code may still size it; the limits
// are put on the window when it is shown.
void TKitForm::LimitsChanged() {
  const QWidget* w = FrameWidget();
  if (FEnabled && Hooked() && w && w->isVisible()) ApplyLimits();
}

void TKitForm::ApplyLimits() {
  QWidget* w = FrameWidget();
  if (!w) return;
  TKitMinMaxInfo info;
  // Starts from Qt's own "no maximum", so a maximum that neither the limits nor a handler sets
  // leaves the window unbounded.
  info.MaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  GetMinMaxInfo(info);
  const Size extra = FrameExtra();
  auto limits = [&](int minOuter, int maxOuter, int current, int frame, int& lo, int& hi) {
    if (minOuter > 0 && minOuter == maxOuter) {
      // Cannot be resized: keep the size the window's code gave it.
      lo = hi = current;
      return;
    }
    // Limits are outer sizes but Qt wants them without the frame: 400..800 with 16 of frame
    // becomes 384..784. The upper bound is never let below the lower one.
    lo = minOuter > 0 ? std::max(0, minOuter - frame) : 0;
    hi = maxOuter > 0 && maxOuter < QWIDGETSIZE_MAX ? std::max(lo, maxOuter - frame) : QWIDGETSIZE_MAX;
  };
  int minW = 0, maxW = 0, minH = 0, maxH = 0;
  limits(info.MinTrackSize.x, info.MaxTrackSize.x, w->width(), extra.width, minW, maxW);
  limits(info.MinTrackSize.y, info.MaxTrackSize.y, w->height(), extra.height, minH, maxH);
  // Qt resizes a window that lies outside new bounds, so these calls can change its size at once.
  w->setMinimumSize(minW, minH);
  w->setMaximumSize(maxW, maxH);
}

// ---- Messages

void TKitForm::WndProc(TKitMessage& Message) {
  // While disabled everything goes straight to the base class. On WM_DESTROY the state is stored
  // before the base class handles the message.
  if (!FEnabled || Message.Msg == WM_DESTROY) {
    if (Message.Msg == WM_DESTROY) OwnerFormDestroy();
    TKitWndProcComponent::WndProc(Message);
    return;
  }
  // The form's own messages arrive as plain events: take their parameters,
  // and hand the result back to the sender.
  KitMessageEvent* own = nullptr;
  const int type = Message.Event ? static_cast<int>(Message.Event->type()) : 0;
  if (type >= CM_KITFORMDISPLAYCHANGE && type <= CM_KITFORMEXITSIZEMOVE) {
    // The cast rests on the event type alone, so whoever posts a type in this range must use a
    // KitMessageEvent.
    own = static_cast<KitMessageEvent*>(Message.Event);
    Message.Msg = static_cast<unsigned>(own->Msg());
    Message.WParam = own->WParam;
    Message.LParam = own->LParam;
  }
  bool pass = true;
  switch (static_cast<int>(Message.Msg)) {
    case CM_KITFORMDISPLAYCHANGE:
      // Undoes the packing of the sender: width in the low 16 bits, height in the next 16.
      DisplayChanged(static_cast<int>(Message.LParam & 0xFFFF),
                     static_cast<int>((Message.LParam >> 16) & 0xFFFF), static_cast<int>(Message.WParam));
      break;
    case CM_KITFORMPOWER:
      if (Message.WParam == 1) {
        bool cancel = false;
        platform::Fire(OnAPMSuspendRequest, *this, cancel);
        // A handler that sets cancel refuses the suspend request; the sender sees this as a result
        // of -1.
        if (cancel) Message.Result = -1;
      } else if (Message.WParam == 2) {
        platform::Fire(OnAPMResume, *this);
      } else if (Message.WParam == 3) {
        platform::Fire(OnAPMCriticalResume, *this);
      }
      break;
    case CM_KITFORMTIMECHANGE:
      platform::Fire(OnTimeChange, *this);
      break;
    case CM_KITFORMSPOOLERSTATUS:
      platform::Fire(OnSpoolerStatus, *this, static_cast<int>(Message.WParam));
      break;
    case CM_KITFORMCOMPACTING:
      platform::Fire(OnCompacting, *this, static_cast<int>(Message.WParam));
      break;
    case CM_KITFORMDEVMODECHANGE:
    case CM_KITFORMINICHANGE: {
      // LParam carries a pointer that must stay valid during the call. The text is copied for the
      // handlers, and a null pointer gives them an empty one.
      const auto* text = reinterpret_cast<const char*>(Message.LParam);
      const std::string s = text ? text : "";
      platform::Fire(Message.Msg == CM_KITFORMINICHANGE ? OnIniChange : OnDevModeChange, *this, s);
      break;
    }
    case CM_KITFORMPAINTICON:
      platform::Fire(OnPaintIcon, *this);
      break;
    case CM_KITFORMEXITSIZEMOVE:
      // Snaps at the end of a user's move whatever AfterMove says; that setting only decides
      // whether HandleQtEvent also snaps during the move.
      if (FAutoDock.Enabled()) SnapToScreen();
      break;
    default:
      if (Message.Event && Message.Msg >= kKitQtEventBase) pass = HandleQtEvent(Message.Event);
      break;
  }
  if (own) own->Result = Message.Result;
  if (pass) CallPrevious(Message);
}

void TKitForm::DisplayChanged(int Width, int Height, int Depth) {
  // The new size must be in place before the limits are derived from it. The event comes last, so
  // its handlers already see the new effective values.
  FScreen = {Width, Height};
  SetRunTimeValues();
  LimitsChanged();
  platform::Fire(OnDisplayChange, *this, static_cast<std::uint16_t>(Width),
                 static_cast<std::uint16_t>(Height), static_cast<std::uint16_t>(Depth));
}

// Returns false when the event is taken and must not reach the form.
bool TKitForm::HandleQtEvent(QEvent* e) {
  QWidget* form = GetOwnerForm();
  switch (e->type()) {
    case QEvent::Show:
      // Restoring comes before the opening effect, so the effect runs on the window in its
      // restored place. The snapshot then records the result.
      OwnerFormShow();
      if (FEffect == TKitDlgEffect::deExplode) KitExplodeForm(form);
      if (FEffect == TKitDlgEffect::deExplodeExt) KitExplodeForm2(form);
      RememberPlacement();
      break;
    case QEvent::Move: {
      const auto* m = static_cast<QMoveEvent*>(e);
      QWidget* frame = FrameWidget();
      // Skips a sub-window's form, whose position is relative to the sub-window rather than the
      // screen.
      if (frame && frame == form && FAutoDock.Enabled() && !FAutoDock.AfterMove()) {
        // The window system reports a move after it happened: snap from there.
        const Point proposed{m->pos().x(), m->pos().y()};
        const Point snapped = FAutoDock.Snap(proposed, OuterSize(), FScreen);
        bool cancel = false;
        // Handlers receive the snapped position by value: they can veto the move, which returns
        // the form to its old place, but cannot choose another one.
        platform::Fire(OnMoving, *this, snapped.x, snapped.y, cancel);
        if (cancel)
          form->move(m->oldPos());
        else if (!(snapped == proposed))
          form->move(snapped.x, snapped.y);
      }
      platform::Fire(OnMove, *this);
      RememberPlacement();
      break;
    }
    case QEvent::Resize: {
      const auto* r = static_cast<QResizeEvent*>(e);
      // Tells handlers the window state along with the size: 1 minimized, 2 maximized, 0
      // otherwise.
      const std::uint16_t kind = form && form->isMinimized() ? 1 : form && form->isMaximized() ? 2 : 0;
      platform::Fire(OnSize, *this, static_cast<std::uint16_t>(r->size().width()),
                     static_cast<std::uint16_t>(r->size().height()), kind);
      RememberPlacement();
      break;
    }
    // Colour and font are part of the snapshot, so their changes refresh it just as a move does.
    case QEvent::WindowStateChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
      RememberPlacement();
      break;
    case QEvent::ApplicationPaletteChange:
      platform::Fire(OnSysColorChange, *this);
      break;
    case QEvent::ApplicationFontChange:
      platform::Fire(OnFontChange, *this);
      break;
    case QEvent::DragEnter: {
      auto* d = static_cast<QDragEnterEvent*>(e);
      // Qt delivers a drop only where the drag was accepted on entry, so this must say yes first.
      // Without a handler or URLs the form gets the event and may treat it itself.
      if (FAcceptFiles && OnFMDragDrop && d->mimeData()->hasUrls()) {
        d->acceptProposedAction();
        return false;
      }
      break;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      // Checked again because the setting or the handler may have changed since the drag entered.
      if (!FAcceptFiles || !OnFMDragDrop || !d->mimeData()->hasUrls()) break;
      std::vector<std::string> names;
      const QList<QUrl> urls = d->mimeData()->urls();
      for (const QUrl& url : urls)
        if (url.isLocalFile()) names.push_back(Cased(url.toLocalFile().toStdString(), FCharCase));
      const QPoint p = d->position().toPoint();
      OnFMDragDrop(*this, static_cast<int>(urls.size()), p.x(), p.y(), names);
      d->acceptProposedAction();
      return false;
    }
    default:
      break;
  }
  return true;
}

void TKitForm::SnapToScreen() {
  QWidget* frame = FrameWidget();
  if (!frame) return;
  // Uses the frame's position together with the outer size, so the visible border, not the client
  // area, meets the screen edge.
  const Point snapped = FAutoDock.Snap({frame->x(), frame->y()}, OuterSize(), FScreen);
  frame->move(snapped.x, snapped.y);
}

// ---- Showing and closing

void TKitForm::OwnerFormShow() {
  if (IsDesigning() || !FEnabled) return;
  // Without foRestoreOnce the stored state is read again each time the form is shown.
  if (!(FOptions.Has(TKitFormOption::foRestoreOnce) && FRestored)) {
    ReadData();
    FRestored = true;
    QWidget* form = GetOwnerForm();
    QWidget* frame = FrameWidget();
    if (form && frame) {
      // ReadData may just have maximized the window. In that case the maximized place and size
      // apply; an unset value keeps what the window has.
      if (frame->isMaximized()) {
        if (FMaximized.X > 0 || FMaximized.Y > 0)
          frame->move(FMaximized.X > 0 ? FMaximized.X : frame->x(),
                      FMaximized.Y > 0 ? FMaximized.Y : frame->y());
        if (FMaximized.Width > 0 || FMaximized.Height > 0) {
          const Size outer = OuterSize();
          ResizeOuter(FMaximized.Width > 0 ? FMaximized.Width : outer.width,
                      FMaximized.Height > 0 ? FMaximized.Height : outer.height);
        }
      } else if (!frame->isMinimized()) {
        const Size outer = OuterSize();
        int w = outer.width, h = outer.height;
        const TrackInfo& t = FTrackInfo;
        // A dimension that cannot be resized keeps its client size (see the header).
        const bool fixedW = t.MinWidth > 0 && t.MinWidth == t.MaxWidth;
        const bool fixedH = t.MinHeight > 0 && t.MinHeight == t.MaxHeight;
        // The minimum is applied after the maximum. With limits 400..1200 a restored width of 1500
        // becomes 1200 and one of 300 becomes 400.
        if (!fixedW) {
          if (t.MaxWidth > 0 && w > t.MaxWidth) w = t.MaxWidth;
          if (t.MinWidth > 0 && w < t.MinWidth) w = t.MinWidth;
        }
        if (!fixedH) {
          if (t.MaxHeight > 0 && h > t.MaxHeight) h = t.MaxHeight;
          if (t.MinHeight > 0 && h < t.MinHeight) h = t.MinHeight;
        }
        if (w != outer.width || h != outer.height) {
          // Bounds left by an earlier ApplyLimits would restrict the resize, so they are lifted
          // first; the call at the end of this method puts them back.
          frame->setMinimumSize(0, 0);
          frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
          ResizeOuter(w, h);
        }
      }
    }
    if (FOptions.Has(TKitFormOption::foTryAdaptRes)) AdaptResolution();
  }
  // Runs even when the restore was skipped. It has to come after the restore, because a fixed
  // dimension is frozen at the size the window has at this moment.
  ApplyLimits();
}

// Writes once, and only if a snapshot was taken, so a component that never had a hooked window
// does not overwrite the stored entry. It uses the snapshot rather than the window.
void TKitForm::OwnerFormDestroy() {
  if (FWritten || !FEnabled || IsDesigning() || !FHaveLast) return;
  FWritten = true;
  WriteStored();
}

void TKitForm::AdaptResolution() {
  // Qt scales windows and their contents to the screen itself, so a form
  // never needs its controls moved here; the adaptation only counts as done.
  FInternal = true;
}

// ---- Storing and restoring

TKitIniCtrl* TKitForm::Store() {
  switch (FIniUse) {
    case TKitIniUse::ioUseLink:
      if (!FIniLink)
        if (QObject* owner = Owner())
          for (QObject* child : owner->children())
            if (auto* ini = qobject_cast<TKitIniCtrl*>(child)) {
              FIniLink = ini;
              break;
            }
      return FIniLink.data();
    case TKitIniUse::ioUseGlobal:
      return &KitApplication().Ini();
    default:
      return nullptr;
  }
}

TKitWindowPlacement TKitForm::CurrentPlacement() const {
  TKitWindowPlacement p;
  const QWidget* frame = FrameWidget();
  if (!frame) return p;
  // For a maximized or minimized top-level window this is the rectangle it returns to, so the
  // stored size is not that of the full screen. An invalid rectangle is replaced by the current
  // geometry.
  const QRect r = frame->isWindow() ? frame->normalGeometry() : frame->geometry();
  const QRect g = r.isValid() ? r : frame->geometry();
  p.NormalPosition = Rect::fromSize(g.x(), g.y(), g.width(), g.height());
  if (!frame->isVisible() && !frame->isMinimized() && !frame->isMaximized())
    p.ShowCmd = KIT_SW_SHOWNORMAL;
  else if (frame->isMinimized())
    p.ShowCmd = KIT_SW_SHOWMINIMIZED;
  else if (frame->isMaximized())
    p.ShowCmd = KIT_SW_SHOWMAXIMIZED;
  return p;
}

// Leaves the snapshot alone once the window is unhooked, so the last good values survive until
// they are stored.
void TKitForm::RememberPlacement() {
  const QWidget* form = GetOwnerForm();
  if (!form || !Hooked()) return;
  FLastPlacement = CurrentPlacement();
  FLastColor = KitColorToString(FromQColor(form->palette().color(QPalette::Window)));
  FLastFont = KitFontToString(FromQFont(form->font(), form->palette().color(QPalette::WindowText)));
  FHaveLast = true;
}

// Reads the live window while it is hooked and falls back to the snapshot afterwards.
std::string TKitForm::GetIniString() const {
  return KitPlacementToString(Hooked() ? CurrentPlacement() : FLastPlacement);
}

// Sets the normal rectangle before the window state. Both setGeometry and the geometry read in
// CurrentPlacement leave out the frame, so repeated saving and restoring does not make the window
// drift.
void TKitForm::ApplyPlacement(const TKitWindowPlacement& P, bool StateOnly) {
  QWidget* frame = FrameWidget();
  if (!frame) return;
  if (!StateOnly) {
    const Rect& r = P.NormalPosition;
    frame->setGeometry(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
  }
  // A hidden show command leaves the window as it is being shown.
  if (!FIniOptions.Has(TKitFormIniSaveOption::soState) || P.ShowCmd == KIT_SW_HIDE) return;
  // Clears only the minimized and maximized bits, so other states such as full screen are kept.
  // Any other show command therefore means normal.
  Qt::WindowStates s = frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (P.ShowCmd == KIT_SW_SHOWMAXIMIZED) s |= Qt::WindowMaximized;
  if (P.ShowCmd == KIT_SW_SHOWMINIMIZED || P.ShowCmd == KIT_SW_MINIMIZE) s |= Qt::WindowMinimized;
  frame->setWindowState(s);
}

void TKitForm::SetIniString(const std::string& Text) {
  using enum TKitFormIniSaveOption;
  const bool pos = FIniOptions.Has(soPos), size = FIniOptions.Has(soSize), state = FIniOptions.Has(soState);
  if (!pos && !size && !state) return;
  TKitWindowPlacement stored;
  if (!KitPlacementFromString(Text, stored)) {
    // With no usable entry the window can be centred instead; handlers are told afterwards and may
    // still place it themselves.
    if (FOptions.Has(TKitFormOption::foAutoCenter)) KitCenterForm(FrameWidget());
    platform::Fire(OnNoRestoreData, *this);
    return;
  }
  // Begins with the window as it is and overlays only the parts chosen in the save options.
  TKitWindowPlacement p = CurrentPlacement();
  if (state) {
    p.Flags = stored.Flags;
    // Without foAutoShow the stored command is replaced by hide, which ApplyPlacement takes as
    // "leave the state alone".
    p.ShowCmd = FOptions.Has(TKitFormOption::foAutoShow) ? stored.ShowCmd : KIT_SW_HIDE;
  }
  // Must be a copy: p's edges change below, while the old width, height and corner are still
  // needed.
  const Rect cur = p.NormalPosition;
  const Rect& s = stored.NormalPosition;
  // With the window at 0,0..400,300 and a stored 100,50..900,650, position alone gives
  // 100,50..500,350, size alone gives 0,0..800,600, and both give the stored rectangle.
  if (pos) {
    p.NormalPosition.left = s.left;
    p.NormalPosition.top = s.top;
    if (!size) {
      p.NormalPosition.right = s.left + cur.width();
      p.NormalPosition.bottom = s.top + cur.height();
    }
  }
  if (size) {
    if (pos) {
      p.NormalPosition.right = s.right;
      p.NormalPosition.bottom = s.bottom;
    } else {
      p.NormalPosition.right = cur.left + s.width();
      p.NormalPosition.bottom = cur.top + s.height();
    }
  }
  // The entry may come from a larger screen, so the result is brought back inside the right and
  // bottom edges of the current one.
  p.NormalPosition = KitKeepOnScreen(p.NormalPosition, FScreen);
  ApplyPlacement(p, !pos && !size);
}

// Uses three entries in one section: the key itself for the placement, and the key with "Color" or
// "Font" added, such as "MainFormColor". Does nothing without a store or a form.
void TKitForm::ReadData() {
  TKitIniCtrl* ini = Store();
  QWidget* form = GetOwnerForm();
  if (!ini || !form) return;
  SetIniString(ini->ReadString(FSection, FKey, ""));
  if (FIniOptions.Has(TKitFormIniSaveOption::soColor)) {
    const std::string c = ini->ReadString(FSection, FKey + "Color", "");
    if (!c.empty()) {
      try {
        // Changes one role in a copy of the form's palette, so its other colours stay.
        QPalette pal = form->palette();
        pal.setColor(QPalette::Window, platform::ToQColor(KitStringToColor(c)));
        form->setPalette(pal);
      } catch (const EConvertError&) {
        // An unreadable colour keeps the form's own.
      }
    }
  }
  if (FIniOptions.Has(TKitFormIniSaveOption::soFont)) {
    const std::string f = ini->ReadString(FSection, FKey + "Font", "");
    if (!f.empty()) {
      // Hands KitStringToFont the form's present font to change, rather than a blank one.
      platform::Font font = FromQFont(form->font(), form->palette().color(QPalette::WindowText));
      KitStringToFont(f, font);
      form->setFont(font.toQFont());
    }
  }
}

// Refreshes the snapshot only while the window is hooked and not being destroyed; otherwise what
// was seen last is written.
void TKitForm::WriteData() {
  if (Hooked() && !FDestroying) RememberPlacement();
  WriteStored();
}

// The placement is written whatever the save options are. Colour and font entries are deleted when
// their option is off, so an old value cannot come back if the option is turned on later.
void TKitForm::WriteStored() {
  TKitIniCtrl* ini = Store();
  if (!ini) return;
  ini->WriteString(FSection, FKey, KitPlacementToString(FLastPlacement));
  if (FIniOptions.Has(TKitFormIniSaveOption::soColor))
    ini->WriteString(FSection, FKey + "Color", FLastColor);
  else
    ini->DeleteKey(FSection, FKey + "Color");
  if (FIniOptions.Has(TKitFormIniSaveOption::soFont))
    ini->WriteString(FSection, FKey + "Font", FLastFont);
  else
    ini->DeleteKey(FSection, FKey + "Font");
}

// The form is the component's QObject parent and deletes it, so the returned pointer must not
// outlive the form. The store setting stays at ioNone, so nothing is saved or restored until the
// caller selects a store with SetIniUse.
TKitForm* KitPlaceFormExtension(QWidget& Form, const std::string& IniKey, const TKitFormLimits& Limits) {
  auto* ext = new TKitForm(&Form);
  ext->BeginLoading();
  ext->SetIniKey(IniKey);
  // Minimums go in before maximums, so in a contradictory pair the minimum wins: 500 with a
  // maximum of 400 leaves the maximum unset.
  ext->SetTrackMinWidth(Limits.TrackMinWidth);
  ext->SetTrackMinHeight(Limits.TrackMinHeight);
  ext->SetTrackMaxWidth(Limits.TrackMaxWidth);
  ext->SetTrackMaxHeight(Limits.TrackMaxHeight);
  ext->SetMaximizedWidth(Limits.MaximizedWidth);
  ext->SetMaximizedHeight(Limits.MaximizedHeight);
  ext->SetMaximizedPosX(Limits.MaximizedPosX);
  ext->SetMaximizedPosY(Limits.MaximizedPosY);
  ext->EndLoading();
  return ext;
}

}  // namespace kit
