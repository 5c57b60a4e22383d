// JACK's MIDI input ports as output devices, through libjack.
//
// The program is one JACK client, kept while its server runs; each open device
// is an output port of it, connected to the chosen input port. A send only
// writes the device's ring, which the process callback empties onto the
// port, each timed message on its frame plus a constant latency. Requests to
// the server run on one thread and are waited for a bounded time. A device is
// lost when its server stops or does not answer, or its receiver goes away:
// sends then answer MMSYSERR_NODRIVER, LostReason says why, and what was
// queued is dropped and counted. A close delivers what it was handed first.

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MidiOutSystem.h"

namespace platform {
namespace {

constexpr const char* kClientName = "Lacquer Bench";
// Room for a System Exclusive message of a few MiB besides the short ones.
constexpr std::size_t kRingBytes = std::size_t{1} << 22;
// How many times a client is opened whose opening left libjack's table
// holding a leaver (see LeaversWakeUpMapped), and how long a leaver whose
// notice did come may take to leave the table.
constexpr int kOpenings = 4;
constexpr auto kLeaverLetGoWithin = std::chrono::milliseconds(300);
// How long a long message waits for room in the ring while the server makes
// none before it is given up.
constexpr auto kLongMessagePatience = std::chrono::seconds(1);
// A server that runs no cycle for this long has stopped running them (a
// server on a busy machine without real-time rights stalls for up to about
// half a second).
constexpr auto kCycleWait = std::chrono::milliseconds(1500);
// The longest a request to the server is waited for. A busy server answers
// within a second or two; one that takes longer has stopped running, and the
// window must not wait for it.
constexpr auto kAnswerWithin = std::chrono::seconds(4);
// A closing device delivers its queue while the server takes from it, but no
// longer than this: the whole ring goes out in well under a second at any
// period, and a close must not hold the window for long.
constexpr auto kDeliverWithin = std::chrono::seconds(4);

// libjack reports a missing server and other troubles on the terminal; the
// program reports them by result codes only.
void Silent(const char* /*text*/) {}

void QuietLibrary() {
  static const bool quiet = [] {
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
    return true;
  }();
  (void)quiet;
}

// The one thread of this process that talks to the server: every request
// (open, activate, register, connect, disconnect, list, close) runs on it,
// one at a time and in the order asked. libjack keeps its state per process,
// and a client it was given must be closed before the next one opens when the
// server has gone (libjack would otherwise free it itself while we hold it).
// A caller waits for an answer a bounded time; a request nobody waits for any
// more is skipped, or its result undone, on this thread.
class ServerThread {
 public:
  static ServerThread& Get() {
    static auto* const instance = new ServerThread;  // outlives static objects: a request may still run
    return *instance;
  }

