#include "engine/MidiEvents.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace engine {

std::size_t VarLenSize(std::uint32_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

void WriteVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  out.insert(out.end(), bytes, PutVarLen(bytes, value));
}

// ---- TMIDI_Event ----------------------------------------------------------

TMIDI_Event::TMIDI_Event(Kind kind, Tick time, TMIDI_Range channel, std::uint8_t event_type,
                         std::uint8_t value, std::uint8_t speed)
    : rec_(EventRecord::Make(kind, time, channel, event_type, value, speed)) {}

TMIDI_Event::TMIDI_Event(Kind kind, Tick time, TMIDI_Range channel, std::uint8_t event_type, std::string text)
    : rec_(EventRecord::Make(kind, time, channel, event_type, 0, 0, true)),
      owned_(std::move(text)),
      text_(owned_) {}

std::string TMIDI_Event::get_text_event() const {
  return std::to_string(get_event_type());
}
std::string TMIDI_Event::get_text_data_byte1() const {
  return std::to_string(get_data_byte1());
}
std::string TMIDI_Event::get_text_data_byte2() const {
  return std::to_string(get_data_byte2());
}
std::string TMIDI_Event::get_text_time() const {
  return std::to_string(get_time());
}
std::string TMIDI_Event::get_text_channel() const {
  return std::to_string(get_channel());
}

std::size_t TMIDI_Event::size() const {
  return EncodedSize(rec_, text_.size());
}

std::size_t TMIDI_Event::write_event(std::vector<std::uint8_t>& out) const {
  const std::size_t n = size();
  const std::size_t at = out.size();
  // PutVarLen may write up to five bytes for the length, whatever it needs.
  out.resize(at + n + 5);
  const std::uint8_t* end = PutEvent(out.data() + at, rec_, text_);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return n;
}

// ---- the kinds ----------------------------------------------------------------

TNote_On::TNote_On(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value,
                   std::uint8_t speed)
    : TMIDI_Event(Kind::Note_On, time, channel, event_type, value, speed) {}

TPatch::TPatch(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value)
    : TMIDI_Event(Kind::Patch, time, channel, event_type, value, 0) {}

TMeta_Event::TMeta_Event(Tick time, std::uint8_t type, TMIDI_Range channel)
    : TMIDI_Event(Kind::Meta, time, channel, type, 0, 0) {}

TMeta_Text_Event::TMeta_Text_Event(Tick time, TMIDI_Range channel, std::uint8_t type, std::string text)
    : TMeta_Event(Kind::Meta, time, channel, type, std::move(text)) {}

TSys_Event::TSys_Event(Tick time, std::string text, TMIDI_Range channel, std::uint8_t status)
    : TMIDI_Event(Kind::Sys, time, channel, status == 0xF7 ? std::uint8_t{0xF7} : std::uint8_t{0xF0},
                  std::move(text)) {}

// ---- RecordList ---------------------------------------------------------------

void RecordList::Grow(std::size_t n) {
  // An empty list lets its memory go before it takes more, so that the two
  // are never held at once.
  if (v_.empty()) {
    first_ = 0;
    Records().swap(v_);
  }
  v_.reserve(n);
}

void RecordList::release() {
  first_ = 0;
  Records().swap(v_);
}

// ---- TMIDI_Container ------------------------------------------------------

TMIDI_Container::EventRef TMIDI_Container::get_event(std::size_t i) const {
  if (i >= Event_List.size()) return EventRef();
  return view(Event_List[i]);
}

std::uint32_t TMIDI_Container::store(std::string_view text) {
  if (Store.size() + sizeof(std::uint32_t) + text.size() > 0xFFFFFFFFu || text.size() > 0xFFFFFFFFu)
    throw std::length_error("the song's data is too large");
  const auto at = static_cast<std::uint32_t>(Store.size());
  const auto length = static_cast<std::uint32_t>(text.size());
  char bytes[sizeof length];
  std::memcpy(bytes, &length, sizeof length);
  Store.insert(Store.end(), bytes, bytes + sizeof length);
  Store.insert(Store.end(), text.begin(), text.end());
  return at;
}

