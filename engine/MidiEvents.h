#pragma once
// The song in memory: one event object per MIDI event, held in a container
// sorted by absolute tick. Each event knows how many bytes it occupies in a
// Standard MIDI File track and how to write itself (without its delta time).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Absolute song position in ticks. 64 bits, so that summing the deltas of
// any file cannot overflow.
using Tick = std::int64_t;

// Channel numbers of events count 1..16 (MIDI channel 0..15).
using TMIDI_Range = std::uint8_t;

// Variable-length quantity of the Standard MIDI File format: 7 bits a byte,
// most significant group first, top bit set on all but the last byte.
std::size_t var_len_size(std::uint32_t value);
void write_var_len(std::vector<std::uint8_t>& out, std::uint32_t value);

// Base of every event. Abstract: only the concrete kinds can be sized and
// written.
class TMIDI_Event {
 public:
  virtual ~TMIDI_Event() = default;
  TMIDI_Event(const TMIDI_Event&) = delete;
  TMIDI_Event& operator=(const TMIDI_Event&) = delete;

  // Which kind the event is, without a cast.
  enum class Kind : std::uint8_t { Note_On, Patch, Meta, Sys };
  Kind get_kind() const { return kind_; }

  // The status byte as written: event_type + channel - 1 (modulo 256).
  virtual std::uint8_t get_event_type() const;
  virtual std::uint8_t get_data_byte1() const { return value_; }
  virtual std::uint32_t get_data_byte2() const { return speed_; }

  // The columns of the event list.
  virtual std::string get_text_event() const;
  std::string get_text_data_byte1() const;
  std::string get_text_data_byte2() const;
  virtual std::string get_text_text() const { return {}; }

  // Bytes the event occupies in a track, its delta time excluded.
  virtual std::size_t size() const = 0;
  // Appends the event's bytes to `out`; returns how many were written.
  virtual std::size_t write_event(std::vector<std::uint8_t>& out) const = 0;

  Tick get_time() const { return time_; }
  TMIDI_Range get_channel() const { return channel_; }
  std::string get_text_time() const;
  std::string get_text_channel() const;

  // Raw fields: `event_type` is the status with channel 0 for channel
  // messages, the meta type for meta events, F0 for System Exclusive.
  int get_duration() const { return duration_; }
  std::uint8_t get_type() const { return event_type_; }
  std::uint8_t get_value() const { return value_; }
  std::uint8_t get_speed() const { return speed_; }
  // The meta event's data or the System Exclusive bytes after F0 (F7
  // included); empty for other events.
  virtual const std::string& get_text() const;

 protected:
  TMIDI_Event(Kind kind, Tick time, int duration, TMIDI_Range channel, std::uint8_t event_type,
              std::uint8_t value, std::uint8_t speed);

 private:
  Tick time_;
  std::int8_t duration_;  // 0, or -1 for the two-byte messages
  TMIDI_Range channel_;
  std::uint8_t event_type_;
  std::uint8_t value_;
  std::uint8_t speed_;
  Kind kind_;
};

// Three-byte channel messages: note on and off (a note-off is held as a
// note-on with velocity 0), key pressure, controller, pitch bend.
class TNote_On : public TMIDI_Event {
 public:
  // `event_type` is the status with channel 0 (80, 90, A0, B0 or E0).
  TNote_On(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value, std::uint8_t speed);
  std::size_t size() const override { return 3; }
  std::size_t write_event(std::vector<std::uint8_t>& out) const override;
};

// Two-byte channel messages: program change, channel pressure.
class TPatch : public TMIDI_Event {
 public:
  TPatch(Tick time, TMIDI_Range channel, std::uint8_t event_type, std::uint8_t value);
  std::size_t size() const override { return 2; }
  std::size_t write_event(std::vector<std::uint8_t>& out) const override;
};

// A meta event without data bytes: occupies nothing and writes nothing.
class TMeta_Event : public TMIDI_Event {
 public:
  TMeta_Event(Tick time, std::uint8_t type, TMIDI_Range channel);
  std::size_t size() const override { return 0; }
  std::size_t write_event(std::vector<std::uint8_t>&) const override { return 0; }
};

