// The kit's foundation: update lock, timer pool and application timers,
// pattern bitmap, paths, rectangles, settings store, one-instance checks and
// the window hook.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitClass.h"
#include "kit/KitIniCtrl.h"
#include "kit/KitSys.h"
#include "kit/KitWndProcComponent.h"

using namespace kit;
using platform::Rect;

namespace {

// A pool whose periodic timer is counted instead of run; ticks come from
// handleTick().
class TestPool : public TKitTimerPool {
 public:
  int starts = 0;
  int stops = 0;
  // Makes the next start fail, as if the system had no timer left.
  bool refuse = false;
  bool running = false;

 protected:
  // The pool takes 0 as a failure and another number as the ident of a running timer. 7 is just a
  // value that is not 0.
  int StartWindowTimer(int) override {
    if (refuse) return 0;
    ++starts;
    running = true;
    return 7;
  }
  void StopWindowTimer(int) override {
    ++stops;
    running = false;
  }
};

// The minimum interval is accepted only between the two loading calls, so the pool has to be built
// in this order.
std::unique_ptr<TestPool> Pool(std::uint16_t minInterval) {
  auto p = std::make_unique<TestPool>();
  p->BeginLoading();
  p->SetMinInterval(minInterval);
  p->EndLoading();
  return p;
}

// Runs the function and gives back the text of the exception it raised. The closing text stands
// for no exception at all, so a missing error shows up as a plain mismatch.
std::string What(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(KitObject, UpdateLockIsAFlagNotACounter) {
  TKitObject o;
  int changes = 0;
  o.OnChange = [&](TKitObject&) { ++changes; };
  o.Change();
  EXPECT_EQ(changes, 1);
  o.BeginUpdate();
  // The second call adds nothing: a single end releases the lock. With a counter the object would
  // still be updating after it.
  o.BeginUpdate();
  o.Change();
  EXPECT_EQ(changes, 1);
  // The change made under the lock was dropped, and ending with true sends one notification in its
  // place. Ending with false sends none.
  o.EndUpdate(true);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(o.Updating());
  o.BeginUpdate();
  o.EndUpdate(false);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(o.GetSetStr(), "");
}

TEST(KitCustomComponent, UpdateLockAndGetChange) {
  TKitCustomComponent c;
  int changes = 0;
  c.OnChange = [&](TKitCustomComponent&) { ++changes; };
  TKitObject sub;
  // A part reports to its owner through GetChange, which sends the owner's own event and obeys the
  // owner's lock.
  sub.OnChange = [&](TKitObject& s) { c.GetChange(s); };
  sub.Change();
  EXPECT_EQ(changes, 1);
  c.BeginUpdate();
  sub.Change();
  // The part's change under the lock was not passed on, so the count goes from 1 to 2 through this
  // call alone.
  c.EndUpdate(true);
  EXPECT_EQ(changes, 2);
}

TEST(KitTimerPool, ItemsFireOnMultiplesOfTheirHitValue) {
  auto pool = Pool(50);
  std::vector<int> slow, fast;
  // Captured by reference and used as the loop variable, so each callback records the tick it ran
  // on.
  int tick = 0;
  // The hit value is the interval divided by the pool's minimum, 200 / 50 = 4, and the item fires
  // on ticks divisible by it. The second item has 50 / 50 = 1 and fires on each tick.
  pool->AddTimer(1, 200, [&](TKitTimerPool&) { slow.push_back(tick); });
  pool->AddTimer(2, 50, [&](TKitTimerPool&) { fast.push_back(tick); });
  EXPECT_TRUE(pool->Active());
  for (tick = 1; tick <= 12; ++tick) pool->handleTick();
  EXPECT_EQ(slow, (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(fast.size(), 12u);
  EXPECT_EQ(fast.front(), 1);
  EXPECT_EQ(pool->GetTimer(1)->HitValue(), 4);
}

TEST(KitTimerPool, AnAdditionRestartsThePhase) {
  auto pool = Pool(50);
  std::vector<int> hits;
  int tick = 0;
  pool->AddTimer(1, 100, [&](TKitTimerPool&) { hits.push_back(tick); });
  for (tick = 1; tick <= 3; ++tick) pool->handleTick();  // fires on tick 2
  // Adding an item starts the periodic timer again and sets the tick counter back to zero. Had the
  // counter run on from 3, the first item would have fired on ticks 1 and 3 of the next loop, not
  // on 2 and 4.
  pool->AddTimer(2, 1000, nullptr);
  for (tick = 1; tick <= 4; ++tick) pool->handleTick();  // counted afresh: 2, 4
  EXPECT_EQ(hits, (std::vector<int>{2, 2, 4}));
  EXPECT_EQ(pool->starts, 2);
}

TEST(KitTimerPool, IncompatibleIntervalsAndDuplicateIdentsRaise) {
  auto pool = Pool(50);
  // 75 is no multiple of 50, and 25 is shorter than one tick. 0 would pass a plain remainder
  // check, so it has to be refused separately.
  for (int interval : {75, 25, 0})
    EXPECT_EQ(What([&] { pool->AddTimer(9, static_cast<std::uint16_t>(interval), nullptr); }),
              "Interval not compatible with MinInterval property!")
        << interval;
  // The interval is checked before the item is put in the list, so a refused addition leaves
  // nothing behind.
  EXPECT_EQ(pool->Count(), 0);
  pool->AddTimer(5, 100, nullptr);
  // The number in the text is the ident that is already taken, not a position in the list.
  EXPECT_EQ(What([&] { pool->AddTimer(5, 100, nullptr); }), "List index out of bounds (5)");
  EXPECT_EQ(pool->Count(), 1);
}

TEST(KitTimerPool, CallCountDisablesAndZeroRefusesEnabling) {
  auto pool = Pool(50);
  int fired = 0;
  pool->AddTimer(1, 50, [&](TKitTimerPool&) { ++fired; });
  TKitTimerItem& item = *pool->GetTimer(1);
  // The item switches itself off after three firings, although six ticks arrive.
  item.SetCallCount(3);
  for (int i = 0; i < 6; ++i) pool->handleTick();
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(item.Enabled());
  // With no calls left, enabling is ignored without an error. A count of -1 lifts this bar.
  item.SetCallCount(0);
  item.SetEnabled(true);
  EXPECT_FALSE(item.Enabled());
  item.SetCallCount(-1);
  item.SetEnabled(true);
  EXPECT_TRUE(item.Enabled());
}

TEST(KitTimerPool, PoolEventServesItemsWithoutCallback) {
  auto pool = Pool(50);
  std::vector<std::pair<int, int>> seen;
  // An item without a callback of its own is reported here with its ident. The counter is the
  // number of that item's firings and not of ticks: four ticks at a hit value of 2 give 1 and 2.
  pool->OnTimer() = [&](TKitTimerPool&, std::uint16_t ident, int counter) {
    seen.emplace_back(ident, counter);
  };
  EXPECT_TRUE(pool->HasTimerProc());
  pool->AddTimer(0x33, 100, nullptr);
  for (int i = 0; i < 4; ++i) pool->handleTick();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0x33, 1}, {0x33, 2}}));
}

