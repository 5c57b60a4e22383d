/*
 * Hooks a widget by installing the component as a Qt event filter and turns each filtered event
 * into a TKitMessage. Loaded and SetEnabled reach NewWndProc through Init; RestoreWndProc undoes
 * the hook and may also run when nothing is hooked. Events of the hooked widget go to WndProc,
 * those of the application object to AppWndProc. A widget event counts as consumed unless WndProc
 * marks it passed, so an override must call CallPrevious for whatever it does not handle itself.
 */
#include "kit/KitWndProcComponent.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kit {

namespace {
// The client area of a multiple-document main form: its central widget, or
// the area that central widget holds (beside a tool-button row, say).
QMdiArea* ClientArea(const QWidget* form) {
  const auto* main = qobject_cast<const QMainWindow*>(form);
  QWidget* central = main ? main->centralWidget() : nullptr;
  if (!central) return nullptr;
  if (auto* area = qobject_cast<QMdiArea*>(central)) return area;
  return central->findChild<QMdiArea*>();
}
}  // namespace

std::uint8_t TKitWndProcComponent::MdiKindOf(const QWidget* form) {
  if (!form) return 0;
  // The parent is tested first, so a form inside a subwindow is a child (1) even if it holds an
  // area of its own.
  if (qobject_cast<const QMdiSubWindow*>(form->parentWidget())) return 1;
  if (ClientArea(form)) return 2;
  return 0;
}

TKitWndProcComponent::TKitWndProcComponent(QObject* Owner) : TKitCustomComponent(Owner) {
  // The kind is determined here, at construction, so the form should already have its central
  // widget or its subwindow parent.
  if (KitIsForm(Owner)) FMDIForm = MdiKindOf(qobject_cast<QWidget*>(Owner));
}

TKitWndProcComponent::~TKitWndProcComponent() {
  RestoreWndProc();
}

void TKitWndProcComponent::Loaded() {
  TKitCustomComponent::Loaded();
  if (!(IsDesigning() && !FDesignEnabled)) Init();
}

void TKitWndProcComponent::Init() {
  if (FEnabled && !Hooked()) NewWndProc();
}

void TKitWndProcComponent::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (IsDesigning()) return;
  // Disabling leaves the hook in place and only calls RestoreState, which is empty in this class;
  // Init then finds the component still hooked when it is enabled again.
  if (Value)
    Init();
  else
    RestoreState();
}

void TKitWndProcComponent::SetDesignEnabled(bool Value) {
  if (Value == FDesignEnabled) return;
  FDesignEnabled = Value;
  DesignEnabledChanged();
}

void TKitWndProcComponent::DesignEnabledChanged() {
  if (IsDesigning() && !FDesignEnabled) RestoreWndProc();
}

QWidget* TKitWndProcComponent::GetOwnerForm() const {
  return qobject_cast<QWidget*>(Owner());
}

QWidget* TKitWndProcComponent::GetOwnerHandle() const {
  QWidget* form = GetOwnerForm();
  if (!form) return nullptr;
  if (FMDIForm == 2 && !FHandleMDI) {
    QMdiArea* area = ClientArea(form);
    // A QMdiArea is a scroll area, whose mouse and paint events arrive at its viewport. Without an
    // area the result is null and NewWndProc returns false.
    return area ? area->viewport() : nullptr;
  }
  return form;
}

bool TKitWndProcComponent::NewWndProc() {
  QWidget* handle = GetOwnerHandle();
  if (!handle || Hooked() || (IsDesigning() && !FDesignEnabled)) return false;
  try {
    // A flag left from an earlier window's end would make WndProc drop all messages of the new
    // one.
    FDestroying = false;
    if (FHandleApp && QCoreApplication::instance()) {
      QCoreApplication::instance()->installEventFilter(this);
      FHooked = true;
    }
    FWndProcOld = handle;
    handle->installEventFilter(this);
    FDestroyedLink = connect(handle, &QObject::destroyed, this, [this] { HookedDestroyed(); });
    return true;
  } catch (...) {
    RestoreWndProc();
    return false;
  }
}

bool TKitWndProcComponent::RestoreWndProc() {
  // Cut first, so that the old widget's later end cannot send WM_DESTROY to a component that is
  // unhooked or hooked elsewhere.
  if (FDestroyedLink) disconnect(FDestroyedLink);
  FDestroyedLink = {};
  if (QWidget* w = FWndProcOld.data()) w->removeEventFilter(this);
  FWndProcOld.clear();
  if (FHooked && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  FHooked = false;
  FSilent = false;
  FDestroying = false;
  return true;
}

void TKitWndProcComponent::HookedDestroyed() {
  // This message goes straight to WndProc, not through eventFilter, so its Passed and Result are
  // not read afterwards.
  TKitMessage m;
  m.Msg = WM_DESTROY;
  WndProc(m);
}

void TKitWndProcComponent::WndProc(TKitMessage& Message) {
  if (FDestroying) return;  // dropped
  if (Message.Msg == WM_DESTROY) {
    FDestroying = true;
    // A child form unhooks at once, and RestoreWndProc clears FDestroying again. For the other
    // kinds the flag stays set until the next NewWndProc or RestoreWndProc.
    if (FMDIForm == 1) {
      RestoreWndProc();
      return;
    }
  }
  CallPrevious(Message);
}

bool TKitWndProcComponent::AppWndProc(TKitMessage&) {
  // Not handled: the application's own handling goes on.
  return false;
}

bool TKitWndProcComponent::eventFilter(QObject* watched, QEvent* event) {
  const bool app = FHooked && watched == QCoreApplication::instance();
  if (!app && watched != FWndProcOld.data()) return TKitCustomComponent::eventFilter(watched, event);
  TKitMessage m;
  m.Event = event;
  auto* kitMessage = IsKitMessage(event) ? static_cast<KitMessageEvent*>(event) : nullptr;
  if (kitMessage) {
    m.Msg = static_cast<unsigned>(kitMessage->Msg());
    m.WParam = kitMessage->WParam;
    m.LParam = kitMessage->LParam;
    m.Result = kitMessage->Result;
  } else {
    // The base keeps Qt's event numbers apart from message numbers: QEvent::MouseButtonPress is 2,
    // the same as WM_DESTROY, and becomes 0x10002 here.
    m.Msg = kKitQtEventBase + static_cast<unsigned>(event->type());
  }
  if (app) return AppWndProc(m);
  WndProc(m);
  // Copied back so that the sender of the kit message can read the answer from its event.
  if (kitMessage) kitMessage->Result = m.Result;
  return !m.Passed;
}

}  // namespace kit
