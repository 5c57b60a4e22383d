/*
 * Reads settings files, sets damaged ones aside and remembers them until the user can be told.
 * KeepDamagedSettingsFile takes the result of ReadSettingsFile, makes the backup and notes the
 * outcome in one process-wide record; TakeDamagedSettingsNotice later empties that record into a
 * message. The record's mutex guards each access to its list.
 */
#include "shell/settings/SettingsFile.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "shell/settings/IniText.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

struct DamagedFile {
  fs::path file;
  bool kept = false;
};

struct DamageRecord {
  std::mutex mutex;
  std::vector<DamagedFile> files;
};

DamageRecord& Record() {
  static DamageRecord record;
  return record;
}

void NoteDamage(const fs::path& file, bool kept) {
  DamageRecord& r = Record();
  const std::lock_guard lock(r.mutex);
  // A file noted before keeps its single entry, which takes over the latest outcome.
  const auto it =
      std::find_if(r.files.begin(), r.files.end(), [&](const DamagedFile& d) { return d.file == file; });
  if (it == r.files.end())
    r.files.push_back({file, kept});
  else
    it->kept = kept;
}

}  // namespace

SettingsFileText ReadSettingsFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  // A folder or an oversized file exists but gives no text, so it ends up as Unreadable rather
  // than Missing.
  if (auto text = ReadTextFile(file)) return {SettingsFileText::State::Read, std::move(*text)};
  return {SettingsFileText::State::Unreadable, {}};
}

fs::path DamagedSettingsBackup(const fs::path& file) {
  fs::path backup = file;
  backup += ".bad";
  return backup;
}

bool KeepDamagedSettingsFile(const fs::path& file, const SettingsFileText& read) {
  const fs::path backup = DamagedSettingsBackup(file);
  bool kept = false;
  if (read.state == SettingsFileText::State::Read) {
    kept = WriteTextFileSafely(backup, read.text);
  } else if (read.state == SettingsFileText::State::Unreadable) {
    // What cannot be read cannot be copied: it is moved aside whole, which
    // also frees its name for the settings written at closing. An earlier
    // backup that is a folder is not ours to replace.
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder does not count as a folder, and
    // the link itself is what gets removed.
    if (!fs::is_directory(fs::symlink_status(backup, ec))) {
      // Needed because a POSIX rename cannot put a folder over a plain file. Its error is not
      // looked at: rename sets ec anew, and that result alone decides kept.
      fs::remove(backup, ec);
      fs::rename(file, backup, ec);
      kept = !ec;
    }
  } else {
    return false;
  }
  NoteDamage(file, kept);
  return kept;
}

std::string TakeDamagedSettingsNotice() {
  std::vector<DamagedFile> files;
  {
    DamageRecord& r = Record();
    const std::lock_guard lock(r.mutex);
    // The list is moved out under the lock and the message built after it, so the lock is held
    // only briefly.
    files = std::exchange(r.files, {});
  }
  std::string notice;
  for (const DamagedFile& d : files) {
    if (!notice.empty()) notice += '\n';
    const std::string name = d.file.filename().string();
    notice +=
        name + " is damaged or cannot be read: default settings are in use for what it could not give. ";
    notice += d.kept
                  ? "The damaged file is kept as " + DamagedSettingsBackup(d.file).filename().string() + "."
                  : std::string("The damaged file could not be kept.");
  }
  return notice;
}

void ForgetDamagedSettingsFiles() {
  DamageRecord& r = Record();
  const std::lock_guard lock(r.mutex);
  r.files.clear();
}

}  // namespace shell
