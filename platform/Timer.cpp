/*
 * Runs timed callbacks, each on a thread of its own that sleeps on the monotonic clock. Setting an
 * event takes an id from the registry, records the backend that serves it and hands the event
 * over; killing it looks that backend up by id, so installing another leaves running events where
 * they are. The registry and the thread backend have a mutex each, and neither is held while a
 * thread is joined, since callbacks may set and kill events themselves. A thread cannot join
 * itself, so some wait in a list for another to do it.
 */
#include "platform/Timer.h"

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MidiOut.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t SystemUs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------- system threads

class ThreadTimers : public TimerBackend {
 public:
  ~ThreadTimers() override {
    std::vector<std::shared_ptr<Event>> all;
    {
      std::lock_guard lock(mutex_);
      // Both lists are emptied under the lock and joined after it: a one-shot finishing now needs
      // the mutex in Retire, finds itself gone and leaves.
      for (auto& [id, e] : events_) all.push_back(e);
      events_.clear();
      all.insert(all.end(), zombies_.begin(), zombies_.end());
      zombies_.clear();
    }
    for (auto& e : all) {
      e->RequestStop();
      if (!e->thread.joinable()) continue;
      if (e->thread.get_id() == std::this_thread::get_id())
        e->thread.detach();  // the program ends inside a callback
      else
        e->thread.join();
    }
  }

  std::uint64_t NowUs() override { return SystemUs(); }

  UINT SetEvent(UINT id, UINT delay, LPTIMECALLBACK proc, DWORD_PTR user, bool periodic) override {
    Reap();
    auto e = std::make_shared<Event>();
    // Taken before the thread exists, so its start-up time does not delay the first call: with a
    // delay of 10 ms and a thread that runs after 2 ms, the wait is 8 ms.
    const Clock::time_point start = Clock::now();
    {
      // The thread must not fire before its id is known to timeKillEvent.
      std::lock_guard lock(mutex_);
      try {
        e->thread = std::thread([this, e, id, delay, proc, user, periodic, start] {
          Run(*e, id, std::chrono::milliseconds(delay), proc, user, periodic, start);
          // A periodic run returns only after a stop, when KillEvent or the destructor has already
          // taken the event out.
          if (!periodic) Retire(id, e);
        });
      } catch (const std::system_error&) {
        return 0;  // no thread to be had
      }
      events_[id] = e;
    }
    return id;
  }

  // Called from another thread, this returns only once a callback in progress has finished, so the
  // caller must not hold a lock that the callback needs.
  bool KillEvent(UINT id) override {
    std::shared_ptr<Event> e;
    {
      std::lock_guard lock(mutex_);
      const auto it = events_.find(id);
      if (it == events_.end()) return false;
      e = std::move(it->second);
      events_.erase(it);
    }
    e->RequestStop();
    if (e->thread.get_id() == std::this_thread::get_id()) {
      // Inside its own callback: the thread ends when the callback returns and
      // is joined later by another thread.
      std::lock_guard lock(mutex_);
      zombies_.push_back(std::move(e));
    } else {
      e->thread.join();
      Reap();
    }
    return true;
  }

 private:
  struct Event {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;

