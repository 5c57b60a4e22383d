// The multimedia timer: deadlines on a fixed grid (no drift, no catch-up
// burst), ending an event from outside and from its own callback, and the
// manual clock the player's tests run on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/Timer.h"
#include "tests/doubles/ManualTimer.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

struct Log {
  std::vector<std::uint32_t> times;
  UINT killOnCall = 0;  // the call (from 1) on which the callback ends its own event
  UINT id = 0;
};

void Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto& log = *reinterpret_cast<Log*>(user);
  log.times.push_back(timeGetTime());
  if (log.killOnCall != 0 && log.times.size() == log.killOnCall) {
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  }
}

DWORD_PTR User(void* p) {
  return reinterpret_cast<DWORD_PTR>(p);
}

}  // namespace

TEST(ManualTimer, PeriodicDeadlinesStayOnTheirGridWhenATickIsLate) {
  ManualTimer clock(1000);
  Log log;
  const UINT id = timeSetEvent(4, 0, &Record, User(&log), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  clock.Advance(21);
  EXPECT_EQ(log.times, (std::vector<std::uint32_t>{1004, 1008, 1012, 1016, 1020}));

  // Held up for 10 ms: the deadlines 1024 and 1028 are missed; one late tick,
  // then the grid goes on at 1032 (no burst, no shift).
  log.times.clear();
  clock.Stall(10);
  clock.Advance(5);
  EXPECT_EQ(log.times, (std::vector<std::uint32_t>{1031, 1032, 1036}));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_EQ(clock.Events(), 0);
}

TEST(ManualTimer, OneShotAndEndingFromItsOwnCallback) {
  ManualTimer clock;
  Log once;
  ASSERT_NE(timeSetEvent(10, 0, &Record, User(&once), TIME_ONESHOT), 0u);
  Log self;
  self.killOnCall = 3;
  self.id = timeSetEvent(4, 0, &Record, User(&self), TIME_PERIODIC);
  clock.Advance(100);
  EXPECT_EQ(once.times, (std::vector<std::uint32_t>{10}));
  EXPECT_EQ(self.times, (std::vector<std::uint32_t>{4, 8, 12}));
  EXPECT_EQ(clock.Events(), 0);
  EXPECT_EQ(timeGetTime(), 100u);
}

TEST(Timer, RefusesWhatItCannotDo) {
  EXPECT_EQ(timeSetEvent(4, 0, nullptr, 0, TIME_PERIODIC), 0u);
  Log log;
  EXPECT_EQ(timeSetEvent(0, 0, &Record, User(&log), TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(123456), 11u);  // MMSYSERR_INVALPARAM
  TIMECAPS caps;
  EXPECT_EQ(timeGetDevCaps(caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  // The process's priority class stays as it is.
  EXPECT_TRUE(SetPriorityClass(REALTIME_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(), unsigned(NORMAL_PRIORITY_CLASS));
}

// The system timer on its own thread.
namespace {

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  std::atomic<bool> inside{false};
  std::atomic<bool> overlapped{false};
  std::chrono::milliseconds workFor{0};
  int killOnCall = 0;
  UINT id = 0;
  std::thread::id thread;

  bool WaitFor(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return calls >= n; });
  }
  int Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  // The timer keeps writing it while the test reads: under the lock.
  std::thread::id Thread() {
    std::lock_guard lock(mutex);
    return thread;
  }
};

void Work(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto& s = *reinterpret_cast<Shared*>(user);
  if (s.inside.exchange(true)) s.overlapped = true;
  std::this_thread::sleep_for(s.workFor);
  int calls = 0;
  {
    std::lock_guard lock(s.mutex);
    calls = ++s.calls;
    s.thread = std::this_thread::get_id();
  }
  if (s.killOnCall != 0 && calls == s.killOnCall) timeKillEvent(id);
  s.inside = false;
  s.changed.notify_all();
}

}  // namespace

TEST(Timer, SystemTimerRunsOnItsOwnThreadAndKillWaitsForTheCallback) {
  Shared s;
  s.workFor = 10ms;  // longer than the period: ticks are skipped, never stacked
  const UINT id = timeSetEvent(4, 0, &Work, User(&s), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(s.WaitFor(3));
  EXPECT_NE(s.Thread(), std::this_thread::get_id());
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_FALSE(s.inside.load());  // a running callback has finished
  const int calls = s.Calls();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(s.Calls(), calls);  // and none started afterwards
  EXPECT_FALSE(s.overlapped.load());
  EXPECT_EQ(timeKillEvent(id), 11u);  // already ended
}

TEST(Timer, SystemTimerEndedFromItsOwnCallback) {
  Shared s;
  s.killOnCall = 2;
  s.id = timeSetEvent(4, 0, &Work, User(&s), TIME_PERIODIC);
  ASSERT_NE(s.id, 0u);
  ASSERT_TRUE(s.WaitFor(2));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(s.Calls(), 2);
  // Its thread is joined by the next call from another thread.
  Shared other;
  const UINT next = timeSetEvent(4, 0, &Work, User(&other), TIME_ONESHOT);
  ASSERT_TRUE(other.WaitFor(1));
  std::this_thread::sleep_for(50ms);    // its thread retires the event after the call
  EXPECT_EQ(timeKillEvent(next), 11u);  // a one-shot event ends by itself
}
