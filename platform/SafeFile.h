#pragma once
// Replacing a file the user keeps (a song, a settings file) so that it is
// never lost or left half written.
//
// The new bytes are written beside the file under a temporary name that only
// this program uses, reach the disk, and are then renamed over the file, so
// that the file is at every moment either the old one or the complete new
// one. Around that:
// - a symbolic link is followed to the file it names (through a chain of
//   links); the link stays a link and the file it names gets the new bytes;
// - the new file keeps the old one's permission bits, and its owner and group
//   where the system allows it;
// - a write-protected file (no write permission for its owner, or none for
//   this user) is refused and left as it is;
// - a file with more than one name (hard links) is refused and left as it is:
//   replacing it would leave the other names on the old bytes, and writing
//   it in place could leave it half written;
// - temporaries that an earlier, interrupted write of the same file left
//   beside it are removed; no other file is ever removed or overwritten.
// On any failure the file stays as it was and the reason is returned.

#include <cstdint>
#include <filesystem>
#include <functional>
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
// the reason, for a message ("the file is write-protected", ...).
std::optional<std::string> ReplaceFileSafely(const std::filesystem::path& file,
                                             std::span<const std::span<const std::uint8_t>> pieces,
                                             FileDurability durability);
std::optional<std::string> ReplaceFileSafely(const std::filesystem::path& file, std::string_view text,
                                             FileDurability durability);

// True when `candidate` carries the name of a temporary that a write of
// `file` (the file itself, after its links) makes beside it.
bool IsTemporaryNameOf(const std::filesystem::path& file, const std::filesystem::path& candidate);

// At program start: a file-size limit makes a write that goes beyond it fail
// (and the save report it) instead of ending the program.
void IgnoreFileSizeSignal();

// Failures injected into the steps of ReplaceFileSafely, so that a failing
// disk can be met without one (the tests' ScopedFaults sets the hook).
namespace safefile_testing {
enum class Step { Create, Write, Sync, Rename };
// Called before each step (for Write, before every write call, with the
// bytes written so far); a non-zero result is the error number that the step
// then fails with. An empty hook injects nothing.
using FaultHook = std::function<int(Step step, std::size_t written)>;
void SetFaultHook(FaultHook hook);
}  // namespace safefile_testing

}  // namespace platform
