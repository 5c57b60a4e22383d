#pragma once
// Puts the program's whole state back to how it is at start, before the
// start-up routines run, so that each test starts from the same state. Never
// while the player plays.

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"

namespace engine {

inline void ResetGlobalVar() {
  GV = TGlobalVar{};
  Buffer_Eventi_MIDI().Reset();
  Buffer_SysEx_MIDI().Reset();
}

}  // namespace engine
