#pragma once
// Small text-file helpers for the settings files in the program folder: a
// line reader that accepts both line ends, a writer that never leaves a
// half-written file behind, and a "[Section]" / "Key=Value" file for the
// recent-files list.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The byte-order mark some editors write at the start of a UTF-8 text.
inline constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The lines of a text, each without its line end: lines end at "\n", and any
// carriage returns just before it (or at the end of the text) belong to the
// line end. A carriage return anywhere else stays in its line. The last line
// may lack its line end; an empty text has no lines.
std::vector<std::string> SplitTextLines(std::string_view text);

// The whole of a text file. Nothing when the file cannot be read: it is
// missing, not a plain file, unreadable, or larger than a settings file can be
// (kMaxSettingsFileSize).
inline constexpr std::size_t kMaxSettingsFileSize = 1 << 20;
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);
// The lines of a text file (ReadTextFile, SplitTextLines).
std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file);

// Writes `text` as `file` the way a song is saved (platform::ReplaceFileSafely:
// a temporary beside it that reaches the disk and is renamed over it, through
// links, keeping its permissions). False when anything fails; the file as it
// was then stays untouched.
bool WriteTextFileSafely(const std::filesystem::path& file, const std::string& text);

// A whole number in decimal, optionally signed, with blanks allowed before
// it; nothing when the text is anything else or does not fit.
std::optional<long long> ParseWholeNumber(const std::string& text);

// Whether two names are the same but for case.
bool SameName(std::string_view a, std::string_view b);

// The section name of a header line: with `blanks` trimmed off both ends,
// "[" first and "]" last, the name what lies between. Nothing for any other
// line.
std::optional<std::string_view> HeaderName(std::string_view line, const char* blanks = " \t");

// A file of "[Section]" lines each followed by "Key=Value" lines. Section and
// key names compare without regard to case; sections and keys this program
// does not know are kept as they stand when the file is written again. A
// UTF-8 byte-order mark at the start of the text is no part of its first line
// (and is not written again).
//
// A line, with blanks, tabs and carriage returns trimmed off both ends, is
// empty or a comment (";" first), a section header ("[" first and "]" last;
// the name is what lies between), or a key line: the key is the trimmed text
// before the first "=", the value all of the line after it. Any other line,
// and a key line before the first header, is a stray line: it is dropped.
// The first of several sections or keys of the same name counts. Written
// again, every header and key line reads back as the same section or key
// with the same value, so that reading, writing and reading again always
// gives the same sections, keys and values.
class IniKeyFile {
 public:
  // Reads `file`; a file that cannot be read starts empty.
  explicit IniKeyFile(std::filesystem::path file);
  // The file `file` with the contents `text` (not read from the disk).
  IniKeyFile(std::filesystem::path file, std::string_view text);

  bool HasSection(const std::string& section) const { return find(section) != nullptr; }
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // A value that cannot be kept (see Storable) is written empty.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file (WriteTextFileSafely); false when that fails.
  bool UpdateFile() const;
  std::string Text() const;
  // Lines of what was read that were dropped as stray lines.
  int StrayLines() const { return stray_; }
  // A value that WriteString can keep: one that reads back as it stands (no
  // line break in it and no carriage return at its end).
  static bool Storable(std::string_view value);

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* find(const std::string& name) const;
  void parse(std::string_view text);

  std::filesystem::path file_;
  std::vector<Section> sections_;
  int stray_ = 0;
};

}  // namespace shell
