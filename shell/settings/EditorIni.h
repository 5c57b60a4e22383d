#pragma once
// The text of Editor.ini, the user's settings in the program folder: reading
// it into a settings record and writing a record as text. No window and no
// global is touched here; the preferences apply the record. A section missing
// or damaged makes the reading damaged and takes its defaults; the rest of the
// file is read on.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/GlobalVar.h"

namespace shell {

// Defaults of the settings.
inline constexpr engine::TColor kDefaultColorDisplayBG = 0x00FFFF00;
inline constexpr engine::TColor kDefaultColorDisplayBAR = 0;
inline constexpr engine::Byte kDefaultAlterazione = 14;
// The default folder for saved songs, inside the program folder.
inline constexpr const char* kDefaultSaveFolderName = "RmstQKOSMF";
inline constexpr int kScaleMemories = 9;

// A scale memory with every flag clear and every value kDefaultAlterazione.
engine::TAlterazioni DefaultScaleMemory();

// Everything Editor.ini holds.
struct EditorSettings {
  engine::TColor ColorDisplayBG = kDefaultColorDisplayBG;
  engine::TColor ColorDisplayBAR = kDefaultColorDisplayBAR;
  bool MixerGradSurface = true;
  bool MixerBtnGradSurface = true;
  int MidiOutPort = 0;
  bool UseDefaultFolder = true;
  std::filesystem::path SaveFolder;
  engine::Byte ProgramConfig = 0;
  std::array<engine::TAlterazioni, kScaleMemories> Memories;  // memory m at [m - 1]

  EditorSettings() { Memories.fill(DefaultScaleMemory()); }
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

// Which sections a save writes ([DEFSAVEFOLDER] always; [ARABICSETS] see
// WritesScaleMemories).
struct EditorIniSections {
  bool Colours = true;
  bool Layout = true;
  bool Port = true;
  bool ProgramConfig = true;
  bool ArabicSets = true;
};

// Editor.ini is a text file of sections: a header line "[NAME]" (nothing else
// on it but blanks; the name in any case) followed by a fixed number of value
// lines:
//   [COLORI]          display background colour, meter bar colour (decimal)
//   [COMPLAYOUT]      dials, buttons: "ON" (3D look) or "OFF" (2D)
//   [OUTMIDIPORT]     output device index (decimal)
//   [DEFSAVEFOLDER]   "YES" or "NO" (use the default folder), the folder
//   [SETUPPROGRAM]    program configuration "0" .. "4"
//   [ARABICSETS]      per scale memory 1..9 two lines: 12 flags ("1" altered,
//                     "0" not), then the 12 values as 3 digits each
// Lines may end in "\r\n" or "\n"; a UTF-8 byte-order mark before the first
// line is no part of it. The file is written with "\n" and upper-case
// headers.
//
// A section's value lines end at the next line that looks like a section
// header ("[" first and "]" last, blanks aside) or at the end of the file, so
// that a missing line never takes the next section's header as a value. A
// section without a line, a line that is not a valid value, a header cut
// short ("[COMP" with no "]": a file that ends inside a header), or a text
// with no section of this program at all makes the reading damaged
// (Damaged()); the settings it could not give take their defaults as
// described below, and the rest of the file is read on.
//
// The section names, in the order they are read and written.
inline constexpr const char* kColori = "COLORI";
inline constexpr const char* kCompLayout = "COMPLAYOUT";
inline constexpr const char* kOutMidiPort = "OUTMIDIPORT";
inline constexpr const char* kDefSaveFolder = "DEFSAVEFOLDER";
inline constexpr const char* kSetupProgram = "SETUPPROGRAM";
inline constexpr const char* kArabicSets = "ARABICSETS";
inline constexpr std::array<const char*, 6> kEditorIniSections = {kColori,        kCompLayout,   kOutMidiPort,
                                                                  kDefSaveFolder, kSetupProgram, kArabicSets};

struct EditorIniReading {
  EditorSettings settings;
  std::vector<std::string> found;    // the sections the text holds
  std::vector<std::string> damaged;  // found sections that lack a line or hold an invalid value
  bool portRead = false;             // [OUTMIDIPORT] gave a device index
  bool noSection = false;            // the text holds none of the sections
  bool cutHeader = false;            // a line starts a header and does not finish it

  bool Damaged() const { return noSection || cutHeader || !damaged.empty(); }
  bool Found(const std::string& section) const;
};

// Reads the lines of Editor.ini. What the text does not give:
//   - a missing section takes its defaults: the colours, the 3D look of both,
//     the folder `defaultSaveFolder`, configuration 0, every scale memory at
//     DefaultScaleMemory(); the device index and the use-default flag stay as
//     in `current`;
//   - a missing value line takes that setting's default in the same way;
//   - an invalid value: a colour that is not a whole number in range, its
//     default; a device index that is not one (a whole number 0 or above),
//     the index of `current`; a look other than "ON" is the 2D look and a
//     folder flag other than "YES" is "NO" (both damaged unless "OFF" / "NO");
//     a configuration other than "0" .. "4", that of `current`; a scale memory
//     whose lines are short or hold anything but 3-digit values up to 127, the
//     default memory.
EditorIniReading ParseEditorIni(const std::vector<std::string>& lines, const EditorSettings& current,
                                const std::filesystem::path& defaultSaveFolder);

// Whether a save writes [ARABICSETS]: when it is ticked, in a configuration
// other than 0, and in configuration 0 too when a scale memory holds other
// than the default (memories the user has are never dropped).
bool WritesScaleMemories(const EditorSettings& settings, const EditorIniSections& sections);

// The text of Editor.ini for `settings`. `step` runs after each section and
// each scale memory with the pause it asks for (ms).
std::string FormatEditorIni(const EditorSettings& settings, const EditorIniSections& sections,
                            const std::function<void(int ms)>& step = {});

}  // namespace shell
