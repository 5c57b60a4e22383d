#pragma once
// Where the program finds the files that come with it: the instrument data
// lists (FileToLoad/...) and the help pages (help/...). The program folder
// (the current folder at start) is looked at first, by the callers; then,
// in this order:
//   - the folder of the executable (a program folder carried whole);
//   - the shared data folder of an installed program, <prefix>/share/
//     lacquerbench beside <prefix>/bin (found from the executable, so an
//     installed tree may be moved);
//   - the data folder of the sources, for a program run from its build tree.

#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

// The folders searched for an executable at `executable`, in order.
std::vector<std::filesystem::path> DataFoldersFor(const std::filesystem::path& executable);

// The folders of this process: DataFoldersFor the running executable, found
// once. Tests replace or clear them.
std::vector<std::filesystem::path>& DataFolders();

// The file `relative` ("help/song.html", "FileToLoad/VoicesQK9.txt") in
// `programFolder`, else in the first of DataFolders() that holds it; none when
// no folder does.
std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& relative);

}  // namespace platform
