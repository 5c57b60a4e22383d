// Replacing a file when the disk fails: a full disk, a read-only folder, a
// failing write-back or rename. On a small tmpfs where this process may mount
// one, and always with failures injected into the steps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/SafeFile.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Step = safefile_testing::Step;

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> Replace(const fs::path& file, const Bytes& bytes,
                                   FileDurability durability = FileDurability::Kept) {
  const std::span<const std::uint8_t> piece(bytes);
  return ReplaceFileSafely(file, std::span(&piece, 1), durability);
}

// Runs `body` in a child process with a private tmpfs of `size` mounted on
// `folder`; the child's report (empty when all went well), or nothing when
// this process may not mount.
std::optional<std::string> OnSmallDisk(const fs::path& folder, const char* size,
                                       const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(channel[0]);
    std::string report = "\x01";  // may not mount
    const std::string options = std::string("size=") + size;
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
      report = body();
    if (::write(channel[1], report.data(), report.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      report.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return report + " (the child failed)";
  if (report == "\x01") return std::nullopt;
  return report;
}

// What differs from "the old bytes alone stand there, and the save failed
// with `reason`".
std::string CheckFailed(const std::optional<std::string>& failure, const char* reason, const fs::path& file,
                        const Bytes& old) {
  std::string report;
  if (!failure)
    report += "saved; ";
  else if (failure->find(reason) == std::string::npos)
    report += "message \"" + *failure + "\"; ";
  if (testsupport::ReadBytes(file) != old) report += "the old file changed; ";
  if (FilesIn(file.parent_path()) != std::vector<std::string>{file.filename().string()})
    report += "other files are left; ";
  return report;
}

class SafeFileTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  const Bytes old = Bytes(1000, 0x11);
  const Bytes big = Bytes(1 << 20, 0x22);
};

TEST_F(SafeFileTest, FullDiskAndReadOnlyFolderOnASmallTmpfs) {
  const fs::path folder = dir / "disk";
  fs::create_directory(folder);
  const fs::path file = folder / "song.mid";
  const auto report = OnSmallDisk(folder, "256k", [&] {
    std::string r;
    if (Replace(file, old)) return std::string("the first file could not be written");
    r += CheckFailed(Replace(file, big), std::strerror(ENOSPC), file, old);
    if (Replace(file, old, FileDurability::Scratch)) r += "a small file no longer fits; ";
    r += CheckFailed(Replace(file, big, FileDurability::Scratch), std::strerror(ENOSPC), file, old);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return r + "no read-only remount";
    r += CheckFailed(Replace(file, Bytes(10, 0x33)), std::strerror(EROFS), file, old);
    r +=
        CheckFailed(Replace(file, Bytes(10, 0x33), FileDurability::Scratch), std::strerror(EROFS), file, old);
    r += CheckFailed(ReplaceFileSafely(file, std::string_view("text"), FileDurability::Kept),
                     std::strerror(EROFS), file, old);
    return r;
  });
  if (!report) GTEST_SKIP() << "this process may not mount a tmpfs";
  EXPECT_EQ(*report, "");
}

// The same failures without a real disk: each step of the write fails in
// turn (a full disk halfway, a failing write-back, a read-only folder at the
// rename), and the old file alone stays, with the reason reported.
TEST_F(SafeFileTest, InjectedFailuresLeaveTheOldFileAlone) {
  const struct {
    Step step;
    int error;
    std::size_t after;  // bytes written before a write fails
  } cases[] = {
      {Step::Create, EROFS, 0},         {Step::Create, EACCES, 0},         {Step::Write, ENOSPC, 0},
      {Step::Write, ENOSPC, 64 * 1024}, {Step::Write, EDQUOT, 512 * 1024}, {Step::Sync, EIO, 0},
      {Step::Rename, EROFS, 0},         {Step::Rename, EXDEV, 0},
  };
  const fs::path file = dir / "song.mid";
  for (const FileDurability durability : {FileDurability::Kept, FileDurability::Scratch})
    for (const auto& c : cases) {
      // A scratch file is not waited for on the disk.
      if (durability == FileDurability::Scratch && c.step == Step::Sync) continue;
      SCOPED_TRACE(std::string(durability == FileDurability::Kept ? "kept: " : "scratch: ") +
                   std::strerror(c.error) + " at step " + std::to_string(static_cast<int>(c.step)));
      testsupport::WriteBytes(file, old);
      const safefile_testing::ScopedFaults faults(
          [&](Step step, std::size_t written) { return step == c.step && written >= c.after ? c.error : 0; });
      EXPECT_EQ(CheckFailed(Replace(file, big, durability), std::strerror(c.error), file, old), "");
    }
  // A scratch file is not waited for on the disk: a failing write-back is not
  // met.
  {
    const safefile_testing::ScopedFaults faults(
        [](Step step, std::size_t) { return step == Step::Sync ? EIO : 0; });
    EXPECT_EQ(Replace(file, big, FileDurability::Scratch), std::nullopt);
    EXPECT_EQ(testsupport::ReadBytes(file), big);
  }
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"song.mid"});
}

