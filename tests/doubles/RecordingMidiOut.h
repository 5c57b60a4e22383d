#pragma once
// Test double of the MIDI output devices: fake devices with names, a log of
// the exact bytes sent with a monotonic time stamp, injectable failures. It
// installs itself as the device backend on construction and puts the previous
// backend back on destruction. Thread-safe.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MidiOut.h"

namespace platform {

class RecordingMidiOut {
 public:
  using Clock = std::chrono::steady_clock;
  struct Sent {
    unsigned device = 0;  // device number
    std::vector<std::uint8_t> bytes;
    bool isLong = false;
    Clock::time_point time;
    MidiDue due = kSendNow;
  };

  explicit RecordingMidiOut(std::vector<std::string> deviceNames = {"Recording Out 1", "Recording Out 2"});
  ~RecordingMidiOut();
  RecordingMidiOut(const RecordingMidiOut&) = delete;
  RecordingMidiOut& operator=(const RecordingMidiOut&) = delete;

  std::vector<Sent> sent() const;
  // The bytes of every message, in order.
  std::vector<std::vector<std::uint8_t>> messages() const;
  // Messages sent so far (also those not kept).
  std::size_t count() const;
  void clear();

  // With false only count() grows: no message is stored (a null sink for
  // benchmarks and allocation checks).
  void SetKeepMessages(bool keep);

  // Injected failures; MMSYSERR_NOERROR removes them.
  void RefuseOpen(unsigned device, MMRESULT code = MMSYSERR_ALLOCATED);
  void FailPrepare(MMRESULT code);
  void FailLongMsg(MMRESULT code);
  // Trouble that every device reports from now on, on top of what it reported.
  void AddTrouble(const MidiOutTrouble& more);
  // Every device `device` open now is lost for good, as when its server goes
  // away: its sends go nowhere and answer MMSYSERR_NODRIVER, and it says why.
  void LoseOpenDevices(unsigned device);
  // The devices `device` still open that were lost answer again, as when
  // their server runs again: they send, and give no reason.
  void BringBackOpenDevices(unsigned device);

  // How often device `device` has been opened, and whether it is open now.
  int opens(unsigned device) const;
  int openNow(unsigned device) const;
  // How often the devices have been listed.
  int listings() const;
  // The devices from the next listing on (devices that come and go); the
  // numbers in the log and in the calls above are places in this list.
  void SetDeviceNames(std::vector<std::string> names);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<MidiOutBackend> previous_;
};

}  // namespace platform
