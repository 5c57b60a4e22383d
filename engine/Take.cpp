#include "engine/Take.h"

#include <algorithm>
#include <utility>

#include "engine/GlobalVar.h"

namespace engine {

namespace {

constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kMeta = 0xFF;

// F0, data bytes, F7.
bool IsWholeSysEx(const std::string& bytes) {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes.front()) != kSysEx ||
      static_cast<std::uint8_t>(bytes.back()) != kSysExEnd)
    return false;
  return std::none_of(bytes.begin() + 1, bytes.end() - 1,
                      [](char c) { return (static_cast<std::uint8_t>(c) & 0x80) != 0; });
}

}  // namespace

TRecordEvent& RecordEvent() {
  static TRecordEvent recorder;
  return recorder;
}

void Add_Element(int Global_time, const TEventData& Event) {
  TRecordEvent& r = RecordEvent();
  if (!r.MyList) r.MyList.emplace();
  ElementList element{Event, Global_time, {}};
  if (Event.status == kSysEx) {
    // The n-th recorded F0 stands for the n-th stored message.
    const auto n = static_cast<std::size_t>(std::count_if(
        r.MyList->begin(), r.MyList->end(), [](const ElementList& e) { return e.Event.status == kSysEx; }));
    if (n < SysExBuffer.size()) element.SysEx = SysExBuffer[n];
  }
  r.MyList->push_back(std::move(element));
  ++r.Channel_overdub_data[Event.status & 0x0F];
}

void reset_channel_overdub() {
  RecordEvent().Channel_overdub_data.fill(0);
}

bool TakeRecorded() {
  const TRecordEvent& r = RecordEvent();
  return r.MyList && std::any_of(r.Channel_overdub_data.begin(), r.Channel_overdub_data.end(),
                                 [](int count) { return count != 0; });
}

void ClearTake() {
  TRecordEvent& r = RecordEvent();
  r.MyList.reset();
  reset_channel_overdub();
  SysExBuffer.clear();
}

std::unique_ptr<TMIDI_Event> RecordedEvent(const ElementList& element) {
  const TEventData& ev = element.Event;
  const Tick tick = std::max(element.abs_timer, 0);
  if (ev.status == kSysEx) {
    if (!IsWholeSysEx(element.SysEx)) return nullptr;
    return std::make_unique<TSys_Event>(tick, element.SysEx.substr(1));  // held without its F0
  }
  if (!ev.IsChannelMessage() || ((ev.b2 | ev.b3) & 0x80) != 0) return nullptr;
  const auto channel = static_cast<TMIDI_Range>(ev.Channel() + 1);
  const std::uint8_t kind = ev.Kind();
  // Program change and channel pressure carry one data byte.
  if (kind == 0xC0 || kind == 0xD0) return std::make_unique<TPatch>(tick, channel, kind, ev.b2);
  return std::make_unique<TNote_On>(tick, channel, kind, ev.b2, ev.b3);
}

void Merge_midi_data(const SmfEvent& e, TMIDI_Container& container) {
  if (e.status == kMeta) {
    // Tempos and time signatures are not copied: the writer puts the song's
    // into the tempo track, so a copy would stand there twice after every take.
    if (TakeTempo(e, container) || TakeTimeSignature(e, container)) return;
    // Channel 1, where the reader put them: the working copy's tracks are
    // numbered one past their channels (the tempo track comes first).
    AppendEvent(e, container, 1);
    return;
  }
  container.append_record(SongRecordOf(e), e.bytes);
}

void MergeMidifile() {
  StartTempoMap();
  TMIDI_Container& container = MIDI_Container ? *MIDI_Container : NewMidiContainer();

  // The song first, in its own order: at a tick it shares with recorded
  // messages its events come before them.
  ForEachMidiEvent([&container](const SmfEvent& e) { Merge_midi_data(e, container); });

  // Then the take in send order, so that a bank select stays before the
  // program change that follows it.
  const TRecordEvent& r = RecordEvent();
  if (!r.MyList) return;
  for (const ElementList& element : *r.MyList)
    if (auto event = RecordedEvent(element)) container.append_event(std::move(event));
}

}  // namespace engine
