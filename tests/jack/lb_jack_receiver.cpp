// A MIDI receiver on a JACK server: a client with one MIDI input port, "in",
// that writes every message it receives to a file, one line each: the time of
// its frame (µs of the monotonic clock, the same clock as std::steady_clock:
// the cycle's first frame as the server reckons it, plus the message's frame
// within the cycle) and the bytes in hexadecimal. A message the input port
// could not take counts as one line "lost <n>" at the end.
//
//   lb_jack_receiver <client name> <output file> [activate after ms [crowded]]
//
// With a delay, the port is registered (and listed) that long before the
// client becomes active: a receiver that is starting. "crowded": a second
// client of the receiver becomes active just before it, so that the server
// is busy with that activation (which waits for the next cycle) while the
// receiver's own and other requests queue up behind it.
// The server is the default one (JACK_DEFAULT_SERVER). The output file is
// made once the port is ready to receive. SIGTERM or SIGINT ends the
// receiver after everything received is written; so does the server's end.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
std::atomic<bool> serverGone{false};

struct Receiver {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  jack_ringbuffer_t* ring = nullptr;
};

struct Header {
  std::uint64_t time;
  std::uint32_t size;
};

// µs of the monotonic clock. The server's own clock (jack_get_time) is not
// that clock: it may run on the raw hardware clock, which drifts away from the
// monotonic one by many milliseconds over a day, so that arrival times could
// not be set against the sender's times.
std::uint64_t MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::atomic<std::uint64_t> lost{0};

int Process(jack_nframes_t frames, void* arg) {
  auto& r = *static_cast<Receiver*>(arg);
  // The cycle's first frame and its length on the server's clock, set against
  // the monotonic clock read between two readings of the server's.
  const jack_time_t before = jack_get_time();
  const std::uint64_t mono = MonotonicUs();
  const jack_time_t after = jack_get_time();
  jack_nframes_t cycleFrame = 0;
  jack_time_t cycleUs = 0, nextUs = 0;
  float periodUs = 0;
  std::int64_t start = static_cast<std::int64_t>(mono);
  std::int64_t length = 0;
  if (jack_get_cycle_times(r.client, &cycleFrame, &cycleUs, &nextUs, &periodUs) == 0 && nextUs > cycleUs) {
    start = static_cast<std::int64_t>(mono) -
            (static_cast<std::int64_t>((before + after) / 2) - static_cast<std::int64_t>(cycleUs));
    length = static_cast<std::int64_t>(nextUs - cycleUs);
  }
  void* buffer = jack_port_get_buffer(r.port, frames);
  lost += jack_midi_get_lost_event_count(buffer);
  const jack_nframes_t n = jack_midi_get_event_count(buffer);
  for (jack_nframes_t i = 0; i < n; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    Header h{static_cast<std::uint64_t>(start + (frames ? length * event.time / frames : 0)), 0};
    h.size = static_cast<std::uint32_t>(event.size);
    if (jack_ringbuffer_write_space(r.ring) < sizeof h + event.size) {
      ++lost;
      continue;
    }
    jack_ringbuffer_write(r.ring, reinterpret_cast<const char*>(&h), sizeof h);
    jack_ringbuffer_write(r.ring, reinterpret_cast<const char*>(event.buffer), event.size);
  }
  return 0;
}

void Shutdown(void*) {
  serverGone = true;
}

void OnSignal(int) {
  stopRequested = 1;
}

// Writes what the ring holds; false when it was empty.
bool Drain(Receiver& r, std::FILE* out) {
  bool any = false;
  std::vector<unsigned char> bytes;
  Header h{};
  while (jack_ringbuffer_read_space(r.ring) >= sizeof h) {
    jack_ringbuffer_peek(r.ring, reinterpret_cast<char*>(&h), sizeof h);
    if (jack_ringbuffer_read_space(r.ring) < sizeof h + h.size) break;
    jack_ringbuffer_read_advance(r.ring, sizeof h);
    bytes.resize(h.size);
    jack_ringbuffer_read(r.ring, reinterpret_cast<char*>(bytes.data()), h.size);
    std::fprintf(out, "%llu", static_cast<unsigned long long>(h.time));
    for (const unsigned char b : bytes) std::fprintf(out, " %02X", b);
    std::fputc('\n', out);
    any = true;
  }
  if (any) std::fflush(out);
  return any;
}

}  // namespace

int main(int argc, char** argv) {
  const bool crowded = argc == 5 && std::string(argv[4]) == "crowded";
  if (argc != 3 && argc != 4 && !crowded) {
    std::fprintf(stderr, "usage: %s <client name> <output file> [activate after ms [crowded]]\n", argv[0]);
    return 2;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  Receiver r;
  r.ring = jack_ringbuffer_create(1 << 22);
  jack_status_t status{};
  r.client =
      jack_client_open(argv[1], static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  if (!r.client) {
    std::fprintf(stderr, "no JACK server (status %#x)\n", static_cast<unsigned>(status));
    return 1;
  }
  r.port = jack_port_register(r.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(r.client, &Process, &r);
  jack_on_shutdown(r.client, &Shutdown, nullptr);
  jack_client_t* crowd = nullptr;
  if (crowded)
    crowd = jack_client_open((std::string(argv[1]) + "-crowd").c_str(),
                             static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  if (argc >= 4) std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[3])));
  std::thread busy;
  if (crowd) {
    busy = std::thread([crowd] { jack_activate(crowd); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const bool active = r.port && jack_activate(r.client) == 0;
  if (busy.joinable()) busy.join();
  if (!active) {
    std::fprintf(stderr, "cannot register or activate\n");
    return 1;
  }
  const std::string path = argv[2];
  const std::string partial = path + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "w");
  if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  while (!stopRequested && !serverGone) {
    if (!Drain(r, out)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!serverGone) jack_deactivate(r.client);
  Drain(r, out);
  if (lost > 0) std::fprintf(out, "lost %llu\n", static_cast<unsigned long long>(lost.load()));
  std::fclose(out);
  if (crowd) jack_client_close(crowd);
  jack_client_close(r.client);
  jack_ringbuffer_free(r.ring);
  return 0;
}
