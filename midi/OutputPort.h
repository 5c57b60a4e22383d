#pragma once
// The output ports: the only way from the program to the instrument. Every
// sender holds a logical port (TMidiOutputPort); logical ports naming the same
// device share one opened device (TPhysicalOutputPort) with its caches. A
// logical port switches off exactly the notes it switched on.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EventData.h"
#include "platform/MidiOut.h"

namespace midi {

using engine::TEventData;

class EMidiOutputPort : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The value a controller has on a fresh or reset channel.
extern const std::array<int, 128> ControllerDefaults;

class TMidiOutputPort;

// One opened output device, shared by the logical ports that name it. Owned
// by PortList; made and destroyed by the logical ports.
class TPhysicalOutputPort {
 public:
  ~TPhysicalOutputPort();  // resets and closes the device
  TPhysicalOutputPort(const TPhysicalOutputPort&) = delete;
  TPhysicalOutputPort& operator=(const TPhysicalOutputPort&) = delete;

  platform::HMIDIOUT Handle() const { return Handle_; }
  int PortNo() const { return PortNo_; }
  // The logical ports using the device (nullptr for a free slot).
  std::vector<TMidiOutputPort*> UserList() const;

  // The caches: last bank and program per channel, last value per controller.
  std::uint8_t CurrentBank(int channel) const;
  std::uint8_t CurrentPatch(int channel) const;
  int Controller(int channel, int controller) const;

  // Every controller of every channel back to ControllerDefaults; sends nothing.
  void ResetControllers();
  // The device has gone away (its system says so, or answered a send with
  // MMSYSERR_NODRIVER): nothing sent to it arrives any more.
  bool Lost() const;
  // Why, in words ("the MIDI server stopped"); empty while it is not lost.
  std::string LostReason() const;
  // The reason, the first time it is asked for after the loss; then empty,
  // so that each loss is told once whoever notices it.
  std::string TakeLossToTell();
  // Notes a send's result.
  void SendResult(platform::MMRESULT result) {
    if (result == platform::MMSYSERR_NODRIVER) lost_.store(true, std::memory_order_relaxed);
  }
  // Sends a program change only when `patch` differs from the channel's cached
  // program; the bank is never sent. Not silenced and not entered in the ring.
  void PatchChange(int bank, int patch, int channel);
  // What the device could not deliver since it was opened.
  platform::MidiOutTrouble Trouble() const { return platform::midiOutGetTrouble(Handle_); }

 private:
  friend class TMidiOutputPort;
  friend void MidiOutCallback(platform::HMIDIOUT, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t);
  friend void CloseAllPhysicalPorts();
  TPhysicalOutputPort(int pID, int portNo);

  static TPhysicalOutputPort* Create(int pID, TMidiOutputPort& user);
  void AddUser(TMidiOutputPort& user);
  void RemoveUser(TMidiOutputPort& user);
  // Sends a channel message (unless `send` is false) and updates the caches,
  // as one step under the device's lock.
  void ChannelMessage(const TEventData& e, bool send, platform::MidiDue due);

  platform::HMIDIOUT Handle_ = 0;
  int PortID_ = 0;
  int PortNo_ = 0;
  std::string Name_;
  std::vector<TMidiOutputPort*> UserList_;  // guarded by the port list's lock

  std::atomic<bool> lost_{false};
  std::atomic<bool> toldLongFailure_{false};   // a long message it could not take was reported
  mutable std::atomic<bool> toldLoss_{false};  // its loss was told (again untold once it answers)
  mutable std::mutex mutex_;                   // the caches and the send path
  std::array<std::uint8_t, 16> CurrentBank_{};
  std::array<std::uint8_t, 16> CurrentPatch_{};
  std::array<std::array<int, 128>, 16> ControllerArray_{};
};

// OutEvent carries the part hooks: while FPlay_first is set nothing is sent
// (the notes are still counted and the caches still follow); otherwise the
// part's key shift moves note numbers, a muted part's note-ons are dropped,
// note-on velocities pass through the part's velocity processing, and every
// channel message handled goes into the ring of live events.
//
// Threads: OutEvent runs on the player's timer thread (track ports) and on the
// user-interface thread (the main window's port) at once. A logical port is
// used by one thread at a time; the shared device's caches and send path are
// guarded by the device's lock. Ports are made active and inactive on the
// user-interface thread only.
class TMidiOutputPort {
 public:
  TMidiOutputPort() = default;
  virtual ~TMidiOutputPort();  // makes the port inactive first
  TMidiOutputPort(const TMidiOutputPort&) = delete;
  TMidiOutputPort& operator=(const TMidiOutputPort&) = delete;

