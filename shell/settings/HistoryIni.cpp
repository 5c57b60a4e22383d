/*
 * Turns the numbered keys of an IniKeyFile into a list of recent files and back. Both directions
 * touch only the IniKeyFile in memory; nothing is on disk until its UpdateFile is called.
 */
#include "shell/settings/HistoryIni.h"

namespace shell {

namespace {

constexpr const char* kEntryKey = "FileHistory";
constexpr const char* kLastDirectoryKey = "LastDirectory";

std::string EntryKey(int k) {
  return kEntryKey + std::to_string(k);
}

}  // namespace

FileHistoryReading ReadFileHistory(const IniKeyFile& ini, int filesInList,
                                   const std::string& defaultLastDirectory) {
  FileHistoryReading r;
  for (int k = 1; k <= filesInList; ++k) {
    std::string entry = ini.ReadString(kHistorySection, EntryKey(k), "");
    // Gaps close here: with only keys 1 and 3 filled, entries gets indexes 0 and 1, and writing
    // that list uses keys 1 and 2.
    if (!entry.empty()) r.list.entries.push_back(std::move(entry));
  }
  r.list.lastDirectory = ini.ReadString(kHistorySection, kLastDirectoryKey, defaultLastDirectory);
  r.damaged = ini.StrayLines() > 0 || !ini.HasSection(kHistorySection);
  return r;
}

void WriteFileHistory(IniKeyFile& ini, const FileHistoryList& list, int filesInList) {
  for (int k = 1; k <= filesInList; ++k) {
    const auto at = static_cast<std::size_t>(k - 1);
    // Keys past the end of the list are emptied, so a list that shrank leaves no old entries
    // behind.
    ini.WriteString(kHistorySection, EntryKey(k),
                    at < list.entries.size() ? list.entries[at] : std::string());
  }
  ini.WriteString(kHistorySection, kLastDirectoryKey, list.lastDirectory);
}

}  // namespace shell
