#pragma once
// Replacing a file the user keeps (a song, a settings file) so that it is
// never lost or left half written: the new bytes go to a temporary beside it,
// reach the disk, and are renamed over it. On any failure the file stays as
// it was and the reason is returned.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Whether the new file must be on the disk before the call returns (a file
// the user keeps) or may be left to the system to write back (a scratch file
// that the program writes again at will). A scratch file is the program's
// own: what stands under its name is replaced even when it is
// write-protected, has other names, is not a plain file or is not this
// user's (it is then never written into); only a folder is refused.
enum class FileDurability { Kept, Scratch };

// Writes the concatenation of `pieces` as `file`. Nothing on success, else
// the reason, for a message ("the file is write-protected", ...). A symbolic
// link stays a link and the file it names gets the bytes; the new file keeps
// the old one's permissions (and owner and group where the system allows);
// a write-protected file, or one with several names (hard links), is refused
// and left as it is; temporaries an interrupted write of the same file left
// are removed, and no other file is ever removed or overwritten.
std::optional<std::string> ReplaceFileSafely(const std::filesystem::path& file,
                                             std::span<const std::span<const std::uint8_t>> pieces,
                                             FileDurability durability);
std::optional<std::string> ReplaceFileSafely(const std::filesystem::path& file, std::string_view text,
                                             FileDurability durability);

// At program start: a file-size limit makes a write that goes beyond it fail
// (and the save report it) instead of ending the program.
void IgnoreFileSizeSignal();

// The calls of a replace that a failing disk makes fail, with the system's
// meaning (-1 and errno on failure): creating the temporary (open with
// O_CREAT), writing it (at most 64 KiB a call), syncing it, renaming it over
// the file. The system's are used unless another disk is installed, such as
// a test double of a failing disk.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual int Create(const char* path, int flags, unsigned mode) = 0;
  virtual long Write(int fd, const void* data, std::size_t size) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
};

// Installs `disk` (nullptr: the system's) and returns the one installed
// before. Not while a file is being replaced.
std::shared_ptr<Disk> SetDisk(std::shared_ptr<Disk> disk);

}  // namespace platform
