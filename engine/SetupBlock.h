#pragma once
// The set-up block: the messages that carry the set-up on a saved song's first
// ticks (the global block, then one block per part the song uses). The
// remaster writer and the reader build it with the same builder, so they
// agree on it. A song's set-up message at or before the tick of the block's
// message for its key stands in the key's set-up region (RegionFollower): it
// is read into the model and left out; a later one stays.

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/ParamMap.h"
#include "engine/ParamSelection.h"

namespace engine {

// The parameter one set-up message sets: a controller or the program of a
// channel, a parameter message (with the part it is for, or the drum remix
// message's sub-code), or an NRPN of a channel.
struct SetupKey {
  enum class Kind : std::uint8_t { Controller, Program, Param, Nrpn };
  Kind kind = Kind::Controller;
  std::uint8_t channel = 0;  // 0..15; 0 for parameter messages
  std::uint8_t number = 0;   // controller, parameter number or NRPN MSB
  std::uint8_t sub = 0;      // part (0B, 0F, 3E..41), remix sub-code (10) or NRPN LSB
  friend auto operator<=>(const SetupKey&, const SetupKey&) = default;
  // The key as one number, in the keys' order.
  std::uint32_t Packed() const {
    return static_cast<std::uint32_t>(kind) << 24 | std::uint32_t{channel} << 16 |
           std::uint32_t{number} << 8 | sub;
  }
};

// The set-up block under construction, in ticks from 0. Messages are placed at
// STEP_COUNTER; at one tick, a message placed with Insert goes before those
// already there, one placed with Append right after the message placed last
// (or after every message of its tick when the last one stands elsewhere).
class TSetupBlock {
 public:
  // A channel message (status with its channel, data bytes) at `time`.
  void Insert(Tick time, const ChannelMessage& m) {
    Place(time, ChannelRecord(time, m.status, m.data1, m.data2), {}, false);
  }
  // A System Exclusive message at `time`: its bytes after F0.
  void Insert(Tick time, std::span<const Byte> afterF0) { Place(time, SysRecord(time), afterF0, false); }
  void Append(Tick time, std::span<const Byte> afterF0) { Place(time, SysRecord(time), afterF0, true); }
  // Notes that the block leaves out its message for `key`, which would stand
  // at `time`.
  void Skip(Tick time, const SetupKey& key) { skipped_.emplace_back(key, time); }
  const std::vector<std::pair<SetupKey, Tick>>& skipped() const { return skipped_; }
  // Moves the block into `container` (its events come before the song's).
  void MoveInto(TMIDI_Container& container);

  std::size_t size() const { return records_.size(); }
  // Calls f(record, bytes) for the block's messages in order.
  template <typename F>
  void ForEach(F&& f) const {
    for (const TickList& list : ticks_)
      for (std::int32_t i = list.head; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
        const EventRecord& r = records_[static_cast<std::size_t>(i)];
        f(r, text_of(r));
      }
  }

 private:
  static EventRecord SysRecord(Tick time) {
    return EventRecord::Make(EventKind::Sys, time, 1, 0xF0, 0, 0, true);
  }
  // Places `record` at `time`: first of its tick, or (`after`) right after
  // the message placed last when it stands at this tick, else last of it.
  void Place(Tick time, EventRecord record, std::span<const Byte> bytes, bool after);
  // A message's bytes stand in bytes_ at `text`: a length byte, then them.
  std::string_view text_of(const EventRecord& r) const {
    if (!r.CarriesBytes()) return {};
    return {bytes_.data() + r.text + 1, static_cast<std::uint8_t>(bytes_[r.text])};
  }

  // The messages in the order they were placed, each with the index of the
  // message after it at its tick (-1: none); their bytes in one store.
  std::vector<EventRecord> records_;
  std::vector<std::int32_t> next_;
  std::vector<char> bytes_;
  // The ticks in use, ascending, each with its first and last message.
  struct TickList {
    Tick tick;
    std::int32_t head, tail;
  };
  std::vector<TickList> ticks_;
  std::size_t last_list_ = 0;  // the list of the tick of the message placed last
  std::int32_t last_ = -1;     // the message placed last
  std::vector<std::pair<SetupKey, Tick>> skipped_;
};

// STEP_COUNTER moves on by this much after a parameter message, and by 1 after
// a controller or an NRPN: no message of a block stands farther than this past
// the one before it.
inline constexpr int kParamStep = 8;

// The blocks. Each places its messages from STEP_COUNTER on, from the edited
// set-up (Parte, ParteDrum and the song-wide values).
void SalvaParametriGlobali(TSetupBlock& block);
void Salva_parametri_comuni(TSetupBlock& block, int Part);
void Salva_parametri_voce(TSetupBlock& block, int Part);
void Salva_parametri_DrumSet(TSetupBlock& block, int Part);

// The whole block of the edited set-up for the parts in Present_Channel:
// STEP_COUNTER from 0, the global block, then each present part's block.
// With `everyParameter`, every message the block may carry for these parts
// is placed, whether its value differs from its default or not (but for the
// drum notes, of which only the edited ones are placed).
void BuildSetupBlock(TSetupBlock& block, bool everyParameter = false);

// A tick for each of some parameters, sorted by key, each key once.
class SetupTicks {
 public:
  using value_type = std::pair<SetupKey, Tick>;
  using const_iterator = std::vector<value_type>::const_iterator;
  SetupTicks() = default;
  // From pairs in any order: each key with the latest of its ticks.
  explicit SetupTicks(std::vector<value_type> pairs);

