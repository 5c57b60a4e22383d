// The instrument data lists on untrusted bytes. The first four bytes choose
// the reading (families, a section, the drum instruments of a drum set, or a
// name lookup by program and bank), the syntax of the entry lines, and the
// program and bank looked up; the next line names the section or drum set;
// the rest is the list. Whatever the bytes, every reading stays within its
// bounds: at most 128 entries (111 drum instruments), data-byte programs and
// banks, names no longer than a cut line, valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "editors/lists/DataLists.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Latin-1 text becomes at most two bytes a character.
void CheckName(std::string_view name) {
  Check(name.size() <= 2 * editors::kMaxListLine);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) continue;
    Check((c == 0xC2 || c == 0xC3) && i + 1 < name.size());
    const auto next = static_cast<unsigned char>(name[++i]);
    Check((next & 0xC0) == 0x80);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int kind = data[0] % 4;
  const auto syntax = static_cast<editors::ListSyntax>(data[1] % 4);
  const int program = data[2];
  const int bank = data[3];
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::size_t eol = rest.find('\n');
  const std::string section(rest.substr(0, eol));
  const std::string list(eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1));
  std::istringstream in(list);

  switch (kind) {
    case 0: {
      const auto r = editors::ReadFamilies(in);
      Check(r.items.size() <= static_cast<std::size_t>(editors::kMaxListEntries));
      for (const auto& name : r.items) CheckName(name);
      break;
    }
    case 1: {
      const auto r = editors::ReadSection(in, section, syntax);
      Check(r.items.size() <= static_cast<std::size_t>(editors::kMaxListEntries));
      for (const auto& v : r.items) {
        CheckName(v.Nome);
        Check(v.PC <= 127 && v.Bank <= 127);
      }
      break;
    }
    case 2: {
      const auto r = editors::ReadDrumInstruments(in, section);
      Check(r.items.size() <= static_cast<std::size_t>(editors::kMaxDrumInstruments));
      for (const auto& name : r.items) CheckName(name);
      break;
    }
    default: {
      const auto r = editors::FindEntryName(in, program, bank, syntax);
      Check(r.items.size() <= 1);
      for (const auto& name : r.items) CheckName(name);
      break;
    }
  }

  // The line reader alone: every line within its bound, counted.
  std::istringstream again(list);
  editors::ListLineReader lines(again);
  std::string line;
  int count = 0;
  while (lines.Next(line)) {
    Check(line.size() <= editors::kMaxListLine);
    Check(lines.LineNumber() == ++count);
  }
  return 0;
}
