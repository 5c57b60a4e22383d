#include "shell/settings/EditorIni.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "shell/settings/IniText.h"

namespace shell {

namespace fs = std::filesystem;
using engine::Byte;
using engine::TColor;

namespace {

constexpr std::size_t kNotes = 12;

// Value lines of each section.
std::size_t ValueLines(std::string_view section) {
  if (section == kColori || section == kCompLayout || section == kDefSaveFolder) return 2;
  if (section == kArabicSets) return 2 * kScaleMemories;
  return 1;
}

std::string Header(std::string_view section) {
  return "[" + std::string(section) + "]";
}

// One of this program's sections, by the name a header gives.
const char* OurSection(std::string_view name) {
  for (const char* section : kEditorIniSections)
    if (SameName(name, section)) return section;
  return nullptr;
}

// A line that starts a header and does not finish it ("[COMP" in a file cut
// short).
bool CutHeader(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '[' && !HeaderName(line);
}

// The value lines of the first section whose header is `section`'s, up to
// the next header or the end of the text (so possibly fewer than the
// section has). Nothing when the text lacks the section.
std::optional<std::vector<std::string>> SectionLines(const std::vector<std::string>& lines,
                                                     std::string_view section) {
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto name = HeaderName(line);
    return name && SameName(*name, section);
  });
  if (at == lines.end()) return std::nullopt;
  std::vector<std::string> values;
  for (auto it = std::next(at); it != lines.end() && values.size() < ValueLines(section); ++it) {
    if (HeaderName(*it)) break;
    values.push_back(*it);
  }
  return values;
}

// Whether a line outside the value lines of this program's sections starts
// a header it does not finish.
bool HasCutHeader(const std::vector<std::string>& lines) {
  std::size_t values = 0;  // value lines still to come in the present section
  for (const std::string& line : lines) {
    if (const auto name = HeaderName(line)) {
      const char* section = OurSection(*name);
      values = section ? ValueLines(section) : 0;
    } else if (values > 0) {
      --values;
    } else if (CutHeader(line)) {
      return true;
    }
  }
  return false;
}

// A colour as written: the window system's signed colour value.
std::optional<TColor> ParseColour(const std::string& text) {
  const auto n = ParseWholeNumber(text);
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<TColor>(static_cast<std::uint32_t>(*n));
}

std::string ColourText(TColor colour) {
  return std::to_string(static_cast<std::int32_t>(colour));
}

// One scale memory from its two lines; nothing when the flags line is short,
// or the values line is short or holds anything but 3-digit values up to 127.
std::optional<engine::TAlterazioni> ParseMemory(const std::string& flags, const std::string& values) {
  if (flags.size() < kNotes || values.size() < 3 * kNotes) return std::nullopt;
  engine::TAlterazioni m;
  for (std::size_t k = 0; k < kNotes; ++k) {
    m.NotaAlterata[k] = flags[k] == '1';
    int value = 0;
    for (std::size_t d = 0; d < 3; ++d) {
      const char c = values[3 * k + d];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 127) return std::nullopt;
    m.ValoreAlterazione[k] = static_cast<Byte>(value);
  }
  return m;
}

std::string MemoryLines(const engine::TAlterazioni& m) {
  std::string flags, values;
  for (std::size_t k = 0; k < kNotes; ++k) {
    flags += m.NotaAlterata[k] ? '1' : '0';
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(m.ValoreAlterazione[k]));
    values += digits;
  }
  return flags + "\n" + values + "\n";
}

