#include "editors/lists/DataLists.h"

#include <algorithm>

namespace editors {
namespace {

constexpr int kMaxBank = 127;

// The list's bytes are Latin-1; the program's strings are UTF-8.
std::string Latin1ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (const char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number 0..max; none for anything else (empty included).
std::optional<int> ParseNumber(std::string_view s, int max) {
  s = Trim(s);
  if (s.empty() || s.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// The highest program a list may write: the byte sent must be a data byte.
int MaxProgram(ListSyntax syntax) {
  switch (syntax) {
    case ListSyntax::Voice:
    case ListSyntax::DrumSet:
      return 128;  // sent as program - 1
    case ListSyntax::Style:
    case ListSyntax::LiveDrum:
      return 127;  // sent as written
  }
  return 127;
}

bool CarriesEmptyFields(ListSyntax syntax) {
  return syntax == ListSyntax::Voice || syntax == ListSyntax::Style;
}

// The parts of an entry line. Every field stops at the end of the line.
struct EntryFields {
  std::string_view name;
  std::string_view bank;
  std::string_view program;
  bool bracket = false;  // the line has "[" after its "#"
};

EntryFields SplitEntry(std::string_view line, bool oneCharBank) {
  EntryFields f;
  const std::size_t hash = line.find('#');
  f.name = line.substr(0, hash);
  if (hash == std::string_view::npos) return f;
  const std::size_t open = line.find('[', hash + 1);
  if (open == std::string_view::npos) return f;
  f.bracket = true;
  const std::size_t bankStart = open + 1;
  std::size_t programStart = std::string_view::npos;
  if (oneCharBank) {
    f.bank = line.substr(bankStart, 1);
    programStart = bankStart + 2;  // the character after the bank is skipped
  } else {
    const std::size_t bar = line.find('|', bankStart);
    f.bank = line.substr(bankStart, bar == std::string_view::npos ? std::string_view::npos : bar - bankStart);
    if (bar != std::string_view::npos) programStart = bar + 1;
  }
  if (programStart < line.size()) {
    const std::size_t close = line.find(']', programStart);
    f.program = line.substr(programStart,
                            close == std::string_view::npos ? std::string_view::npos : close - programStart);
  }
  return f;
}

std::string BadNumber(int lineNumber, std::string_view text) {
  std::string shown(text.substr(0, 20));
  return "line " + std::to_string(lineNumber) + ": bad number \"" + shown + "\"";
}

// The written bank and program of an entry, empty fields carried over from
// the entry before where the list allows it. False (with `error`) for a field
// that is not a number in range.
bool ReadNumbers(const EntryFields& f, ListSyntax syntax, int lineNumber, int& bank, int& program,
                 std::string& error) {
  const bool carry = CarriesEmptyFields(syntax);
  if (!(carry && Trim(f.bank).empty())) {
    const auto b = ParseNumber(f.bank, kMaxBank);
    if (!b) {
      error = BadNumber(lineNumber, f.bank);
      return false;
    }
    bank = *b;
  }
  if (!(carry && Trim(f.program).empty())) {
    const auto p = ParseNumber(f.program, MaxProgram(syntax));
    if (!p) {
      error = BadNumber(lineNumber, f.program);
      return false;
    }
    program = *p;
  }
  return true;
}

std::uint8_t ProgramToSend(int written, ListSyntax syntax) {
  if (syntax == ListSyntax::Style) return static_cast<std::uint8_t>(written);
  return static_cast<std::uint8_t>(std::max(written, 1) - 1);  // counted from 1, 0 read as 1
}

bool EndsSection(std::string_view line, ListSyntax syntax) {
  if (line.empty() || line.front() == '[') return true;
  return CarriesEmptyFields(syntax) && line.size() < 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsers

bool ListLineReader::Next(std::string& line) {
  line.clear();
  std::streambuf* buffer = in_.rdbuf();
  if (!buffer) return false;
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxListLine) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++lineNumber_;
  return true;
}

std::optional<std::string> SectionName(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::string_view rest = line.substr(1);
  return std::string(rest.substr(0, rest.find(']')));
}

ListRead<std::string> ReadFamilies(std::istream& in) {
  ListRead<std::string> r;
  ListLineReader lines(in);
  std::string line;
  while (static_cast<int>(r.items.size()) < kMaxListEntries && lines.Next(line))
    r.items.push_back(Latin1ToUtf8(line));
  return r;
}

ListRead<TVoice> ReadSection(std::istream& in, std::string_view section, ListSyntax syntax) {
  ListRead<TVoice> r;
  ListLineReader lines(in);
  std::string raw;
  bool inSection = false;
  int bank = 0;
  int program = 0;
  const bool oneCharBank = syntax == ListSyntax::DrumSet || syntax == ListSyntax::LiveDrum;
  while (lines.Next(raw)) {
    const std::string line = Latin1ToUtf8(raw);
    if (!inSection) {
      inSection = SectionName(line) == section;
      continue;
    }
    if (EndsSection(line, syntax) || static_cast<int>(r.items.size()) >= kMaxListEntries) break;
    const EntryFields f = SplitEntry(line, oneCharBank);
    if (!ReadNumbers(f, syntax, lines.LineNumber(), bank, program, r.error)) break;
    r.items.push_back(
        TVoice{std::string(f.name), ProgramToSend(program, syntax), static_cast<std::uint8_t>(bank)});
  }
  return r;
}

ListRead<std::string> ReadDrumInstruments(std::istream& in, std::string_view drumSet) {
  ListRead<std::string> r;
  ListLineReader lines(in);
  std::string raw;
  bool inSection = false;
  while (lines.Next(raw)) {
    std::string line = Latin1ToUtf8(raw);
    if (!inSection) {
      inSection = SectionName(line) == drumSet;
      continue;
    }
    if (SectionName(line) || static_cast<int>(r.items.size()) >= kMaxDrumInstruments) break;
    r.items.push_back(std::move(line));  // an empty line is an instrument without a name
  }
  return r;
}

namespace {

// The first entry anywhere in the file whose written program and bank are
// `program` and `bank`: its name and the name of the section it is in.
struct FoundEntry {
  std::string name;
  std::string section;
};

ListRead<FoundEntry> FindEntry(std::istream& in, int program, int bank, ListSyntax syntax) {
  ListRead<FoundEntry> r;
  ListLineReader lines(in);
  std::string raw;
  std::string section;
  int writtenBank = 0;
  int writtenProgram = 0;
  // Every entry of the file in the voices' form, whatever its section; header
  // lines and lines without "[...]" are not entries.
  const ListSyntax numbers =
      syntax == ListSyntax::Voice || syntax == ListSyntax::Style ? syntax : ListSyntax::Voice;
  while (lines.Next(raw)) {
    if (auto name = SectionName(raw)) {
      section = std::move(*name);
      continue;
    }
    const EntryFields f = SplitEntry(raw, false);
    if (!f.bracket) continue;
    if (!ReadNumbers(f, numbers, lines.LineNumber(), writtenBank, writtenProgram, r.error)) break;
    if (writtenProgram == program && writtenBank == bank) {
      r.items.push_back({Latin1ToUtf8(f.name), Latin1ToUtf8(section)});
      break;
    }
  }
  return r;
}

}  // namespace

ListRead<std::string> FindEntryName(std::istream& in, int program, int bank, ListSyntax syntax) {
  ListRead<FoundEntry> found = FindEntry(in, program, bank, syntax);
  ListRead<std::string> r{{}, std::move(found.error)};
  for (FoundEntry& e : found.items) r.items.push_back(std::move(e.name));
  return r;
}

ListRead<std::string> FindEntrySection(std::istream& in, int program, int bank, ListSyntax syntax) {
  ListRead<FoundEntry> found = FindEntry(in, program, bank, syntax);
  ListRead<std::string> r{{}, std::move(found.error)};
  for (FoundEntry& e : found.items) r.items.push_back(std::move(e.section));
  return r;
}

}  // namespace editors