// An event that carries bytes of its own (a meta event with data, a System
// Exclusive message): listed as FF with its type and the length of its bytes,
// and written with that length as a variable-length quantity.
template <typename Base>
class TTextEvent : public Base {
 public:
  std::uint8_t get_event_type() const override { return 0xFF; }
  std::uint8_t get_data_byte1() const override { return this->get_type(); }
  std::uint32_t get_data_byte2() const override { return static_cast<std::uint32_t>(text_.size()); }
  std::string get_text_text() const override { return text_; }
  const std::string& get_text() const override { return text_; }

 protected:
  template <typename... BaseArgs>
  explicit TTextEvent(std::string text, BaseArgs... args) : Base(args...), text_(std::move(text)) {}

  // Bytes of the length and the text.
  std::size_t text_size() const { return var_len_size(get_data_byte2()) + text_.size(); }
  void write_text(std::vector<std::uint8_t>& out) const {
    write_var_len(out, get_data_byte2());
    out.insert(out.end(), text_.begin(), text_.end());
  }

 private:
  std::string text_;
};

// A meta event with data: FF, type, length, data.
class TMeta_Text_Event : public TTextEvent<TMeta_Event> {
 public:
  TMeta_Text_Event(Tick time, TMIDI_Range channel, std::uint8_t type, std::string text);
  std::size_t size() const override { return 2 + text_size(); }
  std::size_t write_event(std::vector<std::uint8_t>& out) const override;
};

// A System Exclusive message: F0, length, the bytes after F0 (F7 included).
// Held on channel 1 unless its creator says otherwise.
class TSys_Event : public TTextEvent<TMIDI_Event> {
 public:
  TSys_Event(Tick time, std::string text, TMIDI_Range channel = 1);
  std::size_t size() const override { return 1 + text_size(); }
  std::size_t write_event(std::vector<std::uint8_t>& out) const override;
};

// The song's events sorted by time, with the song's first time signature and
// tempo and the channels that carry events. Owns its events.
class TMIDI_Container {
 public:
  using EventPtr = std::unique_ptr<TMIDI_Event>;
  using const_iterator = std::vector<EventPtr>::const_iterator;

  TMIDI_Container() = default;
  TMIDI_Container(const TMIDI_Container&) = delete;
  TMIDI_Container& operator=(const TMIDI_Container&) = delete;

  std::size_t get_size() const { return Event_List.size(); }
  // The event at index i (0-based), or nullptr outside the list.
  const TMIDI_Event* get_event(std::size_t i) const;
  const_iterator begin() const { return Event_List.begin(); }
  const_iterator end() const { return Event_List.end(); }

  // Makes room for `events` events in all.
  void reserve(std::size_t events) { Event_List.reserve(events); }

  // Inserts after every event of equal time.
  void append_event(EventPtr event);
  // Inserts before every event of equal time.
  void insert_event(EventPtr event);
  // Inserts events that all have time `time`, keeping their order, before
  // every event already at that time (as many insert_event calls in reverse
  // order would, in one pass).
  void insert_events(Tick time, std::vector<EventPtr> events);

  // Removes the events whose flag is set (one flag per event, in order); a
  // channel left without events no longer counts as carrying any.
  void remove_events(const std::vector<bool>& drop);
  // Hands over every event, in order, and leaves the container empty.
  std::vector<EventPtr> release_events();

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

  void reset();
  void clear();

 private:
  void place(EventPtr event, std::size_t index);

  std::vector<EventPtr> Event_List;
  std::uint8_t beats_ = 4;
  std::uint8_t denom_ = 2;
  int bpm_ = 0;
  std::uint32_t tempo_ = 500000;
  std::size_t last_index_ = 0;  // where the last event went: the next search starts here
  bool track_[16] = {};
};

// The current container: every open, save, cut pass and take merge makes a
// new one current before filling it.
extern std::unique_ptr<TMIDI_Container> MIDI_Container;
// Replaces the current container with a new, empty one and returns it.
TMIDI_Container& NewMidiContainer();

}  // namespace engine