// Whatever stands under a scratch file's name or its spare's, the program
// is never stopped by it: a pipe, a write-protected file, a file with other
// names or another user's is never opened for writing (the pipe's watcher
// sees no open at all) and the scratch file gets the new bytes as a plain
// file of its own; only a folder by the file's name is refused.
TEST_F(SafeFileTest, WhatStandsUnderAScratchFilesNamesNeverStopsIt) {
  // Opens `f` for reading without waiting (so that a writer's open of a pipe
  // would not wait either) and watches it for any open made by the write.
  struct Watch {
    int reader = -1, watcher = -1;
    explicit Watch(const fs::path& f) {
      if (fs::symlink_status(f).type() == fs::file_type::fifo)
        reader = ::open(f.c_str(), O_RDONLY | O_NONBLOCK);
      watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ::inotify_add_watch(watcher, f.c_str(), IN_CLOSE_WRITE | IN_MODIFY);
    }
    bool opened() const {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = ::read(watcher, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) return true;  // not the watch's end with the file
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      return false;
    }
    ~Watch() {
      ::close(watcher);
      if (reader >= 0) ::close(reader);
    }
  };
  const auto fifo = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); };
  const auto protectedFile = [&](const fs::path& f) {
    testsupport::WriteBytes(f, old);
    fs::permissions(f, fs::perms(0444));
  };
  const auto twoNames = [&](const fs::path& f) {
    testsupport::WriteBytes(f.parent_path() / "other-name", old);
    fs::create_hard_link(f.parent_path() / "other-name", f);
  };
  const struct {
    const char* name;
    bool atSpare;  // else at the file's own name
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a pipe as the spare", true, fifo},
      {"a write-protected spare", true, protectedFile},
      {"a spare with two names", true, twoNames},
      {"a pipe as the scratch file", false, fifo},
      {"a write-protected scratch file", false, protectedFile},
      {"a scratch file with two names", false, twoNames},
  };
  const Bytes fresh(200, 0x66);
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = dir / std::to_string(++n);
    fs::create_directory(folder);
    const fs::path file = folder / "temp.mid";
    const fs::path spare = folder / ".temp.mid.lbspare";
    if (c.atSpare) testsupport::WriteBytes(file, old);
    const fs::path odd = c.atSpare ? spare : file;
    c.make(odd);
    const auto type = fs::symlink_status(odd).type();
    bool opened = false;
    {
      const Watch watch(odd);
      EXPECT_EQ(Replace(file, fresh, FileDurability::Scratch), std::nullopt) << c.name;
      opened = watch.opened();
    }
    EXPECT_FALSE(opened) << c.name << ": opened for writing";
    ASSERT_EQ(fs::symlink_status(file).type(), fs::file_type::regular) << c.name;
    EXPECT_EQ(testsupport::ReadBytes(file), fresh) << c.name;
    if (c.atSpare) {
      EXPECT_EQ(fs::symlink_status(spare).type(), type) << c.name;
    }
    if (fs::exists(folder / "other-name")) {
      EXPECT_EQ(testsupport::ReadBytes(folder / "other-name"), old) << c.name;
    }
    // The next write goes on as ever.
    EXPECT_EQ(Replace(file, old, FileDurability::Scratch), std::nullopt) << c.name;
    EXPECT_EQ(testsupport::ReadBytes(file), old) << c.name;
  }
  fs::create_directories(dir / "folder" / "temp.mid");
  EXPECT_EQ(Replace(dir / "folder" / "temp.mid", fresh, FileDurability::Scratch), "it is a folder");
}