  const_iterator begin() const { return ticks_.begin(); }
  const_iterator end() const { return ticks_.end(); }
  std::size_t size() const { return ticks_.size(); }
  const_iterator find(const SetupKey& key) const;

 private:
  std::vector<value_type> ticks_;
};

// Where a block puts the set-up: the tick of its last message for each
// parameter it writes, the tick each parameter it leaves at its default
// would have (where the block records it), the tick of its last message,
// and every parameter it carries, written or left at its default.
struct SetupLayout {
  SetupTicks written;
  SetupTicks unwritten;           // parameters left out, with the tick their message would have
  std::vector<SetupKey> carried;  // sorted, each once
  Tick end = -1;
  // The parameter messages and NRPNs written: each one's key (Packed),
  // sorted, a key as often as the block writes it.
  std::vector<std::uint32_t> messages;

  bool Carries(const SetupKey& key) const;
};
// Whether two layouts give the same regions.
bool SameRegions(const SetupLayout& a, const SetupLayout& b);
// The written parameters and the end of `block`; `carried` as written.
SetupLayout LayoutOf(const TSetupBlock& block);
// The layout of the block that the edited set-up gives, for the parts in
// Present_Channel, with every parameter the block carries. Changes nothing
// (STEP_COUNTER is kept).
SetupLayout CurrentSetupLayout();
// The same with the block of the edited set-up already built (by
// BuildSetupBlock): it is not built again.
SetupLayout CurrentSetupLayout(const TSetupBlock& block);

// The key of a parameter message (the bytes after F0), or nothing (a routing
// message, which stays where it stands, has none).
std::optional<SetupKey> ParamKeyOf(std::string_view afterF0);

// The set-up region: one rule for every key the block writes or carries,
// which the reader, the removal pass and the remaster all go by. A key's
// region ends at the tick of the block's (last) message for it; for a key the
// block leaves at its default, at the tick its message would have (at the
// block's end where the block does not say); the poly switch shares the mono
// pair's. A song's message for a key leaves the song exactly when it
// stands in the key's region, and the model then takes the value in effect
// at the region's end: the last such message in song order, with the effect
// of any reset-all (controller 121, value 0) there on modulation, expression
// and portamento. A later message stays at its tick and leaves the model
// alone. A reset-all leaves only when every effect it has is read: it stands
// in the regions of the modulation, expression and portamento of its channel
// the block writes, and finds the pedals, pitch bend and pressures it would
// reset at rest. One that stays ends, at its tick, the
// regions of those three keys that end there.
struct RegionVerdict {
  std::optional<SetupKey> key;  // the key the event sets
  bool leaves = false;          // it stands in the key's region (or is a reset-all that leaves)
  bool reset = false;           // a reset-all of value 0
  // A reset-all: whether it stands in the region of the modulation,
  // expression and portamento keys of its channel (bits 0, 1, 2).
  std::uint8_t resetIn = 0;
};
class RegionFollower {
 public:
  explicit RegionFollower(const SetupLayout& layout);
  ~RegionFollower();
  RegionFollower(const RegionFollower&) = delete;
  RegionFollower& operator=(const RegionFollower&) = delete;
  // The verdict on a song's next event (in song order).
  RegionVerdict Next(const EventRecord& r, std::string_view bytes);
  // The tick a key's region ends at, or nothing for a key the block neither
  // writes nor carries.
  std::optional<Tick> Limit(const SetupKey& key) const;
  // The last tick of any region.
  Tick End() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};
// The reset-all's targets that are keys of the block.
inline constexpr std::array<Byte, 3> kResetKeys{1, 11, 65};

// For each channel, the index of the song's last program change in the
// program's set-up region (`records` in song order): the one whose voice the
// set-up block writes, with the bank it latches. -1 where none stands there.
// A bank select after it waits in the song for the next program change.
std::array<std::ptrdiff_t, 16> LatchingPrograms(std::span<const EventRecord> records,
                                                const SetupLayout& layout);

// Follows a song's events in order and gives the set-up key of each, or
// nothing for an event that sets nothing up (notes, texts, the NRPN and RPN
// selections, unknown System Exclusive messages). A data entry's NRPN is the
// one the CC99 and CC98 before it on its channel select (ParamSelection);
// after an RPN selection or a reset-all (controller 121, value 0) it sets
// nothing up. `Event` is an event
// object or a view of a record and its bytes.
class SetupKeyReader {
 public:
  template <typename Event>
  std::optional<SetupKey> Next(const Event& e) {
    const EventKind kind = e.get_kind();
    if (kind == EventKind::Sys)  // an escape packet (F7) is never a set-up message
      return e.get_type() == 0xF0 ? ParamKeyOf(e.get_text()) : std::nullopt;
    if (kind == EventKind::Meta) return std::nullopt;
    const std::uint8_t type = e.get_type();
    const auto channel = static_cast<std::uint8_t>(e.get_channel() - 1);
    if (type == 0xC0) return SetupKey{SetupKey::Kind::Program, channel, 0, 0};
    if (type != 0xB0) return std::nullopt;
    const Byte controller = e.get_value();
    ParamSelection& selection = selections_[channel];
    selection.Follow(controller, e.get_speed());
    if (cc::IsSelection(controller)) return std::nullopt;
    if (controller == cc::DataEntry) {
      const auto nrpn = selection.Nrpn();
      if (!nrpn) return std::nullopt;
      return SetupKey{SetupKey::Kind::Nrpn, channel, nrpn->first, nrpn->second};
    }
    return SetupKey{SetupKey::Kind::Controller, channel, controller, 0};
  }

