#pragma once
// Readers of the instrument data lists: plain text files in the folder
// FileToLoad of the program folder, one set per program configuration. Every
// list is untrusted input: lines are read with a bounded length, a section
// gives at most 128 entries, a number must be a decimal within the MIDI data
// range, and a short or malformed line never reads past its end. Streams only;
// no window.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editors {

// The instrument data lists: plain text files in the folder FileToLoad of the
// program folder, one set per program configuration (their names are the
// engine's FAMIGLIE, VOICES, FAMPRES, VOICESPRESET, DRUMSET, GROOVE, DRUMINS
// and STYESLIST). Every list is untrusted input: lines are read with a
// bounded length, a section gives at most 128 entries, a number field must be
// a decimal number within the MIDI data range, and a short or malformed line
// never reads past its end. Names are single-byte (Latin-1) text and come out
// as UTF-8.
//
//   families          one family name per line
//   sections          a line "[name]" starts the section "name"
//   entries           name#text[bank|program]   voices, voice presets, styles
//                     name#text[b|program]      drum sets and live drums (b one character)
//   drum instruments  one name per line, the first for note 17

// One entry of a list: its name, the program to send (0-based) and the bank.
struct TVoice {
  std::string Nome;
  std::uint8_t PC = 0;
  std::uint8_t Bank = 0;
  friend bool operator==(const TVoice&, const TVoice&) = default;
};

// A section gives at most this many entries; later ones are left out.
inline constexpr int kMaxListEntries = 128;
// The drum-instrument list of a drum set names notes 17 to 127.
inline constexpr int kFirstDrumInstrumentNote = 17;
inline constexpr int kMaxDrumInstruments = 128 - kFirstDrumInstrumentNote;
// Longer lines are cut here; the rest of the line is skipped.
inline constexpr std::size_t kMaxListLine = 1024;

// How the entry lines of a list are read.
enum class ListSyntax {
  Voice,     // voices and voice presets: [bank|program], program counted from 1 (0 read as 1)
  Style,     // styles: [bank|program], the program as sent
  DrumSet,   // drum sets: [b|program], b one character, program counted from 1 (0 read as 1)
  LiveDrum,  // live drums: as drum sets; the program sent is the one written
};

// What a reading gave: the entries (or names) read and, when the reading
// stopped at a malformed line, why ("line 7: bad number \"x1\"").
template <class T>
struct ListRead {
  std::vector<T> items;
  std::string error;
};

// Reads lines of at most kMaxListLine characters, without their CR LF or LF.
class ListLineReader {
 public:
  explicit ListLineReader(std::istream& in) : in_(in) {}
  bool Next(std::string& line);
  int LineNumber() const { return lineNumber_; }

 private:
  std::istream& in_;
  int lineNumber_ = 0;
};

// The section name of a header line ("[Piano]" gives "Piano"); none for a
// line that is not a header.
std::optional<std::string> SectionName(std::string_view line);

// Family file: every line a family name, in file order.
ListRead<std::string> ReadFamilies(std::istream& in);
// The entries of section `section`.
ListRead<TVoice> ReadSection(std::istream& in, std::string_view section, ListSyntax syntax);
// The instruments of drum set `drumSet`, the first for note 17.
ListRead<std::string> ReadDrumInstruments(std::istream& in, std::string_view drumSet);
// The name of the first entry anywhere in the file whose written program is
// `program` and whose bank is `bank`; none when no entry has them.
ListRead<std::string> FindEntryName(std::istream& in, int program, int bank, ListSyntax syntax);
// The name of the section that entry is in ("" before the first header).
ListRead<std::string> FindEntrySection(std::istream& in, int program, int bank, ListSyntax syntax);

}  // namespace editors
