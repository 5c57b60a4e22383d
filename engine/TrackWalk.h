#pragma once
// The reading of a song's tracks in merge order, for the engine's own readers
// of the open song: the track reader and the merge walk. A reader that handles
// every event of a large song walks it through WalkOpenSong, with its handler
// inlined into the walk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/SmfEvent.h"

namespace engine::track_walk {

inline constexpr std::uint8_t kMeta = 0xFF;
inline constexpr std::uint8_t kSysEx = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
inline constexpr std::uint8_t kEscape = kSysExEnd;  // F7 also opens an escape packet
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;
inline constexpr std::uint8_t kMetaTimeSignature = 0x58;
inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaLyric = 0x05;

// The bytes after F0 of a sound System Exclusive message: data bytes only,
// with at most a closing F7.
inline bool IsSysExBody(std::string_view bytes) {
  if (!bytes.empty() && static_cast<std::uint8_t>(bytes.back()) == kSysExEnd) bytes.remove_suffix(1);
  for (const char c : bytes)
    if (static_cast<std::uint8_t>(c) & 0x80) return false;
  return true;
}

// The last tick a song position can hold: the player counts ticks in 32 bits.
inline constexpr Tick kLastTick = 0x7FFFFFFF;

// Where each track's events lie in the file image.
struct TrackSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool pastFile = false;  // the track's declared length runs past the end of the file
};

// The read state of one track during a walk. Every read stays inside
// [pnt, end); running out of bytes, or meeting a byte that cannot be read
// soundly, ends the track there.
class TrackReader {
 public:
  enum class Read { Event, Skipped, Ended };

  TrackReader(std::span<const std::uint8_t> image, TrackSpan span)
      : pnt_(image.data() + span.start), end_(image.data() + span.end) {}

  bool ended() const { return ended_; }
  Tick abs_timer() const { return abs_timer_; }

  // Reads a delta and adds it to abs_timer (which already counts the deltas
  // of continuation packets joined into the last message). A track whose time runs past what
  // a song position can hold ends there.
  [[gnu::always_inline]] void delta_time() {
    // Most deltas take one byte.
    if (pnt_ < end_ && *pnt_ < 0x80) [[likely]] {
      abs_timer_ += *pnt_++;
      if (abs_timer_ > kLastTick) [[unlikely]]
        PastLastTick();
      return;
    }
    LongDelta();
  }

  // True when the track ended before its end-of-track with events or bytes
  // left that could not be read: a damaged track, or one whose time runs
  // past the last tick.
  bool CutShort() const { return cutShort_; }

  // System Exclusive messages read over because they were damaged.
  int DamagedSysEx() const { return damagedSysEx_; }
  // System messages (F1..F6, F8..FE) read over: a song file cannot carry them.
  int SystemMessages() const { return systemMessages_; }
  // The track ended at its end-of-track event (or, with nothing after it,
  // where its time ran past the last tick).
  bool EndOfTrack() const { return endOfTrack_; }
  // Bytes stood after the end-of-track event, inside the track's length.
  bool BytesAfterEnd() const { return bytesAfterEnd_; }

