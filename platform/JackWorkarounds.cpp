/*
 * Works around libjack by looking at what it leaves in the file system and under /proc: socket
 * files, mapped semaphores, open descriptors and thread entries. The functions stand alone, except
 * that the result of HoldCancellation goes back to AllowCancellation on the same thread. A failed
 * look at these files gives false or ends a wait.
 */
#include "platform/JackWorkarounds.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace platform::jack {
namespace {

constexpr auto kOpeningTurnWithin = std::chrono::seconds(2);

}  // namespace

std::string UniqueClientName(const std::string& base) {
  static std::atomic<int> opened{0};
  // In process 4242 the base "x" gives "x 4242" first, then "x 4242-1".
  const int n = opened.fetch_add(1);
  return base + " " + std::to_string(::getpid()) + (n == 0 ? "" : "-" + std::to_string(n));
}

bool ServerPlainlyAbsent(const std::string& server) {
  if (std::getenv("JACK_PROMISCUOUS_SERVER")) return false;  // its files are named otherwise
  const std::filesystem::path dir = kSharedMemory;
  std::error_code ec;
  // Without the registry this directory proves nothing, so absence is claimed only when the
  // registry is there and the socket is not.
  if (!std::filesystem::exists(dir / "jack-shm-registry", ec)) return false;
  const std::string socket = "jack_" + server + "_" + std::to_string(::getuid()) + "_0";
  return !std::filesystem::exists(dir / socket, ec) && !ec;
}

OpeningTurn::OpeningTurn() {
  const auto path =
      std::filesystem::temp_directory_path() / ("lacquer-bench-jack-" + std::to_string(::getuid()) + ".lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without the file, or after kOpeningTurnWithin, the caller goes on without the turn; a negative
  // fd_ tells the destructor that nothing is held.
  if (fd_ < 0) return;
  const auto end = std::chrono::steady_clock::now() + kOpeningTurnWithin;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

OpeningTurn::~OpeningTurn() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

bool LeaversWakeUpMapped(const std::string& server) {
  const std::string object =
      std::string(kSharedMemory) + "/jack_sem." + std::to_string(::getuid()) + "_" + server + "_";
  // The kernel ends a mapping's path with this once its file is unlinked: the process still maps a
  // semaphore whose name is gone.
  constexpr std::string_view kRemoved = " (deleted)";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(kRemoved) && line.find(object) != std::string::npos) return true;
  }
  return false;
}

bool ShutNotificationSocket(const std::string& name) {
  const std::string path =
      std::string(kSharedMemory) + "/jack_" + name + "_" + std::to_string(::getuid()) + "_0";
  const auto named = [&](int fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sun_family != AF_UNIX)
      return false;
    // The length counts the family field too, and the path need not end in a zero, so reading
    // stops at the reported length or the array's end.
    const std::size_t most =
        length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
    return std::string_view(address.sun_path,
                            ::strnlen(address.sun_path, std::min(most, sizeof address.sun_path))) == path;
  };
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string number = it->path().filename().string();
    int fd = -1;
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (error != std::errc{} || rest != number.data() + number.size()) continue;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) || !named(fd)) continue;
    // A copy of the descriptor is ours alone: if libjack closed its own and
    // the number went to another socket meanwhile, the copy says so.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) continue;
    // Shutdown acts on the socket, not the descriptor, so doing it through the copy reaches
    // libjack's own descriptor too; closing the copy alone would not.
    const bool shut = named(copy) && ::shutdown(copy, SHUT_RDWR) == 0;
    ::close(copy);
    if (shut) return true;
  }
  return false;
}

void WaitForThreadToEnd(pid_t thread, std::chrono::milliseconds limit) {
  if (thread == 0) return;
  // This directory disappears when the thread ends, which lets a thread be waited for without
  // joining it.
  const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread);
  const auto end = std::chrono::steady_clock::now() + limit;
  std::error_code ec;
  while (std::filesystem::exists(task, ec) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int HoldCancellation() {
  // Handing back the earlier state keeps nested pairs right: an inner one restores "disabled", and
  // cancellation stays held until the outer one ends.
  int previous = PTHREAD_CANCEL_ENABLE;
  ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  return previous;
}

void AllowCancellation(int previous) {
  ::pthread_setcancelstate(previous, nullptr);
}

}  // namespace platform::jack