EventRecord TMIDI_Container::record_of(const TMIDI_Event& event) {
  EventRecord record = event.rec_;
  if (event.has_text()) record.text = store(event.text_);
  return record;
}

void TMIDI_Container::place(const EventRecord& record, std::size_t index) {
  ++count_[record.ChannelIndex()];
  last_index_ = index;
  if (index == Event_List.size())
    Event_List.push_back(record);
  else
    Event_List.insert(index, record);
}

// Both insertions search from the previous insertion point: a reader that
// adds events in tick order finds its place at once, and the search range
// halves on either side otherwise. Ties are exact bounds: an appended event
// goes after every event of its time, an inserted one before them.
void TMIDI_Container::append_event(const TMIDI_Event& event) {
  append_record(event.rec_, event.text_);
}

void TMIDI_Container::place_appended(const EventRecord& appended, std::string_view bytes) {
  EventRecord record = appended;
  if (record.CarriesBytes()) record.text = store(bytes);
  const Tick t = record.time;
  if (Event_List.empty() || Event_List.back().time <= t) {
    place(record, Event_List.size());
    return;
  }
  const auto byTime = [](Tick time, const EventRecord& e) { return time < e.time; };
  auto first = Event_List.begin();
  auto last = Event_List.end();
  if (last_index_ < Event_List.size()) {
    const auto hint = Event_List.begin() + static_cast<std::ptrdiff_t>(last_index_);
    if (hint->time <= t)
      first = hint;
    else
      last = hint;
  }
  const auto at = std::upper_bound(first, last, t, byTime);
  place(record, static_cast<std::size_t>(at - Event_List.begin()));
}

void TMIDI_Container::insert_event(const TMIDI_Event& event) {
  const EventRecord record = record_of(event);
  const Tick t = record.time;
  if (Event_List.empty() || Event_List.back().time < t) {
    place(record, Event_List.size());
    return;
  }
  const auto byTime = [](const EventRecord& e, Tick time) { return e.time < time; };
  auto first = Event_List.begin();
  auto last = Event_List.end();
  if (last_index_ < Event_List.size()) {
    const auto hint = Event_List.begin() + static_cast<std::ptrdiff_t>(last_index_);
    if (hint->time < t)
      first = hint;
    else
      last = hint + 1;
  }
  const auto at = std::lower_bound(first, last, t, byTime);
  place(record, static_cast<std::size_t>(at - Event_List.begin()));
}

void TMIDI_Container::insert_events(Tick time, const std::vector<EventPtr>& events) {
  std::vector<EventRecord> records;
  records.reserve(events.size());
  for (const EventPtr& e : events)
    if (e) records.push_back(record_of(*e));
  if (records.empty()) return;
  const auto at = std::lower_bound(Event_List.begin(), Event_List.end(), time,
                                   [](const EventRecord& e, Tick t) { return e.time < t; });
  const std::size_t index = static_cast<std::size_t>(at - Event_List.begin());
  for (const EventRecord& r : records) ++count_[r.ChannelIndex()];
  last_index_ = index + records.size() - 1;
  Event_List.insert(index, records.begin(), records.end());
}