  // The device callback's notification for this port; does nothing here. It is
  // called with the port list locked: it must not make ports (in)active.
  virtual void midiOutCallback(unsigned uMsg, std::uintptr_t dw1, std::uintptr_t dw2);

  int PortId() const { return fPortID; }
  // An active port moves to the new device.
  void SetPortId(int value);
  bool Active() const { return fPhysicalPort != nullptr; }
  // Opens or shares the device (EMidiOutputPort "Unable to open port" when the
  // system refuses it; a device that has gone away is not shared but opened
  // anew), or switches off the counted notes, resets the
  // controller cache and lets go of the device (the last user closes it).
  void SetActive(bool value);
  // The device handle, 0 while inactive.
  platform::HMIDIOUT Handle() const;
  TPhysicalOutputPort* PhysicalPort() const { return fPhysicalPort; }
  // The port's device has gone away (see TPhysicalOutputPort::Lost).
  bool DeviceLost() const { return fPhysicalPort && fPhysicalPort->Lost(); }
  // See TPhysicalOutputPort::TakeLossToTell; empty while inactive.
  std::string TakeLossToTell() { return fPhysicalPort ? fPhysicalPort->TakeLossToTell() : std::string{}; }

  // Sends one message: a channel message, or a System Exclusive message (F0)
  // whose bytes after F0 are `sysex`. Other statuses are ignored. The caller's
  // event is not changed. `due` is when the message is due (the player's
  // events), kSendNow for at once.
  void OutEvent(const TEventData& event, std::span<const std::uint8_t> sysex = {},
                platform::MidiDue due = platform::kSendNow);
  // Sends a complete System Exclusive message as one long message. A failure
  // is shown as "ERRORE: <code> <name>" and sending goes on; a message the
  // device could not take is told in words, once per device; a device that has
  // gone away is only marked lost (the program says so its own way).
  void PutLong(std::span<const std::uint8_t> message, platform::MidiDue due = platform::kSendNow);
  void PutLong(const std::uint8_t* TheSysex, std::size_t msgLength) {
    PutLong(std::span(TheSysex, msgLength));
  }
  // Switches off every counted note (as counted, with no second key shift) and
  // resets a held sustain. Never silenced by FPlay_first.
  void AllNotesOff();
  void ResetControllers();
  void PatchChange(int bank, int patch, int channel);
  // A note-on (velocity 0 ends the note) through OutEvent.
  void NoteOn(int channel, int note, int velocity);

  // Note-ons counted and not yet matched by a note-off.
  int NoteCount(int channel, int note) const;

 private:
  friend class TPhysicalOutputPort;
  friend void CloseAllPhysicalPorts();
  void HandleChannelMessage(TEventData e, bool applyShift, bool neverSilent,
                            platform::MidiDue due = platform::kSendNow);
  void ForgetNotes();
  void ForgetHeldNotes();

  int fPortID = 0;
  TPhysicalOutputPort* fPhysicalPort = nullptr;
  int userNo = -1;
  std::array<std::array<int, 128>, 16> NoteArray{};
  // Per channel and note number as received: the note numbers its pending
  // note-ons were counted as, latest last, so that each note-off matches one
  // of them whatever the key shift is now (kDroppedNote for a note-on that the
  // shift moved outside 0..127). When more note-ons of one number are pending
  // than it holds, the oldest is forgotten: its note-off then takes the
  // current shift, and the clean-up still switches it off.
  static constexpr std::uint8_t kDroppedNote = 0xFF;
  static constexpr std::size_t kHeldDepth = 8;
  struct HeldNotes {
    std::array<std::uint8_t, kHeldDepth> countedAs{};
    std::uint8_t depth = 0;
  };
  std::array<std::array<HeldNotes, 128>, 16> held_{};
  std::vector<std::uint8_t> longMessage_;  // a System Exclusive message being sent
};

// The device callback: finds the device at PortNo (low 16 bits of dwUser) in
// PortList and its user at userNo (high 16 bits), and hands it the call.
void MidiOutCallback(platform::HMIDIOUT handle, unsigned uMsg, std::uintptr_t dwUser, std::uintptr_t dw1,
                     std::uintptr_t dw2);

// What the user is told when the device has gone away for `reason`.
std::string LossMessage(const std::string& reason);

// Closes every device still open (at shut-down); ports still holding one
// become inactive.
void CloseAllPhysicalPorts();

// The list of opened devices: whether it exists (it is freed when its last
// device closes), its length (closed devices leave empty entries) and an entry.
bool PortListExists();
int PortListCount();
TPhysicalOutputPort* PortListEntry(int portNo);

}  // namespace midi
