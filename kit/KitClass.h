#pragma once
// The kit's application object KitApplication with its one multiplexed
// timer pool, and the pool itself: many logical timers served by one
// periodic timer at the pool's MinInterval.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitIniCtrl.h"
#include "kit/KitSys.h"
#include "platform/gui/Bitmap.h"

namespace kit {

enum class TKitApplicationOption {
  aoAutoRealizePalette,
  aoMouseCtrlActive,
  aoLogAlwaysClear,
  aoLogException,
  aoLogHeader,
  aoLogNr,
  aoLogTime,
  aoLogDate
};
using TKitApplicationOptions = TKitSet<TKitApplicationOption>;
enum class TKitEditMode { emInsert, emShift, emCtrl, emAlt, emCaps, emNum, emScroll };
using TKitEditModes = TKitSet<TKitEditMode>;
enum class TKitLogAction { laNone, laClearLog, laBackupLog };

enum class TKitDlgPosition {
  bpCustom,
  bpTopLeft,
  bpTopCenter,
  bpTopRight,
  bpCenterLeft,
  bpCenter,
  bpCenterRight,
  bpBottomLeft,
  bpBottomCenter,
  bpBottomRight
};
enum class TKitDlgPosRel { brScreen, brScreenWorkArea, brMainForm, brActiveWindow };

class TKitTimerPool;

// Callbacks of the pool: an item's own (Sender = the pool) and the pool's
// OnTimer for items without one.
using TKitTimerProc = std::function<void(TKitTimerPool& Sender)>;
using TKitPoolTimerEvent = std::function<void(TKitTimerPool& Sender, std::uint16_t Ident, int Counter)>;

// One logical timer of a pool.
class TKitTimerItem {
 public:
  // Both the pool and its list are required.
  TKitTimerItem(TKitTimerPool* Owner, std::vector<std::unique_ptr<TKitTimerItem>>* List, std::uint16_t Ident);
  TKitTimerItem(const TKitTimerItem&) = delete;
  TKitTimerItem& operator=(const TKitTimerItem&) = delete;
  ~TKitTimerItem();

  // The number of firings after which the item disables itself (-1: none).
  int CallCount() const { return FCallCount; }
  void SetCallCount(int v) { FCallCount = v; }
  int Counter() const { return FCounter; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  std::uint16_t Ident() const { return FIdent; }
  std::uint16_t Interval() const { return FInterval; }
  void SetInterval(std::uint16_t Value);
  // The interval in ticks of the pool.
  int HitValue() const { return FInternal; }
  TKitTimerProc& OnTimer() { return FOnTimer; }

  // One firing.
  void Timer();

 private:
  int FCallCount = -1;
  int FCounter = 0;
  bool FEnabled = true;
  std::uint16_t FIdent;
  std::uint16_t FInterval = 1000;
  int FInternal = 0;
  std::vector<std::unique_ptr<TKitTimerItem>>* FList;
  TKitTimerPool* FOwner;
  TKitTimerProc FOnTimer;
};

class TKitTimerPool : public TKitCustomComponent {
  Q_OBJECT

 public:
  explicit TKitTimerPool(QObject* Owner = nullptr);
  // The pool made by code, with its MinInterval.
  static std::unique_ptr<TKitTimerPool> CreateRunTime(QObject* Owner, std::uint16_t MinInterval);
  ~TKitTimerPool() override;

  // Adds an item; the result is its index. Raises for an ident already in
  // the pool and for an interval that is not a positive multiple of
  // MinInterval; "Not enough timers available" when the periodic timer
  // cannot be started (the item then stays).
  int AddTimer(std::uint16_t Ident, std::uint16_t Interval, TKitTimerProc OnTimer);
  void RemoveTimer(std::uint16_t Ident);
  void ClearTimers();
  int IndexOf(std::uint16_t Ident) const;
  TKitTimerItem* GetTimer(std::uint16_t Ident) const;
  TKitTimerItem* Timer(std::uint16_t Ident) const { return GetTimer(Ident); }
  int GetActiveTimers() const;
  int ActiveTimers() const { return GetActiveTimers(); }
  int Count() const { return static_cast<int>(FList.size()); }
  bool HasTimerProc() const { return static_cast<bool>(FOnTimerEvent); }

  std::uint16_t MinInterval() const { return FInterval; }
  // Taken only while the pool is being read from its form description or
  // designed; ignored at run time.
  void SetMinInterval(std::uint16_t Value);

  TKitPoolTimerEvent& OnTimer() { return FOnTimerEvent; }

  // The periodic timer runs.
  bool Active() const { return FActive; }
  int TickCounter() const { return FPCounter; }
  // One tick of the periodic timer (what the timer's event runs).
  void handleTick();

  void UpdateMainTimer(bool Active);

