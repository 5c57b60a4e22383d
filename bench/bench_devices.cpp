// The device list and the open of one device on a JACK server of our own
// (dummy backend) with one client holding N MIDI input ports ("in1".."inN"):
// BM_ListDevices/N and BM_OpenDevice/N, and as their peers what libjack needs
// for the same work (BM_LibjackListing/N, BM_LibjackOpen/N). Counters: ports,
// listed (must be N) and ordered (1 when listed in number order). Without a
// JACK server each run is skipped with a message.

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MidiOut.h"
#include "tests/jack/JackSession.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times the platform's MIDI-out calls next to the bare libjack calls, all against one Bench that
// owns the server and the ports client. Each benchmark starts with SetUp, which makes that Bench
// on first use and has it hold exactly the ports its argument asks for. Listings are timed as
// whole rounds of the loop, while the two opens time only the open itself and clean up off the
// clock. A failed set-up skips the run before its loop is reached.
constexpr const char* kPortsClient = "lb-bench-ports";

void Silent(const char*) {}

// The server, started once for all runs, and the client holding the ports.
class Bench {
 public:
  static Bench& Get() {
    static Bench b;
    return b;
  }
  bool ready() const { return server_ && server_->ready(); }

  // The ports client with exactly `n` input ports.
  bool Ports(int n) {
    // A benchmark function may be entered several times for one argument while the iteration count
    // is sought, and a matching count keeps the client as it is. Any other count closes it and
    // starts again from in1.
    if (n == count_) return true;
    if (client_) jack_client_close(client_);
    // Stays 0 until every port is registered and the client is active, so after a failure the next
    // call with a size from Sizes starts afresh instead of taking a half-made client for done.
    count_ = 0;
    jack_status_t status{};
    client_ = jack_client_open(kPortsClient, JackNoStartServer, &status);
    if (!client_) return false;
    for (int i = 1; i <= n; ++i)
      if (!jack_port_register(client_, ("in" + std::to_string(i)).c_str(), JACK_DEFAULT_MIDI_TYPE,
                              JackPortIsInput, 0))
        return false;
    if (jack_activate(client_) != 0) return false;
    count_ = n;
    return true;
  }

  ~Bench() {
    if (client_) jack_client_close(client_);
    // Members are destroyed only after this body, so the server is ended by hand here: after the
    // client has left it and before its folder is removed.
    server_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

 private:
  Bench() {
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
    fs::create_directories(folder_);
    server_ = std::make_unique<jacktest::JackServer>(folder_, 256, true);
  }

  fs::path folder_ = fs::temp_directory_path() / ("lb-bench-devices-" + std::to_string(::getpid()));
  std::unique_ptr<jacktest::JackServer> server_;
  jack_client_t* client_ = nullptr;
  int count_ = -1;
};

std::string PortName(int i) {
  return std::string(kPortsClient) + ":in" + std::to_string(i);
}

bool SetUp(benchmark::State& state) {
  Bench& b = Bench::Get();
  if (!b.ready()) {
    state.SkipWithError("no JACK server could be started (jackd missing or refused); skipped");
    return false;
  }
  if (!b.Ports(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the benchmark's ports could not be made; skipped");
    return false;
  }
  state.counters["ports"] = static_cast<double>(state.range(0));
  return true;
}

std::vector<std::string> List() {
  std::vector<std::string> names;
  const unsigned count = platform::midiOutGetNumDevs();
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) == platform::MMSYSERR_NOERROR) names.push_back(caps.szPname);
  }
  return names;
}

void BM_ListDevices(benchmark::State& state) {
  if (!SetUp(state)) return;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (auto _ : state) {
    names = List();
    benchmark::DoNotOptimize(names.data());
  }
  // The benchmark's ports, in the order listed.
  std::vector<std::string> ours;
  for (const auto& name : names)
    if (name.rfind(std::string("JACK: ") + kPortsClient + ":", 0) == 0) ours.push_back(name);
  // The size is checked first, which keeps the index below in range. A list sorted as plain text
  // would fail for 32 ports, with in10 ahead of in2.
  bool ordered = static_cast<int>(ours.size()) == n;
  for (int i = 0; ordered && i < n; ++i)
    ordered = ours[static_cast<std::size_t>(i)] == "JACK: " + PortName(i + 1);
  state.counters["listed"] = static_cast<double>(ours.size());
  state.counters["ordered"] = ordered ? 1 : 0;
}

void BM_OpenDevice(benchmark::State& state) {
  if (!SetUp(state)) return;
  const int n = static_cast<int>(state.range(0));
  const auto names = List();
  // One past the last index stands for not found; the loop looks for the highest-numbered port,
  // such as in64 for 64.
  unsigned device = static_cast<unsigned>(names.size());
  for (unsigned d = 0; d < names.size(); ++d)
    if (names[d] == "JACK: " + PortName(n)) device = d;
  if (device == names.size()) {
    state.SkipWithError("the benchmark's port is not listed");
    return;
  }
  for (auto _ : state) {
    platform::HMIDIOUT h = 0;
    const auto start = Clock::now();
    const platform::MMRESULT r = platform::midiOutOpen(h, device);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (r != platform::MMSYSERR_NOERROR) {
      state.SkipWithError("the device did not open");
      break;
    }
    platform::midiOutClose(h);
  }
}

void BM_LibjackListing(benchmark::State& state) {
  if (!SetUp(state)) return;
  for (auto _ : state) {
    jack_status_t status{};
    jack_client_t* c = jack_client_open("lb-bench-peer", JackNoStartServer, &status);
    if (!c) {
      state.SkipWithError("no client");
      break;
    }
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    benchmark::DoNotOptimize(ports);
    // jack_get_ports returns null when nothing matches, and otherwise an array the caller must
    // give back with jack_free.
    if (ports) jack_free(ports);
    jack_client_close(c);
  }
}

void BM_LibjackOpen(benchmark::State& state) {
  if (!SetUp(state)) return;
  const std::string target = PortName(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto start = Clock::now();
    jack_status_t status{};
    jack_client_t* c = jack_client_open("lb-bench-peer", JackNoStartServer, &status);
    jack_port_t* port =
        c ? jack_port_register(c, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0) : nullptr;
    // The order is libjack's: a client must be active before its port can be connected. The first
    // step to fail ends the chain, and a null port keeps c from being used when no client was
    // opened.
    const bool ok =
        port && jack_activate(c) == 0 && jack_connect(c, jack_port_name(port), target.c_str()) == 0;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Done before ok is looked at, so a failed round leaves no client on the server.
    if (c) {
      jack_deactivate(c);
      jack_client_close(c);
    }
    if (!ok) {
      state.SkipWithError("libjack's open failed");
      break;
    }
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int n : {1, 8, 32, 64}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ListDevices)->Apply(Sizes);
BENCHMARK(BM_LibjackListing)->Apply(Sizes);
BENCHMARK(BM_OpenDevice)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_LibjackOpen)->Apply(Sizes)->UseManualTime();

}  // namespace
