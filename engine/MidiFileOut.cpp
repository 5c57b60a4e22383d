#include "engine/MidiFileOut.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/LargeMemory.h"

namespace engine {

MidiFileWriteError::MidiFileWriteError(const std::filesystem::path& file, const std::string& reason,
                                       bool memory)
    : std::runtime_error("Cannot write " + file.string() + ": " + reason + "."),
      file_(file),
      memory_(memory) {}

namespace {

using Bytes = std::vector<std::uint8_t>;

// The longest delta a variable-length quantity of the format holds (four bytes).
constexpr Tick kMaxDelta = 0x0FFFFFFF;
// The largest tempo the three bytes of a tempo event hold.
constexpr std::uint32_t kMaxTempo = 0xFFFFFF;
constexpr std::uint32_t kDefaultTempo = 500000;
constexpr std::uint8_t kClocksPerClick = 0x18;
constexpr std::uint8_t kThirtySecondsPerQuarter = 0x08;

void put_word(Bytes& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w >> 8));
  out.push_back(static_cast<std::uint8_t>(w));
}

void put_cardinal(Bytes& out, std::uint32_t c) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(c >> shift));
}

void put_string(Bytes& out, const char* s) {
  for (; *s != '\0'; ++s) out.push_back(static_cast<std::uint8_t>(*s));
}

// A track's last event: delta 0, FF 2F 00.
constexpr std::array<std::uint8_t, 4> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// "MTrk" and the length of a track whose events take `events` bytes before
// its end of track.
std::array<std::uint8_t, 8> TrackHead(std::size_t events) {
  const std::size_t length = events + kEndOfTrack.size();
  if (length > 0xFFFFFFFFu) throw std::length_error("track longer than a track length holds");
  return {'M',
          'T',
          'r',
          'k',
          static_cast<std::uint8_t>(length >> 24),
          static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length)};
}

// The bytes of one track as they are written: room is made before each
// event, and the bytes are put in place without a check per byte. A track
// starts in room it is given (see EncodedSong::room) and, should it outgrow
// it, goes on in memory of its own.
class TrackBytes {
 public:
  // Starts the track, empty, in `room`, which outlives it.
  void StartIn(std::span<std::uint8_t> room) {
    begin_ = end_ = room.data();
    limit_ = begin_ + room.size();
  }
  // Room for `n` more bytes: where they go.
  std::uint8_t* room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - end_) < n) grow(size() + n);
    return end_;
  }
  bool HasRoom(std::size_t n) const { return static_cast<std::size_t>(limit_ - end_) >= n; }
  // The bytes up to `end` (within the room last made) are written.
  void commit(std::uint8_t* end) { end_ = end; }
  std::span<const std::uint8_t> bytes() const { return {begin_, size()}; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

 private:
  std::size_t capacity() const { return static_cast<std::size_t>(limit_ - begin_); }
  void grow(std::size_t needed) {
    const std::size_t size = this->size();
    const std::size_t capacity = std::max({needed, this->capacity() * 2, std::size_t{256}});
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size > 0) std::memcpy(data.get(), begin_, size);
    owned_ = std::move(data);
    begin_ = owned_.get();
    end_ = begin_ + size;
    limit_ = begin_ + capacity;
  }

  std::unique_ptr<std::uint8_t[]> owned_;  // the track's own memory, once it has some
  std::uint8_t* begin_ = nullptr;
  std::uint8_t* end_ = nullptr;    // the end of the bytes written
  std::uint8_t* limit_ = nullptr;  // the end of the room
};

// One track being written: its events with their deltas, and the end of
// track; then appended to the file with its header and length.
class TrackWriter {
 public:
  // The most bytes a variable-length quantity of the format takes.
  static constexpr std::size_t kMaxDeltaBytes = 4;

  void StartIn(std::span<std::uint8_t> room) { out_.StartIn(room); }
  std::span<const std::uint8_t> bytes() const { return out_.bytes(); }
  std::size_t size() const { return out_.size(); }
  Tick last_time() const { return last_time_; }

  // The delta from the previous event to `time`. A gap longer than a delta
  // can hold is bridged with empty text events, so that the file stays
  // readable and every event keeps its tick.
  void write_delta_time(Tick time) {
    Tick delta = std::max<Tick>(time - last_time_, 0);
    while (delta > kMaxDelta) {
      put({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});  // kMaxDelta, then FF 01 00
      delta -= kMaxDelta;
    }
    out_.commit(PutVarLen(out_.room(kMaxDeltaBytes), static_cast<std::uint32_t>(delta)));
    last_time_ = std::max(last_time_, time);
  }

