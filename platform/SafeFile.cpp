#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Links followed before giving up, as the system does.
constexpr int kMaxLinks = 40;
// The part of the file's name a temporary carries, short enough that the
// temporary's name stays within the system's limit.
constexpr std::size_t kMaxNameInTemporary = 200;
// ".<name>.lbsave-" then kRandomChars characters of kRandomAlphabet.
constexpr std::string_view kTemporaryMark = ".lbsave-";
constexpr std::size_t kRandomChars = 6;
constexpr std::string_view kRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kCreateAttempts = 100;
// The most one write call is given (a failing disk fails within a file).
constexpr std::size_t kWriteChunk = 64 * 1024;

class SystemDisk final : public Disk {
 public:
  int Create(const char* path, int flags, unsigned mode) override { return ::open(path, flags, mode); }
  long Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
  int Sync(int fd) override { return ::fsync(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
};

SystemDisk systemDisk;
std::shared_ptr<Disk> installedDisk;
std::atomic<Disk*> disk{&systemDisk};

std::string Reason(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

std::string TemporaryStem(const fs::path& file) {
  const std::string name = file.filename().string();
  return "." + name.substr(0, std::min(name.size(), kMaxNameInTemporary)) + std::string(kTemporaryMark);
}

bool CarriesTemporaryName(const std::string& stem, const std::string& name) {
  if (name.size() != stem.size() + kRandomChars || name.compare(0, stem.size(), stem) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return kRandomAlphabet.find(c) != std::string_view::npos; });
}

// The file a name stands for: symbolic links followed to the end of their
// chain (a link to a missing file gives that file's name).
struct Resolved {
  fs::path file;
  std::optional<std::string> failure;
};

Resolved FollowLinks(const fs::path& file) {
  fs::path p = file;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {p, std::nullopt};
    if (hops == kMaxLinks) return {p, Reason("the file cannot be reached", ELOOP)};
    std::error_code ec;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return {p, "the file cannot be reached (" + ec.message() + ")"};
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
}

// Removes what interrupted writes of `file` left beside it: regular files of
// this user, with one name, carrying the temporary name of `file`.
void RemoveLeftTemporaries(const fs::path& file) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string stem = TemporaryStem(file);
  // The folder is read with the system's own calls: the library's directory
  // iterator ends the program when memory runs out. What is left stays then.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  try {
    while (const dirent* entry = ::readdir(dir)) {
      if (!CarriesTemporaryName(stem, entry->d_name)) continue;
      const fs::path candidate = folder / entry->d_name;
      struct stat st {};
      if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
          st.st_uid != ::geteuid())
        continue;
      ::unlink(candidate.c_str());
    }
  } catch (const std::exception&) {
  }
  ::closedir(dir);
}

// A new file beside `file` under a temporary name nobody else uses; its
// descriptor and name, or the reason it cannot be made.
struct Temporary {
  int fd = -1;
  fs::path name;
  std::optional<std::string> failure;
};

