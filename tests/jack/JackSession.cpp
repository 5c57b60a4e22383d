#include "tests/jack/JackSession.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef LB_JACK_RECEIVER
#error "LB_JACK_RECEIVER names the receiver program"
#endif

namespace jacktest {
namespace fs = std::filesystem;

namespace {

// Whether a client can join the default server now. Asked by a program of
// its own: a client of this process opened on a new server while the device
// layer still holds one of a server that has gone would make libjack free
// the device layer's client under it. The probe is killed after 5 s: libjack
// can hang in the close of a client while others join or leave, after the
// probe has given its answer.
bool ServerAnswers() {
  // A server makes its socket once it is set up; a client that tries to join
  // before then would set up libjack's shared store beside the server.
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  std::error_code ec;
  if (server && !fs::exists(fs::path("/dev/shm") /
                                ("jack_" + std::string(server) + "_" + std::to_string(::getuid()) + "_0"),
                            ec))
    return false;
  const std::string command =
      "timeout -s KILL 5 jack_wait -c -n lb-probe-" + std::to_string(::getpid()) + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return read && std::string(line) == "running\n";
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The names of the servers that run on the machine now.
std::vector<std::string> RunningServers() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    if (args.empty() || fs::path(args[0]).filename() != "jackd") continue;
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
      if (args[i] == "-n") names.push_back(args[i + 1]);
  }
  return names;
}

// A server name that no running server has, from a small set: the server
// registry of the machine holds eight names, and a killed server's entry is
// taken back only by a server of the same name. The name is held with a
// lock file for as long as `lock` stays open: a test program that kills its
// server and starts it again keeps the name, also while another test program
// (another build's tests, run beside) looks for one.
std::string FreshName(int& lock) {
  if (lock >= 0) ::close(lock);
  lock = -1;
  const auto running = RunningServers();
  for (int i = 0; i < 6; ++i) {
    const std::string name = "lb-test-" + std::to_string(i);
    const std::string file = (fs::temp_directory_path() / ("lb-jack-name-" + name + ".lock")).string();
    int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // another user's: a lock all the same
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        std::find(running.begin(), running.end(), name) == running.end()) {
      lock = fd;
      return name;
    }
    ::close(fd);
  }
  // Every name taken: one of this process, a new one for each server.
  static std::atomic<int> own{0};
  return "lb-test-" + std::to_string(::getpid()) + "-" + std::to_string(own++);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string logName = log.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child goes with the test, also when the test dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int fd = ::open(logName.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    Ended(status);
    return false;
  }
  return true;
}

void ChildProcess::Ended(int status) {
  pid_ = -1;
  if (WIFEXITED(status)) {
    howItEnded_ = "it exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    howItEnded_ = std::string("it was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                  ::strsignal(WTERMSIG(status)) + ")" + (WCOREDUMP(status) ? ", core dumped" : "");
  }
}

std::string ChildProcess::Threads() const {
  std::string out;
  std::error_code ec;
  const fs::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    const auto read = [&](const char* file) {
      std::ifstream in(task.path() / file);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    // The state follows the parenthesised name, which may hold spaces.
    const std::string stat = read("stat");
    const auto close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    out += task.path().filename().string() + " " + read("comm") + " " + state + " " + read("wchan") + "\n";
  }
  if (out.empty()) return "(no threads: the process has ended)\n";
  // JACK's shared memory as the process has it mapped: a segment shown
  // "(deleted)" is one a server has since removed.
  std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (const auto at = line.find("/dev/shm/"); at != std::string::npos)
      out += "maps " + line.substr(at) + "\n";
  return out;
}

int ChildProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  ::kill(pid_, SIGCONT);  // a stopped process takes the signal only once it runs
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  Ended(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JackServer::JackServer(const fs::path& folder, int period, bool synchronous)
    : folder_(folder), period_(period), synchronous_(synchronous), name_(FreshName(nameLock_)) {
  ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  ready_ = Start();
  // Another test program may have taken the same name at the same moment.
  for (int attempt = 0; !ready_ && attempt < 3; ++attempt) {
    name_ = FreshName(nameLock_);
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    ready_ = Start();
  }
}

JackServer::~JackServer() {
  Stop();
  ::unsetenv("JACK_DEFAULT_SERVER");
  RemoveLeftovers();
  if (nameLock_ >= 0) ::close(nameLock_);
}

// A server that was killed leaves its clients' semaphores behind; a new
// server of the same name would share them with clients of the old one that
// still have them mapped.
void JackServer::RemoveLeftovers() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
    if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos)
      fs::remove(entry.path(), ec);
}

