#include "shell/devices/OutputDevices.h"

#include <algorithm>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"

namespace shell {

using namespace engine;

OutputDevices::OutputDevices(midi::TTrackOutputs& trackOutputs, midi::TMidiPlayer& player,
                             midi::TMidiOutputPort& port)
    : TrackOutputs1(trackOutputs), MidiPlayer1(player), MidiOutputPort1(port) {}

bool OutputDevices::ListDevices() {
  cmbInput_.clear();
  const unsigned count = platform::midiOutGetNumDevs();
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) != platform::MMSYSERR_NOERROR) {
      platform::MessageBox("Error. Midi Device not found.");
      return false;
    }
    cmbInput_.push_back(caps.szPname);
  }
  return true;
}

void OutputDevices::FormCreate_Procedure() {
  cmbInputIndex_ = -1;
  if (!ListDevices()) {
    Listed();
    return;
  }
  if (!cmbInput_.empty()) {
    cmbInputIndex_ = 0;
    MidiOpen(-1);
  }
  Listed();
}

void OutputDevices::RefreshDevices() {
  if (cmbInput_.empty()) {
    FormCreate_Procedure();
    return;
  }
  const std::vector<std::string> before = cmbInput_;
  const bool complete = ListDevices();
  // A number of the list before: the same device's number now; a device no
  // longer listed (or a number the list did not hold) keeps its number.
  auto renumber = [&](int number) {
    if (number < 0 || number >= static_cast<int>(before.size())) return number;
    const auto found =
        std::find(cmbInput_.begin(), cmbInput_.end(), before[static_cast<std::size_t>(number)]);
    return found == cmbInput_.end() ? number : static_cast<int>(found - cmbInput_.begin());
  };
  cmbInputIndex_ = complete ? renumber(cmbInputIndex_) : -1;
  MIDI_OUT_PORT = renumber(MIDI_OUT_PORT);
  TrackOutputs1.SetDefaultOutputPort(renumber(TrackOutputs1.DefaultOutputPort()));
  // Open track outputs stay on their device, which they hold by itself.
  try {
    MidiOutputPort1.SetPortId(renumber(MidiOutputPort1.PortId()));
  } catch (const midi::EMidiOutputPort&) {
    // The live port is closed now; the next send opens it and says so.
  }
  Listed();
}

bool OutputDevices::MidiOpen(int index) {
  if (index == -1) {
    if (cmbInputIndex_ < 0) return false;
    index = cmbInputIndex_;
  }
  // A stored number from another set of devices would leave every part
  // silent: the device in use stays.
  if (index < 0 || index >= static_cast<int>(cmbInput_.size())) return false;
  TrackOutputs1.SetDefaultOutputPort(index);
  MidiOutputPort1.SetPortId(index);
  return true;
}

bool OutputDevices::MidiClose() {
  // The track outputs may not go while the player's timer sends through them.
  if (MidiPlayer1.State() != midi::stStopped) {
    platform::MessageBox("Midi port not be changed in play mode.");
    return false;
  }
  if (TrackOutputs1.Active()) TrackOutputs1.SetActive(false);
  return true;
}

bool OutputDevices::Change_Midi_port() {
  if (!MidiClose()) return false;
  MidiOpen(-1);
  // The live port opens the chosen device now, anew when its device went
  // away (it may be back); when it cannot, the next send says so.
  TellLoss();
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
  try {
    MidiOutputPort1.SetActive(true);
    CatchUp();
  } catch (const midi::EMidiOutputPort&) {
  }
  return true;
}

bool OutputDevices::PortReady() {
  // No device at start-up: one may have come since (a MIDI server started).
  if (cmbInput_.empty()) FormCreate_Procedure();
  if (cmbInput_.empty()) {
    platform::MessageBox("Error. Midi Device not found.");
    return false;
  }
  // A device that has gone away is told once, let go of and opened anew.
  TellLoss();
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
  if (TrackOutputs1.DeviceLost()) TrackOutputs1.SetActive(false);
  try {
    MidiOutputPort1.SetActive(true);
  } catch (const midi::EMidiOutputPort& e) {
    platform::MessageBox(e.what());
    return false;
  }
  CatchUp();
  return true;
}

bool OutputDevices::TellLoss() {
  if (MidiOutputPort1.DeviceLost() || TrackOutputs1.DeviceLost()) editors::LiveSender().DeviceWasLost();
  std::string why = TrackOutputs1.TakeLossToTell();
  if (why.empty()) why = MidiOutputPort1.TakeLossToTell();
  if (why.empty()) return false;
  platform::MessageBox(midi::LossMessage(why));
  return true;
}

void OutputDevices::CatchUp() {
  editors::LiveSender().CatchUp();
}

bool OutputDevices::CatchUpWhenBack() {
  editors::TLiveSender& sender = editors::LiveSender();
  if (!sender.SetUpOwed()) return true;
  // Asked of the device layer, which answers at once whatever the server does.
  const auto answers = [](const midi::TMidiOutputPort* port) {
    return port && port->Active() && platform::midiOutLostReason(port->Handle()).empty();
  };
  bool back = answers(&MidiOutputPort1);
  for (int i = 0; !back && i < TrackOutputs1.NoTracks(); ++i)
    if (const midi::TTrackOutput* output = TrackOutputs1.TrackOutput(i)) back = answers(output->Port());
  if (!back) return false;
  // As an opening after a loss: the device that was lost is let go of and
  // the live port opened anew; the instrument is reset before the set-up.
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
  try {
    MidiOutputPort1.SetActive(true);
  } catch (const midi::EMidiOutputPort&) {
    return false;
  }
  platform::midiOutReset(MidiOutputPort1.Handle());
  CatchUp();
  return !sender.SetUpOwed();
}

void OutputDevices::OutputLost() {
  editors::LiveSender().DeviceWasLost();  // the song stopped short of what it was to send
  if (!TrackOutputs1.Active()) return;    // this loss has been told
  // A device that does not say why (or was not seen lost) in the old words.
  if (!TellLoss() && !TrackOutputs1.DeviceLost()) platform::MessageBox("Error. Midi Device not found.");
  // The next Play or live edit opens the device again.
  TrackOutputs1.SetActive(false);
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
}

}  // namespace shell
