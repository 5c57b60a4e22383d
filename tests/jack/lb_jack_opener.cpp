// Another program on the machine that opens and closes a JACK device through
// the program's device layer over and over, as a second copy of the program
// would: lb_jack_opener <port> [log]. It lists the devices once, then opens
// the device of "<port>" and closes it again until it is stopped; the log
// gets one line per failed open. The server is the default one of its
// environment.

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"

namespace {
std::atomic<bool> stopped{false};
void Stop(int) {
  stopped = true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lb_jack_opener <port>\n");
    return 2;
  }
  ::signal(SIGTERM, &Stop);
  ::signal(SIGINT, &Stop);
  const std::string wanted = std::string("JACK: ") + argv[1];
  const auto number = jacktest::DeviceNumber(wanted);
  if (!number) {
    std::fprintf(stderr, "no device %s\n", wanted.c_str());
    return 1;
  }
  const unsigned device = *number;
  long opens = 0, failures = 0;
  while (!stopped) {
    platform::HMIDIOUT h = 0;
    const platform::MMRESULT r = platform::midiOutOpen(h, device);
    ++opens;
    if (r != platform::MMSYSERR_NOERROR) {
      ++failures;
      std::printf("open %ld failed: %u\n", opens, r);
      std::fflush(stdout);
      continue;
    }
    platform::midiOutClose(h);
  }
  std::printf("%ld opens, %ld failed\n", opens, failures);
  return 0;
}