TEST(KitTimerPool, ItemIntervalMustBeAMultiple) {
  auto pool = Pool(50);
  pool->AddTimer(1, 100, nullptr);
  TKitTimerItem& item = *pool->GetTimer(1);
  // Unlike AddTimer, the setter raises nothing for a bad interval and keeps the old one. 300 is
  // taken and gives 300 / 50 = 6.
  item.SetInterval(120);
  EXPECT_EQ(item.Interval(), 100);
  item.SetInterval(300);
  EXPECT_EQ(item.Interval(), 300);
  EXPECT_EQ(item.HitValue(), 6);
  // Here 0 stands for the pool's minimum interval, whereas AddTimer refuses it.
  item.SetInterval(0);
  EXPECT_EQ(item.Interval(), 50);
  EXPECT_EQ(item.HitValue(), 1);
  // An item cannot stand alone: its constructor raises if it is given no owner and no list.
  EXPECT_EQ(What([] { TKitTimerItem bad(nullptr, nullptr, 1); }), "TKitTimerItem: Invalid Owner or List");
}

TEST(KitTimerPool, RemovingTheLastItemStopsTheTimerDisablingDoesNot) {
  auto pool = Pool(50);
  pool->AddTimer(1, 50, nullptr);
  pool->AddTimer(2, 50, nullptr);
  pool->GetTimer(1)->SetEnabled(false);
  pool->GetTimer(2)->SetEnabled(false);
  // ActiveTimers counts the enabled items, while Active tells whether the periodic timer runs.
  // With all items disabled the timer goes on ticking; removing the last item is what stops it.
  EXPECT_EQ(pool->ActiveTimers(), 0);
  EXPECT_TRUE(pool->Active());
  EXPECT_TRUE(pool->running);
  pool->RemoveTimer(1);
  EXPECT_TRUE(pool->running);
  pool->RemoveTimer(2);
  EXPECT_FALSE(pool->running);
  EXPECT_FALSE(pool->Active());
  EXPECT_EQ(pool->Count(), 0);
}

