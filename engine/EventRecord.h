#pragma once
// The engine's own side of an event: the flat record the container holds (its
// bit layout), the memory of a container's records, and the one codec of the
// song's events. A channel message's bytes become a record here (the reader,
// the remaster and the set-up block take them so), and a record becomes the
// bytes of a track here (the file writer and the event kinds write them so).
// Code outside the engine reads events through engine/MidiEvents.h; it holds
// records in place, which is the only reason it includes this header.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/EventKinds.h"
#include "platform/LargeMemory.h"

namespace engine {

// One event as the container holds it: a flat value, 16 bytes. The bytes of
// a meta event with data or of a System Exclusive message stand in the
// container's byte store at `text` (a 32-bit length, then the bytes).
struct EventRecord {
  // The record of an event of `kind` (channel clamped to 1..16), as the
  // kinds make it; one that carries bytes gets them when a container takes
  // it (TMIDI_Container::append_record).
  static EventRecord Make(EventKind kind, Tick time, TMIDI_Range channel, std::uint8_t type,
                          std::uint8_t value = 0, std::uint8_t speed = 0, bool carriesBytes = false) {
    const auto ch = static_cast<std::uint8_t>(channel < 1 ? 1 : channel > 16 ? 16 : channel);
    const auto tag =
        static_cast<std::uint8_t>(ch | (static_cast<std::uint8_t>(kind) << 5) | (carriesBytes ? 0x80 : 0));
    return FromWords(time, std::uint64_t{tag} << 32 | std::uint64_t{type} << 40 | std::uint64_t{value} << 48 |
                               std::uint64_t{speed} << 56);
  }

  // A note-on (velocity 0: a note-off) on `channel` 1..16, made as Make
  // would make it, with less work: a song read makes a million.
  static EventRecord Note(Tick time, TMIDI_Range channel, std::uint8_t key, std::uint8_t velocity) {
    return FromWords(time, std::uint64_t{channel} << 32 | std::uint64_t{0x90} << 40 |
                               std::uint64_t{key} << 48 | std::uint64_t{velocity} << 56);
  }

  // A record is made and copied as two words, never byte by byte: a copy
  // that loads a record whose bytes were just stored one by one must wait
  // for every one of those stores (a read of a song copies a million).
  // The record whose fields after `time` are `low` (as LowWord gives them).
  static EventRecord FromWords(Tick time, std::uint64_t low) {
    EventRecord r;
    r.time = time;
    std::memcpy(&r.text, &low, sizeof low);
    return r;
  }
  // The fields after `time` as one word, in the order they lie in memory.
  std::uint64_t LowWord() const {
    std::uint64_t low;
    std::memcpy(&low, &text, sizeof low);
    return low;
  }
  // What LowWord holds: the tag, and of the tag the channel less one and
  // whether the record carries bytes.
  static constexpr std::uint8_t TagOf(std::uint64_t low) { return static_cast<std::uint8_t>(low >> 32); }
  static constexpr std::size_t ChannelIndexOf(std::uint64_t low) { return (TagOf(low) & 0x1FU) - 1U; }
  static constexpr bool CarriesBytesOf(std::uint64_t low) { return (TagOf(low) & 0x80) != 0; }

  EventKind kind() const { return static_cast<EventKind>((tag >> 5) & 3); }
  TMIDI_Range channel() const { return static_cast<TMIDI_Range>(tag & 0x1F); }
  // The channel less one, 0..15: an index.
  std::size_t ChannelIndex() const { return (tag & 0x1FU) - 1U; }
  bool CarriesBytes() const { return (tag & 0x80) != 0; }
  // The status byte of a channel message.
  std::uint8_t status() const { return static_cast<std::uint8_t>(type + channel() - 1); }

