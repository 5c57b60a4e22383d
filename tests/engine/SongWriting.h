#pragma once
// Helpers of the writer tests: the open steps up to the working copy, the
// save steps from the working copy, and the mido check of written songs.

#include <filesystem>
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

// Runs tests/tools/compare_notes.py; returns its report (empty when all is well).
inline std::string CompareNotes(const std::vector<std::string>& args) {
  std::string out;
  const int status = testsupport::RunPythonTool("compare_notes.py", args, &out);
  if (status != 0 && out.empty()) out = "compare_notes.py failed with status " + std::to_string(status);
  return out;
}

}  // namespace engine::testing