TEST(KitTimerPool, MinIntervalIsTakenOnlyWhileLoading) {
  auto pool = Pool(50);
  // Ignored once loading has ended. The hit values of items are worked out from this number, so it
  // stays fixed while they exist.
  pool->SetMinInterval(100);
  EXPECT_EQ(pool->MinInterval(), 50);
  // A pool made in code takes its minimum interval as an argument, because the setter would no
  // longer accept one.
  const auto runTime = TKitTimerPool::CreateRunTime(nullptr, 25);
  EXPECT_EQ(runTime->MinInterval(), 25);
  const TKitTimerPool plain;
  EXPECT_EQ(plain.MinInterval(), 1000);
}

TEST(KitTimerPool, RefusedTimerRaisesAndKeepsTheItem) {
  auto pool = Pool(50);
  pool->refuse = true;
  EXPECT_EQ(What([&] { pool->AddTimer(1, 50, nullptr); }), "Not enough timers available");
  EXPECT_FALSE(pool->Active());
  // The item is entered before the timer is started, so it stays in the list after the error while
  // the pool is not active. A caller that catches the error still has the item to remove.
  EXPECT_EQ(pool->Count(), 1);
}

TEST(KitTimerPool, AFailingCallbackDoesNotStopLaterTicks) {
  auto pool = Pool(50);
  std::vector<std::string> reported;
  // The handler is shared by the whole program. The old one is kept and put back below, because
  // this one refers to a local vector.
  const auto old = SetKitExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.push_back(x.what());
    }
  });
  int fired = 0;
  pool->AddTimer(1, 50, [&](TKitTimerPool&) {
    // Raised on the first of three ticks. The pool must hand the exception to the handler and
    // clear its mark for a running tick, or the later ticks would be dropped.
    if (++fired == 1) throw std::runtime_error("boom");
  });
  pool->handleTick();
  pool->handleTick();
  pool->handleTick();
  SetKitExceptionHandler(old);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(reported, std::vector<std::string>{"boom"});
}

TEST(KitTimerPool, ATickInsideATickIsDropped) {
  auto pool = Pool(50);
  int fired = 0;
  pool->AddTimer(1, 50, [&](TKitTimerPool& p) {
    ++fired;
    // The inner tick returns at once. If it were served, the callback would call itself without
    // end.
    p.handleTick();  // a callback that runs the message loop
  });
  pool->handleTick();
  EXPECT_EQ(fired, 1);
}

TEST(KitTimerPool, CallbacksMayRemoveItemsDuringATick) {
  auto pool = Pool(50);
  std::vector<int> order;
  pool->AddTimer(1, 50, [&](TKitTimerPool& p) {
    order.push_back(1);
    // The item is removed while its own callback is running, so the pool has to keep the callback
    // alive until it returns.
    p.RemoveTimer(1);  // itself
    // Item 2 is taken out before its turn and must not fire, and item 3 must not be skipped
    // because the list became shorter.
    p.RemoveTimer(2);  // the next one
  });
  pool->AddTimer(2, 50, [&](TKitTimerPool&) { order.push_back(2); });
  pool->AddTimer(3, 50, [&](TKitTimerPool&) { order.push_back(3); });
  pool->handleTick();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(pool->Count(), 1);
  // Clears the list in the middle of a tick, after item 3 has had its turn and while item 4 is
  // running.
  pool->AddTimer(4, 50, [&](TKitTimerPool& p) { p.ClearTimers(); });
  pool->handleTick();
  EXPECT_EQ(pool->Count(), 0);
}

TEST(KitApplication, TimerSlotsAndIdents) {
  TKitApplication app;
  EXPECT_EQ(app.Timer().MinInterval(), 50);
  const std::uint16_t first = app.AddTimer(100, nullptr);
  // An ident is FD00h plus the number of the lowest free slot, starting at 1. Slot 1 is given out
  // again as soon as it is free, so an ident must not be used after its removal.
  EXPECT_EQ(first, 0xFD01);
  EXPECT_EQ(app.AddTimer(100, nullptr), 0xFD02);
  app.RemoveTimer(first);
  EXPECT_EQ(app.AddTimer(100, nullptr), 0xFD01);
  // Slots 1 and 2 are in use, so 248 more fill all 250. After that a result of 0 means that no
  // slot is free, and nothing is added or raised.
  for (int i = 3; i <= 250; ++i) ASSERT_NE(app.AddTimer(50, nullptr), 0) << i;
  EXPECT_EQ(app.GetTimerIdent(), 0);
  EXPECT_EQ(app.AddTimer(50, nullptr), 0);
  EXPECT_EQ(app.Timer().Count(), 250);
  // Idents at or below FD00h are ignored.
  app.RemoveTimer(0xFD00);
  app.RemoveTimer(0);
  EXPECT_EQ(app.Timer().Count(), 250);
  app.RemoveTimer(0xFD07);
  // GetTimerIdent answers with the bare slot number, 7, and not with the full ident FD07h.
  EXPECT_EQ(app.GetTimerIdent(), 7);
  EXPECT_EQ(app.GetTimer(0xFD07), nullptr);
  EXPECT_NE(app.GetTimer(0xFD08), nullptr);
}

