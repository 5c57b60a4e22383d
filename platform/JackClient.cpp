#include "platform/JackClient.h"

#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

#include "platform/JackDevice.h"
#include "platform/JackListing.h"
#include "platform/JackWorkarounds.h"

namespace platform::jack {
namespace {

// How many times a client is opened whose opening left libjack's table
// holding a leaver (see LeaversWakeUpMapped), and how long a leaver whose
// notice did come may take to leave the table.
constexpr int kOpenings = 4;
constexpr auto kLeaverLetGoWithin = std::chrono::milliseconds(300);
// The longest a closed port's disconnection waits for the reset it owes
// (see RemovePort). It waits while the server runs no cycle, as a request to
// that server would; the first cycle the server runs sends the reset.
constexpr auto kResetOutWithin = std::chrono::seconds(30);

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

// The server thread's: a client opened (see ServerPlainlyAbsent and
// OpeningTurn for when and how).
jack_client_t* OpenClient(const std::string& name) {
  QuietLibrary();
  if (ServerPlainlyAbsent(DefaultServer())) return nullptr;
  const OpeningTurn turn;
  jack_status_t status{};
  return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

}  // namespace

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string DefaultServer() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name && *name ? name : "default";
}

std::shared_ptr<JackClient> JackClient::Start() {
  auto client = std::shared_ptr<JackClient>(new JackClient(DefaultServer()));
  if (!ServerThread::Get().Submit([client] { client->Opened(client->OpenOnServer()); })) return nullptr;
  return client;
}

bool JackClient::WaitOpen() {
  std::unique_lock lock(openMutex_);
  openDone_.wait_for(lock, kAnswerWithin, [&] { return opening_ != Opening::kPending; });
  return opening_ == Opening::kOpen;
}

void JackClient::Close() {
  if (closed_.exchange(true)) return;
  ServerThread::Get().Post([self = shared_from_this()] { self->CloseOnServer(); });
}

bool JackClient::ended() const {
  if (serverGone_.load() || closed_.load()) return true;
  std::lock_guard lock(openMutex_);
  return opening_ == Opening::kFailed;
}

std::string JackClient::GoneReason() const {
  if (ended()) return "the MIDI server stopped";
  if (gone()) return "the MIDI server does not answer";
  return {};
}

bool JackClient::Stalled() const {
  const std::int64_t last = lastCycleNs_.load(std::memory_order_relaxed);
  return last != 0 && NowNs() - last > std::chrono::nanoseconds(kCycleWait).count();
}

std::vector<std::string> JackClient::Ports() {
  return Ask<std::vector<std::string>>([](JackClient& self) { return InputPorts(self.client_); })
      .value_or(std::vector<std::string>{});
}

MMRESULT JackClient::AddPort(const std::string& target, JackDevice* device) {
  const auto end = std::chrono::steady_clock::now() + kAnswerWithin;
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
  jack_port_t* port = taken->second;
  jack_port_t* const before = device->port();
  device->UsePort(port);
  Publish(device, true);
  const std::string from = jack_port_name(port);
  // The server refuses a connection to a client that is not active yet:
  // asked again while the target is there, within the bound.
  MMRESULT result = MMSYSERR_NOERROR;
  bool starting = false;
  for (;;) {
    const auto connected = Ask<int>([from, target](JackClient& self) {
      const int r = jack_connect(self.client_, from.c_str(), target.c_str());
      if (r == 0 || r == EEXIST) return 0;
      return jack_port_by_name(self.client_, target.c_str()) ? 1 : 2;
    });
    if (!connected) {
      result = MMSYSERR_NODRIVER;
    } else if (*connected == 2) {
      result = MMSYSERR_BADDEVICEID;
    } else if (*connected == 1) {
      starting = true;
      if (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      result = MIDIERR_NOTREADY;
    }
    break;
  }
  if (result == MMSYSERR_NOERROR && !WaitUntilRunning(target, starting, end)) result = MIDIERR_NOTREADY;
  if (result != MMSYSERR_NOERROR) {
    RemovePort(port, device);
    device->UsePort(before);
  }
  return result;
}

void JackClient::RemovePort(jack_port_t* port, JackDevice* device, bool reset) {
  Publish(device, false);
  std::atomic<bool>* resetDue = nullptr;
  if (reset) {
    const int count = portCount_.load();
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
      if (ports_[i].load() == port) resetDue = &resetDue_[i];
    if (resetDue) *resetDue = true;
  }
  const auto disconnect = [port, resetDue](JackClient& self) {
    if (std::find(self.closing_.begin(), self.closing_.end(), port) != self.closing_.end()) return true;
    // The reset goes out first: a server that ran no cycle since does so
    // once it runs again, and may meanwhile take the disconnection.
    const auto end = std::chrono::steady_clock::now() + kResetOutWithin;
    while (resetDue && resetDue->load() && !self.serverGone_.load() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack_port_disconnect(self.client_, port);
    self.closing_.push_back(port);
    return true;
  };
  if (Ask<bool>(disconnect)) return;
  ServerThread::Get().Post([self = shared_from_this(), disconnect] {
    if (!self->released_ && !self->ended()) disconnect(*self);
  });
}

// On the server thread: the opening has finished.
void JackClient::Opened(bool open) {
  {
    std::lock_guard lock(openMutex_);
    opening_ = open ? Opening::kOpen : Opening::kFailed;
  }
  openDone_.notify_all();
}

// On the server thread: opens, prepares and activates the client. A client
// whose opening left libjack's table holding a leaver's wake-up object (see
// LeaversWakeUpMapped) is closed, which empties the table, and opened again, a
// few times at most.
bool JackClient::OpenOnServer() {
  CloseAll();
  for (int opening = 1;; ++opening) {
    jack_client_t* client = OpenClient(UniqueClientName(kClientName));
    if (!client) return false;
    client_ = client;
    jack_set_process_callback(client, &JackClient::Process, this);
    jack_on_shutdown(client, &JackClient::Shutdown, this);
    jack_set_xrun_callback(client, &JackClient::Xrun, this);
    jack_set_graph_order_callback(client, &JackClient::GraphOrder, this);
    jack_set_client_registration_callback(client, &JackClient::ClientJoined, this);
    jack_set_port_registration_callback(client, &JackClient::PortAnnounced, this);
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
  std::int64_t activating = NowNs();
  lastCycleNs_ = activating;
  const bool active = jack_activate(client_) == 0;
  // A slow activation is no stall: the cycles are counted from its end.
  lastCycleNs_.compare_exchange_strong(activating, NowNs());
  return active;
}

// On the server thread, just after the opening: whether libjack's table holds
// a leaver's wake-up object. The server answers a request only once it has
// handled every one made before, so after an answer the close of a client
// whose leaving was dropped is done and its file removed. A leaver whose
// notice came in time is out of the table within moments.
bool JackClient::TableHoldsALeaver() const {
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
// while libjack still hears the server: a synchronous server that lost touch
// with an active client waited for its cycles, at length, serving no one
// meanwhile (seen with gdb: the server's request thread in ClientKill, then
// ClientDeactivate).
void JackClient::CloseLive() {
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
void JackClient::CloseOnServer() {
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
  // The devices still on the client: no cycle serves them any more. A
  // device being closed waits here (RemovePort) until they are told.
  std::lock_guard lock(publishMutex_);
  if (published_)
    for (JackDevice* device : *published_) device->ClientEnded();
}

// On the server thread: the clients open now. A client is opened only when no
// other is: when the server has gone, libjack frees every client still open at
// the next open, under whoever holds it (see JackWorkarounds.h).
std::vector<std::shared_ptr<JackClient>>& JackClient::OpenClients() {
  static auto* const opened = new std::vector<std::shared_ptr<JackClient>>;
  return *opened;
}

void JackClient::CloseAll() {
  const auto opened = OpenClients();
  for (const auto& client : opened) client->CloseOnServer();
}

// On the server thread: a port no device uses: a spare one, one closed since
// whose disconnection the server's graph now shows, or a new one. Ports are
// never unregistered while the client is active (see JackWorkarounds.h).
jack_port_t* JackClient::TakePort() {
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
jack_port_t* JackClient::RegisterPort() {
  if (registered_ >= static_cast<int>(kMaxPorts)) return nullptr;
  const std::string name = registered_ == 0 ? std::string("out") : "out-" + std::to_string(registered_ + 1);
  jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!port) return nullptr;
  ports_[static_cast<std::size_t>(registered_)].store(port);
  ++registered_;
  portCount_.store(registered_);
  return port;
}

// A new set of devices for the process callback, with or without `device`.
// The set it replaces is freed only when the callback is not in a cycle that
// may have read it; `device` may be freed after a removal.
void JackClient::Publish(JackDevice* device, bool add) {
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

// Returns once the process callback has left any cycle that began before the
// call, or will run no more. A cycle is short and never waits, so neither
// does this for long.
void JackClient::WaitOutOfCycle() const {
  const std::uint64_t phase = phase_.load();
  if (phase % 2 == 0) return;
  while (phase_.load() == phase && !released_.load())
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The server's clock minus the monotonic clock, in µs, measured between two
// readings of the server's clock close enough together to trust.
void JackClient::MeasureClocks() {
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
int JackClient::Process(jack_nframes_t frames, void* arg) {
  const int cancel = HoldCancellation();
  auto& self = *static_cast<JackClient*>(arg);
  self.phase_.fetch_add(1);  // in a cycle
  const std::int64_t now = NowNs();
  const std::int64_t last = self.lastCycleNs_.exchange(now, std::memory_order_relaxed);
  const bool afterStall = last != 0 && now - last > std::chrono::nanoseconds(kCycleWait).count();
  // Every port is emptied, its device's or a spare one: the server reads a
  // connected port's buffer whether anyone wrote it in this cycle or not, and
  // a buffer left from an earlier cycle would go out again.
  const int ports = self.portCount_.load();
  for (std::size_t i = 0; i < static_cast<std::size_t>(ports); ++i) {
    void* buffer = jack_port_get_buffer(self.ports_[i].load(), frames);
    jack_midi_clear_buffer(buffer);
    if (self.resetDue_[i].load(std::memory_order_relaxed) && self.resetDue_[i].exchange(false))
      WriteReset(buffer);
  }
  const Devices* devices = self.active_.load();
  if (devices && !devices->empty()) self.Serve(*devices, frames, now, afterStall);
  self.phase_.fetch_add(1);  // out of it
  AllowCancellation(cancel);
  return 0;
}

void JackClient::Serve(const Devices& devices, jack_nframes_t frames, std::int64_t nowNs, bool afterStall) {
  if (frames == 0) return;
  Cycle cycle;
  cycle.frames = frames;
  cycle.client = client_;
  cycle.nowNs = nowNs;
  cycle.afterStall = afterStall;
  cycle.clientUsable = !closed_.load() && !serverGone_.load();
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

// The server has gone: the client is closed at once, before anything of this
// process opens a client on a server again (libjack would free it). Also the
// last act of a notification thread ended by CloseLive.
void JackClient::Shutdown(void* arg) {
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
int JackClient::GraphOrder(void* arg) {
  const int cancel = HoldCancellation();
  static_cast<JackClient*>(arg)->notifier_.store(::gettid());
  AllowCancellation(cancel);
  return 0;
}

// On the server thread, before closing a client whose server has gone:
// libjack's close cancels the client's notification thread, and one cancelled
// while it handles a notice of a client leaving (a server stopping sends
// several) leaves libjack locked for the rest of the process. That thread ends
// by itself once the server's socket closes; a short wait for it, then the
// close.
void JackClient::WaitForNotificationsToEnd() const {
  WaitForThreadToEnd(notifier_.load(), kCycleWait);
}

// The notification thread: a client joined the server or left it.
void JackClient::ClientJoined(const char* name, int joined, void* arg) {
  const int cancel = HoldCancellation();
  auto& self = *static_cast<JackClient*>(arg);
  {
    std::lock_guard lock(self.noticesMutex_);
    auto& names = self.joined_;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    if (joined) names.emplace_back(name);
  }
  AllowCancellation(cancel);
}

// The notification thread: a port is there for the graph, or has gone.
void JackClient::PortAnnounced(jack_port_id_t id, int registered, void* arg) {
  const int cancel = HoldCancellation();
  auto& self = *static_cast<JackClient*>(arg);
  if (jack_port_t* port = jack_port_by_id(self.client_, id)) {
    std::lock_guard lock(self.noticesMutex_);
    auto& ports = self.announced_;
    std::erase_if(ports, [port](const Announced& a) { return a.port == port; });
    if (registered) ports.push_back({port, self.phase_.load()});
  }
  AllowCancellation(cancel);
}

// A connection the server accepted to a client that is starting may come
// before the client runs in the graph: the server takes it once the client
// has marked itself active, before it has handled the activation, and what
// reached the port before the client ran was lost (a receiver that was
// starting got nothing of an open that reached it, under load). The server
// announces a client's ports to the others once it has handled the
// activation; the client is sure to run from the cycle after the one under
// way then. So a target whose client was seen starting (`starting`), or
// joined since this client opened, is waited for until its port was
// announced and this client has run a whole cycle since, up to `end`.
bool JackClient::WaitUntilRunning(const std::string& target, bool starting,
                                  std::chrono::steady_clock::time_point end) {
  const auto port = Ask<jack_port_t*>(
      [target](JackClient& self) { return jack_port_by_name(self.client_, target.c_str()); });
  if (!port || !*port) return false;
  const std::string owner = target.substr(0, target.rfind(':'));
  for (;;) {
    if (ended()) return false;
    {
      std::lock_guard lock(noticesMutex_);
      if (!starting && std::find(joined_.begin(), joined_.end(), owner) == joined_.end()) return true;
      const auto it = std::find_if(announced_.begin(), announced_.end(),
                                   [&](const Announced& a) { return a.port == *port; });
      // The count steps as a cycle starts and as it ends, so four steps after
      // the notice the cycle under way then (if any) has ended and a whole
      // one has run since.
      if (it != announced_.end() && phase_.load() >= it->phase + 4) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int JackClient::Xrun(void* arg) {
  const int cancel = HoldCancellation();
  static_cast<JackClient*>(arg)->missedCycles_.fetch_add(1, std::memory_order_relaxed);
  AllowCancellation(cancel);
  return 0;
}

LastingClient& LastingClient::Get() {
  static auto* const instance = [] {
    auto* lasting = new LastingClient;
    std::atexit(&LastingClient::LeaveAtExit);
    return lasting;
  }();
  return *instance;
}

std::shared_ptr<JackClient> LastingClient::Open() {
  std::shared_ptr<JackClient> client;
  {
    std::lock_guard lock(mutex_);
    if (exiting_) return nullptr;
    if (client_ && (client_->ended() || client_->server() != DefaultServer())) Retire();
    if (!client_) client_ = JackClient::Start();
    client = client_;
  }
  if (!client) return nullptr;
  if (!client->WaitOpen()) {
    if (client->ended()) {
      std::lock_guard lock(mutex_);
      if (client_ == client) Retire();
    }
    return nullptr;
  }
  return client;
}

void LastingClient::Retire() {
  if (client_) client_->Close();
  client_.reset();
}

void LastingClient::LeaveAtExit() {
  LastingClient& self = Get();
  {
    std::lock_guard lock(self.mutex_);
    self.exiting_ = true;
    self.Retire();  // its close is asked of the server thread
  }
  // Done once every request asked before this one has run.
  auto left = std::make_shared<std::promise<void>>();
  auto done = left->get_future();
  ServerThread::Get().Post([left] { left->set_value(); });
  done.wait_for(kAnswerWithin);
}

}  // namespace platform::jack
