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
//
// The parts: the server's request thread (JackServerThread), the lasting
// client (JackClient), a device's ring and cycle (JackDevice), the listing
// (JackListing, and the backend here), and what is done about libjack's own
// faults (JackWorkarounds).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/JackClient.h"
#include "platform/JackDevice.h"
#include "platform/MidiOutSystem.h"

namespace platform {
namespace {

class JackBackend final : public MidiOutBackend {
 public:
  // Through the program's client, opened for it if need be: a client closed
  // while the server tells it of others coming and going can leave libjack
  // locked for good, so none is opened for a listing alone.
  std::vector<std::string> DeviceNames() override {
    if (const auto client = jack::LastingClient::Get().Open()) return client->Ports();
    return {};
  }

  MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) override {
    auto opened = std::make_unique<jack::JackDevice>();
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