  // Runs `request` here and returns its result, or nothing when it was not
  // answered within `limit` (then `undo` gets the result once it comes). Fails
  // at once while an earlier request has not answered within its own bound:
  // the server is not answering.
  template <class R>
  std::optional<R> Ask(std::function<R()> request, std::function<void(R&)> undo = {},
                       std::chrono::milliseconds limit = kAnswerWithin) {
    struct Answer {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<R> result;
      bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    if (!Queue([answer, request = std::move(request), undo = std::move(undo)] {
          {
            std::lock_guard lock(answer->mutex);
            if (answer->abandoned) return;
          }
          R result = request();
          std::unique_lock lock(answer->mutex);
          if (answer->abandoned) {
            lock.unlock();
            if (undo) undo(result);
            return;
          }
          answer->result = std::move(result);
          answer->done.notify_all();
        }))
      return std::nullopt;
    std::unique_lock lock(answer->mutex);
    if (!answer->done.wait_for(lock, limit, [&] { return answer->result.has_value(); })) {
      answer->abandoned = true;
      return std::nullopt;
    }
    return std::move(answer->result);
  }

  // Runs `job` here after every request asked before it; nobody waits.
  void Post(std::function<void()> job) { Queue(std::move(job), true); }
  // As Post, but refused (false) while the server is not answering.
  bool Submit(std::function<void()> job) { return Queue(std::move(job)); }

  // A request has been waiting for the server longer than kAnswerWithin.
  bool Stuck() {
    std::lock_guard lock(mutex_);
    return StuckLocked();
  }

 private:
  ServerThread() {
    std::thread([this] { Run(); }).detach();
  }

  bool Queue(std::function<void()> job, bool always = false) {
    std::lock_guard lock(mutex_);
    if (!always && StuckLocked()) return false;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
  }

  bool StuckLocked() const { return busy_ && std::chrono::steady_clock::now() - busySince_ > kAnswerWithin; }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      busySince_ = std::chrono::steady_clock::now();
      lock.unlock();
      job();
      lock.lock();
      busy_ = false;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  std::chrono::steady_clock::time_point busySince_;
};

// The client's name. libjack names a client's socket file after the client
// alone, for every server on the machine, so two clients of one name opening
// at about the same time take each other's socket: each name carries this
// process's number and, after the first, a count.
std::string ClientName() {
  static std::atomic<int> opened{0};
  const int n = opened.fetch_add(1);
  return std::string(kClientName) + " " + std::to_string(::getpid()) +
         (n == 0 ? "" : "-" + std::to_string(n));
}

// The server a client opened now joins.
std::string DefaultServer() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name && *name ? name : "default";
}

// jack2 keeps in /dev/shm each server's socket and one store of metadata that
// every server and client of the user shares. A server that ends removes both;
// the next client opened anywhere makes the store again, and libjack making it
// in two processes at once, or while a server starts and makes it too, can end
// one of them with a bus error. So no client is opened while jack2's files show
// that the server is not there (a server makes the store before its socket),
// and this program's processes open their clients one at a time.
constexpr const char* kSharedMemory = "/dev/shm";
constexpr auto kOpeningTurnWithin = std::chrono::seconds(2);

// Whether jack2's files say that `server` is not running: its shared memory
// registry is there and the server's socket is not. Other JACK libraries keep
// no such files, and then nothing is known.
bool ServerPlainlyAbsent(const std::string& server) {
  if (std::getenv("JACK_PROMISCUOUS_SERVER")) return false;  // its files are named otherwise
  const std::filesystem::path dir = kSharedMemory;
  std::error_code ec;
  if (!std::filesystem::exists(dir / "jack-shm-registry", ec)) return false;
  const std::string socket = "jack_" + server + "_" + std::to_string(::getuid()) + "_0";
  return !std::filesystem::exists(dir / socket, ec) && !ec;
}

// This program's turn to open a client, among all its processes of the user:
// an exclusive lock on a file, waited for a bounded time (a process that
// holds it while a server does not answer must not hold the others for good;
// past the bound the opening goes ahead without its turn).
class OpeningTurn {
 public:
  OpeningTurn() {
    const auto path = std::filesystem::temp_directory_path() /
                      ("lacquer-bench-jack-" + std::to_string(::getuid()) + ".lock");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
  ~OpeningTurn() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  OpeningTurn(const OpeningTurn&) = delete;
  OpeningTurn& operator=(const OpeningTurn&) = delete;

 private:
  int fd_ = -1;
};

// The server thread's: a client opened and closed.
jack_client_t* OpenClient(const std::string& name) {
  QuietLibrary();
  if (ServerPlainlyAbsent(DefaultServer())) return nullptr;
  const OpeningTurn turn;
  jack_status_t status{};
  return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

// libjack keeps, per process, one table of the wake-up objects of every
// client of the server (files of /dev/shm mapped into the process), filled
// and emptied as the server tells of clients joining and leaving. A notice of
// a client leaving that reaches a client of ours while its opening is still
// under way is dropped, and the leaver's object stays in the table: the next
// client the server gives that place (a receiver started just after a
// short-lived client, say) is then woken by us through the dead object, that
// is never, and receives nothing of ours. Only closing every client of the
// process empties the table.
//
// Whether the process maps the object of a client of `server` that has left
// (the server removes a leaver's file).
bool LeaversWakeUpMapped(const std::string& server) {
  const std::string object =
      std::string(kSharedMemory) + "/jack_sem." + std::to_string(::getuid()) + "_" + server + "_";
  constexpr std::string_view kRemoved = " (deleted)";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(kRemoved) && line.find(object) != std::string::npos) return true;
  }
  return false;
}

// libjack's close of a client cancels the client's notification thread
// wherever it is; one cancelled while it handles a notice of a client joining
// or leaving keeps a lock of libjack's taken, and the close, and every later
// call of libjack in the process, waits for it for good. A thread whose
// socket closes, though, finishes the notice at hand and ends by itself,
// calling the client's shutdown callback as it goes.
//
// Shuts this process's end of the notification socket of the client named
// `name`: the socket libjack accepted on the file it names after the client.
// False when there is no such socket (another JACK library, or the thread has
// already ended).
bool ShutNotificationSocket(const std::string& name) {
  const std::string path =
      std::string(kSharedMemory) + "/jack_" + name + "_" + std::to_string(::getuid()) + "_0";
  const auto named = [&](int fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sun_family != AF_UNIX)
      return false;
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
    const bool shut = named(copy) && ::shutdown(copy, SHUT_RDWR) == 0;
    ::close(copy);
    if (shut) return true;
  }
  return false;
}

// The MIDI input ports of the running server, ordered by NaturalLess.
std::vector<std::string> InputPorts(jack_client_t* client) {
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// A ring that the process thread reads is locked in memory, so that the
// thread never waits for a page. When the system refuses (the locked-memory
// limit), the ring works unlocked and this is said once on the terminal.
void LockInMemory(jack_ringbuffer_t* ring) {
  if (::mlock(ring->buf, ring->size) == 0) return;
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    std::fprintf(stderr,
                 "%s: cannot lock the MIDI queue in memory (raise the locked-memory limit); "
                 "under memory pressure a message may be late\n",
                 kClientName);
}

// One cycle of the server as the process callback sees it.
struct Cycle {
  jack_nframes_t frames = 0;
  jack_time_t startUs = 0;       // the server's clock at the cycle's first frame
  std::int64_t lengthUs = 0;     // > 0
  std::int64_t latencyUs = 0;    // what a timed message waits beyond its due time
  std::int64_t clockOffset = 0;  // the server's clock minus the monotonic clock, µs
};

// libjack ends its threads by cancelling them, at any instruction (a client
// closed, or freed by libjack when the server has gone). Our callbacks hold
// the cancellation off until they return: ended inside one, the thread would
// unwind through code that may not throw and end the program. Called in the
// callback's own body, not from a destructor, for that reason.
int HoldCancellation() {
  int previous = PTHREAD_CANCEL_ENABLE;
  ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  return previous;
}
void AllowCancellation(int previous) {
  ::pthread_setcancelstate(previous, nullptr);
}

// The monotonic clock in ns; cheap enough for the process thread.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class JackDevice;

// The program's client on one server, with the output ports of the open
// devices. Its calls to the server run on the ServerThread; the process
// callback reads only what the client publishes for it. Kept alive by every
// request that uses it, so that libjack never calls back a freed object.
class JackClient : public std::enable_shared_from_this<JackClient> {
 public:
  // A client of the default server, its opening asked of the server thread;
  // null while that thread waits for the server.
  static std::shared_ptr<JackClient> Start() {
    auto client = std::shared_ptr<JackClient>(new JackClient(DefaultServer()));
    if (!ServerThread::Get().Submit([client] { client->Opened(client->OpenOnServer()); })) return nullptr;
    return client;
  }

  // Waits up to kAnswerWithin for the opening: whether the client is open
  // and active. One still opening stays worth waiting for later.
  bool WaitOpen() {
    std::unique_lock lock(openMutex_);
    openDone_.wait_for(lock, kAnswerWithin, [&] { return opening_ != Opening::kPending; });
    return opening_ == Opening::kOpen;
  }

  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Closes the client on the server thread, after every request asked before;
  // the devices still on it are lost from then on. Returns at once.
  void Close() {
    if (closed_.exchange(true)) return;
    ServerThread::Get().Post([self = shared_from_this()] { self->CloseOnServer(); });
  }

  const std::string& server() const { return server_; }
  // The server has gone, the client could not open, or it was closed: it is
  // of no further use.
  bool ended() const {
    if (serverGone_.load() || closed_.load()) return true;
    std::lock_guard lock(openMutex_);
    return opening_ == Opening::kFailed;
  }
  // Ended, or the server does not answer now: runs no cycle, or a request
  // has waited for it longer than its bound. A server that answers again
  // serves the client again; the client is not closed for it (closing a
  // client while the server still talks to it can leave libjack locked).
  bool gone() const { return ended() || Stalled() || ServerThread::Get().Stuck(); }
  // Why the client is of no use now; empty while it is.
  std::string GoneReason() const {
    if (ended()) return "the MIDI server stopped";
    if (gone()) return "the MIDI server does not answer";
    return {};
  }
  std::uint64_t missedCycles() const { return missedCycles_.load(std::memory_order_relaxed); }
  // The server has run no cycle of the client for kCycleWait since it became
  // active: it has stopped or does not answer.
  bool Stalled() const {
    const std::int64_t last = lastCycleNs_.load(std::memory_order_relaxed);
    return last != 0 && NowNs() - last > std::chrono::nanoseconds(kCycleWait).count();
  }

  // The MIDI input ports of the server (none when it does not answer).
  std::vector<std::string> Ports() {
    return Ask<std::vector<std::string>>([](JackClient& self) { return InputPorts(self.client_); })
        .value_or(std::vector<std::string>{});
  }

  // An output port for `device`, connected to `target`: the process callback
  // serves the device from before the connection on.
  MMRESULT AddPort(const std::string& target, JackDevice* device, jack_port_t*& port) {
    // A port of no other device, while the target is there.
    const auto taken = Ask<std::pair<MMRESULT, jack_port_t*>>(
        [target](JackClient& self) -> std::pair<MMRESULT, jack_port_t*> {
          if (!jack_port_by_name(self.client_, target.c_str())) return {MMSYSERR_BADDEVICEID, nullptr};
          jack_port_t* p = self.TakePort();
          return {p ? MMSYSERR_NOERROR : MMSYSERR_ALLOCATED, p};
        },
        [](JackClient& self, std::pair<MMRESULT, jack_port_t*>& late) {
          if (late.second) self.spare_.push_back(late.second);
        });
    if (!taken) return MMSYSERR_NODRIVER;
    if (taken->first != MMSYSERR_NOERROR) return taken->first;
    port = taken->second;
    Publish(device, true);
    const std::string from = jack_port_name(port);
    const auto connected = Ask<int>([from, target](JackClient& self) {
      return jack_connect(self.client_, from.c_str(), target.c_str());
    });
    if (!connected) return MMSYSERR_NODRIVER;
    return *connected == 0 ? MMSYSERR_NOERROR : MMSYSERR_ALLOCATED;
  }

  // The device's port goes back to the client. The callback has sent what
  // the device was handed (see JackDevice::Deliver); now it loses sight of the
  // device, empties the port every cycle from then on, and the port is
  // disconnected. It is given out again once the server's graph shows it
  // unconnected (the next device's messages must not reach this one's port).
  // While the server does not answer, the disconnection waits for it.
  void RemovePort(jack_port_t* port, JackDevice* device) {
    Publish(device, false);
    const auto disconnect = [port](JackClient& self) {
      if (std::find(self.closing_.begin(), self.closing_.end(), port) != self.closing_.end()) return true;
      jack_port_disconnect(self.client_, port);
      self.closing_.push_back(port);
      return true;
    };
    if (Ask<bool>(disconnect)) return;
    ServerThread::Get().Post([self = shared_from_this(), disconnect] {
      if (!self->released_ && !self->ended()) disconnect(*self);
    });
  }

  jack_client_t* handle() const { return client_; }
  // Grows with every cycle the process callback runs.
  std::uint64_t Cycles() const { return phase_.load(); }

 private:
  using Devices = std::vector<JackDevice*>;

  explicit JackClient(std::string server) : server_(std::move(server)) {}

  // Runs `request` with this client on the server thread, unless the client
  // is of no use now.
  template <class R>
  std::optional<R> Ask(std::function<R(JackClient&)> request,
                       std::function<void(JackClient&, R&)> undo = {}) {
    if (gone()) return std::nullopt;
    auto self = shared_from_this();
    auto answer = ServerThread::Get().Ask<std::optional<R>>(
        [self, request = std::move(request)]() -> std::optional<R> {
          if (self->released_) return std::nullopt;
          return request(*self);
        },
        [self, undo = std::move(undo)](std::optional<R>& late) {
          if (late && undo) undo(*self, *late);
        });
    return answer ? *answer : std::nullopt;
  }

  // On the server thread: the opening has finished.
  void Opened(bool open) {
    {
      std::lock_guard lock(openMutex_);
      opening_ = open ? Opening::kOpen : Opening::kFailed;
    }
    openDone_.notify_all();
  }

  // On the server thread: opens, prepares and activates the client. A
  // client whose opening left libjack's table holding a leaver's wake-up
  // object (see LeaversWakeUpMapped) is closed, which empties the table, and
  // opened again, a few times at most.
  bool OpenOnServer() {
    CloseAll();
    for (int opening = 1;; ++opening) {
      jack_client_t* client = OpenClient(ClientName());
      if (!client) return false;
      client_ = client;
      jack_set_process_callback(client, &JackClient::Process, this);
      jack_on_shutdown(client, &JackClient::Shutdown, this);
      jack_set_xrun_callback(client, &JackClient::Xrun, this);
      jack_set_graph_order_callback(client, &JackClient::GraphOrder, this);
      if (opening == kOpenings || !TableHoldsALeaver()) break;
      CloseLive();
      client_ = nullptr;
      // A server that went away meanwhile has ended this object (its close
      // is on its way, and would close a client opened now): no opening more.
      if (serverGone_.load()) return false;
      ending_ = false;
      shutDown_ = false;
      notifier_ = 0;
    }
    OpenClients().push_back(shared_from_this());
    if (jack_port_t* first = RegisterPort()) spare_.push_back(first);
    lastCycleNs_ = NowNs();
    return jack_activate(client_) == 0;
  }

  // On the server thread, just after the opening: whether libjack's table
  // holds a leaver's wake-up object. The server answers a request only once
  // it has handled every one made before, so after an answer the close of a
  // client whose leaving was dropped is done and its file removed. A leaver
  // whose notice came in time is out of the table within moments.
  bool TableHoldsALeaver() const {
    if (char* uuid = jack_get_uuid_for_client_name(client_, jack_get_client_name(client_))) jack_free(uuid);
    const auto end = std::chrono::steady_clock::now() + kLeaverLetGoWithin;
    while (LeaversWakeUpMapped(server_)) {
      if (std::chrono::steady_clock::now() >= end) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // On the server thread: closes the client of a running server once its
  // notification thread has ended (see ShutNotificationSocket); at once when
  // that socket cannot be found. The client leaves the server's graph first,
  // while libjack still hears the server: a synchronous server that lost
  // touch with an active client waited for its cycles, at length, serving
  // no one meanwhile.
  void CloseLive() {
    jack_deactivate(client_);
    ending_ = true;
    if (ShutNotificationSocket(jack_get_client_name(client_))) {
      const auto end = std::chrono::steady_clock::now() + kCycleWait;
      while (!shutDown_.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      WaitForNotificationsToEnd();
    }
    jack_client_close(client_);
  }

  // On the server thread: after this, libjack calls nothing of the client.
  void CloseOnServer() {
    if (client_ && !released_) {
      if (serverGone_.load()) {
        WaitForNotificationsToEnd();
        jack_client_close(client_);
      } else {
        CloseLive();
      }
    }
    released_ = true;
    auto& opened = OpenClients();
    opened.erase(std::remove(opened.begin(), opened.end(), shared_from_this()), opened.end());
  }

  // On the server thread: the clients open now. A client is opened only when
  // no other is: when the server has gone, libjack frees every client still
  // open at the next open, under whoever holds it.
  static std::vector<std::shared_ptr<JackClient>>& OpenClients() {
    static auto* const opened = new std::vector<std::shared_ptr<JackClient>>;
    return *opened;
  }
  static void CloseAll() {
    const auto opened = OpenClients();
    for (const auto& client : opened) client->CloseOnServer();
  }

  // On the server thread: a port no device uses: a spare one, one closed
  // since whose disconnection the server's graph now shows, or a new one.
  // Ports are never unregistered while the client is active: libjack walks a
  // client's ports on its notification thread without a lock against an
  // unregistration on another thread, and can crash there.
  jack_port_t* TakePort() {
    for (auto it = closing_.begin(); it != closing_.end();) {
      if (jack_port_connected(*it) == 0) {
        spare_.push_back(*it);
        it = closing_.erase(it);
      } else {
        ++it;
      }
    }
    if (!spare_.empty()) {
      jack_port_t* port = spare_.back();
      spare_.pop_back();
      return port;
    }
    return RegisterPort();
  }

  // On the server thread.
  jack_port_t* RegisterPort() {
    if (registered_ >= static_cast<int>(kMaxPorts)) return nullptr;
    const std::string name = registered_ == 0 ? std::string("out") : "out-" + std::to_string(registered_ + 1);
    jack_port_t* port =
        jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port) return nullptr;
    ports_[static_cast<std::size_t>(registered_)].store(port);
    ++registered_;
    portCount_.store(registered_);
    return port;
  }

  // A new set of devices for the process callback, with or without `device`.
  // The set it replaces is freed only when the callback is not in a cycle
  // that may have read it; `device` may be freed after a removal.
  void Publish(JackDevice* device, bool add) {
    std::lock_guard lock(publishMutex_);
    auto next = std::make_unique<Devices>(published_ ? *published_ : Devices{});
    if (add) {
      next->push_back(device);
    } else {
      next->erase(std::remove(next->begin(), next->end(), device), next->end());
    }
    active_.store(next.get());
    WaitOutOfCycle();
    published_ = std::move(next);
  }

  // Returns once the process callback has left any cycle that began before
  // the call, or will run no more. A cycle is short and never waits, so
  // neither does this for long.
  void WaitOutOfCycle() const {
    const std::uint64_t phase = phase_.load();
    if (phase % 2 == 0) return;
    while (phase_.load() == phase && !released_.load())
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  // The server's clock minus the monotonic clock, in µs, measured between two
  // readings of the server's clock close enough together to trust.
  void MeasureClocks() {
    const jack_time_t before = jack_get_time();
    const auto mono = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    const jack_time_t after = jack_get_time();
    if (after - before > 50 && clocksKnown_) return;
    clockOffset_ = static_cast<std::int64_t>((before + after) / 2) - mono;
    clocksKnown_ = true;
  }

  // The server's process thread.
  static int Process(jack_nframes_t frames, void* arg) {
    const int cancel = HoldCancellation();
    auto& self = *static_cast<JackClient*>(arg);
    self.phase_.fetch_add(1);  // in a cycle
    self.lastCycleNs_.store(NowNs(), std::memory_order_relaxed);
    // Every port is emptied, its device's or a spare one: the server reads
    // a connected port's buffer whether anyone wrote it in this cycle or not,
    // and a buffer left from an earlier cycle would go out again.
    const int ports = self.portCount_.load();
    for (int i = 0; i < ports; ++i)
      jack_midi_clear_buffer(jack_port_get_buffer(self.ports_[static_cast<std::size_t>(i)].load(), frames));
    const Devices* devices = self.active_.load();
    if (devices && !devices->empty()) self.Serve(*devices, frames);
    self.phase_.fetch_add(1);  // out of it
    AllowCancellation(cancel);
    return 0;
  }

  void Serve(const Devices& devices, jack_nframes_t frames);

  // The server has gone: the client is closed at once, before anything of
  // this process opens a client on a server again (libjack would free it).
  // Also the last act of a notification thread ended by CloseLive.
  static void Shutdown(void* arg) {
    const int cancel = HoldCancellation();
    auto& self = *static_cast<JackClient*>(arg);
    if (self.ending_.load()) {
      if (self.notifier_.load() == 0) self.notifier_ = ::gettid();  // not active yet
    } else {
      self.serverGone_ = true;
      if (auto alive = self.weak_from_this().lock()) {
        alive->Close();
        alive.reset();
      }
    }
    self.shutDown_ = true;
    AllowCancellation(cancel);
  }
  // The notification thread; called at least once, when the client becomes
  // active (it joins the graph).
  static int GraphOrder(void* arg) {
    const int cancel = HoldCancellation();
    static_cast<JackClient*>(arg)->notifier_.store(::gettid());
    AllowCancellation(cancel);
    return 0;
  }

  // On the server thread, before closing a client whose server has gone:
  // libjack's close cancels the client's notification thread, and one
  // cancelled while it handles a notice of a client leaving (a server
  // stopping sends several) leaves libjack locked for the rest of the
  // process. That thread ends by itself once the server's socket closes; a
  // short wait for it, then the close.
  void WaitForNotificationsToEnd() const {
    const pid_t notifier = notifier_.load();
    if (notifier == 0) return;
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(notifier);
    const auto end = std::chrono::steady_clock::now() + kCycleWait;
    std::error_code ec;
    while (std::filesystem::exists(task, ec) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  static int Xrun(void* arg) {
    const int cancel = HoldCancellation();
    static_cast<JackClient*>(arg)->missedCycles_.fetch_add(1, std::memory_order_relaxed);
    AllowCancellation(cancel);
    return 0;
  }

  const std::string server_;
  // Set on the server thread by the open, before anything else uses it.
  jack_client_t* client_ = nullptr;
  std::atomic<bool> serverGone_{false};
  std::atomic<pid_t> notifier_{0};     // the notification thread's id, once known
  std::atomic<bool> ending_{false};    // CloseLive ends the notification thread
  std::atomic<bool> shutDown_{false};  // the shutdown callback has run
  // The opening, as the server thread finished it.
  enum class Opening { kPending, kOpen, kFailed };
  mutable std::mutex openMutex_;
  std::condition_variable openDone_;
  Opening opening_ = Opening::kPending;
  // When the process callback last ran (or the client became active); 0
  // until then.
  std::atomic<std::int64_t> lastCycleNs_{0};
  std::atomic<bool> closed_{false};    // a close was asked for
  std::atomic<bool> released_{false};  // libjack calls nothing of the client any more
  std::atomic<std::uint64_t> missedCycles_{0};
  // The server thread's own.
  std::vector<jack_port_t*> spare_;    // registered, unconnected, no device's
  std::vector<jack_port_t*> closing_;  // disconnected, perhaps not yet in the graph
  int registered_ = 0;
  // Every port registered, for the process callback, which empties each one
  // every cycle.
  static constexpr std::size_t kMaxPorts = 256;
  std::array<std::atomic<jack_port_t*>, kMaxPorts> ports_{};
  std::atomic<int> portCount_{0};
  // Guards the published set.
  std::mutex publishMutex_;
  std::unique_ptr<Devices> published_;
  // The set the process callback reads, and its cycle count: odd while the
  // callback is in a cycle.
  std::atomic<const Devices*> active_{nullptr};
  std::atomic<std::uint64_t> phase_{0};
  // The process thread's own: the clocks' offset.
  std::int64_t clockOffset_ = 0;
  bool clocksKnown_ = false;
};

// The program's lasting client: opened with the first device, kept while its
// server runs and is the default one.
class LastingClient {
 public:
  // Never destroyed: at exit the client goes with the process, after the
  // devices have delivered what they were handed.
  static LastingClient& Get() {
    static auto* const instance = new LastingClient;
    return *instance;
  }

  // The client, opened if need be; null when no server answers in time. A
  // client that has ended, or is of another server, is closed before a new
  // one opens; one still opening is waited for again at the next call.
  std::shared_ptr<JackClient> Open() {
    std::lock_guard lock(mutex_);
    if (client_ && (client_->ended() || client_->server() != DefaultServer())) Retire();
    if (!client_) client_ = JackClient::Start();
    if (!client_) return nullptr;
    if (!client_->WaitOpen()) {
      if (client_->ended()) Retire();
      return nullptr;
    }
    return client_;
  }

 private:
  // The devices still on the client keep the object until they close.
  void Retire() {
    if (client_) client_->Close();
    client_.reset();
  }

  std::mutex mutex_;
  std::shared_ptr<JackClient> client_;
};

class JackDevice final : public MidiOutDevice {
 public:
  JackDevice() = default;
  JackDevice(const JackDevice&) = delete;
  JackDevice& operator=(const JackDevice&) = delete;

  ~JackDevice() override {
    if (port_) {
      Deliver();
      client_->RemovePort(port_, this);
    }
    if (ring_) {
      ::munlock(ring_->buf, ring_->size);
      jack_ringbuffer_free(ring_);
    }
  }

  MMRESULT Open(const std::string& target) {
    target_ = target;
    ring_ = jack_ringbuffer_create(kRingBytes);
    if (!ring_) return MMSYSERR_NOMEM;
    LockInMemory(ring_);
    capacity_ = jack_ringbuffer_write_space(ring_);
    client_ = LastingClient::Get().Open();
    if (!client_) return MMSYSERR_NODRIVER;
    missedBefore_ = client_->missedCycles();
    return client_->AddPort(target, this, port_);
  }

  MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, false);
  }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, true);
  }
  MMRESULT Prepare() override { return MMSYSERR_NOERROR; }
  MidiOutTrouble Trouble() const override {
    return {client_->missedCycles() - missedBefore_, dropped_.load(std::memory_order_relaxed)};
  }
  std::string LostReason() const override {
    if (!client_ || !lost()) return {};
    std::lock_guard lock(reasonMutex_);
    if (!reason_.empty()) return reason_;
    return "the port " + target_ + " went away";
  }

  // The process thread: the device's part of the cycle.
  void Serve(const Cycle& cycle) {
    void* buffer = jack_port_get_buffer(port_, cycle.frames);
    jack_midi_clear_buffer(buffer);
    // Until the connection made at open is in the server's graph, what is
    // sent waits: nothing would arrive. Once it has been there, or when the
    // receiving port is no longer there, the receiver is lost.
    if (jack_port_connected(port_) == 0) {
      if (!connected_ && jack_port_by_name(client_->handle(), target_.c_str())) return;
      portGone_ = true;  // or it went before the connection reached the graph
    }
    connected_ = true;
    if (portGone_.load() || lost_.load()) {
      DropQueued();
      return;
    }
    Fill(buffer, cycle);
  }

 private:
  // Each message in the ring: this header, then its bytes.
  struct Header {
    MidiDue due = kSendNow;
    std::uint32_t size = 0;
    std::uint32_t unused = 0;
  };

  // Lost for good once seen: the receiver went away, or the server stopped or
  // did not answer (a server that answers again does not bring back what
  // was queued meanwhile: the caller opens the device anew).
  bool lost() const {
    if (lost_.load() || portGone_.load()) return true;
    if (!client_->gone()) return false;
    std::lock_guard lock(reasonMutex_);
    if (lost_.load()) return true;
    reason_ = client_->GoneReason();
    if (reason_.empty()) reason_ = "the MIDI server does not answer";  // it answered again meanwhile
    lost_ = true;
    return true;
  }

  // Waits while the process callback sends what the device was handed: as
  // long as the server runs cycles, up to kDeliverWithin. What is left then
  // goes with the ring. The cycle that took the last of it has ended once the
  // device is out of the callback's set (RemovePort).
  void Deliver() {
    const auto end = std::chrono::steady_clock::now() + kDeliverWithin;
    std::uint64_t cycles = client_->Cycles();
    auto moved = std::chrono::steady_clock::now();
    while (Queued() && !lost()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return;
      if (const std::uint64_t c = client_->Cycles(); c != cycles) {
        cycles = c;
        moved = now;
      } else if (now - moved > kCycleWait) {
        return;  // the server runs no cycle
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  bool Queued() const { return jack_ringbuffer_read_space(ring_) > 0 || pieceLeft_.load() > 0; }

  // The process thread: the ring emptied, each message counted as dropped.
  void DropQueued() {
    std::uint64_t messages = 0;
    if (pieceLeft_.load() > 0) {
      jack_ringbuffer_read_advance(ring_, pieceLeft_.load());
      pieceLeft_.store(0);
      ++messages;
    }
    Header h;
    while (jack_ringbuffer_read_space(ring_) >= sizeof h) {
      jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&h), sizeof h);
      if (jack_ringbuffer_read_space(ring_) < sizeof h + h.size) break;  // its bytes are on their way
      jack_ringbuffer_read_advance(ring_, sizeof h + h.size);
      ++messages;
    }
    if (messages > 0) dropped_.fetch_add(messages, std::memory_order_relaxed);
  }

  MMRESULT Write(std::span<const std::uint8_t> bytes, MidiDue due, bool mayWait) {
    if (lost()) return MMSYSERR_NODRIVER;
    const std::size_t need = sizeof(Header) + bytes.size();
    if (jack_ringbuffer_write_space(ring_) < need && !(mayWait && WaitForRoom(need))) {
      if (lost()) return MMSYSERR_NODRIVER;
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return MIDIERR_NOTREADY;
    }
    const Header h{due, static_cast<std::uint32_t>(bytes.size()), 0};
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&h), sizeof h);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return MMSYSERR_NOERROR;
  }

  // A long message behind others: waits while the server takes from the ring;
  // false when the ring can never hold it or the server stopped taking.
  bool WaitForRoom(std::size_t need) {
    if (need > capacity_) return false;
    std::size_t free = jack_ringbuffer_write_space(ring_);
    auto progress = std::chrono::steady_clock::now();
    while (free < need) {
      if (lost()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::size_t now = jack_ringbuffer_write_space(ring_);
      if (now > free) {
        progress = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - progress > kLongMessagePatience) {
        return false;
      }
      free = now;
    }
    return true;
  }

  // The cycle's messages, in ring order: each timed one on its frame, an
  // untimed one on the first free frame; a timed message due beyond this
  // cycle, and all behind it, wait for a later one. Nothing is reserved that
  // the buffer cannot hold (a refused reservation counts as a lost event at
  // the receiver).
  void Fill(void* buffer, const Cycle& cycle) {
    const jack_nframes_t frames = cycle.frames;
    const std::size_t wholeCycle = jack_midi_max_event_size(buffer);
    jack_nframes_t frame = 0;  // the frame of the last message written
    std::size_t pieceLeft = pieceLeft_.load();
    for (;;) {
      if (pieceLeft == 0) {
        Header h;
        if (jack_ringbuffer_read_space(ring_) < sizeof h) break;
        jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&h), sizeof h);
        if (jack_ringbuffer_read_space(ring_) < sizeof h + h.size) break;  // its bytes are on their way
        if (h.due != kSendNow) {
          const std::int64_t at =
              h.due + cycle.clockOffset + cycle.latencyUs - static_cast<std::int64_t>(cycle.startUs);
          if (at >= cycle.lengthUs) break;  // a later cycle's
          if (at > 0) {
            const auto on =
                static_cast<jack_nframes_t>(at * static_cast<std::int64_t>(frames) / cycle.lengthUs);
            frame = std::max(frame, std::min(on, frames - 1));
          }
        }
        if (h.size <= jack_midi_max_event_size(buffer)) {
          if (jack_midi_data_t* slot = jack_midi_event_reserve(buffer, frame, h.size)) {
            jack_ringbuffer_read_advance(ring_, sizeof h);
            jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), h.size);
            continue;
          }
          break;
        }
        if (h.size <= wholeCycle && jack_midi_get_event_count(buffer) > 0)
          break;  // the cycle is full: the next one takes it whole
        // Longer than a cycle can carry: in pieces, from here on.
        jack_ringbuffer_read_advance(ring_, sizeof h);
        pieceLeft = h.size;
      }
      const std::size_t room = std::min(jack_midi_max_event_size(buffer), pieceLeft);
      jack_midi_data_t* slot = room > 0 ? jack_midi_event_reserve(buffer, frame, room) : nullptr;
      if (!slot) break;
      jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), room);
      pieceLeft -= room;
      if (pieceLeft > 0) break;  // the cycle is full
    }
    pieceLeft_.store(pieceLeft);
  }

  std::shared_ptr<JackClient> client_;
  std::string target_;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::size_t capacity_ = 0;
  std::uint64_t missedBefore_ = 0;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> portGone_{false};
  mutable std::atomic<bool> lost_{false};
  mutable std::mutex reasonMutex_;
  mutable std::string reason_;  // why the server side was lost
  // Bytes of the message going out in pieces still to go (the process
  // thread's; read by a closing device).
  std::atomic<std::size_t> pieceLeft_{0};
  // The process thread's own: the port has been connected.
  bool connected_ = false;
};

