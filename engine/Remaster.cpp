#include "engine/Remaster.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/ParamSelection.h"
#include "engine/TrackWalk.h"
#include "engine/Velocity.h"

namespace engine {

namespace {

// Each part's key shift and velocity processing as tables, made once for a
// whole song: the key each key becomes (kOffKeyboard for one moved off the
// keyboard) and the velocity each note-on velocity becomes.
class NoteTables {
 public:
  static constexpr std::uint8_t kOffKeyboard = 0xFF;

  NoteTables() {
    for (std::size_t c = 0; c < 16; ++c)
      for (std::size_t v = 0; v < 128; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        key_[c][v] = ShiftKey(b, Parte[static_cast<int>(c) + 1].KeyShift_value).value_or(kOffKeyboard);
        velocity_[c][v] = ComprimiNota(b, static_cast<std::uint8_t>(0x90 | c));
      }
  }
  std::uint8_t key(std::uint8_t status, std::uint8_t note) const { return key_[status & 0x0F][note & 0x7F]; }
  std::uint8_t velocity(std::uint8_t status, std::uint8_t v) const {
    return velocity_[status & 0x0F][v & 0x7F];
  }

 private:
  std::array<std::array<std::uint8_t, 128>, 16> key_{}, velocity_{};
};

// The same processing read from the parts for each note.
struct PartNotes {
  std::uint8_t key(std::uint8_t status, std::uint8_t note) const {
    return ShiftKey(note, Parte[(status & 0x0F) + 1].KeyShift_value).value_or(NoteTables::kOffKeyboard);
  }
  std::uint8_t velocity(std::uint8_t status, std::uint8_t v) const { return ComprimiNota(v, status); }
};

// An event of the working copy as it goes into the saved song: handed to
// `put(record, bytes)`, with the notes processed by `notes`. A note moved off
// the keyboard (and its note-off) goes nowhere; the tempo and the time
// signature go to `header` (the tempo track); other meta events go to
// channel 1's track.
template <typename Notes, typename Put>
[[gnu::always_inline]] inline void CopySongEvent(const SmfEvent& e, TMIDI_Container& header,
                                                 const Notes& notes, Put&& put) {
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x80 || kind == 0x90) {  // the most of a song first
    const std::uint8_t shifted = notes.key(e.status, e.data1);
    if (shifted == NoteTables::kOffKeyboard) return;  // the note and its note-off are dropped
    // A note that does not sound is held with velocity 0 (NoteRecord).
    const std::uint8_t velocity = SoundsNote(e.status, e.data2) ? notes.velocity(e.status, e.data2) : 0;
    put(EventRecord::Note(e.tick, ChannelOf(e.status), shifted, velocity), std::string_view{});
    return;
  }
  if (e.status == 0xFF && (TakeTempo(e, header) || TakeTimeSignature(e, header))) return;
  put(SongRecordOf(e), e.bytes);
}

bool IsController(const EventRecord& r, Byte controller) {
  return r.kind() == EventKind::Note_On && r.type == 0xB0 && r.value == controller;
}

// The ticks at which the block selects an NRPN on each channel.
class BlockSelections {
 public:
  explicit BlockSelections(const TSetupBlock& block) {
    block.ForEach([&](const EventRecord& r, std::string_view) {
      if (IsController(r, cc::NrpnMsb)) ticks_[r.channel() - 1U].push_back(r.time);
    });
  }
  // Whether the block selects an NRPN on `channel` after a song's selection
  // at tick `selected` and no later than a song's data entry at `entry` (at
  // one tick the block's messages come first).
  bool Between(std::size_t channel, Tick selected, Tick entry) const {
    const auto& ticks = ticks_[channel];
    const auto it = std::upper_bound(ticks.begin(), ticks.end(), selected);
    return it != ticks.end() && *it <= entry;
  }

 private:
  std::array<std::vector<Tick>, 16> ticks_;
};

}  // namespace

// ---- the song's events --------------------------------------------------------

