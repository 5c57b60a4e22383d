#pragma once
// The multimedia timer, with the classic names and meanings: periodic and
// one-shot events whose callback runs on a thread of its own, a millisecond
// clock and the device capabilities. A periodic event keeps to the grid start
// + k * delay: a late callback never shifts later ones, and missed deadlines
// are skipped, never fired in a burst. Another backend may be installed
// (SetTimerBackend), such as a test's clock.

#include <cstdint>
#include <memory>

namespace platform {

using MMRESULT = unsigned;
using UINT = unsigned;
using DWORD_PTR = std::uintptr_t;

enum : MMRESULT {
  TIMERR_NOERROR = 0,
  TIMERR_NOCANDO = 97,  // the request cannot be met
};

// Kinds of timer event (fuEvent).
enum : UINT {
  TIME_ONESHOT = 0x0,
  TIME_PERIODIC = 0x1,
};

// The callback: the timer's id, a message (always 0), the caller's dwUser and
// two reserved values (0).
using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

struct TIMECAPS {
  UINT wPeriodMin = 0;  // ms
  UINT wPeriodMax = 0;  // ms
};

// Starts a timer event that calls `lpTimeProc` after `uDelay` ms (and every
// `uDelay` ms with TIME_PERIODIC). The resolution is ignored: every timer is as
// precise as the system allows. Returns the event's id, 0 when it cannot be
// made (no callback, or a delay of 0). A one-shot event ends after its call.
UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);

// Ends a timer event. Called from any other thread, it returns once a callback
// that is running has finished, and no callback of the event starts afterwards.
// Called from the event's own callback, it returns at once and the callback
// that is running is the last. Unknown ids give MMSYSERR_INVALPARAM (11).
MMRESULT timeKillEvent(UINT uTimerID);

// Milliseconds of the monotonic system clock (wraps after about 49 days).
std::uint32_t timeGetTime();
// The same clock in microseconds, for timing finer than a millisecond:
// timeGetTime() is this divided by 1000 (and cut to 32 bits).
std::uint64_t timeGetTimeUs();

MMRESULT timeGetDevCaps(TIMECAPS& caps);

// The system timer period: every timer here already runs as precisely as the
// system allows, so there is nothing to raise or restore. Kept so that callers
// keep their pairing; they always succeed.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

// ---- Backends ----

class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  // The clock, in microseconds.
  virtual std::uint64_t NowUs() = 0;
  virtual UINT SetEvent(UINT id, UINT delay, LPTIMECALLBACK proc, DWORD_PTR user, bool periodic) = 0;
  // False when the backend has no event with this id.
  virtual bool KillEvent(UINT id) = 0;
};

// Installs a backend (nullptr: the system clock and threads) and returns the
// previous one. Events keep running on the backend that made them.
std::shared_ptr<TimerBackend> SetTimerBackend(std::shared_ptr<TimerBackend> backend);

// The grid every periodic event keeps to: the first deadline `deadline` + k *
// `period` (k >= 1) that is still ahead of `now`, unless the next one is:
// missed deadlines are skipped, never fired in a burst.
template <typename T, typename D>
constexpr T NextDeadline(T deadline, T now, D period) {
  deadline += period;
  if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
  return deadline;
}

}  // namespace platform
