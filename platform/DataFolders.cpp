/*
 * Finds a file by trying folders in order and returning the first path that is a regular file. The
 * folder list is built once, on first use, from the running executable's path; callers get a
 * reference and can change it.
 */
#include "platform/DataFolders.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

#ifndef LB_DATA_FROM_BIN
#define LB_DATA_FROM_BIN "../share/lacquerbench"
#endif

fs::path RunningExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

bool IsFile(const fs::path& file) {
  std::error_code ec;
  // A failed check, such as a denied folder, counts as no file instead of throwing.
  return fs::is_regular_file(file, ec);
}

}  // namespace

std::vector<fs::path> DataFoldersFor(const fs::path& executable) {
  std::vector<fs::path> folders;
  if (!executable.empty() && executable.has_parent_path()) {
    const fs::path bin = executable.parent_path();
    folders.push_back(bin);
    // With the default macro, /opt/x/bin/app gives /opt/x/share/lacquerbench; the ".." is resolved
    // as text, without reading the disk.
    folders.push_back((bin / LB_DATA_FROM_BIN).lexically_normal());
  }
#ifdef LB_SOURCE_DATA_DIR
  folders.push_back(fs::path(LB_SOURCE_DATA_DIR));
#endif
  return folders;
}

std::vector<fs::path>& DataFolders() {
  static std::vector<fs::path> folders = DataFoldersFor(RunningExecutable());
  return folders;
}

std::optional<fs::path> FindDataFile(const fs::path& programFolder, const fs::path& relative) {
  if (relative.empty()) return std::nullopt;
  if (relative.is_absolute()) return IsFile(relative) ? std::optional(relative) : std::nullopt;
  if (!programFolder.empty() && IsFile(programFolder / relative)) return programFolder / relative;
  for (const fs::path& folder : DataFolders())
    if (IsFile(folder / relative)) return folder / relative;
  return std::nullopt;
}

}  // namespace platform
