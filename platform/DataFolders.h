#pragma once
// Where the program finds the files that come with it (the instrument data
// lists and the help pages). After the program folder, which callers look at
// first: the executable's folder, then <prefix>/share/lacquerbench beside
// <prefix>/bin of an installed program, then the sources' data folder for a
// program run from its build tree.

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
