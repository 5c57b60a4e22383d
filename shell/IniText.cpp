/*
 * Reads and writes small settings files as plain text. IniKeyFile loads its file once, on
 * construction, into a list of sections that keeps the order of the file. ReadString and
 * WriteString then work on that memory alone, so a change reaches the disk only when UpdateFile
 * turns the list back into text and replaces the file.
 */
#include "shell/IniText.h"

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

bool SameText(const std::string& a, const std::string& b) {
  // The four-iterator form also compares lengths, so "Key" does not match "Keys". The unsigned
  // char parameters matter because tolower is undefined for negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::vector<std::string>> ReadTextLines(const fs::path& file) {
  std::error_code ec;
  // On some systems a directory opens as a stream and would pass for an empty file.
  if (fs::is_directory(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode leaves the '\r' of a "\r\n" line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  }
  return lines;
}

bool WriteTextFileSafely(const fs::path& file, const std::string& text) {
  return !platform::ReplaceFileSafely(file, text, platform::FileDurability::Kept);
}

std::optional<long long> ParseWholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars takes '-' but not '+', so the plus is skipped by hand; without the check after it,
  // "+-5" would read as -5.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-') return std::nullopt;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // "12x" stops at the x, short of last, and a value too big for long long sets error.
  if (error != std::errc{} || end != last) return std::nullopt;
  return value;
}

// ---- IniKeyFile

IniKeyFile::IniKeyFile(fs::path file) : file_(std::move(file)) {
  const auto lines = ReadTextLines(file_);
  if (!lines) return;
  Section* current = nullptr;
  for (const std::string& line : *lines) {
    const std::string t = Trim(line);
    // Blank and ';' lines are not stored, so Text() writes none of them back.
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      const std::string name = t.substr(1, t.size() - 2);
      const auto it = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return SameText(s.name, name); });
      if (it == sections_.end()) {
        sections_.push_back({name, {}});
        // A push_back can move the sections, so current is set again after each one.
        current = &sections_.back();
      } else {
        // A section name that comes again adds its keys to the first section of that name.
        current = &*it;
      }
      continue;
    }
    const auto eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    // The value is kept untrimmed from the first '=' on: "Key = a=b" gives key "Key" and value "
    // a=b".
    const std::string value = line.substr(eq + 1);
    const auto it = std::find_if(current->entries.begin(), current->entries.end(),
                                 [&](const Entry& e) { return SameText(e.key, key); });
    // Of duplicate keys in a section, the first one counts.
    if (it == current->entries.end()) current->entries.push_back({key, value});
  }
}

const IniKeyFile::Section* IniKeyFile::find(const std::string& name) const {
  for (const Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

std::string IniKeyFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  if (const Section* s = find(section))
    for (const Entry& e : s->entries)
      if (SameText(e.key, key)) return e.value;
  return def;
}

void IniKeyFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  auto s = std::find_if(sections_.begin(), sections_.end(),
                        [&](const Section& x) { return SameText(x.name, section); });
  if (s == sections_.end()) {
    sections_.push_back({section, {}});
    // The push_back made the old iterator invalid.
    s = std::prev(sections_.end());
  }
  for (Entry& e : s->entries)
    if (SameText(e.key, key)) {
      // The key keeps the spelling it was first stored with.
      e.value = value;
      return;
    }
  s->entries.push_back({key, value});
}

std::string IniKeyFile::Text() const {
  std::string text;
  bool first = true;
  for (const Section& s : sections_) {
    // A blank line parts two sections: "[A]", "x=1", blank, "[B]".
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
