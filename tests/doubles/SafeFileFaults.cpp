/*
 * Puts a hook in front of the four disk calls of a safe file replace. FaultyDisk asks the hook
 * before each call and either fails with the errno it chose or passes the call to the system,
 * counting the bytes written per descriptor so that a hook can fail a write partway. The name
 * check is separate: it recognises the temporaries that such a replace leaves beside its target.
 */
#include "tests/doubles/SafeFileFaults.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform::safefile_testing {

namespace {

namespace fs = std::filesystem;

class FaultyDisk final : public Disk {
 public:
  explicit FaultyDisk(FaultHook hook) : hook_(std::move(hook)) {}

  int Create(const char* path, int flags, unsigned mode) override {
    if (Failed(Step::Create, 0)) return -1;
    const int fd = ::open(path, flags, mode);
    if (fd >= 0) {
      const std::lock_guard lock(mutex_);
      // The system reuses descriptor numbers, so the count must start again from 0 with each new
      // temporary.
      written_[fd] = 0;
    }
    return fd;
  }
  long Write(int fd, const void* data, std::size_t size) override {
    std::size_t before = 0;
    {
      const std::lock_guard lock(mutex_);
      // Read in its own block because Failed locks the same mutex.
      before = written_[fd];
    }
    if (Failed(Step::Write, before)) return -1;
    const long n = ::write(fd, data, size);
    if (n > 0) {
      const std::lock_guard lock(mutex_);
      // Only bytes the system accepted count: if it takes 1000 of 4096, the next Write step sees
      // 1000.
      written_[fd] += static_cast<std::size_t>(n);
    }
    return n;
  }
  int Sync(int fd) override { return Failed(Step::Sync, 0) ? -1 : ::fsync(fd); }
  int Rename(const char* from, const char* to) override {
    return Failed(Step::Rename, 0) ? -1 : ::rename(from, to);
  }

 private:
  // Sets errno and answers true when the hook makes the step fail.
  bool Failed(Step step, std::size_t written) {
    const int fault = [&] {
      // Hook calls run one at a time under the lock, so a hook must not use this disk itself.
      const std::lock_guard lock(mutex_);
      return hook_(step, written);
    }();
    if (fault == 0) return false;
    errno = fault;
    return true;
  }

  std::mutex mutex_;
  FaultHook hook_;
  std::map<int, std::size_t> written_;  // bytes written into each temporary
};

// The file a chain of links names (at most as many links as the system follows).
fs::path FollowLinks(fs::path file) {
  std::error_code error;
  for (int i = 0; i < 40 && fs::is_symlink(file, error); ++i) {
    const fs::path next = fs::read_symlink(file, error);
    if (error) break;
    // A relative link counts from the link's own directory: /a/link to b/file gives /a/b/file.
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file;
}

}  // namespace

void SetFaultHook(FaultHook hook) {
  SetDisk(hook ? std::make_shared<FaultyDisk>(std::move(hook)) : nullptr);
}

ScopedFaults::ScopedFaults(FaultHook hook) {
  SetFaultHook(std::move(hook));
}

ScopedFaults::~ScopedFaults() {
  // Returns to the system's disk, not to a hook that was set before this object.
  SetFaultHook({});
}

bool IsTemporaryNameOf(const fs::path& file, const fs::path& candidate) {
  const fs::path target = FollowLinks(file);
  const std::string name = target.filename().string();
  // For song.mid the stem is .song.mid.lbsave- with 17 characters, so a match has 23. Names over
  // 200 bytes are cut.
  const std::string stem = "." + name.substr(0, std::min<std::size_t>(name.size(), 200)) + ".lbsave-";
  const std::string other = candidate.filename().string();
  // The length is checked first, so the ranges below stay inside the name.
  return candidate.parent_path() == target.parent_path() && other.size() == stem.size() + 6 &&
         other.compare(0, stem.size(), stem) == 0 &&
         std::all_of(other.begin() + static_cast<std::ptrdiff_t>(stem.size()), other.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace platform::safefile_testing
