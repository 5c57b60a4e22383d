/*
 * Builds the kit's error texts, reports errors that have to stop at a callback, carries the
 * private messages as Qt events, notifies of changes and checks for one instance per form. Change
 * is where OnChange is fired: GetChange leads to it, and so does EndUpdate when asked to notify,
 * but it stays silent while FUpdate is 1. The installed error handler is one value shared by all
 * callers.
 */
#include "kit/KitBase.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QWidget>
#include <QtGlobal>
#include <utility>

namespace kit {

// ---- Errors

std::string KitEOneInstError::Text(const std::string& ClassName, int Mode) {
  if (Mode == 1) return ClassName + ":" + kKitCR + "Already one " + ClassName + " control in this project!";
  return ClassName + ":" + kKitCR + "Invalid owner (<>TForm) or second instance on a form";
}

KitEOneInstError::KitEOneInstError(const std::string& ClassName, int Mode)
    : EKitError(Text(ClassName, Mode)) {}

void KitRaiseDockError(const QObject& AttachedButton, const QObject& Control) {
  throw EKitError("Component " + AttachedButton.objectName().toStdString() + ":" + kKitCR +
                  "A TKitDockLabel- or Button component was already attached to the component: " +
                  Control.objectName().toStdString() + kKitCR +
                  "Only one KitDockXXXX per control is allowed.");
}

namespace {
KitExceptionHandler& Handler() {
  static KitExceptionHandler handler;
  return handler;
}
}  // namespace

KitExceptionHandler SetKitExceptionHandler(KitExceptionHandler handler) {
  // The previous handler is returned, so a caller can put it back later. An empty handler restores
  // the warning output.
  return std::exchange(Handler(), std::move(handler));
}

void KitHandleException(std::exception_ptr error) {
  if (Handler()) {
    Handler()(error);
    return;
  }
  // An exception_ptr can't be inspected directly; throwing it again lets the catch clauses sort it
  // by type.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
  } catch (...) {
    qWarning("unknown error");
  }
}

// ---- Messages

KitMessageEvent::KitMessageEvent(int Msg, std::intptr_t WParam_, std::intptr_t LParam_)
    : QEvent(static_cast<QEvent::Type>(Msg)), WParam(WParam_), LParam(LParam_) {}

bool IsKitMessage(const QEvent* event) {
  if (!event) return false;
  const int t = event->type();
  // The range test also accepts 0xB0D3, a number without a constant of its own.
  return t == CM_KITREDOCK || (t >= CM_KITTRANSPARENTCHANGED && t <= CM_KITSCROLLBOXSCROLLEVENT);
}

std::intptr_t KitSendMessage(QObject* target, int Msg, std::intptr_t WParam, std::intptr_t LParam) {
  if (!target) return 0;
  // sendEvent runs synchronously and takes no ownership, so the event can live on the stack and
  // Result can be read afterwards.
  KitMessageEvent e(Msg, WParam, LParam);
  QCoreApplication::sendEvent(target, &e);
  return e.Result;
}

void KitPostMessage(QObject* target, int Msg, std::intptr_t WParam, std::intptr_t LParam) {
  if (!target) return;
  // The Qt event queue owns and deletes a posted event, so it must come from the heap; its Result
  // never reaches the sender.
  QCoreApplication::postEvent(target, new KitMessageEvent(Msg, WParam, LParam));
}

// ---- TKitObject

TKitObject::~TKitObject() = default;

void TKitObject::EndUpdate(bool Notify) {
  // Cleared before Change, which would otherwise return without firing.
  FUpdate = 0;
  if (Notify) Change();
}

void TKitObject::Assign(const TKitObject& Source) {
  throw EKitError("Cannot assign a " + Source.ClassName() + " to a " + ClassName() + ".");
}

void TKitObject::GetChange(TKitObject&) {
  Change();
}

void TKitObject::Change() {
  if (FUpdate == 1) return;
  platform::Fire(OnChange, *this);
}

// ---- Components

TKitComponent::TKitComponent(QObject* Owner) : QObject(Owner) {}
TKitComponent::~TKitComponent() = default;

void TKitComponent::EndLoading() {
  // Cleared first, so that an override of Loaded sees IsLoading as false.
  FLoading = false;
  Loaded();
}

TKitCustomComponent::TKitCustomComponent(QObject* Owner) : TKitComponent(Owner) {}
TKitCustomComponent::~TKitCustomComponent() = default;

void TKitCustomComponent::EndUpdate(bool Notify) {
  FUpdate = 0;
  if (Notify) Change();
}

void TKitCustomComponent::GetChange(TKitObject&) {
  Change();
}

void TKitCustomComponent::Change() {
  if (FUpdate == 1) return;
  platform::Fire(OnChange, *this);
}

// ---- One-instance checks

bool KitIsForm(const QObject* object) {
  const auto* w = qobject_cast<const QWidget*>(object);
  if (!w) return false;
  return w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget()) != nullptr;
}

bool KitCheckForSameClass(const QObject* Owner, const QMetaObject* Class, bool AllowDataModule) {
  if (!Class) return false;
  if (!Owner) return true;
  // Any owner that isn't a widget counts as a data module here.
  const bool dataModule = qobject_cast<const QWidget*>(Owner) == nullptr;
  if (!KitIsForm(Owner) && !(AllowDataModule && dataModule)) return true;
  int count = 0;
  for (const QObject* child : Owner->children())
    if (child->metaObject()->inherits(Class)) ++count;
  // One match is allowed, which leaves room for the checked component itself once it is a child of
  // Owner. Only direct children count, derived classes included.
  return count > 1;
}

}  // namespace kit