void save_midifile_con_header_statico() {
  Carica_header();
  StartTempoMap();
  TMIDI_Container& container = MIDI_Container ? *MIDI_Container : NewMidiContainer();

  TSetupBlock block;
  BuildSetupBlock(block);
  const SetupLayout layout = CurrentSetupLayout(block);
  const BlockSelections selections(block);
  TMIDI_Container head;  // the block, in order
  block.MoveInto(head);
  const std::span<const EventRecord> blockRecords = head.records();
  std::size_t nextBlock = 0;
  container.reserve(container.get_size() + head.get_size() + SongEventBound());
  // The block's messages up to `time` go in (the song's at that tick follow).
  constexpr Tick kNoMore = std::numeric_limits<Tick>::max();
  Tick blockNext = blockRecords.empty() ? kNoMore : blockRecords.front().time;  // the next one's tick
  // The container's events that are not the song's own (what it held, the
  // block's, the selections given again), and the song's events that left:
  // the song's events so far are counted from them when asked for, not one
  // by one as they come.
  std::size_t notSong = container.get_size();
  std::size_t left = 0;
  // What the controllers written so far select on each channel.
  std::array<ParamSelection, 16> written{};
  const auto follow = [&written](const EventRecord& r) {
    if (r.kind() == EventKind::Note_On && r.type == 0xB0) written[r.channel() - 1U].Follow(r.value, r.speed);
  };
  const auto blockUpTo = [&](Tick time) {
    for (; nextBlock < blockRecords.size() && blockRecords[nextBlock].time <= time; ++nextBlock, ++notSong) {
      follow(blockRecords[nextBlock]);
      container.append_record(blockRecords[nextBlock], head.text_of(blockRecords[nextBlock]));
    }
    blockNext = nextBlock < blockRecords.size() ? blockRecords[nextBlock].time : kNoMore;
  };

  // The song's events stream in behind the block: its messages go first at
  // the ticks they share with the song. The song's own set-up messages that
  // the block supersedes are left out as they come, but for the CC99 and
  // CC98, which are taken out at the end when all their data entries left.
  TMIDI_Container header;  // the song's first tempo and time signature
  const NoteTables notes;
  SupersededFilter filter(layout);
  // What the song's own controllers select on each channel, with the
  // selections given again (latch) and without (own).
  std::array<ParamSelection, 16> latch{}, own{};
  std::vector<std::pair<std::size_t, std::size_t>> selectionsAt;  // a CC99 or CC98: where it went
  // Every event but a note (notes, the most of a song, set nothing up).
  const auto putOther = [&](const EventRecord& e, std::string_view bytes) __attribute__((noinline)) {
    const std::size_t index = container.get_size() - notSong + left;  // the song's events before it
    const bool leaves = filter.Leaves(index, e, bytes);
    blockUpTo(e.time);
    if (!leaves && e.kind() == EventKind::Note_On && e.type == 0xB0) {
      if (cc::IsDataEntry(e.value)) {
        // A data entry of the song whose selection the block's NRPNs would
        // override gets its selection again, right before it.
        const std::size_t channel = e.channel() - 1U;
        ParamSelection& sel = latch[channel];
        const auto select = [&](const ParamSelection::Again& again) {
          for (const ChannelMessage& m : again) {
            const EventRecord r =
                EventRecord::Make(EventKind::Note_On, e.time, e.channel(), 0xB0, m.data1, m.data2);
            container.append_record(r);
            ++notSong;
            sel.Follow(m.data1, m.data2, e.time);
            follow(r);
          }
        };
        if (selections.Between(channel, sel.Since(), e.time)) select(sel.SelectAgain(int(channel)));
        // Where what was written still selects otherwise (a half the song
        // set alone after the null RPN given again, say), the song's
        // selection is given back.
        if (written[channel].Reached() != own[channel].Reached()) select(own[channel].GiveBack(int(channel)));
      } else if (e.value == cc::NrpnMsb || e.value == cc::NrpnLsb) {
        selectionsAt.emplace_back(index, container.get_size());
      }
    }
    if (e.kind() == EventKind::Note_On && e.type == 0xB0) {
      latch[e.channel() - 1U].Follow(e.value, e.speed, e.time);
      own[e.channel() - 1U].Follow(e.value, e.speed);
    }
    if (leaves) {
      ++left;
    } else {
      follow(e);
      container.append_record(e, bytes);
    }
  };
  // Past the block's end only the parameter selections, data entries and
  // reset-alls are followed: pitch bends, pressures and other controllers go
  // as notes do.
  const Tick blockEnd = layout.end;
  const auto put = [&](const EventRecord& e, std::string_view bytes) __attribute__((always_inline)) {
    if (e.kind() == EventKind::Note_On &&
        (e.type == 0x90 || (e.time > blockEnd && (e.type != 0xB0 || !cc::FollowsSelection(e.value))))) {
      if (e.time >= blockNext) blockUpTo(e.time);
      container.append_record(e);
      return;
    }
    putOther(e, bytes);
  };
  WalkOpenSong([&](const SmfEvent& e)
                   __attribute__((always_inline)) { CopySongEvent(e, header, notes, put); });
  ReleaseMidifileBytes();  // the working copy's bytes are not needed again
  blockUpTo(kNoMore);

  std::uint8_t beats = 0, denom = 0;
  header.get_measure(beats, denom);
  container.set_measure(beats, denom);
  if (fmidi_tempo_inserito) container.set_tempo(header.get_tempo());

  // The CC99 and CC98 whose data entries all left leave too.
  if (const std::vector<std::size_t> leaving = filter.LeavingSelections(); !leaving.empty()) {
    std::vector<std::size_t> drop;
    for (const std::size_t i : leaving) {
      const auto at =
          std::lower_bound(selectionsAt.begin(), selectionsAt.end(), std::pair{i, std::size_t{0}});
      if (at != selectionsAt.end() && at->first == i) drop.push_back(at->second);
    }
    container.remove_events(drop);
  }
}

}  // namespace engine
