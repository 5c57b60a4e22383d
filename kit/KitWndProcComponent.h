#pragma once
// A non-visual component that takes over the message handling of its owner
// form (or, on a multiple-document main form, of the form's client area):
// every event of the hooked window passes through the virtual WndProc, which
// acts on what it cares about and passes the rest on.

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "kit/KitBase.h"

namespace kit {

// The window is being destroyed (sent when the hooked widget goes away).
inline constexpr unsigned WM_DESTROY = 2;
// Messages of other Qt events carry this base plus the event type.
inline constexpr unsigned kKitQtEventBase = 0x10000;

struct TKitMessage {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
  QEvent* Event = nullptr;  // the Qt event (none for WM_DESTROY)
  bool Passed = false;      // the message went on to the window's own handling
};

class TKitWndProcComponent : public TKitCustomComponent {
  Q_OBJECT

 public:
  explicit TKitWndProcComponent(QObject* Owner = nullptr);
  ~TKitWndProcComponent() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool DesignEnabled() const { return FDesignEnabled; }
  void SetDesignEnabled(bool Value);
  bool HandleApp() const { return FHandleApp; }
  void SetHandleApp(bool Value) { FHandleApp = Value; }
  bool HandleMDI() const { return FHandleMDI; }
  void SetHandleMDI(bool Value) { FHandleMDI = Value; }
  // 0 an ordinary form, 1 a multiple-document child, 2 a multiple-document main form.
  std::uint8_t MDIForm() const { return FMDIForm; }
  // The component is hooked into a window.
  bool Hooked() const { return !FWndProcOld.isNull(); }
  bool AppHooked() const { return FHooked; }
  bool Destroying() const { return FDestroying; }
  // The hooked window and the owner form.
  QWidget* WndHandle() const { return FWndProcOld.data(); }
  QWidget* WndOwner() const { return GetOwnerForm(); }

  QWidget* GetOwnerForm() const;
  // The window to hook: none without an owner; on a multiple-document main
  // form without HandleMDI its client area, otherwise the form itself.
  QWidget* GetOwnerHandle() const;

  virtual bool AppWndProc(TKitMessage& Message);
  virtual void Init();
  virtual void RestoreState() {}
  virtual void WndProc(TKitMessage& Message);
  virtual void DesignEnabledChanged();

  bool NewWndProc();
  bool RestoreWndProc();

  // The multiple-document kind of a form.
  static std::uint8_t MdiKindOf(const QWidget* form);

 protected:
  void Loaded() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Passes the message on to the window's own handling.
  static void CallPrevious(TKitMessage& Message) { Message.Passed = true; }

  bool FEnabled = true;
  bool FDesignEnabled = false;
  bool FHandleApp = false;
  bool FHooked = false;
  bool FSilent = false;
  std::uint8_t FMDIForm = 0;
  QPointer<QWidget> FWndProcOld;
  bool FDestroying = false;
  bool FHandleMDI = false;

 private:
  void HookedDestroyed();
  QMetaObject::Connection FDestroyedLink;
};

}  // namespace kit
