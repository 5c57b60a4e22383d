#pragma once
// The priority class of the whole process. Linux has no such class: a
// process's threads are scheduled each on its own, and an ordinary user may
// not raise them. The player's timer thread already wakes at its deadlines
// (see Timer.h). The calls are kept, as no-ops, so that the player saves and
// restores its priority where it always did: GetPriorityClass reports the
// normal class and SetPriorityClass changes nothing.

namespace platform {

enum : unsigned {
  NORMAL_PRIORITY_CLASS = 0x20,
  REALTIME_PRIORITY_CLASS = 0x100,
};

unsigned GetPriorityClass();
// Always succeeds, without effect.
bool SetPriorityClass(unsigned priorityClass);

}  // namespace platform
