#pragma once
// The output devices: the list of their names as the port set-up dialog shows
// it, the entry selected there, and the device the track outputs and the live
// port send to. The list is made at start-up and again when the dialog shows
// (devices come and go); a device keeps its choice across a new listing. Plain
// C++: the main window lends the player components, and the user is told
// through the platform's message boxes.

#include <functional>
#include <string>
#include <vector>

#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"

namespace shell {

class OutputDevices {
 public:
  // The player components outlive the list.
  OutputDevices(midi::TTrackOutputs& trackOutputs, midi::TMidiPlayer& player, midi::TMidiOutputPort& port);

  // Called after each listing (the port set-up dialog shows the list anew).
  void SetListedHook(std::function<void()> listed) { listed_ = std::move(listed); }

  // Lists the output devices and takes the first as the output device.
  void FormCreate_Procedure();
  // Lists the output devices anew. The device in use, the selected entry and
  // the stored choice keep their devices at their new places in the list;
  // one that has gone keeps its number. With no device listed before, as
  // FormCreate_Procedure.
  void RefreshDevices();
  // The output device: -1 takes the selected entry of the device list. A
  // number the list does not hold (a stored choice after the devices were
  // renumbered) keeps the device in use and answers false.
  bool MidiOpen(int index);
  // The track outputs let go of their device; refused (with a message, false)
  // while the player runs, fast forward and pause included.
  bool MidiClose();
  // MidiClose, then the selected entry becomes the output device, which the
  // live port opens (anew when it had gone away); false and nothing changed
  // when MidiClose refused.
  bool Change_Midi_port();
  // The names of the output devices, in device order, and the selected entry
  // (-1: none).
  const std::vector<std::string>& DeviceNames() const { return cmbInput_; }
  int SelectedDevice() const { return cmbInputIndex_; }
  void SetSelectedDevice(int index) { cmbInputIndex_ = index; }
  // Before Play or Rec: the device list is made again when it was empty, and
  // the live port is opened (anew when its device had gone away; the track
  // outputs' lost device is let go of). False when there is no device
  // ("Error. Midi Device not found.") or it cannot be opened, each said once.
  bool PortReady();
  // The output device went away while the song played: "Error. Midi Device
  // not found: <why>." (once per loss; without the reason when the device
  // gives none), and the ports let go of it, so that the next Play opens it
  // again.
  void OutputLost();
  // A device seen lost owes the instrument the whole set-up the windows show
  // (the live sender's; every opening of the device above sends it). While
  // it is owed, the device may come back by itself: when the live port or a
  // track output holds a device that answers again, the live port opens it
  // anew when it had been lost (the reset) and the set-up goes out. Never
  // waits for a device that does not answer. True when nothing is owed any
  // more.
  bool CatchUpWhenBack();

 private:
  // One listing into cmbInput_; false (with the message) when a device's name
  // could not be read: the devices listed so far stay.
  bool ListDevices();
  // A lost device of the track outputs or the live port, told once; whether
  // it was told now.
  bool TellLoss();
  // The live port is open again: what the instrument missed goes out.
  static void CatchUp();
  void Listed() const {
    if (listed_) listed_();
  }

  midi::TTrackOutputs& TrackOutputs1;
  midi::TMidiPlayer& MidiPlayer1;
  midi::TMidiOutputPort& MidiOutputPort1;
  std::function<void()> listed_;
  std::vector<std::string> cmbInput_;
  int cmbInputIndex_ = -1;
};

}  // namespace shell
