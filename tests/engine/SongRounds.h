#pragma once
// The song workflow's steps as the round tests run them: a fresh start of the
// program, a song opened to its working copy, the working copy saved with the
// held header; and the saved songs handed to the independent tools.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "midi/MidiData.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"
#include "tests/support/TestSupport.h"

namespace engine::testing {

// A fresh start of the program: the model back to its start-up state, the
// program configuration kept.
inline void FreshStart() {
  const Byte config = PROGRAM_CONFIG;
  ResetGlobalVar();
  Inizializza_Valori_Parti(0);
  PROGRAM_CONFIG = config;
}

// Opens `song` as the song workflow does: the model marked unset, the song
// read, defaults given, the header held, the working copy written; the
// playback store must accept the working copy. What went wrong, or nothing.
inline std::string OpenAsTheWorkflowDoes(const std::filesystem::path& song,
                                         const std::filesystem::path& workingCopy) {
  if (!OpenSongFile(song)) return "the song does not open";
  Salva_header();
  WriteCurrentContainer(workingCopy);
  CloseMidifile();
  try {
    midi::TMidiData store;
    store.OpenFromMemory(testsupport::ReadBytes(workingCopy));
  } catch (const std::exception& e) {
    return std::string("the playback store refuses the working copy: ") + e.what();
  }
  return {};
}

// The sound judge's option for songs saved in the current program
// configuration: the one without the scale tuning takes it out of songs.
inline std::string ScaleOption() {
  return PROGRAM_CONFIG == 0 ? "--without-scale" : "--with-scale";
}

// Whether mido (Debian's system Python) and midicsv are there.
inline bool MidiToolsPresent() {
  std::string out;
  return testsupport::Run(std::string(LB_PYTHON) + " -c 'import mido' 2>/dev/null") == 0 &&
         testsupport::Run("command -v " + std::string(LB_MIDICSV) + " >/dev/null 2>&1", &out) == 0;
}

// Runs a tool of tests/tools; its lines, and a line of its own when it fails
// without a word.
inline std::vector<std::string> ToolLines(const std::string& tool, const std::vector<std::string>& args) {
  std::string out;
  const int status = testsupport::RunPythonTool(tool, args, &out);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (status != 0 && lines.empty()) lines.push_back(tool + " failed with status " + std::to_string(status));
  return lines;
}

}  // namespace engine::testing