std::vector<std::string> JackServer::Arguments() const {
  std::vector<std::string> args{"jackd", "-n", name_, "-t", "5000", "--no-realtime"};
  if (synchronous_) args.emplace_back("-S");
  for (const char* a : {"-d", "dummy", "-r", "48000", "-p"}) args.emplace_back(a);
  args.push_back(std::to_string(period_));
  return args;
}

std::string JackServer::LogTail(std::size_t bytes) const {
  std::ifstream in(log());
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.substr(all.size() > bytes ? all.size() - bytes : 0);
}

bool JackServer::Start() {
  process_ = std::make_unique<ChildProcess>(Arguments(), log());
  // A server that cannot start (no jackd, no room for it) ends at once: no
  // need to wait out the limit for it.
  return WaitUntil([this] { return !process_->Running() || ServerAnswers(); }, 10s) && process_->Running();
}

void JackServer::Stop() {
  if (process_) process_->Stop();
  ready_ = false;
}

void JackServer::Kill() {
  if (process_ && process_->pid() > 0) ::kill(process_->pid(), SIGKILL);
  Stop();
}

void JackServer::Freeze() {
  if (process_ && process_->pid() > 0) ::kill(process_->pid(), SIGSTOP);
}

void JackServer::Thaw() {
  if (process_ && process_->pid() > 0) ::kill(process_->pid(), SIGCONT);
}

bool JackServer::Restart() {
  Stop();
  RemoveLeftovers();
  ready_ = Start();
  return ready_;
}

// The client's name carries this process's number: libjack names a client's
// socket after the client alone, so receivers of one name in two test
// programs run side by side would take each other's socket.
namespace {
std::vector<std::string> ReceiverArguments(const std::string& client, const fs::path& file,
                                           std::chrono::milliseconds activateAfter, bool crowded) {
  std::vector<std::string> arguments{LB_JACK_RECEIVER, client, file.string()};
  if (activateAfter.count() > 0 || crowded) arguments.push_back(std::to_string(activateAfter.count()));
  if (crowded) arguments.emplace_back("crowded");
  return arguments;
}
}  // namespace

Receiver::Receiver(const fs::path& folder, std::string client, std::chrono::milliseconds activateAfter,
                   bool crowded)
    : folder_(folder),
      client_(std::move(client) + "-" + std::to_string(::getpid())),
      file_(folder / (client_ + ".txt")),
      process_((fs::remove(file_), ReceiverArguments(client_, file_, activateAfter, crowded)), log()) {
  ready_ = WaitUntil([this] { return fs::exists(file_) || !process_.Running(); }, 10s + activateAfter) &&
           fs::exists(file_);
}

std::vector<Received> Receiver::messages() const {
  std::vector<Received> all;
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    // The receiver writes through a buffer that may end anywhere: a last
    // line with no end yet is still being written.
    if (in.eof()) break;
    std::istringstream fields(line);
    Received r;
    if (!(fields >> r.timeUs)) continue;
    std::string byte;
    while (fields >> byte) r.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    all.push_back(std::move(r));
  }
  return all;
}

std::uint64_t Receiver::Lost() const {
  std::ifstream in(file_);
  std::uint64_t lost = 0;
  for (std::string line; std::getline(in, line) && !in.eof();)
    if (line.rfind("lost ", 0) == 0) lost += std::stoull(line.substr(5));
  return lost;
}

std::vector<Received> Receiver::WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                                        std::chrono::milliseconds limit) const {
  std::vector<Received> got;
  WaitUntil(
      [&] {
        got = messages();
        return done(got);
      },
      limit);
  return got;
}

std::vector<Received> Receiver::WaitQuiet(std::chrono::milliseconds quiet,
                                          std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::size_t count = messages().size();
  auto changed = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
    const std::size_t now = messages().size();
    if (now != count) {
      count = now;
      changed = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - changed >= quiet) {
      break;
    }
  }
  return messages();
}

std::vector<Received> Joined(const std::vector<Received>& got) {
  std::vector<Received> joined;
  bool open = false;
  for (const Received& r : got) {
    if (r.bytes.empty()) continue;
    if (open && r.bytes.front() < 0x80) {
      joined.back().bytes.insert(joined.back().bytes.end(), r.bytes.begin(), r.bytes.end());
      open = r.bytes.back() != 0xF7;
      continue;
    }
    joined.push_back(r);
    open = r.bytes.front() == 0xF0 && r.bytes.back() != 0xF7;
  }
  return joined;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (const std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

}  // namespace jacktest
