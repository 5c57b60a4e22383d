// A program on the machine that plays through a JACK device of the program's
// device layer whatever the server does: lb_jack_sender <port> <channel>.
// It lists the devices, opens the device of "<port>" and sends a note on
// <channel> (0-15) every millisecond; when a send answers that the device is
// lost, it closes it, lists again and opens again until the device is back.
// Every call of the device layer is timed: one that takes longer than its
// bound prints "slow <call> <ms>". It prints "open" at each open that
// succeeds, "open failed <code> (listed yes|no)" when opens start failing
// another way, and "lost <code>" when a send says the device is lost. SIGTERM
// ends it with whether the device was open, the notes sent since, and
// "calls <n> slow <m>", status 0.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/MidiOut.h"

namespace {

using Clock = std::chrono::steady_clock;
// The longest a call of the device layer may take: a request to the server
// (4 s) after a close's delivery (at most 4 s), with room for a busy machine.
constexpr auto kCallBound = std::chrono::seconds(12);

std::atomic<bool> stopped{false};
void Stop(int) {
  stopped = true;
}

long calls = 0, slow = 0;
unsigned listed = 0;
long sentSinceOpen = 0;
platform::MMRESULT lastFailure = 0;

template <class F>
auto Timed(const char* name, F&& call) {
  const auto start = Clock::now();
  auto result = call();
  const auto took = Clock::now() - start;
  ++calls;
  if (took > kCallBound) {
    ++slow;
    std::printf("slow %s %lld\n", name,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    std::fflush(stdout);
  }
  return result;
}

// The number of the device named `wanted`, or the count when it is not listed.
unsigned Find(const std::string& wanted) {
  const unsigned count = Timed("midiOutGetNumDevs", [] { return platform::midiOutGetNumDevs(); });
  listed = count;
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) == platform::MMSYSERR_NOERROR && caps.szPname == wanted)
      return d;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lb_jack_sender <port> <channel>\n");
    return 2;
  }
  ::signal(SIGTERM, &Stop);
  ::signal(SIGINT, &Stop);
  const std::string wanted = std::string("JACK: ") + argv[1];
  const auto channel = static_cast<std::uint32_t>(std::atoi(argv[2]) & 0x0F);
  platform::HMIDIOUT h = 0;
  std::uint32_t note = 0;
  while (!stopped) {
    if (h == 0) {
      const unsigned device = Find(wanted);
      const platform::MMRESULT opened =
          Timed("midiOutOpen", [&] { return platform::midiOutOpen(h, device); });
      if (opened != platform::MMSYSERR_NOERROR) {
        if (opened != lastFailure)
          std::printf("open failed %u (listed %s)\n", opened, device < listed ? "yes" : "no");
        lastFailure = opened;
        std::fflush(stdout);
        h = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      std::printf("open\n");
      lastFailure = 0;
      sentSinceOpen = 0;
      std::fflush(stdout);
    }
    note = (note + 1) % 128;
    const std::uint32_t on = 0x90 | channel | note << 8 | 100u << 16;
    const platform::MMRESULT r = Timed("midiOutShortMsg", [&] { return platform::midiOutShortMsg(h, on); });
    Timed("midiOutShortMsg", [&] { return platform::midiOutShortMsg(h, on & 0xFFFF); });
    if (r != platform::MMSYSERR_NOERROR) {
      std::printf("lost %u\n", r);
      Timed("midiOutReset", [&] { return platform::midiOutReset(h); });
      Timed("midiOutClose", [&] { return platform::midiOutClose(h); });
      h = 0;
      continue;
    }
    ++sentSinceOpen;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("%s, %ld sent since\n", h != 0 ? "open" : "closed", sentSinceOpen);
  if (h != 0) Timed("midiOutClose", [&] { return platform::midiOutClose(h); });
  std::printf("calls %ld slow %ld\n", calls, slow);
  return 0;
}
