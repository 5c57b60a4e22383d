#pragma once
// The set-up keys of a list of events, and a set-up block's messages as event
// objects, for tests that compare a block with a song.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/SetupBlock.h"

namespace engine::testing {

// The set-up key of each event, in order (SetupKeyReader over the list).
inline std::vector<std::optional<SetupKey>> SetupKeysOf(const std::vector<const TMIDI_Event*>& events) {
  std::vector<std::optional<SetupKey>> keys;
  keys.reserve(events.size());
  SetupKeyReader reader;
  for (const TMIDI_Event* e : events) keys.push_back(reader.Next(*e));
  return keys;
}

// The block's messages in order, as event objects.
struct BlockEvents {
  explicit BlockEvents(const TSetupBlock& block) {
    block.ForEach([&](const EventRecord& r, std::string_view bytes) {
      if (r.kind() == EventKind::Sys)
        owned.push_back(std::make_unique<TSys_Event>(r.time, std::string(bytes)));
      else if (r.kind() == EventKind::Patch)
        owned.push_back(std::make_unique<TPatch>(r.time, r.channel(), r.type, r.value));
      else
        owned.push_back(std::make_unique<TNote_On>(r.time, r.channel(), r.type, r.value, r.speed));
      view.push_back(owned.back().get());
    });
  }
  std::vector<std::unique_ptr<TMIDI_Event>> owned;
  std::vector<const TMIDI_Event*> view;
};

}  // namespace engine::testing
