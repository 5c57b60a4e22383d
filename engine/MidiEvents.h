#pragma once
// The song in memory: the event kinds, each a view of one event, and the
// container that holds the song's events sorted by absolute tick. Each event
// knows how many bytes it occupies in a Standard MIDI File track and how to
// write itself (without its delta time).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/EventKinds.h"
#include "engine/EventRecord.h"

namespace engine {

class TMIDI_Container;

// An event: a standalone object made by one of the kinds below, or a view of
// one event of a container (see TMIDI_Container::EventRef). Each knows how
// many bytes it occupies in a track and how to write itself.
class TMIDI_Event {
 public:
  virtual ~TMIDI_Event() = default;
  TMIDI_Event(const TMIDI_Event&) = delete;
  TMIDI_Event& operator=(const TMIDI_Event&) = delete;

  // Which kind the event is, without a cast.
  using Kind = EventKind;
  Kind get_kind() const { return rec_.kind(); }

  // The status byte as written: event_type + channel - 1 (modulo 256); FF
  // for events that carry bytes.
  std::uint8_t get_event_type() const {
    return has_text() ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(rec_.type + get_channel() - 1);
  }
  std::uint8_t get_data_byte1() const { return has_text() ? rec_.type : rec_.value; }
  std::uint32_t get_data_byte2() const {
    return has_text() ? static_cast<std::uint32_t>(text_.size()) : rec_.speed;
  }

  // The columns of the event list, made when asked for.
  std::string get_text_event() const;
  std::string get_text_data_byte1() const;
  std::string get_text_data_byte2() const;
  std::string get_text_text() const { return std::string(text_); }

  // Bytes the event occupies in a track, its delta time excluded.
  std::size_t size() const;
  // Appends the event's bytes to `out`; returns how many were written.
  std::size_t write_event(std::vector<std::uint8_t>& out) const;

  Tick get_time() const { return rec_.time; }
  TMIDI_Range get_channel() const { return rec_.channel(); }
  std::string get_text_time() const;
  std::string get_text_channel() const;

  // Raw fields: `event_type` is the status with channel 0 for channel
  // messages, the meta type for meta events, F0 for System Exclusive.
  int get_duration() const { return get_kind() == Kind::Patch ? -1 : 0; }
  std::uint8_t get_type() const { return rec_.type; }
  std::uint8_t get_value() const { return rec_.value; }
  std::uint8_t get_speed() const { return rec_.speed; }
  // The meta event's data or the System Exclusive bytes after F0 (F7
  // included); empty for other events.
  std::string_view get_text() const { return text_; }

 protected:
  TMIDI_Event(Kind kind, Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value,
              std::uint8_t speed);
  // An event that carries bytes of its own.
  TMIDI_Event(Kind kind, Tick time, TMIDI_Range channel, std::uint8_t event_type, std::string text);

 private:
  friend class TMIDI_Container;
  // A view of a container's record; `text` points into its byte store.
  TMIDI_Event(const EventRecord& record, std::string_view text) : rec_(record), text_(text) {}

  bool has_text() const { return rec_.CarriesBytes(); }

  EventRecord rec_;
  std::string owned_;      // the bytes of a standalone event
  std::string_view text_;  // its bytes, wherever they stand
};

// Three-byte channel messages: note on and off (a note-off is held as a
// note-on with velocity 0), key pressure, controller, pitch bend.
class TNote_On : public TMIDI_Event {
 public:
  // `event_type` is the status with channel 0 (80, 90, A0, B0 or E0).
  TNote_On(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value, std::uint8_t speed);
};

// Two-byte channel messages: program change, channel pressure.
class TPatch : public TMIDI_Event {
 public:
  TPatch(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value);
};

// A meta event without data bytes: occupies nothing and writes nothing.
class TMeta_Event : public TMIDI_Event {
 public:
  TMeta_Event(Tick time, std::uint8_t type, TMIDI_Range channel);

 protected:
  using TMIDI_Event::TMIDI_Event;
};

// A meta event with data: FF, type, length, data. Listed as FF with its type
// and the length of its data.
class TMeta_Text_Event : public TMeta_Event {
 public:
  TMeta_Text_Event(Tick time, TMIDI_Range channel, std::uint8_t type, std::string text);
};

// A System Exclusive message: F0, length, the bytes after F0 (F7 included).
// Held on channel 1 unless its creator says otherwise. An escape packet of a
// song file (`status` F7) is held the same way and written back as it came:
// F7, length, its bytes.
class TSys_Event : public TMIDI_Event {
 public:
  TSys_Event(Tick time, std::string text, TMIDI_Range channel = 1, std::uint8_t status = 0xF0);
};

// The song's events sorted by time, with the song's first time signature and
// tempo and the channels that carry events. Holds its events as flat records
// in one vector and their bytes in one store; reading an event yields a view.
class TMIDI_Container {
 public:
  using EventPtr = std::unique_ptr<TMIDI_Event>;

  // A view of one event (or of none, as get_event outside the list gives).
  class EventRef {
   public:
    const TMIDI_Event* operator->() const { return &event_; }
    const TMIDI_Event& operator*() const { return event_; }
    const TMIDI_Event* get() const { return valid_ ? &event_ : nullptr; }
    explicit operator bool() const { return valid_; }
    friend bool operator==(const EventRef& r, std::nullptr_t) { return !r.valid_; }

   private:
    friend class TMIDI_Container;
    EventRef() : event_(EventRecord{}, {}), valid_(false) {}
    EventRef(const EventRecord& record, std::string_view text) : event_(record, text), valid_(true) {}
    TMIDI_Event event_;
    bool valid_;
  };

