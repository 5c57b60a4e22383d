#pragma once
// Small text-file helpers for the settings files in the program folder: a
// line reader that accepts both line ends, a writer that never leaves a
// half-written file behind, and a "[Section]" / "Key=Value" file for the
// recent-files list.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The lines of a text file, each without its line end ("\n" or "\r\n"); the
// last line may lack its line end. Nothing when the file cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& file);

// Writes `text` as `file` the way a song is saved (platform::ReplaceFileSafely:
// a temporary beside it that reaches the disk and is renamed over it, through
// links, keeping its permissions). False when anything fails; the file as it
// was then stays untouched.
bool WriteTextFileSafely(const std::filesystem::path& file, const std::string& text);

// A whole number in decimal, optionally signed, with blanks allowed before
// it; nothing when the text is anything else or does not fit.
std::optional<long long> ParseWholeNumber(const std::string& text);

// A file of "[Section]" lines each followed by "Key=Value" lines. Section and
// key names compare without regard to case; sections and keys this program
// does not know are kept as they stand when the file is written again.
class IniKeyFile {
 public:
  // Reads `file`; a file that cannot be read starts empty.
  explicit IniKeyFile(std::filesystem::path file);

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file (WriteTextFileSafely); false when that fails.
  bool UpdateFile() const;
  std::string Text() const;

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

  std::filesystem::path file_;
  std::vector<Section> sections_;
};

}  // namespace shell
