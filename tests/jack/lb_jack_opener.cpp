// Another program on the machine that opens and closes a JACK device through
// the program's device layer over and over, as a second copy of the program
// would: lb_jack_opener <port> [log]. It lists the devices once, then opens
// the device of "<port>" and closes it again until it is stopped; the log
// gets one line per failed open, and at the first failed open and the 200th
// what the device layer's client and the threads of the process were doing
// then. The server is the default one of its environment.

#include <jack/jack.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/JackClient.h"
#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"

namespace {
std::atomic<bool> stopped{false};
void Stop(int) {
  stopped = true;
}

// The state of the program's client and the process's threads (name, state
// and where each waits in the kernel), for the log of a failed open.
void TellState() {
  namespace jack = platform::jack;
  if (const auto client = jack::LastingClient::Get().Open()) {
    std::printf("client: ended %d, stalled %d, server thread stuck %d, cycles %llu", client->ended(),
                client->Stalled(), jack::ServerThread::Get().Stuck(),
                static_cast<unsigned long long>(client->Cycles()));
    if (client->handle() && !client->ended())
      std::printf(", server's last cycle at frame %u, now frame %u", jack_last_frame_time(client->handle()),
                  jack_frame_time(client->handle()));
    std::printf("\n");
  } else {
    std::printf("client: none (server thread stuck %d)\n", jack::ServerThread::Get().Stuck());
  }
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::string name, state, wchan;
    std::getline(std::ifstream(task.path() / "comm"), name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("State:", 0) == 0) state = line.substr(7);
    std::getline(std::ifstream(task.path() / "wchan"), wchan);
    std::printf("thread %s %s: %s, %s\n", task.path().filename().c_str(), name.c_str(), state.c_str(),
                wchan.c_str());
  }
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
      if (failures == 1 || failures == 200) TellState();
      std::fflush(stdout);
      continue;
    }
    platform::midiOutClose(h);
  }
  std::printf("%ld opens, %ld failed\n", opens, failures);
  return 0;
}
