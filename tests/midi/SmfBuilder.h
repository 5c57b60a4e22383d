/*
 * Assembles Standard MIDI File bytes from the inside out: chained Track calls append events to one
 * body, Chunk wraps that body with its length, and File sets a header before the chunks. Events
 * are stored exactly as passed, with no check of status bytes, order or a closing end event, so a
 * caller can build a broken file as easily as a sound one. Chunk counts the body when it is
 * called, so events added later need a new call.
 */
#pragma once
// Hand-made Standard MIDI Files for the tests: exact bytes, malformed ones
// included.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/engine/ProgramStart.h"  // the MIDI tests start each case from it

namespace smf {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Seven bits per byte, highest group first, with the top bit set on all but the last. 500 gives
// 0x74, then 500 >> 7 = 3 goes in front as 0x83: 83 74. Zero still yields one byte.
inline Bytes Vlq(std::uint32_t v) {
  Bytes b{static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) b.insert(b.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return b;
}

inline Bytes BE32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// RIFF sizes are little-endian, while the MIDI chunks inside use BE32.
inline Bytes LE32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// The events of one track chunk, written as they come.
struct Track {
  Bytes body;
  // Writes no delta time, so it can also add stray bytes.
  Track& Raw(std::initializer_list<std::uint8_t> bytes) {
    body.insert(body.end(), bytes);
    return *this;
  }
  // The delta counts from the previous event; an empty list writes the delta alone.
  Track& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    Append(body, Vlq(delta));
    return Raw(bytes);
  }
  Track& Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
    Append(body, Vlq(delta));
    body.push_back(0xFF);
    body.push_back(type);
    Append(body, Vlq(static_cast<std::uint32_t>(data.size())));
    Append(body, data);
    return *this;
  }
  // Keeps the low 24 bits: 500000 becomes 07 A1 20.
  Track& Tempo(std::uint32_t delta, std::uint32_t microseconds) {
    return Meta(delta, 0x51,
                {static_cast<std::uint8_t>(microseconds >> 16), static_cast<std::uint8_t>(microseconds >> 8),
                 static_cast<std::uint8_t>(microseconds)});
  }
  // The denominator is a power of two: 4 and code 2 mean 4/4.
  Track& TimeSig(std::uint32_t delta, std::uint8_t numerator, std::uint8_t denominatorCode) {
    return Meta(delta, 0x58, {numerator, denominatorCode, 24, 8});
  }
  Track& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }

  // The whole chunk: "MTrk", length, body.
  Bytes Chunk() const {
    Bytes c{'M', 'T', 'r', 'k'};
    Append(c, BE32(static_cast<std::uint32_t>(body.size())));
    Append(c, body);
    return c;
  }
};

inline Bytes Header(int format, int tracks, int division, std::uint32_t length = 6) {
  Bytes h{'M', 'T', 'h', 'd'};
  Append(h, BE32(length));
  Append(h, {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
             static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
             static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
  // Lengths above 6 get filler, so 8 adds E6 E7. A length below 6 is declared but six bytes still
  // follow.
  for (std::uint32_t i = 6; i < length; ++i) h.push_back(static_cast<std::uint8_t>(0xE0 + i));
  return h;
}

inline Bytes File(int division, const std::vector<Track>& tracks) {
  Bytes f = Header(1, static_cast<int>(tracks.size()), division);
  for (const auto& t : tracks) Append(f, t.Chunk());
  return f;
}

// A RIFF "RMID" form holding `song` in its "data" chunk, after an unrelated chunk.
inline Bytes Rmid(const Bytes& song) {
  Bytes info{'I', 'N', 'F', 'O', 'x'};  // odd length: padded
  Bytes inner{'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T'};
  Append(inner, LE32(static_cast<std::uint32_t>(info.size())));
  Append(inner, info);
  // The pad byte is left out of the LIST size (5) but counts in the RIFF size below.
  inner.push_back(0);
  Append(inner, {'d', 'a', 't', 'a'});
  Append(inner, LE32(static_cast<std::uint32_t>(song.size())));
  Append(inner, song);
  Bytes riff{'R', 'I', 'F', 'F'};
  Append(riff, LE32(static_cast<std::uint32_t>(inner.size())));
  Append(riff, inner);
  return riff;
}

}  // namespace smf
