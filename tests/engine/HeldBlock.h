#pragma once
// The set-up block the model gives now, each channel's messages (System
// Exclusive ones on channel 1) in block order without their ticks, the
// parameters in `leaveOut` left out (an NRPN with its CC99 and CC98, which
// stand right before it). A part's block with one message more or less keeps
// the other parts' order but not its place among them, hence per channel.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/SetupBlock.h"
#include "tests/engine/SetupKeys.h"

namespace engine::testing {

inline std::map<int, std::vector<std::vector<std::uint8_t>>> HeldBlockByChannel(
    const std::set<SetupKey>& leaveOut) {
  const int counter = STEP_COUNTER;  // building the block must not move the step counter
  TSetupBlock block;
  BuildSetupBlock(block);
  STEP_COUNTER = counter;
  const BlockEvents held(block);
  const std::vector<const TMIDI_Event*>& events = held.view;
  const auto keys = SetupKeysOf(events);
  std::vector<bool> skip(events.size(), false);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!keys[i] || !leaveOut.contains(*keys[i])) continue;
    skip[i] = true;
    if (keys[i]->kind == SetupKey::Kind::Nrpn && i >= 2) skip[i - 1] = skip[i - 2] = true;
  }
  std::map<int, std::vector<std::vector<std::uint8_t>>> out;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (skip[i]) continue;
    std::vector<std::uint8_t> b;
    events[i]->write_event(b);
    out[events[i]->get_channel()].push_back(std::move(b));
  }
  return out;
}

}  // namespace engine::testing
