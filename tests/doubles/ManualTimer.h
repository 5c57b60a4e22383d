#pragma once
// Test double of the multimedia timer: a clock that stands still until the
// test moves it, and timer events fired on the test's thread as the clock
// passes their deadlines. It installs itself as the timer backend on
// construction and puts the previous backend back on destruction (its events
// then end).

#include <cstdint>
#include <memory>

#include "platform/Timer.h"

namespace platform {

class ManualTimer {
 public:
  explicit ManualTimer(std::uint32_t startMs = 0);
  ~ManualTimer();
  ManualTimer(const ManualTimer&) = delete;
  ManualTimer& operator=(const ManualTimer&) = delete;

  std::uint32_t Now() const;
  // Moves the clock forward by `ms`, stopping at every deadline on the way:
  // the clock reads the deadline while its callback runs (a punctual timer).
  void Advance(std::uint32_t ms);
  // Moves the clock forward by `ms` while every timer is held up: each event
  // that missed one or more deadlines meanwhile fires once, late, at the end;
  // its later deadlines stay on its grid.
  void Stall(std::uint32_t ms);
  // Timer events alive.
  int Events() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<TimerBackend> previous_;
};

}  // namespace platform