  // Reads the events of the track at `tick` (where its next one stands),
  // each into `e` (whose tick and track the caller set) and to onEvent(e),
  // with the delta after each, until the time moves on or the track ends.
  // System messages F1..FE, which carry nothing for a song, are read over
  // and counted; end-of-track, the end of the track's data
  // or a malformed event end the track. The read position, time and running
  // status are held in locals meanwhile, stored back only around the rare
  // reads made out of line: held in registers, they need not go through
  // memory for every event while onEvent runs.
  template <typename OnEvent>
  [[gnu::always_inline]] void Drain(Tick tick, SmfEvent& e, OnEvent& onEvent) {
    const std::uint8_t* p = pnt_;
    const std::uint8_t* const end = end_;
    std::uint8_t running = last_com_;
    Tick time = abs_timer_;
    const auto store = [&] {
      pnt_ = p;
      last_com_ = running;
      abs_timer_ = time;
    };
    const auto load = [&] {
      p = pnt_;
      running = last_com_;
      time = abs_timer_;
    };
    for (;;) {
      // The event: a channel message with the bytes it needs at hand is read
      // where it stands, with no check per byte; any other out of line.
      bool read = false;
      if (end - p >= 3) [[likely]] {
        std::uint8_t status = *p;
        const std::uint8_t* data = p;
        if (status < 0x80) {
          status = running;
          read = running != 0;
        } else if (status < kSysEx) {
          running = status;
          ++data;
          read = true;
        }
        if (read) {
          std::uint8_t data1;
          std::uint8_t data2;
          if (!ReadChannelData(status, data, data1, data2)) [[unlikely]] {
            store();
            Fail();
            return;
          }
          p = data + (HasOneDataByte(status) ? 1 : 2);
          e.status = status;
          e.data1 = data1;
          e.data2 = data2;
          e.bytes = {};
          onEvent(e);
        }
      }
      if (!read) {
        store();
        const Read r = ReadOther(e);
        load();
        if (r == Read::Ended) return;
        if (r == Read::Event) onEvent(e);
      }
      // The delta after it.
      if (p < end && *p < 0x80) [[likely]] {
        time += *p++;
        if (time > kLastTick) [[unlikely]] {
          store();
          PastLastTick();
          return;
        }
      } else {
        store();
        LongDelta();
        if (ended_) return;
        load();
      }
      if (time != tick) break;
    }
    store();
  }

 private:
  // delta_time for a delta of more than one byte, or at the end of the
  // track's bytes.
  [[gnu::noinline]] void LongDelta() {
    // The track's bytes end where an event could start: nothing is lost.
    if (pnt_ >= end_) {
      ended_ = true;
      return;
    }
    std::uint32_t delta = 0;
    if (!ReadVarLen(delta)) {
      Fail();
      return;
    }
    abs_timer_ += delta;
    if (abs_timer_ > kLastTick) PastLastTick();
  }

  // The next event into `e` for all but a channel message with the bytes it
  // needs at hand: out of line, so that the common case stays small enough
  // to inline. Skipped for an event read over, Ended when the track ends.
  [[gnu::noinline]] Read ReadOther(SmfEvent& e) {
    std::uint8_t status;
    if (!Next(status)) return Fail();
    if (status < 0x80) {
      // A data byte continues the running status of channel messages.
      if (last_com_ == 0) return Fail();
      status = last_com_;
      --pnt_;
    } else if (status < kSysEx) {
      last_com_ = status;  // only channel messages run on
    }
    if (status < kSysEx) {
      // The data bytes the message takes are all in the track, and are data.
      const std::size_t n = HasOneDataByte(status) ? 1 : 2;
      if (static_cast<std::size_t>(end_ - pnt_) < n || !ReadChannelMessage(status, pnt_, e)) return Fail();
      pnt_ += n;
      return Read::Event;
    }

    std::string_view bytes;
    switch (status) {
      case kSysEx: {
        if (!ReadCountedBytes(bytes)) return Fail();
        // A message sent in packets: the F0 packet, then F7 continuation
        // packets up to the one that ends with F7. They are joined into one
        // message at the tick of its first packet; a message that never gets
        // its F7 is closed with one.
        sysex_.assign(bytes);
        while (!EndsWithF7(sysex_) && JoinContinuation(sysex_)) {
        }
        // A message whose body holds a status byte is damaged: it is read
        // over, never kept (no file could carry it again), and counted.
        if (!IsSysExBody(sysex_)) {
          ++damagedSysEx_;
          return Read::Skipped;
        }
        if (!EndsWithF7(sysex_)) sysex_.push_back(static_cast<char>(kSysExEnd));
        e.status = kSysEx;
        e.data1 = e.data2 = 0;
        e.bytes = sysex_;
        return Read::Event;
      }
      case kEscape: {  // an escape packet: its bytes go out as they stand
        if (!ReadCountedBytes(bytes)) return Fail();
        e.status = kEscape;
        e.data1 = e.data2 = 0;
        e.bytes = bytes;
        return Read::Event;
      }
      case kMeta: {
        std::uint8_t type;
        if (!Next(type) || !ReadCountedBytes(bytes)) return Fail();
        if (type == kMetaEndOfTrack) {
          ended_ = true;
          endOfTrack_ = true;
          bytesAfterEnd_ = pnt_ < end_;
          return Read::Ended;
        }
        e.status = kMeta;
        e.data1 = type;
        e.data2 = 0;
        e.bytes = bytes;
        return Read::Event;
      }
      default: {
        // F1..F6 and F8 take the following byte with them; F9..FE none.
        std::uint8_t skipped;
        if (status <= 0xF8 && !Next(skipped)) return Fail();
        ++systemMessages_;
        return Read::Skipped;
      }
    }
  }

