/*
 * Simulates a millisecond clock whose timer events fire when the test moves it. Backend calls and
 * test calls share one state under one mutex: SetEvent and KillEvent edit the event map, while
 * Advance and Stall move the clock and pass due ids to Fire. Callbacks run with the mutex free, so
 * they may read the clock or set and kill events.
 */
#include "tests/doubles/ManualTimer.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct ManualTimer::State : TimerBackend {
  struct Event {
    UINT delay = 0;
    LPTIMECALLBACK proc = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    std::uint64_t deadline = 0;
  };

  mutable std::mutex mutex;
  std::uint64_t now = 0;  // ms; never wraps here (timeGetTime() gives the low 32 bits)
  std::map<UINT, Event> events;

  std::uint64_t NowUs() override {
    std::lock_guard lock(mutex);
    return now * 1000;
  }

  UINT SetEvent(UINT id, UINT delay, LPTIMECALLBACK proc, DWORD_PTR user, bool periodic) override {
    std::lock_guard lock(mutex);
    // An id already in use is overwritten. The deadline counts from the simulated now: delay 5 at
    // 1000 gives 1005.
    events[id] = Event{delay, proc, user, periodic, now + delay};
    return id;
  }

  bool KillEvent(UINT id) override {
    std::lock_guard lock(mutex);
    return events.erase(id) > 0;
  }

  // The earliest deadline not beyond `limit`: its event's id, 0 when none.
  UINT NextDue(std::uint64_t limit, std::uint64_t& at) const {
    UINT best = 0;
    for (const auto& [id, e] : events) {
      // The strict comparison over the ordered map lets the lowest id win a tie. Since 0 stands
      // for no event, ids must be non-zero.
      if (e.deadline <= limit && (best == 0 || e.deadline < at)) {
        best = id;
        at = e.deadline;
      }
    }
    return best;
  }

  // Runs the callback of `id` (with no lock held) and schedules its next
  // deadline after `at`.
  void Fire(UINT id) {
    Event e;
    {
      std::lock_guard lock(mutex);
      const auto it = events.find(id);
      if (it == events.end()) return;
      e = it->second;
      if (!e.periodic) {
        // Erased before the callback runs, so the callback can set the same id again.
        events.erase(it);
      } else {
        it->second.deadline = NextDeadline(it->second.deadline, now, std::uint64_t{e.delay});
      }
    }
    e.proc(id, 0, e.user, 0, 0);
  }
};

ManualTimer::ManualTimer(std::uint32_t startMs) : state_(std::make_shared<State>()) {
  state_->now = startMs;
  previous_ = SetTimerBackend(state_);
}

ManualTimer::~ManualTimer() {
  SetTimerBackend(std::move(previous_));
}

std::uint32_t ManualTimer::Now() const {
  return static_cast<std::uint32_t>(state_->NowUs() / 1000);
}

void ManualTimer::Advance(std::uint32_t ms) {
  std::uint64_t end = 0;
  {
    std::lock_guard lock(state_->mutex);
    end = state_->now + ms;
  }
  for (;;) {
    UINT id = 0;
    {
      std::lock_guard lock(state_->mutex);
      std::uint64_t at = 0;
      // Searched afresh each round, so an event set by a callback also fires in this call if its
      // deadline is not past `end`.
      id = state_->NextDue(end, at);
      if (id == 0) {
        state_->now = end;
        return;
      }
      state_->now = at;
    }
    state_->Fire(id);
  }
}

void ManualTimer::Stall(std::uint32_t ms) {
  // Ids are collected first because Fire locks the mutex itself and callbacks may change the map;
  // one of them may even kill an event listed here, which Fire then skips.
  std::vector<UINT> late;
  {
    std::lock_guard lock(state_->mutex);
    state_->now += ms;
    for (const auto& [id, e] : state_->events)
      if (e.deadline <= state_->now) late.push_back(id);
  }
  for (const UINT id : late) state_->Fire(id);
}

int ManualTimer::Events() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->events.size());
}

}  // namespace platform
