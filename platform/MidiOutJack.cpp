// JACK's MIDI input ports as output devices, through libjack.
//
// libjack itself rather than RtMidi's JACK mode: that mode writes to the
// terminal whenever no server runs (every device listing would), and it gives
// no sign when the server goes away, so a vanished device could not stop
// playback with a message.
//
// The program is one JACK client, opened with the first device and kept for
// the program's life (a new one is opened only when the server has gone, or
// when another server has become the default one). Each opened device is one
// MIDI output port of that client, connected to the chosen input port;
// closing the device disconnects the port and keeps it for the next device.
// A client is never opened and closed per device: the server answers a
// client's activation or deactivation only after its graph has switched,
// which a busy server may hold up for many seconds, and every other request
// to it (of this program and of all the others) waits behind.
//
// Messages go from the sender to the client's process callback through a
// lock-free ring per device (one writer: the layer serialises the sends on a
// device), so that a send neither allocates nor waits for the server. The
// process callback reads the set of open devices through an atomic pointer; a
// closing device is taken out of that set, and freed only once the callback
// can no longer be looking at it. The callback places each message with a due
// time on the frame of that time plus the device's latency (one cycle plus the
// sender's slack), so that what the sender's timer and the server's cycle add
// is the same for every message; a message with no due time goes out in the
// first cycle that reads it, after those before it. A message longer than a
// cycle can carry goes out in pieces over the following cycles. When the
// server goes away its devices count as lost and every further send answers
// MMSYSERR_NODRIVER. Messages sent before the connection has reached the
// server's graph wait for it. The cycles the server reports missed (xruns) and
// the messages the ring could not take are counted.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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
// How long a long message waits for room in the ring while the server makes
// none before it is given up.
constexpr auto kLongMessagePatience = std::chrono::seconds(1);
// How long a closing device waits for the server's next cycle at most.
constexpr auto kCycleWait = std::chrono::milliseconds(500);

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

// The client names. libjack gives every client a socket whose file is named
// after the client alone, for every server on the machine: two clients of one
// name that open at about the same time, in this program or in another one
// (another copy of it, on this server or another), take each other's socket,
// and the open fails ("Cannot connect to client name = ..." in the server's
// log) or never returns. So each name carries this process's number, and the
// clients of this process open and close one at a time. A listing's client is
// a short-lived one of its own name, needed only while the program's own
// client is not open.
std::string ClientName() {
  return std::string(kClientName) + " " + std::to_string(::getpid());
}
std::string ListingClientName() {
  return "lb-device-list-" + std::to_string(::getpid());
}

// The server a client opened now joins.
std::string DefaultServer() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name && *name ? name : "default";
}

std::mutex& ClientsMutex() {
  static std::mutex m;
  return m;
}

