#pragma once
// The recent-files list as FileHistory.ini holds it: one section "History"
// with the keys "FileHistory1" .. "FileHistory<FilesInList>" (the entries,
// oldest first; keys without an entry empty) and "LastDirectory".
//
// A FileHistory.ini is damaged when it has stray lines (lines that are no
// header, key line, comment or blank line; see IniKeyFile) or no "History"
// section at all: the program never writes such a file.

#include <string>
#include <vector>

#include "shell/settings/IniText.h"

namespace shell {

inline constexpr const char* kHistorySection = "History";

struct FileHistoryList {
  std::vector<std::string> entries;  // the non-empty keys' texts in key order
  std::string lastDirectory;
  friend bool operator==(const FileHistoryList&, const FileHistoryList&) = default;
};

struct FileHistoryReading {
  FileHistoryList list;
  bool damaged = false;
};

// The list from the keys 1 .. `filesInList`; LastDirectory
// `defaultLastDirectory` when the file lacks the key.
FileHistoryReading ReadFileHistory(const IniKeyFile& ini, int filesInList,
                                   const std::string& defaultLastDirectory);

// Sets the keys 1 .. `filesInList` (entries past that are left out) and
// LastDirectory; other keys and sections stay.
void WriteFileHistory(IniKeyFile& ini, const FileHistoryList& list, int filesInList);

}  // namespace shell
