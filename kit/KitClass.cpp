/*
 * Runs many timers off one Qt timer and keeps the kit's single application object. A pool starts
 * one window timer at its minimum interval, and each tick passes from timerEvent through
 * handleTick and HandleTimers to the items whose interval is a whole number of ticks. The
 * application object owns such a pool, hands out idents for it from a fixed set of slots, and also
 * builds the settings path, the log name and a pattern bitmap. It is made by the first
 * KitApplication call and lives until KitFinalization.
 */
#include "kit/KitClass.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>
#include <climits>

#include "platform/gui/Canvas.h"
#include "platform/gui/Cursors.h"

namespace kit {

// ---- TKitTimerItem

TKitTimerItem::TKitTimerItem(TKitTimerPool* Owner, std::vector<std::unique_ptr<TKitTimerItem>>* List,
                             std::uint16_t Ident)
    : FIdent(Ident), FList(List), FOwner(Owner) {
  if (!Owner || !List) throw EInvalidOperation("TKitTimerItem: Invalid Owner or List");
  const int m = Owner->MinInterval();
  // The ticks in 1000 ms, rounded down: 20 for a 50 ms pool. A zero minimum gives 0 instead of a
  // division by zero.
  FInternal = m > 0 ? 1000 / m : 0;
}

TKitTimerItem::~TKitTimerItem() {
  FEnabled = false;
  FOnTimer = nullptr;
}

void TKitTimerItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  // With a call count of 0 there is no call left to make, so the item cannot be switched on.
  if (Value && FCallCount == 0) return;
  FEnabled = Value;
  // Each real switch, on or off, restarts the count that Timer compares with FCallCount.
  FCounter = 0;
}

void TKitTimerItem::SetInterval(std::uint16_t Value) {
  if (Value == FInterval) return;
  const int m = FOwner->MinInterval();
  // Values that are no multiple of the pool's minimum are ignored silently. With a minimum of 50,
  // 200 becomes 4 ticks and 120 changes nothing; 0 passes this test and becomes 50.
  if (m <= 0 || Value % m != 0) return;
  if (Value == 0) Value = static_cast<std::uint16_t>(m);
  FInterval = Value;
  FInternal = Value / m;
  FCounter = 0;
}

void TKitTimerItem::Timer() {
  if (!FEnabled) return;
  if (FCounter == INT_MAX)
    FCounter = 0;
  else
    ++FCounter;
  // The item is switched off before its last callback runs, so that callback already sees it
  // disabled and may enable it again.
  if (FCounter == FCallCount) FEnabled = false;
  // The callback may remove this item: call copies and touch nothing after.
  if (FOnTimer) {
    const TKitTimerProc proc = FOnTimer;
    proc(*FOwner);
  } else if (FOwner->FOnTimerEvent) {
    const TKitPoolTimerEvent event = FOwner->FOnTimerEvent;
    event(*FOwner, FIdent, FCounter);
  }
}

// ---- TKitTimerPool

TKitTimerPool::TKitTimerPool(QObject* Owner) : TKitCustomComponent(Owner) {}

std::unique_ptr<TKitTimerPool> TKitTimerPool::CreateRunTime(QObject* Owner, std::uint16_t MinInterval) {
  auto pool = std::make_unique<TKitTimerPool>(Owner);
  // The run-time setter ignores new values, so the field is set directly.
  pool->FInterval = MinInterval;
  return pool;
}

TKitTimerPool::~TKitTimerPool() {
  ClearTimers();
}

void TKitTimerPool::SetMinInterval(std::uint16_t Value) {
  // At run time the value stays fixed, because the items hold tick counts worked out from it.
  if (IsLoading() || IsDesigning()) FInterval = Value;
}

int TKitTimerPool::IndexOf(std::uint16_t Ident) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->Ident() == Ident) return static_cast<int>(i);
  return -1;
}

TKitTimerItem* TKitTimerPool::GetTimer(std::uint16_t Ident) const {
  const int i = IndexOf(Ident);
  return i < 0 ? nullptr : FList[static_cast<std::size_t>(i)].get();
}

int TKitTimerPool::GetActiveTimers() const {
  return static_cast<int>(
      std::count_if(FList.begin(), FList.end(), [](const auto& t) { return t->Enabled(); }));
}