  bool Next(std::uint8_t& b) {
    if (pnt_ >= end_) return false;
    b = *pnt_++;
    return true;
  }

  // The track cannot be read on from here: what is left of it is lost.
  Read Fail() {
    ended_ = true;
    cutShort_ = true;
    return Read::Ended;
  }

  // The next event stands past the last tick: the track ends there, and
  // something is lost unless that event is the end of track.
  void PastLastTick() {
    ended_ = true;
    const bool EndOfTrack = end_ - pnt_ >= 2 && pnt_[0] == kMeta && pnt_[1] == kMetaEndOfTrack;
    endOfTrack_ = EndOfTrack;
    cutShort_ = !EndOfTrack;
  }

  bool ReadVarLen(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!Next(b)) return false;
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;  // more than four bytes: not a quantity of this format
  }

  static bool EndsWithF7(std::string_view bytes) {
    return !bytes.empty() && static_cast<std::uint8_t>(bytes.back()) == kSysExEnd;
  }

  // When the track's next event is an F7 continuation packet, appends its
  // bytes to `message` and moves past it (its delta counts into the track's
  // time); otherwise leaves the track as it was and returns false.
  bool JoinContinuation(std::string& message) {
    TrackReader ahead = *this;
    std::uint32_t delta = 0;
    std::uint8_t status = 0;
    std::string_view bytes;
    if (!ahead.ReadVarLen(delta) || !ahead.Next(status) || status != kEscape ||
        !ahead.ReadCountedBytes(bytes))
      return false;
    pnt_ = ahead.pnt_;
    abs_timer_ += delta;  // the joined message keeps its tick; the next event's time counts it
    message.append(bytes);
    return true;
  }

  bool ReadCountedBytes(std::string_view& bytes) {
    std::uint32_t n = 0;
    if (!ReadVarLen(n) || n > static_cast<std::size_t>(end_ - pnt_)) return false;
    bytes = std::string_view(reinterpret_cast<const char*>(pnt_), n);
    pnt_ += n;
    return true;
  }

  // A channel message of `status` whose data bytes stand at `data`, into `e`;
  // false when a status byte stands where data belongs.
  [[gnu::always_inline]] static bool ReadChannelMessage(std::uint8_t status, const std::uint8_t* data,
                                                        SmfEvent& e) {
    std::uint8_t data1;
    std::uint8_t data2;
    if (!ReadChannelData(status, data, data1, data2)) return false;
    e.status = status;
    e.data1 = data1;
    e.data2 = data2;
    e.bytes = {};
    return true;
  }

  const std::uint8_t* pnt_;  // the next byte to read
  const std::uint8_t* end_;
  Tick abs_timer_ = 0;
  int damagedSysEx_ = 0;
  int systemMessages_ = 0;
  std::string sysex_;  // the System Exclusive message read last, joined and closed
  std::uint8_t last_com_ = 0;
  bool ended_ = false;
  bool cutShort_ = false;
  bool endOfTrack_ = false;
  bool bytesAfterEnd_ = false;
};

// Up to this many tracks, the merge finds the next tick by looking at every
// track; a song with more goes through a heap, so that no file makes the
// merge quadratic.
inline constexpr std::size_t kLinearMergeTracks = 32;

// What a walk had to leave out of the song. Tracks are numbered from 1.
struct WalkLosses {
  int DamagedSysEx = 0;             // System Exclusive messages read over
  int SystemMessages = 0;           // F1..F6, F8..FE read over
  std::vector<int> cutTracks;       // tracks that could not be read to their end
  std::vector<int> pastFileTracks;  // tracks the file ends inside of
  std::vector<int> noEndTracks;     // tracks read whole that lack their end-of-track
  std::vector<int> afterEndTracks;  // tracks with bytes after their end-of-track
  bool any() const {
    return DamagedSysEx > 0 || SystemMessages > 0 || !cutTracks.empty() || !pastFileTracks.empty() ||
           !noEndTracks.empty() || !afterEndTracks.empty();
  }
};

