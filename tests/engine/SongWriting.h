#pragma once
// Helpers of the writer tests: the song-open road up to the working copy, the
// save road from the working copy, the real songs of the system's MIDI
// collection, and the mido check of written songs.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"
#include "tests/engine/SongReading.h"

namespace engine::testing {

// Writes the current container with the division and first time signature of
// the song read last.
inline void WriteCurrentContainer(const std::filesystem::path& file) {
  TMIDI_Out_File(file).save(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
}

// Opens `song` as the program does (model marked absent, merge, defaults, the
// header held) and writes the working copy. The reader's report of the song.
inline ReadReport OpenToWorkingCopy(const std::filesystem::path& song,
                                    const std::filesystem::path& workingCopy) {
  ReadReport report = OpenSongFile(song);
  if (!report) return report;
  Salva_header();
  WriteCurrentContainer(workingCopy);
  CloseMidifile();
  return report;
}

// Builds the remastered song from the working copy into the current
// container (left there for inspection) and, when `target` is given, writes it.
inline bool Remaster(const std::filesystem::path& workingCopy, const std::filesystem::path& target = {}) {
  if (!OpenMidifile(workingCopy, false)) return false;
  NewMidiContainer();
  save_midifile_con_header_statico();
  if (!target.empty()) WriteCurrentContainer(target);
  CloseMidifile();
  return true;
}

// The songs of Debian's openttd-openmsx package; empty when it is absent.
inline std::vector<std::filesystem::path> RealSongs() {
  std::string listing;
  testsupport::Run("dpkg -L openttd-openmsx 2>/dev/null", &listing);
  std::vector<std::filesystem::path> songs;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 4 && (line.ends_with(".mid") || line.ends_with(".MID")) &&
        std::filesystem::is_regular_file(line))
      songs.emplace_back(line);
  }
  return songs;
}

// Runs tests/tools/compare_notes.py; returns its report (empty when all is well).
inline std::string CompareNotes(const std::vector<std::string>& args) {
  std::string out;
  const int status = testsupport::RunPythonTool("compare_notes.py", args, &out);
  if (status != 0 && out.empty()) out = "compare_notes.py failed with status " + std::to_string(status);
  return out;
}

}  // namespace engine::testing
