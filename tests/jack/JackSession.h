#pragma once
// A JACK server of the test's own (dummy backend, no sound card) and our
// receiver clients on it, each started as a process and stopped by its
// process id. Every server gets a name no other run on this machine uses, and
// the test process (with the program's device layer) and its children find
// it through JACK_DEFAULT_SERVER.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jacktest {

using namespace std::chrono_literals;

// A child process, stopped (SIGTERM, then SIGKILL) when it goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // Stops the process and waits for it; its exit status (-1: none).
  int Stop();
  // What each of its threads is doing now, one line each: name, state (R
  // running, S sleeping, D waiting for the disk, T stopped) and the kernel
  // function it waits in; then the files of /dev/shm it has mapped. For a
  // failure's report.
  std::string Threads() const;
  // How the process ended, once it has: its exit status or the signal that
  // ended it. Empty while it runs.
  const std::string& HowItEnded() const { return howItEnded_; }

 private:
  void Ended(int status);

  pid_t pid_ = -1;
  std::string howItEnded_;
};

class JackServer {
 public:
  // Starts jackd (dummy backend, 48000 Hz, `period` frames) under a fresh
  // name, made the default server of this process; waits until it answers.
  // A `synchronous` server waits for every client to finish its cycle: a
  // client that the machine wakes late delays the cycle instead of missing it
  // (and losing what it would have received).
  explicit JackServer(const std::filesystem::path& folder, int period = 256, bool synchronous = false);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  const std::string& name() const { return name_; }
  int period() const { return period_; }
  // What the server wrote (its messages and the cycles it missed).
  std::filesystem::path log() const { return folder_ / ("jackd-" + name_ + ".log"); }
  // The last `bytes` of what it wrote, for a failure's message.
  std::string LogTail(std::size_t bytes = 1500) const;
  // Its threads now (see ChildProcess::Threads).
  std::string Threads() const { return process_ ? process_->Threads() : std::string(); }
  bool ready() const { return ready_; }
  // Stops the server (a device on it goes away).
  void Stop();
  // Kills the server at once (SIGKILL): it says nothing to its clients.
  void Kill();
  // Stops the server's process (SIGSTOP) and lets it go on (SIGCONT): a
  // server that does not answer.
  void Freeze();
  void Thaw();
  // Starts it again under the same name.
  bool Restart();

 private:
  bool Start();
  void RemoveLeftovers() const;
  std::vector<std::string> Arguments() const;

  std::filesystem::path folder_;
  int period_;
  bool synchronous_;
  int nameLock_ = -1;  // holds name_ for this server (declared before it: set first)
  std::string name_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

// One message as the receiver got it.
struct Received {
  std::int64_t timeUs = 0;  // arrival, µs of the monotonic clock
  std::vector<std::uint8_t> bytes;
};

// Our receiver client "<client>-<this process's number>" with its input port "in".
class Receiver {
 public:
  // One that becomes active `activateAfter` after its port is there (a
  // receiver that is starting) is waited for as long; `crowded`, a client of
  // its own becomes active just before it (see lb_jack_receiver).
  Receiver(const std::filesystem::path& folder, std::string client,
           std::chrono::milliseconds activateAfter = std::chrono::milliseconds(0), bool crowded = false);
  ~Receiver() { process_.Stop(); }

  bool ready() const { return ready_; }
  std::string port() const { return client_ + ":in"; }
  // What the receiver program wrote besides the messages.
  std::filesystem::path log() const { return folder_ / (client_ + ".log"); }
  std::string Threads() const { return process_.Threads(); }
  // The name the program lists for the port.
  std::string deviceName() const { return "JACK: " + port(); }
  // Everything received so far.
  std::vector<Received> messages() const;
  // Waits until `done` holds for what was received (or the time is up); what
  // was received then.
  std::vector<Received> WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                                std::chrono::milliseconds limit = 10s) const;
  // Waits until nothing more arrives for `quiet`.
  std::vector<Received> WaitQuiet(std::chrono::milliseconds quiet = 300ms,
                                  std::chrono::milliseconds limit = 10s) const;
  // Stops the receiver (its file then holds everything it got).
  void Stop() { process_.Stop(); }
  // After Stop: the messages its input port could not take (JACK's count of
  // lost events plus its own).
  std::uint64_t Lost() const;

 private:
  std::filesystem::path folder_;
  std::string client_;
  std::filesystem::path file_;
  ChildProcess process_;
  bool ready_ = false;
};

// The messages as a JACK MIDI receiver joins them: a System Exclusive
// message that came in pieces (F0.., data.., ..F7) is one, at its first
// piece's time.
std::vector<Received> Joined(const std::vector<Received>& got);

// The bytes as "90 3C 64".
std::string Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace jacktest
