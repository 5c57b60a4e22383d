// The program as it starts: the signal a file-size limit raises is ignored,
// so that a save beyond the limit fails with a message instead of ending the
// program (the save itself is tested with the writer).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"

namespace {

// The signals process `pid` ignores, from its status in /proc; nothing while
// it cannot be read.
std::optional<unsigned long long> IgnoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return std::nullopt;
}

TEST(ProgramStart, IgnoresTheFileSizeSignal) {
  const testsupport::TempDir folder;
  // Closed when the program is running (or the child ends).
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As a shell would start it: the signal at its default, whatever this
    // test runner does with it.
    ::signal(SIGXFSZ, SIG_DFL);
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(LB_PROGRAM, LB_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(started[1]);
  char byte;
  while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  // The first thing the program does; waited for, with a generous bound for
  // a loaded machine.
  const unsigned long long bit = 1ull << (SIGXFSZ - 1);
  bool ignored = false;
  for (int i = 0; i < 600 && !ignored; ++i) {
    const auto mask = IgnoredSignals(child);
    if (!mask) break;  // gone
    ignored = (*mask & bit) != 0;
    if (!ignored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(ignored);
}

}  // namespace