TEST(KitApplication, StartValuesAndEditMode) {
  TKitApplication app;
  EXPECT_EQ(app.Mask(), "#tdl");
  EXPECT_EQ(app.DlgEffectDelay(), 3);
  EXPECT_TRUE(app.EditMode().Has(TKitEditMode::emInsert));
  EXPECT_EQ(app.Options(),
            (TKitApplicationOptions{TKitApplicationOption::aoMouseCtrlActive,
                                    TKitApplicationOption::aoLogAlwaysClear,
                                    TKitApplicationOption::aoLogHeader, TKitApplicationOption::aoLogNr}));
  EXPECT_FALSE(app.IsPrevRunning());
  int changes = 0;
  app.OnEditModeChange = [&](TKitApplication&) { ++changes; };
  // The same set as before is no change and sends no event.
  app.SetEditMode({TKitEditMode::emInsert});
  EXPECT_EQ(changes, 0);
  app.SetEditMode({});
  EXPECT_EQ(changes, 1);
}

TEST(KitApplication, BrushBitmapIsACheckerAndKeptPerColour) {
  TKitApplication app;
  platform::Bitmap& b = app.GetBrushBitmap(platform::colors::Red);
  ASSERT_EQ(b.width(), 8);
  ASSERT_EQ(b.height(), 8);
  // Squares with an odd x + y carry the colour and the even ones are white, so 0, 0 is white and
  // 1, 0 is red.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(b.pixel(x, y), (x + y) % 2 ? platform::colors::Red : platform::colors::White)
          << x << "," << y;
  // A mark in a square that should be red. If it is still blue after the next request, the bitmap
  // was not painted again.
  b.setPixel(1, 0, platform::colors::Blue);  // not repainted when asked again
  platform::Bitmap& again = app.GetBrushBitmap(platform::colors::Red);
  EXPECT_EQ(&again, &b);
  EXPECT_EQ(again.pixel(1, 0), platform::colors::Blue);
  // Another colour repaints the one bitmap in place. The reference obtained for red now shows
  // lime, so callers must not hold on to it as a red pattern.
  app.GetBrushBitmap(platform::colors::Lime);
  EXPECT_EQ(b.pixel(1, 0), platform::colors::Lime);
  EXPECT_EQ(b.pixel(0, 0), platform::colors::White);
  // The colour "none" asked first still gives a bitmap.
  TKitApplication other;
  EXPECT_EQ(other.GetBrushBitmap(platform::colors::None).width(), 8);
}

TEST(KitApplication, RegistryPathAndLogName) {
  TKitApplication app;
  // The name of the test program depends on how it was built, so it is asked for here and not
  // written out.
  const std::string title = QCoreApplication::applicationName().toStdString();
  // Company and version are still empty and drop out together with their separators.
  EXPECT_EQ(app.GetDefaultRegPath(), "Software\\" + title + "\\");
  app.SetCompany("Maker");
  app.SetVersion("2.1");
  EXPECT_EQ(app.GetDefaultRegPath(), "Software\\Maker\\" + title + "\\2.1\\");
  // A name without an extension gets .LOG and is placed in the program's folder. With the fixed
  // prefix, the full name below keeps its own folder and extension.
  app.SetLogName("trace");
  EXPECT_EQ(app.LogName(), KitAppPath() + "trace.LOG");
  app.SetLogPrefix(TKitPathPrefix::ppFixed);
  app.SetLogName("/tmp/x/run.txt");
  EXPECT_EQ(app.LogName(), "/tmp/x/run.txt");
  // An empty name falls back to the program's file name with its extension replaced, whatever the
  // prefix is.
  app.SetLogName("");
  EXPECT_EQ(app.LogName(), KitChangeFileExt(KitProgramFileName(), ".LOG"));
}