  void write_time_signature(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    put({0xFF, 0x58, 0x04, a, b, c, d});
  }

  void write_tempo(std::uint32_t tempo) {
    tempo = std::min(tempo, kMaxTempo);
    put({0xFF, 0x51, 0x03, static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
         static_cast<std::uint8_t>(tempo)});
  }

  // WriteRecord for a three-byte channel message less than 128 ticks after
  // the previous event with room at hand, the most of a song: its delta and
  // bytes go in as one word (ThreeByteEventWord). False (nothing written)
  // for any other. The record is given as its time and its LowWord.
  bool WriteShort(Tick time, std::uint64_t low) {
    const Tick delta = time - last_time_;
    if (!IsThreeByteRecord(low) || static_cast<std::uint64_t>(delta) >= 0x80 || !out_.HasRoom(4))
      return false;
    const std::uint32_t word = ThreeByteEventWord(static_cast<std::uint8_t>(delta), low);
    std::uint8_t* p = out_.room(4);
    std::memcpy(p, &word, sizeof word);
    out_.commit(p + 4);
    last_time_ = time;
    return true;
  }

  // The event of `record` (whose bytes `container` holds), as PutEvent puts
  // it. A meta event without data occupies nothing in a file and is left
  // out with its delta.
  void WriteRecord(const EventRecord& record, const TMIDI_Container& container) {
    if (record.kind() == EventKind::Meta && !record.CarriesBytes()) return;
    const std::string_view bytes = container.text_of(record);
    out_.commit(PutEvent(DeltaAndRoom(record.time, RoomForEvent(bytes.size())), record, bytes));
  }

  // "MTrk", the length, the events, then delta 0, FF 2F 00: the header into
  // `head`, and the pieces of the whole track onto `pieces`.
  void pieces(std::array<std::uint8_t, 8>& head, std::vector<std::span<const std::uint8_t>>& pieces) const {
    head = TrackHead(out_.size());
    pieces.emplace_back(head);
    pieces.emplace_back(out_.bytes());
    pieces.emplace_back(kEndOfTrack);
  }

 private:
  void put(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* p = out_.room(bytes.size());
    std::memcpy(p, bytes.begin(), bytes.size());
    out_.commit(p + bytes.size());
  }

  // The delta to `time`, and room for `n` bytes after it: where they go.
  std::uint8_t* DeltaAndRoom(Tick time, std::size_t n) {
    const Tick delta = time - last_time_;
    if (delta >= 0 && delta < 0x80) {
      std::uint8_t* p = out_.room(1 + n);
      *p = static_cast<std::uint8_t>(delta);
      last_time_ = time;
      return p + 1;
    }
    write_delta_time(time);
    return out_.room(n);
  }

  TrackBytes out_;
  Tick last_time_ = 0;
};

// The tempo track: the time signature, the first tempo, then the later time
// signatures and tempo changes in tick order (at one tick, the time
// signatures first; each kind in its own order).
TrackWriter TempoTrack(const TMIDI_Container& container, std::uint8_t num, std::uint8_t den,
                       std::span<const TMTRK_ELEMENT> tempoChanges,
                       std::span<const TMeterChange> meterChanges) {
  TrackWriter track;
  if (num == 0) {  // the song has no time signature: 4/4
    num = 4;
    den = 2;
  }
  track.write_delta_time(0);
  track.write_time_signature(num, den, kClocksPerClick, kThirtySecondsPerQuarter);
  track.write_delta_time(0);
  const std::uint32_t first = container.get_tempo();
  track.write_tempo(first != 0 ? first : kDefaultTempo);
  auto tempo = tempoChanges.begin();
  auto meter = meterChanges.begin();
  while (tempo != tempoChanges.end() || meter != meterChanges.end()) {
    if (meter != meterChanges.end() &&
        (tempo == tempoChanges.end() || meter->abs_timer <= tempo->abs_timer)) {
      track.write_delta_time(meter->abs_timer);
      track.write_time_signature(meter->num, meter->den, meter->clocks, meter->notes32);
      ++meter;
    } else {
      if (tempo->bpm != 0) {
        track.write_delta_time(tempo->abs_timer);
        track.write_tempo(tempo->bpm);
      }
      ++tempo;
    }
  }
  return track;
}

