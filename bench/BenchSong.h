#pragma once
// The large song the engine benchmarks read and write, and the steps of a song open
// that reads it.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "tests/engine/SongBytes.h"

namespace bench {

// A read the benchmarks rely on: a song that cannot be read ends the run with
// the reader's reason.
inline void MustRead(const engine::ReadReport& report) {
  if (!report) throw std::runtime_error("the song cannot be read");
}

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A format-1 song of `tracks` tracks with `perTrack` events each, a tempo at
// the start of the first: notes in pairs, controllers, pitch bends and now and
// then a System Exclusive message, with running status as files usually have
// it.
inline Bytes BuildSong(int tracks, int perTrack) {
  Bytes song{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
  for (int t = 0; t < tracks; ++t) {
    const auto ch = static_cast<std::uint8_t>(t % 16);
    Bytes body;
    if (t == 0) body.insert(body.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    for (int i = 0; i < perTrack; ++i) {
      const auto key = static_cast<std::uint8_t>(36 + (i * 7 + t) % 60);
      switch (i % 8) {
        case 0:
          body.insert(body.end(), {0x10, static_cast<std::uint8_t>(0x90 | ch), key, 100});
          break;
        case 1:
          body.insert(body.end(), {0x00, key, 90});  // running status
          break;
        case 2:
          body.insert(body.end(),
                      {0x20, static_cast<std::uint8_t>(0xB0 | ch), 7, static_cast<std::uint8_t>(i % 128)});
          break;
        case 3:
          body.insert(body.end(),
                      {0x00, static_cast<std::uint8_t>(0xE0 | ch), 0, static_cast<std::uint8_t>(i % 128)});
          break;
        case 4:
          body.insert(body.end(),
                      {0x00, 0xF0, 0x05, 0x43, 0x10, 0x4C, static_cast<std::uint8_t>(i % 100), 0xF7});
          break;
        default:
          body.insert(body.end(), {0x08, static_cast<std::uint8_t>(0x80 | ch), key, 0});
          break;
      }
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    song.insert(song.end(), {'M', 'T', 'r', 'k'});
    Put32(song, static_cast<std::uint32_t>(body.size()));
    song.insert(song.end(), body.begin(), body.end());
  }
  return song;
}

// The steps of a song open: the model marked absent, the song read and merged into
// a new current container with its set-up analysed, the defaults given. The
// song stays open.
inline void ReadSong(const Bytes& song) {
  engine::Inizializza_Valori_Parti(engine::kMarkAbsent);
  MustRead(engine::testing::OpenMidifileBytes(song, true));
  engine::NewMidiContainer();
  engine::Keep_event = true;
  engine::CutEventOn = false;
  MustRead(engine::ClearMidifile());
  engine::Controllo_Parametri_mancanti();
}

}  // namespace bench