TEST(KitSys, TextsAndSlashes) {
  EXPECT_EQ(KitCodeString({"a", "b", "c"}, ','), "a,b,c");
  EXPECT_EQ(KitCodeString({"one"}, ','), "one");
  EXPECT_EQ(KitCodeInt({1, -2, 30}, ';'), "1;-2;30");
  EXPECT_TRUE(KitEmpty(""));
  EXPECT_TRUE(KitEmpty("   "));
  EXPECT_FALSE(KitEmpty(" x "));
  EXPECT_EQ(KitTrim("\t a b \r\n"), "a b");
  EXPECT_EQ(KitSlashAdd("abc/"), "abc/");
  EXPECT_EQ(KitSlashAdd("abc"), "abc/");
  // An empty text also gets its slash, so a caller that means the current folder has to check for
  // empty first.
  EXPECT_EQ(KitSlashAdd(""), "/");
  EXPECT_EQ(KitSlashAdd("C:\\x", '\\'), "C:\\x\\");
  // One slash is taken off at most.
  EXPECT_EQ(KitSlashRemove("abc//"), "abc/");
  EXPECT_EQ(KitSlashRemove("abc"), "abc");
  EXPECT_EQ(KitSlashRemove("  "), "  ");
  EXPECT_EQ(KitAppPath().back(), '/');
  // The second argument decides whether the path ends in a slash. The fixed prefix stays empty
  // even when one is asked for.
  EXPECT_EQ(KitCreatePathPrefix(TKitPathPrefix::ppFixed, true), "");
  EXPECT_EQ(KitCreatePathPrefix(TKitPathPrefix::ppProgram, false), KitSlashRemove(KitAppPath()));
}

TEST(KitSys, ShrunkFileName) {
  struct Case {
    std::string name;
    int max;
    std::string expected;
  };
  // The full name has 26 characters and is kept at a limit of 26. At 25, "..." takes the place of
  // aaaa and the result fits exactly. Further folders go from the left, then the drive, and the
  // file name itself is kept whole even when its 8 characters exceed the limit of 5.
  const std::vector<Case> cases = {
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 26, "C:\\aaaa\\bbbb\\cccc\\file.txt"},
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 25, "C:\\...\\bbbb\\cccc\\file.txt"},
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 22, "C:\\...\\cccc\\file.txt"},
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 16, "C:\\...\\file.txt"},
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 14, "...\\file.txt"},
      {"C:\\aaaa\\bbbb\\cccc\\file.txt", 5, "file.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(KitShrunkFileName(c.name, c.max, '\\'), c.expected) << c.max;
  EXPECT_EQ(KitShrunkFileName("/home/user/music/song.mid", 20), "/.../music/song.mid");
}

TEST(KitSys, Rectangles) {
  EXPECT_TRUE(KitRectinRect(Rect(1, 1, 5, 5), Rect(0, 0, 10, 10)));
  EXPECT_FALSE(KitRectinRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)));  // right and bottom excluded
  // The first rectangle is scaled to fit the second and keeps its proportions. 40 x 30 in 100 x
  // 100 grows by 2.5 to 100 x 75, so the bottom is 5 + 75 = 80. The result starts at the target's
  // top left corner and is not centred.
  EXPECT_EQ(KitAffineRect(Rect(0, 0, 40, 30), Rect(5, 5, 105, 105)), Rect(5, 5, 105, 80));
  EXPECT_EQ(KitAffineRect(Rect(0, 0, 30, 40), Rect(0, 0, 100, 100)), Rect(0, 0, 75, 100));
  // A width of zero has no proportion to keep, so the answer is an empty rectangle at the target's
  // corner.
  EXPECT_EQ(KitAffineRect(Rect(0, 0, 0, 40), Rect(3, 4, 100, 100)), Rect(3, 4, 3, 4));
  int w = 0, h = 0;
  KitGetRectWH(Rect(2, 3, 12, 8), w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(KitMax({3, 9, -1}), 9);
  EXPECT_EQ(KitMin({3, 9, -1}), -1);
  EXPECT_EQ(KitMinR({2.5L, 1.25L}), 1.25L);
}

TEST(KitSys, RotatedRectangle) {
  Rect r(10, 10, 110, 30);
  // An angle of 0 leaves even the position alone, while the other angles below give a bounding box
  // that starts at 0, 0.
  KitCalcRotRect(r, 0);
  EXPECT_EQ(r, Rect(10, 10, 110, 30));
  KitCalcRotRect(r, 90);  // w2 50, h2 10: p = -10, q = 10, r = 50, s = 50
  EXPECT_EQ(r, Rect(0, 0, 20, 100));
  Rect d(0, 0, 100, 20);
  // Half the sides are 50 and 10. Times 0.7071 they give 35.36 and 7.07, whose difference and sum
  // are the p and q noted here. The box is twice 42 in both directions.
  KitCalcRotRect(d, 45);  // p = round(28.28) = 28, q = round(42.43) = 42, r = 28, s = 42
  EXPECT_EQ(d, Rect(0, 0, 84, 84));
}