  Tick time = 0;
  std::uint32_t text = 0;
  std::uint8_t tag = 0;  // channel 1..16 in bits 0-4, kind in bits 5-6, bit 7: carries bytes
  std::uint8_t type = 0;
  std::uint8_t value = 0;
  std::uint8_t speed = 0;
};
static_assert(EventKind::Note_On == EventKind{0});  // EventRecord::Note leaves the kind's bits clear
static_assert(sizeof(EventRecord) == 16 && offsetof(EventRecord, text) == 8 &&
              offsetof(EventRecord, tag) == 12 && offsetof(EventRecord, speed) == 15 &&
              std::endian::native == std::endian::little);

// ---- channel messages: their bytes into a record ----------------------------

// Program change and channel pressure (C0, D0) carry one data byte; the other
// channel messages two.
constexpr bool HasOneDataByte(std::uint8_t status) {
  return (status & 0xE0) == 0xC0;
}

// The channel 1..16 of a channel message's status.
constexpr TMIDI_Range ChannelOf(std::uint8_t status) {
  return static_cast<TMIDI_Range>((status & 0x0F) + 1);
}

// A note-on with a velocity above 0: a note that sounds.
constexpr bool SoundsNote(std::uint8_t status, std::uint8_t velocity) {
  return (status & 0xF0) == 0x90 && velocity > 0;
}

// The data bytes of a channel message of `status` that stand at `data` (which
// holds as many as the message takes): data2 is 0 for a message with one.
// False when a status byte stands where data belongs.
[[gnu::always_inline]] inline bool ReadChannelData(std::uint8_t status, const std::uint8_t* data,
                                                   std::uint8_t& data1, std::uint8_t& data2) {
  data1 = data[0];
  data2 = HasOneDataByte(status) ? 0 : data[1];
  return ((data1 | data2) & 0x80) == 0;
}

// The record of a note message (8x or 9x): a note-off is held as a note-on
// with velocity 0, whatever velocity it came with.
[[gnu::always_inline]] inline EventRecord NoteRecord(Tick time, std::uint8_t status, std::uint8_t key,
                                                     std::uint8_t velocity) {
  return EventRecord::Note(time, ChannelOf(status), key, (status & 0xF0) == 0x90 ? velocity : 0);
}

// The record of a channel message: a note as NoteRecord makes it; program
// change and channel pressure a Patch; key pressure, controller and pitch
// bend a Note_On with both data bytes.
[[gnu::always_inline]] inline EventRecord ChannelRecord(Tick time, std::uint8_t status, std::uint8_t data1,
                                                        std::uint8_t data2) {
  const std::uint8_t kind = status & 0xF0;
  switch (kind) {
    case 0x80:
      return NoteRecord(time, status, data1, data2);
    case 0xC0:
    case 0xD0:
      return EventRecord::Make(EventKind::Patch, time, ChannelOf(status), kind, data1);
    default:  // a note-on is made as NoteRecord makes it
      return EventRecord::Make(EventKind::Note_On, time, ChannelOf(status), kind, data1, data2);
  }
}

// ---- records: into the bytes of a track -------------------------------------
// A channel message is its status (type + channel - 1) and its data bytes; a
// meta event FF, its type, the length of its data and the data (one without
// data occupies nothing); a System Exclusive message F0, the length and the
// bytes after F0; an escape packet F7, the length and its bytes.

// The bytes the event of `record` occupies in a track, its delta time
// excluded, when `length` bytes of its own go with it.
inline std::size_t EncodedSize(const EventRecord& record, std::size_t length) {
  switch (record.kind()) {
    case EventKind::Note_On:
      return 3;
    case EventKind::Patch:
      return 2;
    case EventKind::Meta:
      return record.CarriesBytes() ? 2 + VarLenSize(static_cast<std::uint32_t>(length)) + length : 0;
    case EventKind::Sys:
      return 1 + VarLenSize(static_cast<std::uint32_t>(length)) + length;
  }
  return 0;
}

// Room enough for the event of any record with `length` bytes of its own: a
// status, a type, a length of up to five bytes, the bytes.
constexpr std::size_t RoomForEvent(std::size_t length) {
  return 2 + 5 + length;
}

// Puts the event of `record`, with `bytes` its own, at `p` (room for
// EncodedSize, or RoomForEvent); returns the end.
inline std::uint8_t* PutEvent(std::uint8_t* p, const EventRecord& record, std::string_view bytes) {
  switch (record.kind()) {
    case EventKind::Note_On:
      p[0] = record.status();
      p[1] = record.value;
      p[2] = record.speed;
      return p + 3;
    case EventKind::Patch:
      p[0] = record.status();
      p[1] = record.value;
      return p + 2;
    case EventKind::Meta:
      if (!record.CarriesBytes()) return p;
      *p++ = 0xFF;
      *p++ = record.type;
      break;
    case EventKind::Sys:
      *p++ = record.type;  // F0, or F7 for an escape packet
      break;
  }
  p = PutVarLen(p, static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

// A record of a three-byte channel message (a Note_On record carrying no
// bytes), given as its LowWord: such a record can go out as one word.
constexpr bool IsThreeByteRecord(std::uint64_t low) {
  return (EventRecord::TagOf(low) & 0xE0) == 0;
}
// Such a record's event after a one-byte delta, as PutEvent puts it, as one
// word in memory order: the delta, the status, the two data bytes (this
// machine is little-endian). `low` is the record's LowWord.
inline std::uint32_t ThreeByteEventWord(std::uint8_t delta, std::uint64_t low) {
  const auto status = static_cast<std::uint8_t>((low >> 40) + EventRecord::ChannelIndexOf(low));
  return std::uint32_t{delta} | std::uint32_t{status} << 8 | static_cast<std::uint32_t>(low >> 48) << 16;
}

// ---- the memory of the records ----------------------------------------------

// The records of a container: a vector whose first records can be let go
// without moving the others (a song read loses the set-up messages at its
// start, ahead of a million records).
class RecordList {
 public:
  // A large song's records take large memory (platform/LargeMemory.h).
  using Records = std::vector<EventRecord, platform::LargeAllocator<EventRecord>>;
  using iterator = EventRecord*;
  using const_iterator = const EventRecord*;

  RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  ~RecordList() { release(); }

  iterator begin() { return v_.data() + first_; }
  iterator end() { return v_.data() + v_.size(); }
  const_iterator begin() const { return v_.data() + first_; }
  const_iterator end() const { return v_.data() + v_.size(); }
  std::size_t size() const { return v_.size() - first_; }
  bool empty() const { return v_.size() == first_; }
  const EventRecord& back() const { return v_.back(); }
  // Whether a record later than `time` stands last, or stood last before the
  // first records were let go (so that true may only mean "look further").
  bool EndsAfter(Tick time) const { return !v_.empty() && v_.back().time > time; }
  EventRecord& operator[](std::size_t i) { return v_[first_ + i]; }
  const EventRecord& operator[](std::size_t i) const { return v_[first_ + i]; }

  void reserve(std::size_t n) {
    if (first_ + n > v_.capacity()) Grow(first_ + n);
  }
  void push_back(const EventRecord& r) { v_.push_back(r); }
  void insert(std::size_t at, const EventRecord& r) { v_.insert(v_.begin() + Offset(at), r); }
  template <typename It>
  void insert(std::size_t at, It from, It to) {
    v_.insert(v_.begin() + Offset(at), from, to);
  }
  void resize(std::size_t n) { v_.resize(first_ + n); }
  // Lets the first n records go, without moving the others.
  void DropFront(std::size_t n) { first_ += std::min(n, size()); }
  // Empties the list and lets its memory go (a large list's memory is kept
  // for the next large buffer, see platform/LargeMemory.h).
  void release();

 private:
  // reserve beyond the capacity.
  void Grow(std::size_t n);
  std::ptrdiff_t Offset(std::size_t i) const { return static_cast<std::ptrdiff_t>(first_ + i); }

  Records v_;
  std::size_t first_ = 0;  // the records before it are gone
};

}  // namespace engine