// Walks the tracks `spans` of the file image `image` in merge order, calling
// onEvent(const SmfEvent&) for every event and onTickEnd(Tick) after the last
// event of each tick.
template <typename OnEvent, typename OnTickEnd>
WalkLosses Walk(std::span<const std::uint8_t> image, const std::vector<TrackSpan>& spans, OnEvent&& onEvent,
                OnTickEnd&& onTickEnd) {
  std::vector<TrackReader> tracks;
  tracks.reserve(spans.size());
  for (const TrackSpan& span : spans) {
    tracks.emplace_back(image, span);
    tracks.back().delta_time();
  }

  SmfEvent e;
  // Every event of track k at `tick`, in file order.
  // (A pending track has an event at its tick.)
  const auto drain = [&](std::size_t k, Tick tick) __attribute__((always_inline)) {
    e.tick = tick;
    e.track = static_cast<int>(k + 1);
    tracks[k].Drain(tick, e, onEvent);
  };

  if (tracks.size() <= kLinearMergeTracks) {
    // The pending tracks, in file order: at one tick they come out in that
    // order, as the merge requires.
    std::vector<std::size_t> pending;
    for (std::size_t k = 0; k < tracks.size(); ++k)
      if (!tracks[k].ended()) pending.push_back(k);
    while (!pending.empty()) {
      Tick tick = tracks[pending.front()].abs_timer();
      for (const std::size_t k : pending) tick = std::min(tick, tracks[k].abs_timer());
      bool someEnded = false;
      for (const std::size_t k : pending) {
        if (tracks[k].abs_timer() != tick) continue;
        drain(k, tick);
        someEnded = someEnded || tracks[k].ended();
      }
      if (someEnded) std::erase_if(pending, [&](std::size_t k) { return tracks[k].ended(); });
      onTickEnd(tick);
    }
  } else {
    // Pending tracks by (tick, track index).
    using Pending = std::pair<Tick, std::size_t>;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    for (std::size_t k = 0; k < tracks.size(); ++k)
      if (!tracks[k].ended()) pending.emplace(tracks[k].abs_timer(), k);
    while (!pending.empty()) {
      const Tick tick = pending.top().first;
      while (!pending.empty() && pending.top().first == tick) {
        const std::size_t k = pending.top().second;
        pending.pop();
        drain(k, tick);
        if (!tracks[k].ended()) pending.emplace(tracks[k].abs_timer(), k);
      }
      onTickEnd(tick);
    }
  }
  WalkLosses losses;
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const TrackReader& t = tracks[k];
    const int number = static_cast<int>(k + 1);
    losses.DamagedSysEx += t.DamagedSysEx();
    losses.SystemMessages += t.SystemMessages();
    // Each track is named once, for the first thing that went wrong with it.
    if (spans[k].pastFile && !t.EndOfTrack())
      losses.pastFileTracks.push_back(number);
    else if (t.CutShort())
      losses.cutTracks.push_back(number);
    else if (!t.EndOfTrack())
      losses.noEndTracks.push_back(number);
    else if (t.BytesAfterEnd())
      losses.afterEndTracks.push_back(number);
  }
  return losses;
}

// The open song's file image and its tracks (none without an open song).
struct SongImage {
  std::span<const std::uint8_t> image;
  const std::vector<TrackSpan>* tracks = nullptr;
};
SongImage OpenSongImage();

}  // namespace engine::track_walk

namespace engine {

// ForEachMidiEvent with the handler known where it is called: no call through
// a function object per event.
template <typename OnEvent>
void WalkOpenSong(OnEvent&& onEvent) {
  const track_walk::SongImage song = track_walk::OpenSongImage();
  if (song.tracks != nullptr) track_walk::Walk(song.image, *song.tracks, onEvent, [](Tick) {});
}

}  // namespace engine