  class const_iterator {
   public:
    EventRef operator*() const { return owner_->view(*at_); }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    friend class TMIDI_Container;
    const_iterator(const TMIDI_Container* owner, const EventRecord* at) : owner_(owner), at_(at) {}
    const TMIDI_Container* owner_;
    const EventRecord* at_;
  };

  TMIDI_Container() = default;
  TMIDI_Container(const TMIDI_Container&) = delete;
  TMIDI_Container& operator=(const TMIDI_Container&) = delete;

  std::size_t get_size() const { return Event_List.size(); }
  // The event at index i (0-based), or none outside the list.
  EventRef get_event(std::size_t i) const;
  const_iterator begin() const { return {this, Event_List.begin()}; }
  const_iterator end() const { return {this, Event_List.end()}; }
  // The records themselves, in order, and the bytes of the record's event.
  std::span<const EventRecord> records() const { return {Event_List.begin(), Event_List.size()}; }
  std::string_view text_of(const EventRecord& record) const {
    if (!record.CarriesBytes()) return {};
    std::uint32_t length = 0;
    std::memcpy(&length, Store.data() + record.text, sizeof length);
    return {Store.data() + record.text + sizeof length, length};
  }

  // Makes room for `events` events in all, and `bytes` bytes of their data.
  void reserve(std::size_t events, std::size_t bytes = 0) {
    Event_List.reserve(events);
    Store.reserve(bytes);
  }

  // Inserts after every event of equal time. The container keeps a copy.
  void append_event(const TMIDI_Event& event);
  // The same for an event given as its record and, when it carries bytes,
  // those bytes: no event object is made.
  // (Inlined, as it comes once per event of a song read. The record is
  // read and stored as two words, see EventRecord::FromWords.)
  [[gnu::always_inline]] void append_record(const EventRecord& record, std::string_view bytes = {}) {
    const Tick time = record.time;
    const std::uint64_t low = record.LowWord();
    if (EventRecord::CarriesBytesOf(low) || Event_List.EndsAfter(time)) {
      place_appended(EventRecord::FromWords(time, low), bytes);
      return;
    }
    ++count_[EventRecord::ChannelIndexOf(low)];
    Event_List.push_back(EventRecord::FromWords(time, low));
  }
  void append_event(const EventPtr& event) {
    if (event) append_event(*event);
  }
  // Inserts before every event of equal time.
  void insert_event(const TMIDI_Event& event);
  void insert_event(const EventPtr& event) {
    if (event) insert_event(*event);
  }
  // Inserts events that all have time `time`, keeping their order, before
  // every event already at that time (as many insert_event calls in reverse
  // order would, in one pass).
  void insert_events(Tick time, const std::vector<EventPtr>& events);

  // Removes the events at the indices `drop` gives (ascending); a channel
  // left without events no longer counts as carrying any.
  void remove_events(const std::vector<std::size_t>& drop);
  // The same, and adds channel messages (records that carry no bytes), each
  // right before the event numbered `first` before the removal (the size:
  // at the end), in the order given (ascending `first`). The caller keeps
  // the list in time order.
  void edit_events(const std::vector<std::size_t>& drop,
                   const std::vector<std::pair<std::size_t, EventRecord>>& add);

  // Time signature as in the file's event: numerator and denominator
  // exponent. 4/4 until set.
  void set_measure(std::uint8_t beats, std::uint8_t denom);
  void get_measure(std::uint8_t& beats, std::uint8_t& denom) const;

  // First tempo in whole beats per minute, 0 until set. Setting it also sets
  // the exact tempo to 60000000 div bpm.
  void set_bpm(int bpm);
  int get_bpm() const { return bpm_; }
  // First tempo in microseconds per quarter note, exact; 500000 until set.
  // Setting it also sets bpm. A tempo of 0 is ignored.
  void set_tempo(std::uint32_t microseconds);
  std::uint32_t get_tempo() const { return tempo_; }

  // Number of channels 1..16 that carry at least one event.
  int n_tracks() const;
  bool event_ful(int channel) const;
  // How many events channel `channel` (1..16) carries.
  std::size_t events_on(int channel) const {
    return channel >= 1 && channel <= 16 ? count_[static_cast<std::size_t>(channel - 1)] : 0;
  }

  void reset();
  // Empties the container and gives its memory back.
  void clear();

 private:
  EventRef view(const EventRecord& record) const { return {record, text_of(record)}; }
  // The event as a record, its bytes copied into the store.
  EventRecord record_of(const TMIDI_Event& event);
  // Copies `bytes` into the store: where they stand.
  std::uint32_t store(std::string_view bytes);
  // append_record for an event that carries bytes or is earlier than the
  // last one.
  void place_appended(const EventRecord& record, std::string_view bytes);
  void place(const EventRecord& record, std::size_t index);

  RecordList Event_List;
  std::vector<char> Store;  // the bytes of the events that carry some
  std::uint8_t beats_ = 4;
  std::uint8_t denom_ = 2;
  int bpm_ = 0;
  std::uint32_t tempo_ = 500000;
  // Where the last event placed by a search went: the next search starts
  // there. Any index is a sound start in a sorted list, so an event appended
  // at the end leaves it as it is.
  std::size_t last_index_ = 0;
  std::array<std::size_t, 16> count_{};  // the events of each channel
};

// The current container: every open, save, cut pass and take merge makes a
// new one current before filling it.
extern std::unique_ptr<TMIDI_Container> MIDI_Container;
// Replaces the current container with a new, empty one and returns it.
TMIDI_Container& NewMidiContainer();

}  // namespace engine