// The random characters of temporary names: a cheap generator, seeded anew
// for each file from the clock, the process and a count of the files made.
// The names need only be seldom alike: one already taken is passed over by
// the exclusive create below.
class NameRandom {
 public:
  using result_type = std::uint64_t;
  NameRandom() {
    static std::atomic<std::uint64_t> made{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state_ =
        now ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ (made.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  }
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

Temporary CreateTemporary(Disk& d, const fs::path& file, mode_t mode) {
  NameRandom random;
  std::uniform_int_distribution<std::size_t> pick(0, kRandomAlphabet.size() - 1);
  const std::string stem = TemporaryStem(file);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = stem;
    for (std::size_t i = 0; i < kRandomChars; ++i) name += kRandomAlphabet[pick(random)];
    fs::path path = file.parent_path() / name;
    const int fd = d.Create(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, std::move(path), std::nullopt};
    if (errno != EEXIST) return {-1, {}, Reason("the file cannot be created", errno)};
  }
  return {-1, {}, Reason("the file cannot be created", EEXIST)};
}

// Writes `pieces` at the file's offset, one after the other, each in calls
// of at most kWriteChunk bytes.
std::optional<std::string> WriteAll(Disk& d, int fd, std::span<const std::span<const std::uint8_t>> pieces) {
  for (const std::span<const std::uint8_t> piece : pieces)
    for (std::size_t done = 0; done < piece.size();) {
      const long n = d.Write(fd, piece.data() + done, std::min(piece.size() - done, kWriteChunk));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Reason("the file cannot be written", n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
  return std::nullopt;
}

// After a rename: the folder's entry reaches the disk too (best effort).
void SyncFolder(const fs::path& file) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Why an existing `file` must not be replaced, or nothing.
std::optional<std::string> RefusalFor(const fs::path& file, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  // The owner's write bit counts for every user: the system lets the
  // administrator write anything, but a protected file stays protected.
  if ((st.st_mode & S_IWUSR) == 0) return "the file is write-protected";
  if (::access(file.c_str(), W_OK) != 0) {
    if (errno == EACCES || errno == EPERM) return "the file is write-protected";
    return Reason("the file cannot be written", errno);
  }
  if (st.st_nlink > 1)
    return "the file has other names (hard links), which would keep the old contents; save it under another "
           "name";
  return std::nullopt;
}

// A scratch file that this program made and may go on writing: a plain
// file of this user, with one name, that the user has not write-protected.
bool IsOwnScratch(const fs::path& file, const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) != 0 &&
         ::access(file.c_str(), W_OK) == 0;
}

// Owner and group of `old` where the system allows it, then its bits (a
// change of owner may clear some of them), for the file open on `fd`.
std::optional<std::string> KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not allowed: the new file belongs to this user and group.
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return Reason("the file's permissions cannot be kept", errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReplaceFileSafely(const fs::path& file,
                                             std::span<const std::span<const std::uint8_t>> pieces,
                                             FileDurability durability) {
  if (file.empty() || !file.has_filename()) return "no file name";
  const Resolved resolved = FollowLinks(file);
  if (resolved.failure) return resolved.failure;
  const fs::path& target = resolved.file;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Reason("the file cannot be reached", errno);
  // A scratch file is the program's own: whatever stands under its name
  // (write-protected, not a plain file, another user's) is replaced by a new
  // one, never written into; only a folder stays.
  const bool scratch = durability == FileDurability::Scratch;
  if (exists && scratch && S_ISDIR(old.st_mode)) return "it is a folder";
  if (exists && !scratch)
    if (std::optional<std::string> refusal = RefusalFor(target, old)) return refusal;
  // The old file's permissions and owner carry over to the new one.
  const bool keepsMode = exists && (!scratch || IsOwnScratch(target, old));

  RemoveLeftTemporaries(target);

  // A new file gets the permissions the user's mask gives; a replaced one
  // keeps its own, and nobody else sees the bytes in between.
  Disk& d = *disk.load(std::memory_order_acquire);
  Temporary temporary = CreateTemporary(d, target, keepsMode ? 0600 : 0666);
  if (temporary.failure) return temporary.failure;

  std::optional<std::string> failure;
  if (keepsMode) failure = KeepOwnerAndMode(temporary.fd, old);
  if (!failure) failure = WriteAll(d, temporary.fd, pieces);
  if (!failure && durability == FileDurability::Kept && d.Sync(temporary.fd) != 0)
    failure = Reason("the file cannot be written", errno);
  if (::close(temporary.fd) != 0 && !failure) failure = Reason("the file cannot be written", errno);
  if (!failure && d.Rename(temporary.name.c_str(), target.c_str()) != 0)
    failure = Reason("the file cannot be replaced", errno);
  if (failure) {
    ::unlink(temporary.name.c_str());  // ours: created above, never another file
    return failure;
  }
  if (durability == FileDurability::Kept) SyncFolder(target);
  return std::nullopt;
}

std::optional<std::string> ReplaceFileSafely(const fs::path& file, std::string_view text,
                                             FileDurability durability) {
  const std::array<std::span<const std::uint8_t>, 1> pieces = {
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())};
  return ReplaceFileSafely(file, pieces, durability);
}

void IgnoreFileSizeSignal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

std::shared_ptr<Disk> SetDisk(std::shared_ptr<Disk> next) {
  std::shared_ptr<Disk> previous = std::move(installedDisk);
  installedDisk = std::move(next);
  disk.store(installedDisk ? installedDisk.get() : &systemDisk, std::memory_order_release);
  return previous;
}

}  // namespace platform