TEST(KitSys, UserNameIsKnownOrUnknown) {
  // The name depends on the machine, so just its bounds are checked: it is not empty and has at
  // most 63 characters.
  const std::string n = KitSIUserName();
  EXPECT_FALSE(n.empty());
  EXPECT_LE(n.size(), 63u);
  EXPECT_GE(KitSIColorDepth(), 1);
  EXPECT_TRUE(KitSIWindowsNT);
}

TEST(KitIniCtrl, RootKeysTargetsAndLimits) {
  const std::vector<std::uint32_t> roots = {
      0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u, 0x80000005u, 0x80000006u, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(KitGetRootKey(i), roots[static_cast<std::size_t>(i)]) << i;
  TKitIniCtrl ini;
  EXPECT_EQ(ini.Target(), TKitIniTarget::itAuto);
  // The automatic target resolves to the registry here. Target keeps the setting and TargetInForce
  // gives the result.
  EXPECT_EQ(ini.TargetInForce(), TKitIniTarget::itRegistry);
  ini.SetTarget(TKitIniTarget::itIniFile);
  EXPECT_EQ(ini.TargetInForce(), TKitIniTarget::itIniFile);
  EXPECT_EQ(ini.MaxEntries(), 16);
  ini.SetMaxEntries(40);
  EXPECT_EQ(ini.MaxEntries(), 40);
  // The alphabetic counter caps the number of entries at 26. The 40 already set is lowered at
  // once, and a later 30 is cut as well.
  ini.SetAlphaCounter(true);
  EXPECT_EQ(ini.MaxEntries(), 26);
  ini.SetMaxEntries(30);
  EXPECT_EQ(ini.MaxEntries(), 26);
  ini.SetIniFile("prefs");
  EXPECT_EQ(ini.IniFile(), "prefs.INI");
}

TEST(KitIniCtrl, SectionNames) {
  TKitIniCtrl ini;
  EXPECT_EQ(ini.GetSectionName(""), "Common");
  EXPECT_EQ(ini.GetSectionName("#ROOT"), "");  // registry: the key itself
  EXPECT_EQ(ini.GetSectionName("Win"), "Win");
  // An empty name stands for the section used last. The first call gave Common because none had
  // been named yet.
  EXPECT_EQ(ini.GetSectionName(""), "Win");
  ini.SetTarget(TKitIniTarget::itIniFile);
  // With common settings off, the user's name and a dot go in front of the section, which gives
  // each user separate entries.
  ini.SetCommon(false);
  ini.SetUser("anna");
  EXPECT_EQ(ini.GetSectionName("Win"), "anna.Win");
  // The login name replaces the name set by hand.
  ini.SetNetUser(true);
  EXPECT_EQ(ini.User(), KitSIUserName());
  EXPECT_EQ(ini.GetSectionName("Win"), KitSIUserName() + ".Win");
}

TEST(KitIniCtrl, ReadsAndWritesAnIniFileAndTheRegistryStore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  TKitIniCtrl ini;
  ini.SetTarget(TKitIniTarget::itIniFile);
  ini.SetIniPrefix(TKitPathPrefix::ppFixed);
  ini.SetIniFile(folder + "kit.ini");
  EXPECT_EQ(ini.ReadString("Main", "Colour", "none"), "none");
  ini.WriteString("Main", "Colour", "red");
  ini.WriteString("Main", "Size", "12");
  // Section and key are found regardless of case, although the file keeps the spelling that was
  // written.
  EXPECT_EQ(ini.ReadString("main", "colour", ""), "red");
  ini.DeleteKey("Main", "Colour");
  EXPECT_EQ(ini.ReadString("Main", "Colour", "gone"), "gone");
  // The store is still alive at this point, so the text shows that writes and deletions reach the
  // file at once. The deleted key leaves no line behind, and a blank line closes the section.
  std::ifstream in(folder + "kit.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[Main]\nSize=12\n\n");

  // The registry in the user's configuration folder, here the test's own.
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "config"));
  // Stops the test before it writes if the registry file does not lie in the temporary folder.
  ASSERT_EQ(KitRegistryFileName().rfind(folder + "config/", 0), 0u) << KitRegistryFileName();
  std::filesystem::create_directories(std::filesystem::path(KitRegistryFileName()).parent_path());
  TKitIniCtrl reg;
  reg.SetRegPath("Software\\Test");
  // The name #ROOT writes to the key of the registry path itself, and another name to a key below
  // it. Reading A under Sub gives the default, so a value is not looked for in the key above.
  reg.WriteString("#ROOT", "A", "1");
  reg.WriteString("Sub", "B", "2");
  EXPECT_EQ(reg.ReadString("#ROOT", "A", ""), "1");
  EXPECT_EQ(reg.ReadString("Sub", "B", ""), "2");
  EXPECT_EQ(reg.ReadString("Sub", "A", "-"), "-");
  if (config.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", config);
}

