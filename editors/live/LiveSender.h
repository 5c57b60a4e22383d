#pragma once
// The live parameter sender: the one way an edited set-up value reaches the
// instrument while the user works. The mixers, editors, song open and
// transport bar hand it their messages; it opens the main port when closed,
// sends, records during a take and lights the meter. No exception leaves an
// operation. User-interface thread only.

#include <cstdint>
#include <span>
#include <string_view>

#include "editors/live/Registry.h"
#include "engine/EventData.h"
#include "engine/ParamMap.h"
#include "midi/OutputPort.h"

namespace editors {

// The output port the live edits go out through: the main window's.
struct LivePort {
  static constexpr const char* kServiceName = "live port";
  midi::TMidiOutputPort& port;
};

// What the sender reads of the transport bar.
class ITransportState {
 public:
  static constexpr const char* kServiceName = "transport state";
  virtual ~ITransportState() = default;
  // The Rec button is down: live edits are recorded.
  virtual bool RecDown() const = 0;
  // The song-position bar (bars from 0): 0 while the song stands in its first bar.
  virtual int SongPosition() const = 0;
};

// The take recorder.
class ITakeRecorder {
 public:
  static constexpr const char* kServiceName = "take recorder";
  virtual ~ITakeRecorder() = default;
  // Records one sent message at the song's absolute tick.
  virtual void Add_Element(int Global_time, const engine::TEventData& Event) = 0;
};

// The output meter on the transport bar and the main window's meter timer;
// provided only while the transport bar exists.
class IOutputMeter {
 public:
  static constexpr const char* kServiceName = "output meter";
  virtual ~IOutputMeter() = default;
  // Switches the meter timer on (when it is off).
  virtual void EnableMeterTimer() = 0;
  virtual void SetOutMeter(int position) = 0;
};

// The whole set-up the windows show, which the instrument is to hold: sent
// again when the instrument may have missed messages (its device was lost).
// Provided by the program; without it nothing is sent again.
class IShownSetUp {
 public:
  static constexpr const char* kServiceName = "shown set-up";
  virtual ~IShownSetUp() = default;
  // Sends the whole set-up through the live sender.
  virtual void SendShownSetUp() = 0;
  // The set-up has just become owed: the program may watch for the device
  // to come back by itself.
  virtual void SetUpOwed() = 0;
};

// The operations:
//
//   OUT_DATA_MIDI (Part, ControlCh, Value)  one control change on the part's channel
//   OUT_DATA_MIDI_PC (Part, ProgramCh)      one program change
//   OUT_DATA_MIDI_SYS (sMIDI)               one System Exclusive message, F0 .. F7
//   Invia_DatiMIDI_Parte (Part)             the part's basic set-up, six messages
//
// Each operation does nothing while the echo guard Update_event_from_midifile
// is raised. Otherwise it opens the main output port when it is closed, sends,
// records the message with its song position while the transport's Rec button
// is down, switches on the meter timer and lights the output meter.
//
// No exception leaves an operation: when the port cannot be opened, "Unable to
// open port" is shown once (until a later send opens the port again), nothing
// is sent or recorded, and the caller goes on. A device that has gone away
// (the MIDI server stopped, the receiving port went away) is told once in
// words that say why, before or with the first message it could not take;
// the next operation opens it anew.
//
// A message that did not reach the instrument (its device lost, or not
// opened) is not lost: from then on the instrument owes the whole set-up the
// windows show (IShownSetUp), and the first operation that finds the port
// open again sends it before its own message, after the reset that the
// reopened device sends.
//
// The operations need no window: they reach the port, the transport state
// and, while Rec is down, the take recorder through the registry (each must be
// provided), and light the meter when there is one. User-interface thread only.
class TLiveSender : private Uses<LivePort, ITransportState, ITakeRecorder> {
 public:
  static constexpr int kMeterLit = 7;

  void OUT_DATA_MIDI(int Part, std::uint8_t ControlCh, std::uint8_t Value);
  void OUT_DATA_MIDI_PC(int Part, std::uint8_t ProgramCh);
  void OUT_DATA_MIDI_SYS(std::span<const std::uint8_t> sMIDI);
  void OUT_DATA_MIDI_SYS(const engine::SysExMessage& sMIDI) { OUT_DATA_MIDI_SYS(sMIDI.Bytes()); }
  void Invia_DatiMIDI_Parte(int Part);

  // The instrument may have missed messages (its device was seen lost): the
  // whole set-up is owed until it has been sent.
  void DeviceWasLost();
  bool SetUpOwed() const { return setUpOwed_; }
  // A new main window: nothing is owed to the instrument yet.
  void ForgetOwedSetUp() { setUpOwed_ = false; }
  // With the set-up owed and the port open on a device that answers, sends
  // it now (nothing else); whether it went out.
  bool CatchUp();

 private:
  // Opens the port when needed; false (after the one report) when it cannot.
  bool PortReady();
  // Tells the port's lost device once; whether it told.
  bool TellLoss();
  void SendChannelMessage(const engine::ChannelMessage& message);
  void Record(const engine::TEventData& event);
  void LightMeter();

  bool openFailureShown_ = false;
  bool setUpOwed_ = false;
  bool catchingUp_ = false;  // the owed set-up is being sent: not recorded
};

// The sender every window uses.
TLiveSender& LiveSender();

inline void OUT_DATA_MIDI(int Part, std::uint8_t ControlCh, std::uint8_t Value) {
  LiveSender().OUT_DATA_MIDI(Part, ControlCh, Value);
}
inline void OUT_DATA_MIDI_PC(int Part, std::uint8_t ProgramCh) {
  LiveSender().OUT_DATA_MIDI_PC(Part, ProgramCh);
}
inline void OUT_DATA_MIDI_SYS(std::span<const std::uint8_t> sMIDI) {
  LiveSender().OUT_DATA_MIDI_SYS(sMIDI);
}
inline void OUT_DATA_MIDI_SYS(const engine::SysExMessage& sMIDI) {
  LiveSender().OUT_DATA_MIDI_SYS(sMIDI);
}
inline void Invia_DatiMIDI_Parte(int Part) {
  LiveSender().Invia_DatiMIDI_Parte(Part);
}

}  // namespace editors