// Reads one section's value lines into `r`; false when a line is missing or
// holds an invalid value.
bool ReadSection(std::string_view section, const std::vector<std::string>& v, const EditorSettings& current,
                 EditorIniReading& r) {
  EditorSettings& s = r.settings;
  bool good = v.size() == ValueLines(section);
  auto line = [&](std::size_t k) -> const std::string* { return k < v.size() ? &v[k] : nullptr; };
  if (section == kColori) {
    const auto bg = line(0) ? ParseColour(*line(0)) : std::nullopt;
    const auto bar = line(1) ? ParseColour(*line(1)) : std::nullopt;
    s.ColorDisplayBG = bg.value_or(kDefaultColorDisplayBG);
    s.ColorDisplayBAR = bar.value_or(kDefaultColorDisplayBAR);
    good = good && bg && bar;
  } else if (section == kCompLayout) {
    // A missing line keeps the default (3D); any text but "ON" is the 2D look.
    for (std::size_t k = 0; k < 2; ++k) {
      bool& look = k == 0 ? s.MixerGradSurface : s.MixerBtnGradSurface;
      if (!line(k)) continue;
      look = *line(k) == "ON";
      good = good && (*line(k) == "ON" || *line(k) == "OFF");
    }
  } else if (section == kOutMidiPort) {
    const auto n = line(0) ? ParseWholeNumber(*line(0)) : std::nullopt;
    if (n && *n >= 0 && *n <= std::numeric_limits<int>::max()) {
      s.MidiOutPort = static_cast<int>(*n);
      r.portRead = true;
    } else {
      good = false;
    }
  } else if (section == kDefSaveFolder) {
    if (line(0)) {
      s.UseDefaultFolder = *line(0) == "YES";
      good = good && (*line(0) == "YES" || *line(0) == "NO");
    }
    if (line(1)) s.SaveFolder = fs::path(*line(1));
  } else if (section == kSetupProgram) {
    if (line(0)) {
      const std::string& t = *line(0);
      if (t.size() == 1 && t[0] >= '0' && t[0] <= '4') {
        s.ProgramConfig = static_cast<Byte>(t[0] - '0');
      } else {
        s.ProgramConfig = current.ProgramConfig;
        good = false;
      }
    }
  } else if (section == kArabicSets) {
    for (std::size_t m = 0; m < kScaleMemories; ++m) {
      const std::string* flags = line(2 * m);
      const std::string* values = line(2 * m + 1);
      const auto memory = flags && values ? ParseMemory(*flags, *values) : std::nullopt;
      s.Memories[m] = memory.value_or(DefaultScaleMemory());
      good = good && memory;
    }
  }
  return good;
}

}  // namespace

engine::TAlterazioni DefaultScaleMemory() {
  engine::TAlterazioni m;
  m.NotaAlterata.fill(false);
  m.ValoreAlterazione.fill(kDefaultAlterazione);
  return m;
}

bool WritesScaleMemories(const EditorSettings& settings, const EditorIniSections& sections) {
  if (!sections.ArabicSets) return false;
  return settings.ProgramConfig != 0 ||
         std::any_of(settings.Memories.begin(), settings.Memories.end(),
                     [](const engine::TAlterazioni& m) { return m != DefaultScaleMemory(); });
}

bool EditorIniReading::Found(const std::string& section) const {
  return std::find(found.begin(), found.end(), section) != found.end();
}

EditorIniReading ParseEditorIni(const std::vector<std::string>& lines, const EditorSettings& current,
                                const fs::path& defaultSaveFolder) {
  EditorIniReading r;
  // The defaults; a missing section leaves the device and the use-default
  // flag as they are.
  r.settings.MidiOutPort = current.MidiOutPort;
  r.settings.UseDefaultFolder = current.UseDefaultFolder;
  r.settings.SaveFolder = defaultSaveFolder;
  // A byte-order mark some editors put before the first line is no part of
  // it.
  std::vector<std::string> text = lines;
  if (!text.empty() && text.front().starts_with(kUtf8ByteOrderMark))
    text.front().erase(0, std::string_view(kUtf8ByteOrderMark).size());
  for (const char* section : kEditorIniSections) {
    const auto values = SectionLines(text, section);
    if (!values) continue;
    r.found.emplace_back(section);
    if (!ReadSection(section, *values, current, r)) r.damaged.emplace_back(section);
  }
  r.noSection = r.found.empty();
  r.cutHeader = HasCutHeader(text);
  return r;
}

std::string FormatEditorIni(const EditorSettings& s, const EditorIniSections& sections,
                            const std::function<void(int ms)>& step) {
  auto stepped = [&](int ms) {
    if (step) step(ms);
  };
  std::string text;
  if (sections.Colours) {
    text +=
        Header(kColori) + "\n" + ColourText(s.ColorDisplayBG) + "\n" + ColourText(s.ColorDisplayBAR) + "\n";
    stepped(300);
  }
  if (sections.Layout) {
    text += Header(kCompLayout) + "\n" + (s.MixerGradSurface ? "ON" : "OFF") + "\n" +
            (s.MixerBtnGradSurface ? "ON" : "OFF") + "\n";
    stepped(300);
  }
  if (sections.Port) {
    text += Header(kOutMidiPort) + "\n" + std::to_string(s.MidiOutPort) + "\n";
    stepped(300);
  }
  text += Header(kDefSaveFolder) + "\n" + (s.UseDefaultFolder ? "YES" : "NO") + "\n" + s.SaveFolder.string() +
          "\n";
  stepped(300);
  if (sections.ProgramConfig) text += Header(kSetupProgram) + "\n" + std::to_string(s.ProgramConfig) + "\n";
  stepped(300);
  if (WritesScaleMemories(s, sections)) {
    text += Header(kArabicSets) + "\n";
    for (const engine::TAlterazioni& m : s.Memories) {
      text += MemoryLines(m);
      stepped(150);
    }
  }
  return text;
}

}  // namespace shell