// A song encoded as pieces in file order: the file is their concatenation.
// Points into itself, so it stays where it was made.
struct EncodedSong {
  EncodedSong(const TMIDI_Container& container, std::uint16_t RES, std::uint8_t num, std::uint8_t den,
              std::span<const TMTRK_ELEMENT> tempoChanges, std::span<const TMeterChange> meterChanges)
      : tempo(TempoTrack(container, num, den, tempoChanges, meterChanges)) {
    // Each channel's track gets room for its events as most songs write them,
    // a one-byte delta and a three-byte message, and some more; all in one
    // buffer, touched only as far as the tracks are written.
    std::array<std::size_t, 16> roomFor{};
    std::size_t roomTotal = 0;
    for (std::size_t c = 0; c < 16; ++c) {
      if (const std::size_t events = container.events_on(static_cast<int>(c + 1)); events > 0)
        roomFor[c] = events * 4 + events / 2 + 64;
      roomTotal += roomFor[c];
    }
    room.resize(roomTotal);
    std::uint8_t* next = room.data();
    for (std::size_t c = 0; c < 16; ++c) {
      tracks[c].StartIn({next, roomFor[c]});
      next += roomFor[c];
    }
    // Each event into the track of its channel.
    for (const EventRecord& r : container.records()) {
      const std::uint64_t low = r.LowWord();
      TrackWriter& track = tracks[EventRecord::ChannelIndexOf(low)];
      if (!track.WriteShort(r.time, low)) track.WriteRecord(r, container);
    }

    // "MThd", 6, format 1, the number of tracks, the division.
    put_string(header, "MThd");
    put_cardinal(header, 6);
    put_word(header, 1);
    put_word(header, static_cast<std::uint16_t>(container.n_tracks() + 1));
    put_word(header, RES);
    pieces.emplace_back(header);
    tempo.pieces(heads[0], pieces);
    for (std::size_t c = 0; c < 16; ++c)
      if (container.event_ful(static_cast<int>(c + 1))) tracks[c].pieces(heads[c + 1], pieces);
    // A small song goes out in one piece, one write instead of three a
    // track; a large one is not copied again.
    std::size_t total = 0;
    for (const auto& piece : pieces) total += piece.size();
    if (total <= kJoinedUpTo) {
      joined.reserve(total);
      for (const auto& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
      pieces.assign(1, joined);
    }
  }
  EncodedSong(const EncodedSong&) = delete;
  EncodedSong& operator=(const EncodedSong&) = delete;

  // The memory the tracks start in (a large song's is large memory,
  // platform/LargeMemory.h).
  std::vector<std::uint8_t, platform::LargeAllocator<std::uint8_t>> room;
  std::array<TrackWriter, 16> tracks;  // a track for every channel
  TrackWriter tempo;
  Bytes header;
  std::array<std::array<std::uint8_t, 8>, 17> heads{};
  std::vector<std::span<const std::uint8_t>> pieces;
  Bytes joined;  // the pieces of a small song, joined

  static constexpr std::size_t kJoinedUpTo = 256 * 1024;
};

}  // namespace

TMIDI_Out_File::TMIDI_Out_File(std::filesystem::path filename, Durability durability)
    : filename_(std::move(filename)), durability_(durability) {}

void TMIDI_Out_File::save(const TMIDI_Container& container, std::uint16_t RES, std::uint8_t num,
                          std::uint8_t den, std::span<const TMTRK_ELEMENT> tempoChanges,
                          std::span<const TMeterChange> meterChanges) {
  if (filename_.empty() || !filename_.has_filename()) throw MidiFileWriteError(filename_, "no file name");
  std::optional<EncodedSong> song;
  try {
    song.emplace(container, RES, num, den, tempoChanges, meterChanges);
  } catch (const std::bad_alloc&) {
    throw MidiFileWriteError(filename_, "there is not enough memory", true);
  } catch (const std::exception& e) {
    throw MidiFileWriteError(filename_, e.what());
  }

  // Written beside the target, then renamed over it (platform/SafeFile.h).
  if (std::optional<std::string> failure = platform::ReplaceFileSafely(filename_, song->pieces, durability_))
    throw MidiFileWriteError(filename_, *failure);
}

}  // namespace engine