TEST(KitOneInstance, TextsAndChecks) {
  EXPECT_EQ(KitEOneInstError("TKitForm", 0).what(),
            std::string("TKitForm:\nInvalid owner (<>TForm) or second instance on a form"));
  EXPECT_EQ(KitEOneInstError("TKitForm", 1).what(),
            std::string("TKitForm:\nAlready one TKitForm control in this project!"));
  QObject button, control;
  button.setObjectName("Dock1");
  control.setObjectName("Edit1");
  // The first object is the component being attached, the second the control that already has one.
  // Both are named in the text.
  EXPECT_EQ(What([&] { KitRaiseDockError(button, control); }),
            "Component Dock1:\nA TKitDockLabel- or Button component was already attached to the component: "
            "Edit1\nOnly one KitDockXXXX per control is allowed.");

  QWidget form;
  const QMetaObject* cls = &TKitWndProcComponent::staticMetaObject;
  // True means that the owner is not acceptable. Without a class there is nothing to compare and
  // the answer is false; without an owner it is true.
  EXPECT_FALSE(KitCheckForSameClass(&form, nullptr, false));
  EXPECT_TRUE(KitCheckForSameClass(nullptr, cls, false));
  new TKitWndProcComponent(&form);
  // A single component of the class is allowed, so one that already belongs to the form can run
  // this check and pass. The second one makes it fail.
  EXPECT_FALSE(KitCheckForSameClass(&form, cls, false));
  new TKitWndProcComponent(&form);
  EXPECT_TRUE(KitCheckForSameClass(&form, cls, false));
  // A widget inside another widget is not a form and is refused, though it holds no such
  // component.
  QWidget panel(&form);
  EXPECT_TRUE(KitCheckForSameClass(&panel, cls, false));
  QObject dataModule;
  // An owner that is no widget is refused unless the last argument permits it.
  EXPECT_TRUE(KitCheckForSameClass(&dataModule, cls, false));
  EXPECT_FALSE(KitCheckForSameClass(&dataModule, cls, true));
}