// A file of many pieces, empty, tiny and large, is written whole, no write
// call given more than 64 KiB (a failing disk fails within a file).
TEST_F(SafeFileTest, PiecesOfAnySizeAreWrittenWhole) {
  std::mt19937 random(3);
  std::vector<Bytes> pieces;
  Bytes whole;
  for (int i = 0; i < 400; ++i) {
    const std::size_t size = i % 50 == 0 ? 150'000 + random() % 100'000 : random() % 9;
    Bytes piece(size);
    for (auto& b : piece) b = static_cast<std::uint8_t>(random());
    whole.insert(whole.end(), piece.begin(), piece.end());
    pieces.push_back(std::move(piece));
  }
  std::vector<std::span<const std::uint8_t>> spans(pieces.begin(), pieces.end());
  std::vector<std::size_t> calls;  // the bytes written before each write call
  {
    const safefile_testing::ScopedFaults faults([&](Step step, std::size_t written) {
      if (step == Step::Write) calls.push_back(written);
      return 0;
    });
    for (const FileDurability durability : {FileDurability::Kept, FileDurability::Scratch})
      ASSERT_EQ(ReplaceFileSafely(dir / "song.mid", spans, durability), std::nullopt);
  }
  EXPECT_EQ(testsupport::ReadBytes(dir / "song.mid"), whole);
  for (std::size_t i = 1; i < calls.size(); ++i) {
    if (calls[i] > calls[i - 1]) {
      EXPECT_LE(calls[i] - calls[i - 1], 64u * 1024);
    }
  }
}

// A settings file written through a link: the link stays and the private
// file it names gets the text and keeps its permissions.
TEST_F(SafeFileTest, TextThroughALinkKeepsTheLinkAndThePermissions) {
  fs::create_directory(dir / "conf");
  testsupport::WriteText(dir / "conf" / "Editor.ini", "old");
  fs::permissions(dir / "conf" / "Editor.ini", fs::perms(0600));
  fs::create_symlink(dir / "conf" / "Editor.ini", dir / "Editor.ini");
  EXPECT_EQ(ReplaceFileSafely(dir / "Editor.ini", std::string_view("[A]\n"), FileDurability::Kept),
            std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "Editor.ini"));
  EXPECT_EQ(testsupport::ReadBytes(dir / "conf" / "Editor.ini"), (Bytes{'[', 'A', ']', '\n'}));
  EXPECT_EQ(fs::status(dir / "conf" / "Editor.ini").permissions(), fs::perms(0600));
  EXPECT_EQ(FilesIn(dir / "conf"), std::vector<std::string>{"Editor.ini"});
}

// Links that never end in a file are reported, not followed for ever.
TEST_F(SafeFileTest, LinkLoopIsReported) {
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  const auto failure = Replace(dir / "a", old);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find(std::strerror(ELOOP)), std::string::npos) << *failure;
  EXPECT_EQ(fs::read_symlink(dir / "a"), "b");
  EXPECT_EQ(fs::read_symlink(dir / "b"), "a");
}

}  // namespace
}  // namespace platform