int TKitTimerPool::AddTimer(std::uint16_t Ident, std::uint16_t Interval, TKitTimerProc OnTimer) {
  if (!FList.empty() && IndexOf(Ident) >= 0)
    throw EListError("List index out of bounds (" + std::to_string(Ident) + ")");
  // The zero test comes first and guards the modulo. With a minimum of 50, 50 and 200 pass while
  // 25 and 75 throw; nothing has been added to the list by then.
  if (FInterval == 0 || Interval < FInterval || Interval % FInterval != 0)
    throw EKitError("Interval not compatible with MinInterval property!");
  FList.push_back(std::make_unique<TKitTimerItem>(this, &FList, Ident));
  TKitTimerItem& item = *FList.back();
  const int index = static_cast<int>(FList.size()) - 1;
  item.SetInterval(Interval);
  item.OnTimer() = std::move(OnTimer);
  // This throws when no window timer can be had, and the new item is then already in the list. A
  // restart also sets the tick count back, so the existing items wait out their intervals anew.
  UpdateMainTimer(true);
  return index;
}

void TKitTimerPool::RemoveTimer(std::uint16_t Ident) {
  // While this is set HandleTimers does nothing; the guard object clears it on every way out,
  // exceptions included.
  FUpdate = 1;
  struct Release {
    std::uint8_t& flag;
    ~Release() { flag = 0; }
  } release{FUpdate};
  const int i = IndexOf(Ident);
  if (i >= 0) {
    TKitTimerItem& item = *FList[static_cast<std::size_t>(i)];
    item.SetEnabled(false);
    item.OnTimer() = nullptr;
    FList.erase(FList.begin() + i);
  }
  if (FList.empty()) UpdateMainTimer(false);
}

void TKitTimerPool::ClearTimers() {
  if (FTimerId != 0) StopWindowTimer(FTimerId);
  FTimerId = 0;
  FActive = false;
  while (!FList.empty()) FList.pop_back();
}

void TKitTimerPool::UpdateMainTimer(bool Active) {
  if (IsDesigning()) return;
  // The old window timer is dropped and the fields cleared before a new one is requested, so a
  // failed start leaves the pool plainly inactive.
  FActive = false;
  if (FTimerId != 0) StopWindowTimer(FTimerId);
  FTimerId = 0;
  if (!Active || GetActiveTimers() == 0) return;
  const int id = StartWindowTimer(FInterval);
  if (id == 0) throw EOutOfResources("Not enough timers available");
  FTimerId = id;
  // The first tick counts as 1, so an item of 4 ticks first fires on the fourth, after 200 ms in a
  // 50 ms pool. Starting at 0 would fire every enabled item at once, as 0 divides by any tick
  // count.
  FPCounter = 1;
  FActive = true;
}

int TKitTimerPool::StartWindowTimer(int ms) {
  return startTimer(ms);
}

void TKitTimerPool::StopWindowTimer(int id) {
  killTimer(id);
}

void TKitTimerPool::timerEvent(QTimerEvent* event) {
  if (event->timerId() == FTimerId && FTimerId != 0) {
    handleTick();
    return;
  }
  TKitCustomComponent::timerEvent(event);
}

void TKitTimerPool::handleTick() {
  // A callback that runs its own event loop can bring in further ticks. They are dropped, not
  // queued, and do not advance the tick count.
  if (FFLag) return;
  FFLag = true;
  // The flag is cleared also when a callback fails, so later ticks go on.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{FFLag};
  try {
    HandleTimers();
  } catch (...) {
    // Exceptions must not travel out into Qt's event loop, so they end here.
    KitHandleException(std::current_exception());
  }
}

void TKitTimerPool::HandleTimers() {
  if (FUpdate) return;
  // Callbacks may add and remove items: walk a copy of the idents and look
  // each item up again before firing it.
  std::vector<std::uint16_t> idents;
  idents.reserve(FList.size());
  for (const auto& item : FList) idents.push_back(item->Ident());
  // Read once for the whole walk: a callback that adds a timer resets FPCounter through
  // UpdateMainTimer.
  const int tick = FPCounter;
  for (std::uint16_t ident : idents) {
    TKitTimerItem* item = GetTimer(ident);
    if (!item || !item->Enabled() || item->HitValue() <= 0) continue;
    if (tick % item->HitValue() == 0) item->Timer();
  }
  if (FPCounter == INT_MAX)
    FPCounter = 0;
  else
    ++FPCounter;
}

// ---- TKitApplication

TKitApplication::TKitApplication(QObject* Owner)
    : TKitComponent(Owner),
      FIniCtrl(std::make_unique<TKitIniCtrl>()),
      FTimerPool(TKitTimerPool::CreateRunTime(nullptr, 50)),
      FLogName(KitAppPath() + KitChangeFileExt(KitProgramFileName(), ".LOG")),
      FTimerFrequency(1000000000) {
  platform::InstallCursor(crKitCursor, Qt::PointingHandCursor);
}

TKitApplication::~TKitApplication() = default;

