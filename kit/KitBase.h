#pragma once
// Foundation of the widget kit: the errors it raises, the base classes of its
// settings objects and non-visual components (change notification with an
// update lock), its private window messages, its fixed texts and the
// one-instance checks.

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/gui/Event.h"

class QWidget;

namespace kit {

// ---- Errors

// The general error of the kit.
class EKitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EOutOfResources : public EKitError {
 public:
  using EKitError::EKitError;
};
class EInvalidOperation : public EKitError {
 public:
  using EKitError::EKitError;
};
class EListError : public EKitError {
 public:
  using EKitError::EKitError;
};
class EConvertError : public EKitError {
 public:
  using EKitError::EKitError;
};
class EKitWrongPixelFormat : public EKitError {
 public:
  using EKitError::EKitError;
};

// The line break inside the kit's error texts.
inline constexpr const char* kKitCR = "\n";

// A second form extension, form fill or form shape on one form, or one whose
// owner is no form. Mode 0: invalid owner or second instance on a form;
// mode 1: a second instance in the program.
class KitEOneInstError : public EKitError {
 public:
  KitEOneInstError(const std::string& ClassName, int Mode);
  static std::string Text(const std::string& ClassName, int Mode);
};

// Raised by a dock button whose control already has one attached.
[[noreturn]] void KitRaiseDockError(const QObject& AttachedButton, const QObject& Control);

// Where errors go that must not leave a callback of the message loop (timer
// ticks): the installed handler, or a warning on the debug output.
using KitExceptionHandler = std::function<void(std::exception_ptr)>;
KitExceptionHandler SetKitExceptionHandler(KitExceptionHandler handler);
void KitHandleException(std::exception_ptr error);

// ---- Fixed texts

inline constexpr const char* KIT_DEFAULTFONT = "Arial";
inline constexpr const char* IDS_INTERNAL = "Internal";

// ---- Private window messages (custom event types with the same numbers)

inline constexpr int CM_KITREDOCK = 0xB066;                // 45158
inline constexpr int CM_KITTRANSPARENTCHANGED = 0xB0CD;    // 45261
inline constexpr int CM_KITBACKCHANGED = 0xB0CE;           // 45262
inline constexpr int CM_KITAFTERENTER = 0xB0CF;            // 45263
inline constexpr int CM_KITAFTEREXIT = 0xB0D0;             // 45264
inline constexpr int CM_KITBEVELCHANGED = 0xB0D1;          // 45265
inline constexpr int CM_KITDOCKQUERY = 0xB0D2;             // 45266
inline constexpr int CM_KITSCROLLBOXSCROLLEVENT = 0xB0D4;  // 45268

// One kit message as an event: its number is the event type.
class KitMessageEvent : public QEvent {
 public:
  KitMessageEvent(int Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
  int Msg() const { return static_cast<int>(type()); }
  std::intptr_t WParam;
  std::intptr_t LParam;
  std::intptr_t Result = 0;
};

bool IsKitMessage(const QEvent* event);
// Delivers the message at once and returns its result.
std::intptr_t KitSendMessage(QObject* target, int Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);
// Queues the message for the message loop.
void KitPostMessage(QObject* target, int Msg, std::intptr_t WParam = 0, std::intptr_t LParam = 0);

// ---- Base classes

// Base of the kit's settings objects: OnChange, raised by Change unless an
// update is in progress. The update lock is a flag, not a counter: a second
// BeginUpdate adds nothing and one EndUpdate releases it.
class TKitObject {
 public:
  TKitObject() = default;
  TKitObject(const TKitObject&) = delete;
  TKitObject& operator=(const TKitObject&) = delete;
  virtual ~TKitObject();

  void BeginUpdate() { FUpdate = 1; }
  void EndUpdate(bool Notify);
  bool Updating() const { return FUpdate != 0; }

  // The handler an object hands to the sub-objects it owns.
  virtual void GetChange(TKitObject& Sender);
  virtual void Change();
  // A one-line summary of the settings.
  virtual std::string GetSetStr() const { return {}; }
  // The class's name, as the assignment error names it.
  virtual std::string ClassName() const { return "TKitObject"; }
  // Copies the settings of Source. The base copies nothing: it raises
  // EKitError "Cannot assign a <Source's class> to a <this class>.".
  virtual void Assign(const TKitObject& Source);

  platform::Event<TKitObject&> OnChange;

 protected:
  std::uint8_t FUpdate = 0;
};

// Base of every kit component: a QObject whose parent is its owner, with the
// framework's loading and designing states.
class TKitComponent : public QObject {
  Q_OBJECT

 public:
  explicit TKitComponent(QObject* Owner = nullptr);
  ~TKitComponent() override;

  QObject* Owner() const { return parent(); }
  std::string Name() const { return objectName().toStdString(); }
  void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

  // While the component is being read from its form description.
  bool IsLoading() const { return FLoading; }
  // While the component sits in a form being designed (never at run time).
  bool IsDesigning() const { return FDesigning; }
  void SetDesigning(bool on) { FDesigning = on; }

  // The form-building code sets the component's properties between these
  // two calls; EndLoading runs Loaded.
  void BeginLoading() { FLoading = true; }
  void EndLoading();

 protected:
  virtual void Loaded() {}

 private:
  bool FLoading = false;
  bool FDesigning = false;
};

// Base of the kit's non-visual components.
class TKitCustomComponent : public TKitComponent {
  Q_OBJECT

 public:
  explicit TKitCustomComponent(QObject* Owner = nullptr);
  ~TKitCustomComponent() override;

  void BeginUpdate() { FUpdate = 1; }
  void EndUpdate(bool Notify);
  virtual void GetChange(TKitObject& Sender);
  virtual void Change();

  const std::string& About() const { return FAbout; }
  void SetAbout(const std::string& value) { FAbout = value; }

  platform::Event<TKitCustomComponent&> OnChange;

 protected:
  std::string FAbout;
  std::uint8_t FUpdate = 0;
};

// ---- One-instance checks

// A form in the kit's sense: a top-level widget or the widget of a
// multiple-document child window.
bool KitIsForm(const QObject* object);

// True (not allowed) when Owner is absent or no form (unless AllowDataModule
// and Owner is a plain object), or when Owner holds more than one component
// of Class; false when allowed or when no class is given.
bool KitCheckForSameClass(const QObject* Owner, const QMetaObject* Class, bool AllowDataModule);

}  // namespace kit

namespace kit {

// A set of the values of a small enumeration (at most 32 values).
template <class E>
class TKitSet {
 public:
  constexpr TKitSet() = default;
  constexpr TKitSet(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  constexpr bool Has(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr TKitSet& Include(E v) {
    bits_ |= Bit(v);
    return *this;
  }
  constexpr TKitSet& Exclude(E v) {
    bits_ &= ~Bit(v);
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  friend constexpr bool operator==(TKitSet a, TKitSet b) { return a.bits_ == b.bits_; }

 private:
  static constexpr std::uint32_t Bit(E v) { return std::uint32_t{1} << static_cast<unsigned>(v); }
  std::uint32_t bits_ = 0;
};

}  // namespace kit