void TMIDI_Container::remove_events(const std::vector<std::size_t>& drop) {
  // The events that leave (indices out of order or past the end are none).
  std::vector<std::size_t> gone;
  gone.reserve(drop.size());
  for (const std::size_t i : drop)
    if (i < Event_List.size() && (gone.empty() || i > gone.back())) gone.push_back(i);
  if (gone.empty()) return;
  for (const std::size_t i : gone) --count_[Event_List[i].ChannelIndex()];
  const auto at = [&](std::size_t i) { return Event_List.begin() + i; };
  const std::size_t span = gone.back() + 1;  // the events up to the last that leaves
  if (span <= Event_List.size() - span) {
    // They lie near the start (a song read loses the set-up messages there):
    // the events between them move up together, behind the last that
    // leaves, and the list lets its first ones go.
    std::size_t end = span;  // where the run that moves next ends
    for (auto g = gone.rbegin(); g != gone.rend(); ++g) {
      const std::size_t from = *g + 1;
      const std::size_t to = g == gone.rbegin() ? span : *(g - 1);
      end = static_cast<std::size_t>(std::copy_backward(at(from), at(to), at(end)) - at(0));
    }
    // What stands before the first that leaves moves up behind them.
    std::copy_backward(at(0), at(gone.front()), at(end));
    Event_List.DropFront(gone.size());
  } else {
    // The events between two that leave move down together; those before
    // the first that leaves stay where they are.
    std::size_t kept = gone.front();
    for (std::size_t g = 0; g < gone.size(); ++g) {
      const std::size_t from = gone[g] + 1;
      const std::size_t to = g + 1 < gone.size() ? gone[g + 1] : Event_List.size();
      kept = static_cast<std::size_t>(std::copy(at(from), at(to), at(kept)) - at(0));
    }
    Event_List.resize(kept);
  }
  reset();
}

void TMIDI_Container::edit_events(const std::vector<std::size_t>& drop,
                                  const std::vector<std::pair<std::size_t, EventRecord>>& add) {
  if (add.empty()) {
    remove_events(drop);
    return;
  }
  // The edits lie among the first events (a song's set-up): only those up
  // to the last edit are rebuilt, and the rest stays where it is.
  const std::size_t size = Event_List.size();
  std::size_t span = 0;
  for (const std::size_t i : drop)
    if (i < size) span = std::max(span, i + 1);
  for (const auto& [first, record] : add) span = std::max(span, std::min(first, size));
  std::vector<EventRecord> rebuilt;
  rebuilt.reserve(span + add.size());
  auto next = add.begin();
  auto gone = drop.begin();
  for (std::size_t i = 0; i <= span; ++i) {
    for (; next != add.end() && std::min(next->first, size) == i; ++next) {
      rebuilt.push_back(next->second);
      ++count_[next->second.ChannelIndex()];
    }
    if (i == span) break;
    while (gone != drop.end() && *gone < i) ++gone;
    if (gone != drop.end() && *gone == i) {
      --count_[Event_List[i].ChannelIndex()];
      continue;
    }
    rebuilt.push_back(Event_List[i]);
  }
  if (rebuilt.size() > span) {
    const EventRecord filler{};
    const std::vector<EventRecord> room(rebuilt.size() - span, filler);
    Event_List.insert(0, room.begin(), room.end());
  } else {
    Event_List.DropFront(span - rebuilt.size());
  }
  std::copy(rebuilt.begin(), rebuilt.end(), Event_List.begin());
  reset();
}

void TMIDI_Container::set_measure(std::uint8_t beats, std::uint8_t denom) {
  beats_ = beats;
  denom_ = denom;
}

void TMIDI_Container::get_measure(std::uint8_t& beats, std::uint8_t& denom) const {
  beats = beats_;
  denom = denom_;
}

void TMIDI_Container::set_bpm(int bpm) {
  bpm_ = bpm;
  tempo_ = bpm > 0 ? static_cast<std::uint32_t>(60000000 / bpm) : 500000;
}

void TMIDI_Container::set_tempo(std::uint32_t microseconds) {
  if (microseconds == 0) return;
  tempo_ = microseconds;
  bpm_ = static_cast<int>(60000000u / microseconds);
}

int TMIDI_Container::n_tracks() const {
  return static_cast<int>(std::count_if(count_.begin(), count_.end(), [](std::size_t n) { return n > 0; }));
}

bool TMIDI_Container::event_ful(int channel) const {
  return events_on(channel) > 0;
}

void TMIDI_Container::reset() {
  last_index_ = 0;
}

void TMIDI_Container::clear() {
  Event_List.release();
  std::vector<char>().swap(Store);
  reset();
  count_.fill(0);
}

std::unique_ptr<TMIDI_Container> MIDI_Container = std::make_unique<TMIDI_Container>();

TMIDI_Container& NewMidiContainer() {
  MIDI_Container = std::make_unique<TMIDI_Container>();
  return *MIDI_Container;
}

}  // namespace engine