// Finds the lowest free slot, counting from 1 so that 0 can mean that all are taken.
int TKitApplication::GetTimerIdent() const {
  for (int n = 1; n <= kTimerSlots; ++n)
    if (!FSlots[static_cast<std::size_t>(n)]) return n;
  return 0;
}

// Returns the base plus the slot number, or 0 when no slot is free. The pool works in steps of 50
// ms, so any other interval throws and leaves the slot free.
std::uint16_t TKitApplication::AddTimer(std::uint16_t Interval, TKitTimerProc OnTimer) {
  const int n = GetTimerIdent();
  if (n == 0) return 0;
  const auto ident = static_cast<std::uint16_t>(kTimerIdentBase + n);
  int index = -1;
  try {
    index = FTimerPool->AddTimer(ident, Interval, std::move(OnTimer));
  } catch (const EOutOfResources&) {
    // The item stays in the pool: its slot stays taken, so that the ident
    // can still be removed and is not handed out twice.
    if (FTimerPool->IndexOf(ident) >= 0) FSlots[static_cast<std::size_t>(n)] = true;
    throw;
  }
  if (index == -1) return 0;
  FSlots[static_cast<std::size_t>(n)] = true;
  return ident;
}

void TKitApplication::RemoveTimer(std::uint16_t Ident) {
  // Idents up to the base never come from AddTimer; this also lets callers pass its 0 result back
  // harmlessly.
  if (Ident <= kTimerIdentBase) return;
  FTimerPool->RemoveTimer(Ident);
  const int n = Ident - kTimerIdentBase;
  if (n <= kTimerSlots) FSlots[static_cast<std::size_t>(n)] = false;
}

TKitTimerItem* TKitApplication::GetTimer(std::uint16_t Ident) const {
  return FTimerPool->GetTimer(Ident);
}

void TKitApplication::SetEditMode(TKitEditModes Value) {
  if (Value == FEditMode) return;
  FEditMode = Value;
  platform::Fire(OnEditModeChange, *this);
}

// Returns a checkerboard of white and Color, kept between calls. The white squares are painted
// once and only those with an odd x + y are recoloured, so (1, 1) stays white and (0, 1) takes
// Color. The bitmap is shared: a call with another colour changes it for everyone holding the
// reference.
platform::Bitmap& TKitApplication::GetBrushBitmap(platform::Colour Color) {
  if (FPatternBitmap && Color == FLastColor) return *FPatternBitmap;
  if (!FPatternBitmap) {
    FPatternBitmap = std::make_unique<platform::Bitmap>(8, 8);
    platform::Canvas& c = FPatternBitmap->canvas();
    c.brush().setColor(platform::colors::White);
    c.fillRect(FPatternBitmap->rect());
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 == 1) FPatternBitmap->setPixel(x, y, Color);
  FLastColor = Color;
  return *FPatternBitmap;
}

// Joins company, title and version as levels below Software, leaving out an empty company or
// version. The title is never left out: without an application name the program file's name stands
// in.
std::string TKitApplication::GetDefaultRegPath() const {
  std::string path = "Software\\";
  if (!FCompany.empty()) path += KitSlashAdd(FCompany, '\\');
  std::string title = QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : "";
  if (title.empty()) title = KitProgramFile();
  path += KitSlashAdd(title, '\\');
  if (!FVersion.empty()) path += KitSlashAdd(FVersion, '\\');
  return path;
}

// The settings control falls back on the application's path; defined here so
// that the control needs nothing of the application object.
std::string TKitIniCtrl::GetRegPath() const {
  if (FRegPath.empty()) return KitApplication().GetDefaultRegPath();
  return KitSlashAdd(FRegPath, '\\');
}

void TKitApplication::SetLogName(const std::string& Name) {
  std::string name;
  if (Name.empty())
    name = KitChangeFileExt(KitProgramFileName(), ".LOG");
  else
    name = KitHasExtension(Name) ? Name : Name + ".LOG";
  // Only a fixed prefix keeps a folder given in Name. Otherwise just the file name survives, so
  // "logs/run" ends as run.LOG in the prefix's folder.
  if (FLogPrefix == TKitPathPrefix::ppFixed)
    FLogName = name;
  else
    FLogName = KitCreatePathPrefix(FLogPrefix, true) + KitExtractFileName(name);
}

namespace {
std::unique_ptr<TKitApplication>& TheApplication() {
  static std::unique_ptr<TKitApplication> app;
  return app;
}
}  // namespace

TKitApplication& KitApplication() {
  auto& app = TheApplication();
  if (!app) app = std::make_unique<TKitApplication>();
  return *app;
}

// Destroys the application object together with its timer pool, so references from KitApplication
// end here. A later KitApplication call would make a fresh object with default settings.
void KitFinalization() {
  TheApplication().reset();
}

}  // namespace kit
