#include "engine/MidiEvents.h"

#include <algorithm>
#include <iterator>

namespace engine {

std::size_t var_len_size(std::uint32_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

void write_var_len(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  std::size_t n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

namespace {

TMIDI_Range clamp_channel(TMIDI_Range channel) {
  return std::clamp<TMIDI_Range>(channel, 1, 16);
}

}  // namespace

// ---- TMIDI_Event ----------------------------------------------------------

TMIDI_Event::TMIDI_Event(Kind kind, Tick time, int duration, TMIDI_Range channel, std::uint8_t event_type,
                         std::uint8_t value, std::uint8_t speed)
    : time_(time),
      duration_(static_cast<std::int8_t>(duration)),
      channel_(clamp_channel(channel)),
      event_type_(event_type),
      value_(value),
      speed_(speed),
      kind_(kind) {}

std::uint8_t TMIDI_Event::get_event_type() const {
  return static_cast<std::uint8_t>(event_type_ + channel_ - 1);
}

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
  return std::to_string(time_);
}
std::string TMIDI_Event::get_text_channel() const {
  return std::to_string(channel_);
}

const std::string& TMIDI_Event::get_text() const {
  static const std::string empty;
  return empty;
}

// ---- channel messages -----------------------------------------------------

TNote_On::TNote_On(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value,
                   std::uint8_t speed)
    : TMIDI_Event(Kind::Note_On, time, 0, channel, event_type, value, speed) {}

std::size_t TNote_On::write_event(std::vector<std::uint8_t>& out) const {
  out.push_back(get_event_type());
  out.push_back(get_value());
  out.push_back(get_speed());
  return size();
}

TPatch::TPatch(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value)
    : TMIDI_Event(Kind::Patch, time, -1, channel, event_type, value, 0) {}

std::size_t TPatch::write_event(std::vector<std::uint8_t>& out) const {
  out.push_back(get_event_type());
  out.push_back(get_value());
  return size();
}

// ---- meta and System Exclusive events -------------------------------------

TMeta_Event::TMeta_Event(Tick time, std::uint8_t type, TMIDI_Range channel)
    : TMIDI_Event(Kind::Meta, time, 0, channel, type, 0, 0) {}

TMeta_Text_Event::TMeta_Text_Event(Tick time, TMIDI_Range channel, std::uint8_t type, std::string text)
    : TTextEvent(std::move(text), time, type, channel) {}

std::size_t TMeta_Text_Event::write_event(std::vector<std::uint8_t>& out) const {
  out.push_back(0xFF);
  out.push_back(get_type());
  write_text(out);
  return size();
}

TSys_Event::TSys_Event(Tick time, std::string text, TMIDI_Range channel)
    : TTextEvent(std::move(text), Kind::Sys, time, 0, channel, std::uint8_t{0xF0}, std::uint8_t{0},
                 std::uint8_t{0}) {}

std::size_t TSys_Event::write_event(std::vector<std::uint8_t>& out) const {
  out.push_back(0xF0);
  write_text(out);
  return size();
}

// ---- TMIDI_Container ------------------------------------------------------

const TMIDI_Event* TMIDI_Container::get_event(std::size_t i) const {
  return i < Event_List.size() ? Event_List[i].get() : nullptr;
}

void TMIDI_Container::place(EventPtr event, std::size_t index) {
  const TMIDI_Range channel = event->get_channel();
  track_[channel - 1] = true;
  last_index_ = index;
  Event_List.insert(Event_List.begin() + static_cast<std::ptrdiff_t>(index), std::move(event));
}

// Both insertions search from the previous insertion point: a reader that
// adds events in tick order finds its place at once, and the search range
// halves on either side otherwise. Ties are exact bounds: an appended event
// goes after every event of its time, an inserted one before them.
void TMIDI_Container::append_event(EventPtr event) {
  if (!event) return;
  const Tick t = event->get_time();
  if (Event_List.empty() || Event_List.back()->get_time() <= t) {
    place(std::move(event), Event_List.size());
    return;
  }
  const auto byTime = [](Tick time, const EventPtr& e) { return time < e->get_time(); };
  auto first = Event_List.begin();
  auto last = Event_List.end();
  if (last_index_ < Event_List.size()) {
    const auto hint = Event_List.begin() + static_cast<std::ptrdiff_t>(last_index_);
    if ((*hint)->get_time() <= t)
      first = hint;
    else
      last = hint;
  }
  const auto at = std::upper_bound(first, last, t, byTime);
  place(std::move(event), static_cast<std::size_t>(at - Event_List.begin()));
}

void TMIDI_Container::insert_event(EventPtr event) {
  if (!event) return;
  const Tick t = event->get_time();
  if (Event_List.empty() || Event_List.back()->get_time() < t) {
    place(std::move(event), Event_List.size());
    return;
  }
  const auto byTime = [](const EventPtr& e, Tick time) { return e->get_time() < time; };
  auto first = Event_List.begin();
  auto last = Event_List.end();
  if (last_index_ < Event_List.size()) {
    const auto hint = Event_List.begin() + static_cast<std::ptrdiff_t>(last_index_);
    if ((*hint)->get_time() < t)
      first = hint;
    else
      last = hint + 1;
  }
  const auto at = std::lower_bound(first, last, t, byTime);
  place(std::move(event), static_cast<std::size_t>(at - Event_List.begin()));
}

void TMIDI_Container::insert_events(Tick time, std::vector<EventPtr> events) {
  std::erase(events, nullptr);
  if (events.empty()) return;
  const auto at = std::lower_bound(Event_List.begin(), Event_List.end(), time,
                                   [](const EventPtr& e, Tick t) { return e->get_time() < t; });
  const std::size_t index = static_cast<std::size_t>(at - Event_List.begin());
  for (const EventPtr& e : events) track_[e->get_channel() - 1] = true;
  last_index_ = index + events.size() - 1;
  Event_List.insert(at, std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

void TMIDI_Container::remove_events(const std::vector<bool>& drop) {
  std::size_t kept = 0;
  std::fill(std::begin(track_), std::end(track_), false);
  for (std::size_t i = 0; i < Event_List.size(); ++i) {
    if (i < drop.size() && drop[i]) continue;
    track_[Event_List[i]->get_channel() - 1] = true;
    Event_List[kept++] = std::move(Event_List[i]);
  }
  Event_List.resize(kept);
  reset();
}

std::vector<TMIDI_Container::EventPtr> TMIDI_Container::release_events() {
  std::vector<EventPtr> events = std::move(Event_List);
  clear();
  return events;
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
  return static_cast<int>(std::count(std::begin(track_), std::end(track_), true));
}

bool TMIDI_Container::event_ful(int channel) const {
  return channel >= 1 && channel <= 16 && track_[channel - 1];
}

void TMIDI_Container::reset() {
  last_index_ = 0;
}

void TMIDI_Container::clear() {
  Event_List.clear();
  reset();
  std::fill(std::begin(track_), std::end(track_), false);
}

std::unique_ptr<TMIDI_Container> MIDI_Container = std::make_unique<TMIDI_Container>();

TMIDI_Container& NewMidiContainer() {
  MIDI_Container = std::make_unique<TMIDI_Container>();
  return *MIDI_Container;
}

}  // namespace engine
