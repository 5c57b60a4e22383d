/*
 * Reads and writes small text files and gives an ini file an in-memory form. Both IniKeyFile
 * constructors feed parse, which uses SplitTextLines, Trim and HeaderName to fill sections_;
 * ReadString and WriteString then work on sections_ alone. Changes reach the disk when UpdateFile
 * hands the output of Text to WriteTextFileSafely. Comments and stray lines are not stored, so a
 * rewrite drops them.
 */
#include "shell/settings/IniText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/SafeFile.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

std::string Trim(std::string_view s, const char* blanks = " \t") {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return std::string(s.substr(first, last - first + 1));
}

// What a key file's line is trimmed of.
constexpr const char* kLineBlanks = " \t\r";

}  // namespace

// The comparison takes unsigned char because std::tolower is undefined for the negative values a
// plain char can have. Names of different lengths are unequal.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string_view> HeaderName(std::string_view line, const char* blanks) {
  const auto first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = line.find_last_not_of(blanks);
  // A lone "[" is first and last character at once and is refused here, before the length below
  // could wrap around. "[]" passes with an empty name.
  if (last <= first || line[first] != '[' || line[last] != ']') return std::nullopt;
  return line.substr(first + 1, last - first - 1);
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // Without a further "\n", end is npos and substr takes all the rest. "a\r\nb" gives "a" and
    // "b"; "a\n" gives just "a", as nothing is left for another line.
    std::string_view line = text.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> ReadTextFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, which tells a file over the limit from one exactly
  // at it. A smaller file ends the read early; that sets failbit but not badbit, so only bad() is
  // tested afterwards.
  std::string text(kMaxSettingsFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxSettingsFileSize) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> ReadTextLines(const fs::path& file) {
  const auto text = ReadTextFile(file);
  if (!text) return std::nullopt;
  return SplitTextLines(*text);
}

bool WriteTextFileSafely(const fs::path& file, const std::string& text) {
  return !platform::ReplaceFileSafely(file, text, platform::FileDurability::Kept);
}

std::optional<long long> ParseWholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // std::from_chars accepts a leading "-" but no "+", so the plus is stepped over; the check after
  // it keeps "+-5" from passing as -5.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-') return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first character that does not fit, so "12x" leaves end short of last
  // and is refused. A number too large for long long sets error.
  if (error != std::errc{} || end != last) return std::nullopt;
  return value;
}

// ---- IniKeyFile

IniKeyFile::IniKeyFile(fs::path file) : file_(std::move(file)) {
  if (const auto text = ReadTextFile(file_)) parse(*text);
}

IniKeyFile::IniKeyFile(fs::path file, std::string_view text) : file_(std::move(file)) {
  parse(text);
}

void IniKeyFile::parse(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(std::string_view(kUtf8ByteOrderMark).size());
  std::optional<std::size_t> current;  // index of the section being read
  for (const std::string& line : SplitTextLines(text)) {
    const std::string t = Trim(line, kLineBlanks);
    if (t.empty() || t.front() == ';') continue;
    if (const auto header = HeaderName(t, kLineBlanks)) {
      const std::string name(*header);
      const auto it = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return SameName(s.name, name); });
      // An index is kept because push_back may move the sections. When the name is new, the
      // difference is the old size, which is where the new section lands. A repeated header finds
      // the first section, so the keys below it join that one.
      current = static_cast<std::size_t>(it - sections_.begin());
      if (it == sections_.end()) sections_.push_back({name, {}});
      continue;
    }
    const auto eq = line.find('=');
    if (!current || eq == std::string::npos) {
      ++stray_;
      continue;
    }
    const std::string key = Trim(std::string_view(line).substr(0, eq), kLineBlanks);
    // The value comes from the untrimmed line, so blanks around it survive: "Key= a " gives " a ".
    const std::string value = line.substr(eq + 1);
    std::vector<Entry>& entries = sections_[*current].entries;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return SameName(e.key, key); });
    if (it == entries.end()) entries.push_back({key, value});
  }
}

bool IniKeyFile::Storable(std::string_view value) {
  return value.find('\n') == std::string_view::npos && (value.empty() || value.back() != '\r');
}

const IniKeyFile::Section* IniKeyFile::find(const std::string& name) const {
  for (const Section& s : sections_)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

std::string IniKeyFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  if (const Section* s = find(section))
    for (const Entry& e : s->entries)
      if (SameName(e.key, key)) return e.value;
  // Reached only when the section or the key is absent; a key with an empty value gives the empty
  // text, not def.
  return def;
}

void IniKeyFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  auto s = std::find_if(sections_.begin(), sections_.end(),
                        [&](const Section& x) { return SameName(x.name, section); });
  if (s == sections_.end()) {
    sections_.push_back({section, {}});
    // push_back may have invalidated s, so it is taken afresh.
    s = std::prev(sections_.end());
  }
  const std::string kept = Storable(value) ? value : std::string();
  for (Entry& e : s->entries)
    if (SameName(e.key, key)) {
      e.value = kept;
      return;
    }
  s->entries.push_back({key, kept});
}

std::string IniKeyFile::Text() const {
  std::string text;
  bool first = true;
  for (const Section& s : sections_) {
    if (!first) text += '\n';
    first = false;
    text += '[' + s.name + "]\n";
    for (const Entry& e : s.entries) text += e.key + '=' + e.value + '\n';
  }
  return text;
}

bool IniKeyFile::UpdateFile() const {
  return WriteTextFileSafely(file_, Text());
}

}  // namespace shell
