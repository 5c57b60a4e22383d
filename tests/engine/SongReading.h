#pragma once
// Helpers of the reader and analyser tests: songs written as csvmidi text or
// as raw bytes, read through the steps of a song open, and the container listed
// event by event as "tick:bytes" (the bytes each event writes, in hex).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongBytes.h"
#include "tests/support/TestSupport.h"

namespace engine::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

// "tick:bytes" of every event of the container, in order.
inline std::vector<std::string> Dump(const TMIDI_Container& c) {
  std::vector<std::string> out;
  for (const auto& e : c) {
    Bytes b;
    e->write_event(b);
    out.push_back(std::to_string(e->get_time()) + ":" + Hex(b));
  }
  return out;
}

// A System Exclusive message for csvmidi from the hex bytes after F0.
inline std::string SysExCsv(const std::string& hexAfterF0) {
  const Bytes b = FromHex(hexAfterF0);
  std::string s = "System_exclusive, " + std::to_string(b.size());
  for (std::uint8_t x : b) s += ", " + std::to_string(x);
  return s;
}

// A csvmidi song of format 1: each track is lines "tick, Type, args..."
// without the track number; Start_track and End_track are added. A line
// "tick, SysEx, <hex bytes after F0>" stands for a System Exclusive message.
inline std::string SongCsv(std::initializer_list<std::string> tracks, int division = 96) {
  std::ostringstream csv;
  csv << "0, 0, Header, 1, " << tracks.size() << ", " << division << "\n";
  int n = 0;
  for (const std::string& body : tracks) {
    ++n;
    csv << n << ", 0, Start_track\n";
    long last = 0;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      last = std::max(last, std::stol(line));
      const auto sysex = line.find(", SysEx, ");
      if (sysex != std::string::npos) line = line.substr(0, sysex + 2) + SysExCsv(line.substr(sysex + 9));
      csv << n << ", " << line << "\n";
    }
    csv << n << ", " << last << ", End_track\n";
  }
  csv << "0, 0, End_of_file\n";
  return csv.str();
}

// A Standard MIDI File from raw track bodies (each without its MTrk header).
inline Bytes Smf(const std::vector<Bytes>& tracks, std::uint16_t division = 96,
                 std::uint16_t declaredTracks = 0xFFFF) {
  const std::uint16_t n =
      declaredTracks == 0xFFFF ? static_cast<std::uint16_t>(tracks.size()) : declaredTracks;
  Bytes out{'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            1,
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division)};
  for (const Bytes& t : tracks) {
    const auto len = static_cast<std::uint32_t>(t.size());
    const Bytes head{'M',
                     'T',
                     'r',
                     'k',
                     static_cast<std::uint8_t>(len >> 24),
                     static_cast<std::uint8_t>(len >> 16),
                     static_cast<std::uint8_t>(len >> 8),
                     static_cast<std::uint8_t>(len)};
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

// The steps of a song open in the engine: every loadable value marked absent, the
// file read and merged in open mode, the defaults given. Each gives the
// reader's report: the open's failure, or what the merge left out.
inline ReadReport MergeOpenSong() {
  NewMidiContainer();
  Keep_event = true;
  CutEventOn = false;
  ReadReport report = ClearMidifile();
  Controllo_Parametri_mancanti();
  return report;
}

inline ReadReport OpenSongBytes(const Bytes& bytes) {
  Inizializza_Valori_Parti(kMarkAbsent);
  if (ReadReport report = OpenMidifileBytes(bytes, true); !report) return report;
  return MergeOpenSong();
}

inline ReadReport OpenSongFile(const std::filesystem::path& file) {
  Inizializza_Valori_Parti(kMarkAbsent);
  if (ReadReport report = OpenMidifile(file, true); !report) return report;
  return MergeOpenSong();
}

// Writes the csv song with csvmidi into `dir` and opens it.
inline ReadReport OpenSongCsv(const testsupport::TempDir& dir, const std::string& csv) {
  const auto file = dir / "song.mid";
  testsupport::CsvToMidi(csv, file);
  return OpenSongFile(file);
}

}  // namespace engine::testing