 protected:
  void timerEvent(QTimerEvent* event) override;
  // Starts / stops the periodic timer; 0 when the system refuses one.
  virtual int StartWindowTimer(int ms);
  virtual void StopWindowTimer(int id);

 private:
  friend class TKitTimerItem;
  void HandleTimers();

  bool FActive = false;
  bool FFLag = false;
  int FTimerId = 0;  // the periodic timer (0: none)
  int FPCounter = 0;
  std::uint16_t FInterval = 1000;
  std::vector<std::unique_ptr<TKitTimerItem>> FList;
  std::uint8_t FUpdate = 0;  // set while an item is being removed (hides the update lock)
  TKitPoolTimerEvent FOnTimerEvent;
};

// The application-wide object of the kit.
class TKitApplication : public TKitComponent {
  Q_OBJECT

 public:
  static constexpr std::uint16_t kTimerIdentBase = 0xFD00;
  static constexpr int kTimerSlots = 250;

  explicit TKitApplication(QObject* Owner = nullptr);
  ~TKitApplication() override;

  // Application timers: the ident is FD00h + the lowest free slot (1..250);
  // 0 when every slot is taken.
  std::uint16_t AddTimer(std::uint16_t Interval, TKitTimerProc OnTimer);
  void RemoveTimer(std::uint16_t Ident);
  TKitTimerItem* GetTimer(std::uint16_t Ident) const;
  int GetTimerIdent() const;

  TKitEditModes EditMode() const { return FEditMode; }
  void SetEditMode(TKitEditModes Value);
  platform::Event<TKitApplication&> OnEditModeChange;

  // The shared 8 x 8 half-tone pattern: white, with Color where x + y is odd.
  platform::Bitmap& GetBrushBitmap(platform::Colour Color);

  std::string GetDefaultRegPath() const;
  void SetLogName(const std::string& Name);
  const std::string& LogName() const { return FLogName; }

  TKitIniCtrl& Ini() { return *FIniCtrl; }
  TKitTimerPool& Timer() { return *FTimerPool; }
  bool IsPrevRunning() const { return FIsPrevRunning; }
  std::uint8_t DlgEffectDelay() const { return FEffectDelay; }
  const std::string& Company() const { return FCompany; }
  void SetCompany(const std::string& v) { FCompany = v; }
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& v) { FVersion = v; }
  const std::string& Mask() const { return FMask; }
  TKitApplicationOptions Options() const { return FOptions; }
  void SetOptions(TKitApplicationOptions v) { FOptions = v; }
  TKitPathPrefix LogPrefix() const { return FLogPrefix; }
  void SetLogPrefix(TKitPathPrefix v) { FLogPrefix = v; }
  int LogMaxSize() const { return FLogMaxSize; }
  void SetLogMaxSize(int v) { FLogMaxSize = v; }
  TKitLogAction LogAction() const { return FlogAction; }
  void SetLogAction(TKitLogAction v) { FlogAction = v; }
  std::int64_t TimerFrequency() const { return FTimerFrequency; }

  platform::Event<TKitApplication&> OnMaxLogSize;
  platform::Event<TKitApplication&> OnHeaderWrite;
  platform::Event<TKitApplication&> OnException;

 private:
  std::string FMask = "#tdl";
  std::string FCompany;
  std::string FVersion;
  TKitApplicationOptions FOptions{TKitApplicationOption::aoMouseCtrlActive,
                                  TKitApplicationOption::aoLogAlwaysClear, TKitApplicationOption::aoLogHeader,
                                  TKitApplicationOption::aoLogNr};
  std::unique_ptr<TKitIniCtrl> FIniCtrl;
  TKitEditModes FEditMode{TKitEditMode::emInsert};
  std::uint8_t FEffectDelay = 3;
  std::unique_ptr<platform::Bitmap> FMonoPattern;
  std::unique_ptr<platform::Bitmap> FPatternBitmap;
  platform::Colour FLastColor = platform::colors::None;
  std::unique_ptr<TKitTimerPool> FTimerPool;
  TKitPathPrefix FLogPrefix = TKitPathPrefix::ppProgram;
  std::string FLogName;
  int FLogMaxSize = -1;
  std::uint8_t FUpdate = 0;
  int FCounter = 0;
  TKitLogAction FlogAction = TKitLogAction::laNone;
  int FStartTime = 0;
  int FEndTime = 0;
  bool FRunning = false;
  std::int64_t FTimerFrequency = 0;
  bool FIsPrevRunning = false;
  // The timer slots 1..250 (index 0 unused).
  std::array<bool, kTimerSlots + 1> FSlots{};
};

// The kit's application object, made on first use (after the program's
// QApplication) and freed by KitFinalization.
TKitApplication& KitApplication();
void KitFinalization();

// The kit's cursor, installed as cursor number -255 by the application object.
inline constexpr int crKitCursor = -255;

}  // namespace kit
