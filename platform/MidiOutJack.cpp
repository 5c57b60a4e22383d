// JACK's MIDI input ports as output devices, through libjack.
//
// libjack itself rather than RtMidi's JACK mode: that mode writes to the
// terminal whenever no server runs (every device listing would), and it gives
// no sign when the server goes away, so a vanished device could not stop
// playback with a message.
//
// Each opened device is a JACK client of its own with one MIDI output port
// connected to the chosen input port. Messages go from the sender to the
// client's process callback through a lock-free ring (one writer: the layer
// serialises the sends on a device), so that a send neither allocates nor
// waits for the server. The process callback places each message with a due
// time on the frame of that time plus the device's latency (one cycle plus the
// sender's slack), so that what the sender's timer and the server's cycle add
// is the same for every message; a message with no due time goes out in the
// first cycle that reads it, after those before it. A message longer than a
// cycle can carry goes out in pieces over the following cycles. When the
// server goes away the device counts as lost and every further send answers
// MMSYSERR_NODRIVER. Messages sent before the connection has reached the
// server's graph wait for it. The cycles the server reports missed (xruns) and
// the messages the ring could not take are counted.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/MidiOutSystem.h"

namespace platform {
namespace {

constexpr const char* kClientName = "Lacquer Bench";
// Room for a System Exclusive message of a few MiB besides the short ones.
constexpr std::size_t kRingBytes = std::size_t{1} << 22;
// How long a long message waits for room in the ring while the server makes
// none before it is given up.
constexpr auto kLongMessagePatience = std::chrono::seconds(1);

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
// a short-lived one of its own name; the program's name belongs to the
// clients that send.
std::string ClientName() {
  return std::string(kClientName) + " " + std::to_string(::getpid());
}
std::string ListingClientName() {
  return "lb-device-list-" + std::to_string(::getpid());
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

class JackDevice final : public MidiOutDevice {
 public:
  JackDevice() = default;
  JackDevice(const JackDevice&) = delete;
  JackDevice& operator=(const JackDevice&) = delete;

  ~JackDevice() override {
    if (client_) {
      if (!lost_.load()) jack_deactivate(client_);
      CloseClient(client_);
    }
    if (ring_) jack_ringbuffer_free(ring_);
  }

  MMRESULT Open(const std::string& target) {
    ring_ = jack_ringbuffer_create(kRingBytes);
    if (!ring_) return MMSYSERR_NOMEM;
    capacity_ = jack_ringbuffer_write_space(ring_);
    client_ = OpenClient(ClientName());
    if (!client_) return MMSYSERR_NODRIVER;
    // The port may have gone since the list was taken.
    if (!jack_port_by_name(client_, target.c_str())) return MMSYSERR_BADDEVICEID;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port_) return MMSYSERR_ALLOCATED;
    jack_set_process_callback(client_, &JackDevice::Process, this);
    jack_on_shutdown(client_, &JackDevice::Shutdown, this);
    jack_set_xrun_callback(client_, &JackDevice::Xrun, this);
    if (jack_activate(client_) != 0) return MMSYSERR_ALLOCATED;
    if (jack_connect(client_, jack_port_name(port_), target.c_str()) != 0) return MMSYSERR_ALLOCATED;
    return MMSYSERR_NOERROR;
  }

  MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, false);
  }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, true);
  }
  MidiOutTrouble Trouble() const override {
    return {missedCycles_.load(std::memory_order_relaxed), dropped_.load(std::memory_order_relaxed)};
  }

 private:
  // Each message in the ring: this header, then its bytes.
  struct Header {
    MidiDue due = kSendNow;
    std::uint32_t size = 0;
    std::uint32_t unused = 0;
  };

  MMRESULT Write(std::span<const std::uint8_t> bytes, MidiDue due, bool mayWait) {
    if (lost_.load(std::memory_order_relaxed)) return MMSYSERR_NODRIVER;
    const std::size_t need = sizeof(Header) + bytes.size();
    if (jack_ringbuffer_write_space(ring_) < need && !(mayWait && WaitForRoom(need))) {
      if (lost_.load(std::memory_order_relaxed)) return MMSYSERR_NODRIVER;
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
      if (lost_.load(std::memory_order_relaxed)) return false;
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
    auto& self = *static_cast<JackDevice*>(arg);
    void* buffer = jack_port_get_buffer(self.port_, frames);
    jack_midi_clear_buffer(buffer);
    // Until the connection made at open is in the server's graph, what is
    // sent waits: nothing would arrive.
    if (jack_port_connected(self.port_) == 0) return 0;
    self.Fill(buffer, frames);
    return 0;
  }

  // The cycle's messages, in ring order: each timed one on its frame, an
  // untimed one on the first free frame; a timed message due beyond this
  // cycle, and all behind it, wait for a later one.
  void Fill(void* buffer, jack_nframes_t frames) {
    if (frames == 0) return;
    jack_nframes_t cycleFrame = 0;
    jack_time_t cycleUs = 0, nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(client_, &cycleFrame, &cycleUs, &nextUs, &periodUs) != 0 || nextUs <= cycleUs) {
      cycleUs = jack_get_time();
      nextUs = cycleUs +
               jack_time_t{frames} * 1000000u / std::max<jack_nframes_t>(jack_get_sample_rate(client_), 1);
    }
    MeasureClocks();
    const auto cycleLength = static_cast<std::int64_t>(nextUs - cycleUs);
    const std::int64_t latency = cycleLength + midiOutSenderSlack().count();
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
          const std::int64_t at = h.due + clockOffset_ + latency - static_cast<std::int64_t>(cycleUs);
          if (at >= cycleLength) break;  // a later cycle's
          if (at > 0) {
            const auto on = static_cast<jack_nframes_t>(at * static_cast<std::int64_t>(frames) / cycleLength);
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

  static void Shutdown(void* arg) { static_cast<JackDevice*>(arg)->lost_ = true; }
  static int Xrun(void* arg) {
    static_cast<JackDevice*>(arg)->missedCycles_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::size_t capacity_ = 0;
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> missedCycles_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // The process thread's own: bytes of the message going out in pieces still
  // to go, and the clocks' offset.
  std::size_t pieceLeft_ = 0;
  std::int64_t clockOffset_ = 0;
  bool clocksKnown_ = false;
};

class JackBackend final : public MidiOutBackend {
 public:
  std::vector<std::string> DeviceNames() override {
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