    void RequestStop() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      wake.notify_all();
    }
  };

  static void Run(Event& e, UINT id, Clock::duration period, LPTIMECALLBACK proc, DWORD_PTR user,
                  bool periodic, Clock::time_point start) {
    // Wake as close to each deadline as the kernel allows.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Clock::time_point deadline = start + period;
    std::unique_lock lock(e.mutex);
    for (;;) {
      // Sleeps to the absolute deadline (the monotonic clock's own wait).
      if (e.wake.wait_until(lock, deadline, [&e] { return e.stop; })) return;
      // Released during the callback, since a kill made from inside it takes this mutex in
      // RequestStop.
      lock.unlock();
      proc(id, 0, user, 0, 0);
      lock.lock();
      if (!periodic || e.stop) return;
      deadline = NextDeadline(deadline, Clock::now(), period);
    }
  }

  // A one-shot event that has fired ends by itself; its thread is joined later.
  void Retire(UINT id, const std::shared_ptr<Event>& e) {
    std::lock_guard lock(mutex_);
    const auto it = events_.find(id);
    if (it == events_.end() || it->second != e) return;  // killed meanwhile
    zombies_.push_back(std::move(it->second));
    events_.erase(it);
  }

  // Joins the threads of events that ended on their own threads.
  void Reap() {
    std::vector<std::shared_ptr<Event>> done;
    {
      std::lock_guard lock(mutex_);
      // The calling thread's own event, if listed, moves to the front and is kept. With A, B and C
      // listed and B's thread calling, A and C are joined and B stays.
      auto mine = std::partition(zombies_.begin(), zombies_.end(), [](const std::shared_ptr<Event>& z) {
        return z->thread.get_id() == std::this_thread::get_id();
      });
      done.assign(std::make_move_iterator(mine), std::make_move_iterator(zombies_.end()));
      zombies_.erase(mine, zombies_.end());
    }
    for (auto& z : done) z->thread.join();
  }

  std::mutex mutex_;
  std::map<UINT, std::shared_ptr<Event>> events_;
  // Taken out of events_ but not yet joined; destroying a joinable std::thread would end the
  // program.
  std::vector<std::shared_ptr<Event>> zombies_;
};

// ---------------------------------------------------------------- registry

struct Registry {
  std::mutex mutex;
  std::shared_ptr<TimerBackend> system = std::make_shared<ThreadTimers>();
  std::shared_ptr<TimerBackend> current;  // nullptr: system
  std::map<UINT, std::shared_ptr<TimerBackend>> owners;
  UINT nextId = 1;

  std::shared_ptr<TimerBackend> Current() { return current ? current : system; }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

UINT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                  UINT fuEvent) {
  if (!lpTimeProc || uDelay == 0) return 0;
  Registry& r = TheRegistry();
  std::shared_ptr<TimerBackend> backend;
  UINT id = 0;
  {
    std::lock_guard lock(r.mutex);
    backend = r.Current();
    id = r.nextId++;
    // Zero means failure to the caller, so when the count wraps past the largest UINT it resumes
    // at 1.
    if (r.nextId == 0) r.nextId = 1;
    // Recorded before the backend starts the event, so a callback that kills its own event at once
    // finds the owner.
    r.owners[id] = backend;
  }
  if (backend->SetEvent(id, uDelay, lpTimeProc, dwUser, (fuEvent & TIME_PERIODIC) != 0) == 0) {
    std::lock_guard lock(r.mutex);
    r.owners.erase(id);
    return 0;
  }
  return id;
}

MMRESULT timeKillEvent(UINT uTimerID) {
  Registry& r = TheRegistry();
  std::shared_ptr<TimerBackend> backend;
  {
    std::lock_guard lock(r.mutex);
    const auto it = r.owners.find(uTimerID);
    if (it == r.owners.end()) return MMSYSERR_INVALPARAM;
    backend = std::move(it->second);
    r.owners.erase(it);
  }
  if (!backend->KillEvent(uTimerID)) return MMSYSERR_INVALPARAM;
  return TIMERR_NOERROR;
}

std::uint64_t timeGetTimeUs() {
  Registry& r = TheRegistry();
  std::shared_ptr<TimerBackend> backend;
  {
    std::lock_guard lock(r.mutex);
    backend = r.Current();
  }
  return backend->NowUs();
}

std::uint32_t timeGetTime() {
  // Whole milliseconds, rounded down: 1999 us gives 1. The value wraps to 0 after 2^32 ms, about
  // 49.7 days, so compare times by unsigned difference.
  return static_cast<std::uint32_t>(timeGetTimeUs() / 1000);
}

MMRESULT timeGetDevCaps(TIMECAPS& caps) {
  caps.wPeriodMin = 1;
  caps.wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT /*uPeriod*/) {
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT /*uPeriod*/) {
  return TIMERR_NOERROR;
}

// Returns the backend installed before, or nullptr if the system's was in use. Events already set
// keep their backend alive through the owners map.
std::shared_ptr<TimerBackend> SetTimerBackend(std::shared_ptr<TimerBackend> backend) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return std::exchange(r.current, std::move(backend));
}

}  // namespace platform
