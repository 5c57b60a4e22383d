#pragma once
// Reading a settings file of the program folder, and what happens when one is
// damaged: the damaged file is kept beside it as "<name>.bad" (one backup; a
// later damage replaces it), the program goes on with default settings where
// the file could not be read, and the user is told once at start-up.
//
// A file that is merely missing (the first run) is no damage and is not
// mentioned.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct SettingsFileText {
  enum class State {
    Missing,     // no file of that name: the first run
    Unreadable,  // there is one, but it cannot be read (see ReadTextFile)
    Read,
  };
  State state = State::Missing;
  std::string text;  // what was read
};
SettingsFileText ReadSettingsFile(const std::filesystem::path& file);

// "<file>.bad".
std::filesystem::path DamagedSettingsBackup(const std::filesystem::path& file);

// Keeps a damaged settings file as DamagedSettingsBackup(file), replacing an
// earlier backup: a file that was read is copied from what was read, one that
// cannot be read is moved aside. Records the damage for
// TakeDamagedSettingsNotice. False when the backup could not be made.
bool KeepDamagedSettingsFile(const std::filesystem::path& file, const SettingsFileText& read);

// The message for the damaged settings files kept since the last call, one
// line per file (each file once); empty when there were none. The record is
// cleared.
std::string TakeDamagedSettingsNotice();
// Clears the record without a message (a new start of the program).
void ForgetDamagedSettingsFiles();

}  // namespace shell