namespace {

// Records the messages it sees; swallows CM_KITBACKCHANGED and answers it.
class Hook : public TKitWndProcComponent {
 public:
  using TKitWndProcComponent::TKitWndProcComponent;
  std::vector<unsigned> seen;
  void WndProc(TKitMessage& m) override {
    seen.push_back(m.Msg);
    if (m.Msg == static_cast<unsigned>(CM_KITBACKCHANGED)) {
      // Returning without calling the base keeps the message from the form, and the sender gets
      // this result.
      m.Result = m.WParam + 1;
      return;
    }
    // The base class passes the message on to the form. An override that leaves this out cuts the
    // form off.
    TKitWndProcComponent::WndProc(m);
  }
};

class Receiver : public QWidget {
 public:
  // Counts the kit messages that get past the hooks. They end here, while other events take the
  // widget's normal way.
  int kitMessages = 0;
  bool event(QEvent* e) override {
    if (IsKitMessage(e)) {
      ++kitMessages;
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace

TEST(KitWndProcComponent, HooksTheFormAndPassesMessagesOn) {
  Receiver form;
  // Declared after the form, so the hook is destroyed first and can still take itself off a living
  // window.
  Hook hook(&form);
  EXPECT_EQ(hook.MDIForm(), 0);
  EXPECT_FALSE(hook.Hooked());
  hook.BeginLoading();
  hook.EndLoading();  // Loaded: Init hooks
  ASSERT_TRUE(hook.Hooked());
  EXPECT_EQ(hook.WndHandle(), &form);
  EXPECT_FALSE(hook.NewWndProc());  // already hooked
  // The answer is the parameter plus one, 41 + 1 = 42, which shows that the result comes from the
  // hook and not from the form.
  EXPECT_EQ(KitSendMessage(&form, CM_KITBACKCHANGED, 41), 42);
  EXPECT_EQ(form.kitMessages, 0);  // swallowed by the hook
  KitSendMessage(&form, CM_KITAFTERENTER);
  EXPECT_EQ(form.kitMessages, 1);  // passed on
  EXPECT_EQ(hook.seen.back(), static_cast<unsigned>(CM_KITAFTERENTER));
  hook.RestoreWndProc();
  EXPECT_FALSE(hook.Hooked());
  // The message swallowed before now reaches the form, since the hook is gone.
  KitSendMessage(&form, CM_KITBACKCHANGED);
  EXPECT_EQ(form.kitMessages, 2);
}

TEST(KitWndProcComponent, DisabledOrDesigningDoesNotHook) {
  QWidget form;
  TKitWndProcComponent off(&form);
  off.SetEnabled(false);
  off.Init();
  EXPECT_FALSE(off.Hooked());
  off.SetEnabled(true);  // Init at once
  EXPECT_TRUE(off.Hooked());
  TKitWndProcComponent design(&form);
  design.SetDesigning(true);
  design.BeginLoading();
  design.EndLoading();
  EXPECT_FALSE(design.Hooked());
  design.SetDesignEnabled(true);
  // A component being designed hooks only after this is allowed, and withdrawing the permission
  // below unhooks it at once.
  EXPECT_TRUE(design.NewWndProc());
  design.SetDesignEnabled(false);
  EXPECT_FALSE(design.Hooked());
  TKitWndProcComponent orphan;
  // Without an owner there is no window to hook, and the call answers false without raising.
  EXPECT_FALSE(orphan.NewWndProc());
}

TEST(KitWndProcComponent, MultipleDocumentMainFormHooksClientOrForm) {
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  TKitWndProcComponent fill(&main);
  // MDIForm tells the kinds of form apart: 2 for a main window with a document area, 1 for a child
  // in such an area and 0 for a plain form.
  EXPECT_EQ(fill.MDIForm(), 2);
  fill.Init();
  // On such a main window the hook goes to the viewport of the document area by default. With
  // HandleMDI set it goes to the main window itself.
  EXPECT_EQ(fill.WndHandle(), area->viewport());
  TKitWndProcComponent extension(&main);
  extension.SetHandleMDI(true);
  extension.Init();
  EXPECT_EQ(extension.WndHandle(), &main);

  auto* child = new QWidget;
  QMdiSubWindow* sub = area->addSubWindow(child);
  ASSERT_NE(sub, nullptr);
  TKitWndProcComponent onChild(child);
  EXPECT_EQ(onChild.MDIForm(), 1);
}

TEST(KitWndProcComponent, DestroyOfAChildFormUnhooksOtherwiseTheHookStaysDestroying) {
  QObject keeper;
  QMdiArea area;
  auto* child = new QWidget;
  area.addSubWindow(child);
  auto* onChild = new Hook(child);
  onChild->Init();
  // Moves the hook to another owner, as otherwise the form would delete it and nothing could be
  // checked afterwards. The keeper deletes both hooks at the end.
  onChild->setParent(&keeper);  // outlives the form
  ASSERT_TRUE(onChild->Hooked());
  delete child;
  // For a child form the destroy message is the last one seen, because the hook comes off right
  // after it and goes back to a state from which it could be used again.
  EXPECT_EQ(onChild->seen.back(), WM_DESTROY);
  EXPECT_FALSE(onChild->Hooked());
  EXPECT_FALSE(onChild->Destroying());

  auto* form = new QWidget;
  auto* onForm = new Hook(form);
  onForm->Init();
  onForm->setParent(&keeper);
  delete form;
  // The hook stays on a plain form, so more messages may follow the destroy message. It is
  // therefore searched for and not expected at the end.
  EXPECT_NE(std::find(onForm->seen.begin(), onForm->seen.end(), WM_DESTROY), onForm->seen.end());
  EXPECT_TRUE(onForm->Destroying());
}

TEST(KitWndProcComponent, ApplicationHookAnswersNotHandled) {
  Receiver form;
  TKitWndProcComponent hook(&form);
  hook.SetHandleApp(true);
  hook.Init();
  EXPECT_TRUE(hook.AppHooked());
  TKitMessage m;
  m.Msg = 1;
  // False means not handled, so the application carries on with the message.
  EXPECT_FALSE(hook.AppWndProc(m));
  KitSendMessage(&form, CM_KITAFTEREXIT);
  EXPECT_EQ(form.kitMessages, 1);  // the application hook lets it through
  // The same call that takes off a window hook also removes the application hook.
  hook.RestoreWndProc();
  EXPECT_FALSE(hook.AppHooked());
}
