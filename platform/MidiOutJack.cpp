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
// waits for the server; the process callback puts every waiting message at the
// start of the cycle. When the server goes away the device counts as lost and
// every further send answers MMSYSERR_NODRIVER. Messages sent before the
// connection has reached the server's graph wait for it.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/MidiOutSystem.h"

namespace platform {
namespace {

constexpr const char* kClientName = "Lacquer Bench";
constexpr std::size_t kRingBytes = 1 << 16;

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
    client_ = OpenClient(ClientName());
    if (!client_) return MMSYSERR_NODRIVER;
    // The port may have gone since the list was taken.
    if (!jack_port_by_name(client_, target.c_str())) return MMSYSERR_BADDEVICEID;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port_) return MMSYSERR_ALLOCATED;
    jack_set_process_callback(client_, &JackDevice::Process, this);
    jack_on_shutdown(client_, &JackDevice::Shutdown, this);
    if (jack_activate(client_) != 0) return MMSYSERR_ALLOCATED;
    if (jack_connect(client_, jack_port_name(port_), target.c_str()) != 0) return MMSYSERR_ALLOCATED;
    return MMSYSERR_NOERROR;
  }

  MMRESULT SendShort(std::span<const std::uint8_t> bytes) override { return Write(bytes); }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes) override { return Write(bytes); }

 private:
  using Size = std::uint32_t;

  MMRESULT Write(std::span<const std::uint8_t> bytes) {
    if (lost_.load(std::memory_order_relaxed)) return MMSYSERR_NODRIVER;
    const auto size = static_cast<Size>(bytes.size());
    if (jack_ringbuffer_write_space(ring_) < sizeof size + size) return MIDIERR_NOTREADY;
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes.data()), size);
    return MMSYSERR_NOERROR;
  }

  // The server's process thread: the waiting messages, whole, at the cycle's
  // first frame; what does not fit waits for the next cycle.
  static int Process(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<JackDevice*>(arg);
    void* buffer = jack_port_get_buffer(self.port_, frames);
    jack_midi_clear_buffer(buffer);
    // Until the connection made at open is in the server's graph, what is
    // sent waits: nothing would arrive.
    if (jack_port_connected(self.port_) == 0) return 0;
    bool written = false;
    Size size = 0;
    while (jack_ringbuffer_read_space(self.ring_) >= sizeof size) {
      jack_ringbuffer_peek(self.ring_, reinterpret_cast<char*>(&size), sizeof size);
      if (jack_ringbuffer_read_space(self.ring_) < sizeof size + size) break;
      jack_midi_data_t* slot = jack_midi_event_reserve(buffer, 0, size);
      if (!slot) {
        if (written) break;  // the cycle is full
        // Larger than a whole cycle can carry: it can never go out.
        jack_ringbuffer_read_advance(self.ring_, sizeof size + size);
        continue;
      }
      jack_ringbuffer_read_advance(self.ring_, sizeof size);
      jack_ringbuffer_read(self.ring_, reinterpret_cast<char*>(slot), size);
      written = true;
    }
    return 0;
  }

  static void Shutdown(void* arg) { static_cast<JackDevice*>(arg)->lost_ = true; }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::atomic<bool> lost_{false};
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