jack_client_t* OpenClient(const std::string& name) {
  QuietLibrary();
  jack_status_t status{};
  std::lock_guard lock(ClientsMutex());
  return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

void CloseClient(jack_client_t* client) {
  std::lock_guard lock(ClientsMutex());
  jack_client_close(client);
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

// One cycle of the server as the process callback sees it.
struct Cycle {
  jack_nframes_t frames = 0;
  jack_time_t startUs = 0;       // the server's clock at the cycle's first frame
  std::int64_t lengthUs = 0;     // > 0
  std::int64_t latencyUs = 0;    // what a timed message waits beyond its due time
  std::int64_t clockOffset = 0;  // the server's clock minus the monotonic clock, µs
};

class JackDevice;

// The program's client on one server, with the output ports of the open
// devices.
class JackClient {
 public:
  // The client opened and activated on the default server; null when none
  // answers.
  static std::shared_ptr<JackClient> Open() {
    auto client = std::shared_ptr<JackClient>(new JackClient(DefaultServer()));
    client->client_ = OpenClient(ClientName());
    if (!client->client_) return nullptr;
    jack_set_process_callback(client->client_, &JackClient::Process, client.get());
    jack_on_shutdown(client->client_, &JackClient::Shutdown, client.get());
    jack_set_xrun_callback(client->client_, &JackClient::Xrun, client.get());
    if (jack_port_t* first = client->RegisterPort()) client->spare_.push_back(first);
    if (jack_activate(client->client_) != 0) return nullptr;
    return client;
  }

  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;
  ~JackClient() { Close(); }

  // Closes the client; the devices still on it are lost from then on. A
  // client whose server has gone is left as it is: libjack keeps one set of
  // a server's shared state per process, and closing the client of a server
  // that has gone crashes inside libjack once the process has joined another
  // server in the meantime. Its thread has ended with the server; what is
  // left of it is a little memory.
  void Close() {
    std::lock_guard lock(mutex_);
    if (closed_.exchange(true)) return;
    if (client_ && !serverGone_.load()) CloseClient(client_);
  }

  const std::string& server() const { return server_; }
  // The server has gone, or the client was closed: it is of no further use.
  bool gone() const { return serverGone_.load() || closed_.load(); }
  std::uint64_t missedCycles() const { return missedCycles_.load(std::memory_order_relaxed); }

  // The MIDI input ports of the server.
  std::vector<std::string> Ports() {
    std::lock_guard lock(mutex_);
    return gone() ? std::vector<std::string>{} : InputPorts(client_);
  }

  // An output port for `device`, served by the process callback from now on
  // and connected to `target`.
  MMRESULT AddPort(const std::string& target, JackDevice* device, jack_port_t*& port) {
    std::lock_guard lock(mutex_);
    if (gone()) return MMSYSERR_NODRIVER;
    // The port may have gone since the list was taken.
    if (!jack_port_by_name(client_, target.c_str())) return MMSYSERR_BADDEVICEID;
    port = TakePort();
    if (!port) return MMSYSERR_ALLOCATED;
    Publish(device, true);
    if (jack_connect(client_, jack_port_name(port), target.c_str()) != 0) return MMSYSERR_ALLOCATED;
    return MMSYSERR_NOERROR;
  }

  // The device's port goes back to the client's spare ports. The server
  // reads an output port's buffer as long as the port is connected, whether
  // the callback wrote it in that cycle or not: so the callback first empties
  // it for a whole cycle, then loses sight of it, and then it is disconnected.
  // It is given out again only once the server's graph shows it unconnected
  // (the next device's messages must not reach this one's port).
  void RemovePort(jack_port_t* port, JackDevice* device, std::atomic<bool>& silent) {
    std::lock_guard lock(mutex_);
    silent = true;
    WaitWholeCycle();
    Publish(device, false);
    if (gone()) return;
    jack_port_disconnect(client_, port);
    const auto end = std::chrono::steady_clock::now() + kCycleWait;
    while (jack_port_connected(port) != 0 && !gone() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (jack_port_connected(port) == 0) spare_.push_back(port);
  }

 private:
  using Devices = std::vector<JackDevice*>;

  // A spare port, or a new one. Ports are never unregistered while the
  // client is active: libjack walks a client's ports on its notification
  // thread (latency changes, which any connection on the server brings)
  // without a lock against an unregistration on another thread, and can
  // crash there. The first port is registered before the client is active.
  jack_port_t* TakePort() {
    if (spare_.empty()) return RegisterPort();
    jack_port_t* port = spare_.back();
    spare_.pop_back();
    return port;
  }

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

  explicit JackClient(std::string server) : server_(std::move(server)) {}

  // A new set of devices for the process callback, with or without `device`.
  // The set it replaces is freed only when the callback is not in a cycle
  // that may have read it; `device` may be freed after a removal.
  void Publish(JackDevice* device, bool add) {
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
  // the call. A cycle is short and never waits, so neither does this for long.
  void WaitOutOfCycle() const {
    const std::uint64_t phase = phase_.load();
    if (phase % 2 == 0) return;
    while (phase_.load() == phase) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  // Returns once the process callback has run a whole cycle that began after
  // the call, or at once when the server has gone (no cycle would come), or
  // after a while when the server runs no cycle.
  void WaitWholeCycle() const {
    const std::uint64_t phase = phase_.load();
    const std::uint64_t done = phase + (phase % 2 == 0 ? 2 : 3);
    const auto end = std::chrono::steady_clock::now() + kCycleWait;
    while (phase_.load() < done && !gone() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    auto& self = *static_cast<JackClient*>(arg);
    self.phase_.fetch_add(1);  // in a cycle
    // Every port is emptied, its device's or a spare one: the server reads
    // a connected port's buffer whether anyone wrote it in this cycle or not,
    // and a buffer left from an earlier cycle would go out again.
    const int ports = self.portCount_.load();
    for (int i = 0; i < ports; ++i)
      jack_midi_clear_buffer(jack_port_get_buffer(self.ports_[static_cast<std::size_t>(i)].load(), frames));
    const Devices* devices = self.active_.load();
    if (devices && !devices->empty()) self.Serve(*devices, frames);
    self.phase_.fetch_add(1);  // out of it
    return 0;
  }

  void Serve(const Devices& devices, jack_nframes_t frames);

  static void Shutdown(void* arg) { static_cast<JackClient*>(arg)->serverGone_ = true; }
  static int Xrun(void* arg) {
    static_cast<JackClient*>(arg)->missedCycles_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }

  const std::string server_;
  jack_client_t* client_ = nullptr;
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> missedCycles_{0};
  // Guards the calls to the server, the spare ports and the published set.
  std::mutex mutex_;
  std::vector<jack_port_t*> spare_;  // registered, unconnected, no device's
  int registered_ = 0;
  // Every port registered, for the process callback, which empties each one
  // every cycle. Ports are never unregistered while the client is active.
  static constexpr std::size_t kMaxPorts = 256;
  std::array<std::atomic<jack_port_t*>, kMaxPorts> ports_{};
  std::atomic<int> portCount_{0};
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
  static LastingClient& Get() {
    static LastingClient instance;
    return instance;
  }

  ~LastingClient() { Retire(); }

  // The client, opened if need be; null when no server answers.
  std::shared_ptr<JackClient> Open() {
    std::lock_guard lock(mutex_);
    if (!Usable()) {
      Retire();
      client_ = JackClient::Open();
    }
    return client_;
  }

  // The client when it is open and usable, else null.
  std::shared_ptr<JackClient> IfOpen() {
    std::lock_guard lock(mutex_);
    if (!Usable()) Retire();
    return client_;
  }

 private:
  bool Usable() const { return client_ && !client_->gone() && client_->server() == DefaultServer(); }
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
    if (port_) client_->RemovePort(port_, this, silent_);
    if (ring_) jack_ringbuffer_free(ring_);
  }

  MMRESULT Open(const std::string& target) {
    ring_ = jack_ringbuffer_create(kRingBytes);
    if (!ring_) return MMSYSERR_NOMEM;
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
  MidiOutTrouble Trouble() const override {
    return {client_->missedCycles() - missedBefore_, dropped_.load(std::memory_order_relaxed)};
  }

  // The process thread: the device's part of the cycle.
  void Serve(const Cycle& cycle) {
    void* buffer = jack_port_get_buffer(port_, cycle.frames);
    jack_midi_clear_buffer(buffer);
    if (silent_.load()) return;  // closing
    // Until the connection made at open is in the server's graph, what is
    // sent waits: nothing would arrive.
    if (jack_port_connected(port_) == 0) return;
    Fill(buffer, cycle);
  }

 private:
  // Each message in the ring: this header, then its bytes.
  struct Header {
    MidiDue due = kSendNow;
    std::uint32_t size = 0;
    std::uint32_t unused = 0;
  };

  bool lost() const { return client_->gone(); }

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
  // cycle, and all behind it, wait for a later one.
  void Fill(void* buffer, const Cycle& cycle) {
    const jack_nframes_t frames = cycle.frames;
    const std::size_t wholeCycle = jack_midi_max_event_size(buffer);
    jack_nframes_t frame = 0;  // the frame of the last message written
    bool written = false;
    for (;;) {
      if (pieceLeft_ == 0) {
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
        if (jack_midi_data_t* slot = jack_midi_event_reserve(buffer, frame, h.size)) {
          jack_ringbuffer_read_advance(ring_, sizeof h);
          jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), h.size);
          written = true;
          continue;
        }
        if (written && h.size <= wholeCycle) break;  // the cycle is full: the next one takes it whole
        // Longer than a cycle can carry: in pieces, from here on.
        jack_ringbuffer_read_advance(ring_, sizeof h);
        pieceLeft_ = h.size;
      }
      const std::size_t room = std::min(jack_midi_max_event_size(buffer), pieceLeft_);
      jack_midi_data_t* slot = room > 0 ? jack_midi_event_reserve(buffer, frame, room) : nullptr;
      if (!slot) break;
      jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), room);
      pieceLeft_ -= room;
      written = true;
      if (pieceLeft_ > 0) break;  // the cycle is full
    }
  }

  std::shared_ptr<JackClient> client_;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> silent_{false};
  jack_ringbuffer_t* ring_ = nullptr;
  std::size_t capacity_ = 0;
  std::uint64_t missedBefore_ = 0;
  std::atomic<std::uint64_t> dropped_{0};
  // The process thread's own: bytes of the message going out in pieces still
  // to go.
  std::size_t pieceLeft_ = 0;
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
  // Through the program's client when it is open; else through a client of
  // the listing's own, so that no client is kept for a listing alone.
  std::vector<std::string> DeviceNames() override {
    if (const auto client = LastingClient::Get().IfOpen()) return client->Ports();
    jack_client_t* client = OpenClient(ListingClientName());
    if (!client) return {};
    auto names = InputPorts(client);
    CloseClient(client);
    return names;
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