 private:
  std::array<ParamSelection, 16> selections_{};
};

// What a song read takes out of the song and puts in: the events that leave
// (their indices, ascending) and channel messages added, each right before
// the event numbered `first` (ascending; the song's size: at its end).
struct SongEdits {
  std::vector<std::size_t> drop;
  std::vector<std::pair<std::size_t, EventRecord>> add;
};

// What leaves a song's events (in order) and what is added when it is read:
// every message standing in its key's set-up region (RegionFollower) leaves,
// but for a bank select after the program change that latches the voice
// (LatchingPrograms), which waits in the song for the next program change;
// a CC99 or CC98 whose data entries all leave goes too. A bank select (MSB or
// LSB) after that program change and before the tick of the block's program
// change moves to that tick; one before it standing on that very tick moves
// to the tick before, so that each keeps its side of the block's program
// change. A reset-all that leaves while a data entry on its channel follows
// it before any new selection leaves the null RPN selected in its place.
// Where what leaves or moves would still have a data entry that stays reach
// another parameter than in the song (after a selection half set alone, say),
// the song's selection is given back right before it.
// Only where something may leave is read: the events up to the block's end,
// and after it the NRPN and RPN selections, data entries and reset-alls
// (cc::FollowsSelection), whose indices `parameterControllers` gives
// (ascending; those up to the block's end may be left out). No event after
// the block's end ever leaves.
SongEdits SupersededEvents(const TMIDI_Container& events, const SetupLayout& layout,
                           std::span<const std::size_t> parameterControllers);

// The same verdicts given event by event, as a reader meets a song's events
// in order: whether each leaves is known at once, but for the CC99 and CC98,
// which can only be judged by the data entries after them. Those are given
// once the whole song is read.
// Saving, a bank select never leaves: it waits for a program change.
class SupersededFilter {
 public:
  explicit SupersededFilter(const SetupLayout& layout);
  ~SupersededFilter();
  SupersededFilter(const SupersededFilter&) = delete;
  SupersededFilter& operator=(const SupersededFilter&) = delete;

  // Whether the song's next event, number `index` (from 0, one more each
  // call), leaves; a CC99 or CC98 never leaves here. Notes, pressure and
  // pitch bend, the most of a song, are settled inline.
  bool Leaves(std::size_t index, const EventRecord& r, std::string_view bytes) {
    if (r.kind() == EventKind::Note_On && r.type == 0x90) return false;
    // Past the last region only the data entries' selections are followed.
    if (r.time > end_ && !(r.kind() == EventKind::Note_On && r.type == 0xB0 && cc::FollowsSelection(r.value)))
      return false;
    return Judge(index, r, bytes);
  }
  // After the last event: the CC99 and CC98 whose data entries all leave
  // (their indices, ascending).
  std::vector<std::size_t> LeavingSelections() const;

  // What the filter follows (its own; SupersededEvents uses it too).
  struct State;

 private:
  bool Judge(std::size_t index, const EventRecord& r, std::string_view bytes);
  std::unique_ptr<State> state_;
  Tick end_;
};

}  // namespace engine
