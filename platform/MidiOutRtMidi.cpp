// The machine's real MIDI output ports, through the ALSA sequencer (RtMidi).
// RtMidi reports problems by exceptions or on the terminal; here every report
// goes to a silent error callback or is caught, and shows as a result code.

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/MidiOutSystem.h"

namespace platform {
namespace {

constexpr const char* kClientName = "Lacquer Bench";
// A listing needs a sequencer client of its own for a moment; it never takes
// the program's name, which belongs to the clients that send.
constexpr const char* kListingClientName = "lb-device-list";

// Without a sequencer device that this user may open there is no MIDI
// service; asking the sound library would only print complaints on the
// terminal (it reports a failed open there before any error callback is set).
bool SequencerPresent() {
  return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

void SilentError(RtMidiError::Type /*type*/, const std::string& /*text*/, void* userData) {
  if (userData) *static_cast<bool*>(userData) = true;
}

// The port names, in RtMidi's order.
std::vector<std::string> ListPorts(RtMidiOut& out) {
  std::vector<std::string> ports;
  const unsigned n = out.getPortCount();
  for (unsigned i = 0; i < n; ++i) ports.push_back(out.getPortName(i));
  return ports;
}

class RtMidiDevice final : public MidiOutDevice {
 public:
  explicit RtMidiDevice(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {
    out_->setErrorCallback(&SilentError, &failed_);
  }
  ~RtMidiDevice() override {
    try {
      out_->closePort();
    } catch (...) {
    }
  }

  // The sequencer's queue is not used: every message goes out at once.
  MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue) override { return Send(bytes); }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue) override { return Send(bytes); }
  MMRESULT Prepare() override { return MMSYSERR_NOERROR; }
  // The sequencer reports neither missed cycles nor drops, nor why a port went.
  MidiOutTrouble Trouble() const override { return {}; }
  std::string LostReason() const override { return {}; }

 private:
  MMRESULT Send(std::span<const std::uint8_t> bytes) {
    failed_ = false;
    try {
      out_->sendMessage(bytes.data(), bytes.size());
    } catch (...) {
      return MMSYSERR_ERROR;
    }
    return failed_ ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
  }

  std::unique_ptr<RtMidiOut> out_;
  bool failed_ = false;  // set by the error callback; guarded by the layer's device lock
};

class RtMidiBackend final : public MidiOutBackend {
 public:
  std::vector<std::string> DeviceNames() override {
    std::vector<std::string> names;
    if (!SequencerPresent()) return names;
    try {
      RtMidiOut probe(RtMidi::LINUX_ALSA, kListingClientName);
      bool failed = false;
      probe.setErrorCallback(&SilentError, &failed);
      for (std::string& name : ListPorts(probe))
        if (!name.empty()) names.push_back(std::move(name));
    } catch (...) {
      names.clear();
    }
    std::stable_sort(names.begin(), names.end(), NaturalLess);
    return names;
  }

  MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) override {
    if (!SequencerPresent()) return MMSYSERR_NODRIVER;
    try {
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
      bool failed = false;
      out->setErrorCallback(&SilentError, &failed);
      // RtMidi opens by its own number: the port of this name in the new
      // client's view, found without a listing client of its own.
      const auto ports = ListPorts(*out);
      const auto found = std::find(ports.begin(), ports.end(), name);
      if (name.empty() || found == ports.end()) return MMSYSERR_BADDEVICEID;
      out->openPort(static_cast<unsigned>(found - ports.begin()), kClientName);
      if (failed || !out->isPortOpen()) return MMSYSERR_ALLOCATED;
      device = std::make_unique<RtMidiDevice>(std::move(out));
      return MMSYSERR_NOERROR;
    } catch (...) {
      return MMSYSERR_NODRIVER;
    }
  }
};

}  // namespace

std::shared_ptr<MidiOutBackend> MakeAlsaBackend() {
  return std::make_shared<RtMidiBackend>();
}

}  // namespace platform