void JackClient::Serve(const Devices& devices, jack_nframes_t frames) {
  if (frames == 0) return;
  Cycle cycle;
  cycle.frames = frames;
  jack_nframes_t cycleFrame = 0;
  jack_time_t nextUs = 0;
  float periodUs = 0;
  if (jack_get_cycle_times(client_, &cycleFrame, &cycle.startUs, &nextUs, &periodUs) != 0 ||
      nextUs <= cycle.startUs) {
    cycle.startUs = jack_get_time();
    nextUs = cycle.startUs +
             jack_time_t{frames} * 1000000u / std::max<jack_nframes_t>(jack_get_sample_rate(client_), 1);
  }
  MeasureClocks();
  cycle.lengthUs = static_cast<std::int64_t>(nextUs - cycle.startUs);
  cycle.latencyUs = cycle.lengthUs + midiOutSenderSlack().count();
  cycle.clockOffset = clockOffset_;
  for (JackDevice* device : devices) device->Serve(cycle);
}

class JackBackend final : public MidiOutBackend {
 public:
  // Through the program's client, opened for it if need be: a client closed
  // while the server tells it of others coming and going can leave libjack
  // locked for good, so none is opened for a listing alone.
  std::vector<std::string> DeviceNames() override {
    if (const auto client = LastingClient::Get().Open()) return client->Ports();
    return {};
  }

  MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) override {
    auto opened = std::make_unique<JackDevice>();
    if (const MMRESULT r = opened->Open(name); r != MMSYSERR_NOERROR) return r;
    device = std::move(opened);
    return MMSYSERR_NOERROR;
  }
};

}  // namespace

std::shared_ptr<MidiOutBackend> MakeJackBackend() {
  return std::make_shared<JackBackend>();
}

}  // namespace platform
