#pragma once
// Two components of the MIDI set that no window places: TMidiInput, the take
// bookkeeping of a MIDI input recorder with an echo output port (the program
// opens no input device, so no input port is ever open here), and
// TInstrument, an instrument's bank-change method with its 9-byte stored
// record. No Qt here. User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/MidiData.h"
#include "midi/MidiPosition.h"
#include "midi/OutputPort.h"

namespace midi {

// Starts an empty take track: end of track, port prefix `port` and the track
// name `name`, all at tick 0 (the end of track stays last).
void InitRecordTrack(TMidiTrackStream& track, const std::string& name, std::uint8_t port = 0);

class TMidiInput {
 public:
  static constexpr int kMaxPorts = 8;
  static constexpr int kNoEchoPort = -2;        // device number of "no echo port"
  static constexpr int kNoOverride = -1;        // ChannelOverride: none
  static constexpr int kRecordEvents = 100000;  // the most events one take holds

  TMidiInput();
  // Closes the ports, stops recording and frees the takes.
  ~TMidiInput();
  TMidiInput(const TMidiInput&) = delete;
  TMidiInput& operator=(const TMidiInput&) = delete;

  // The echo port's device number, kNoEchoPort without one.
  int EchoPort() const;
  // Another device number lets go of the current echo port; any number but
  // kNoEchoPort then opens a new port on that device. When the device cannot
  // be opened (EMidiOutputPort passes on) there is no echo port afterwards.
  void SetEchoPort(int device);
  TMidiOutputPort* EchoOutputPort() const { return fMidiEchoPort.get(); }

  // The channel (0..15) every echoed and recorded event is moved to, or
  // kNoOverride. A change switches off the notes the echo port holds. Values
  // outside -1..15 are ignored.
  int ChannelOverride() const { return fChannelOverride; }
  void SetChannelOverride(int channel);

  // Input port `index` (0..kMaxPorts-1) is open. None ever is in this program.
  bool PortOpen(int index) const;
  // Closes input port `index` when it is open; other indexes are ignored.
  void ClosePort(int index);

  bool Recording() const { return fRecording; }
  // True: a position object on `song` (which may be null) and a new take
  // track named by CalcTakeName, noting the echo port; the recorded count
  // starts at 0. False: the position object goes and the take joins the
  // takes. Setting the state it already has does nothing.
  void SetRecording(bool value, TMidiData* song);

  int TakeCount() const { return static_cast<int>(fTakes.size()); }
  // The take at `index`, nullptr outside 0..TakeCount-1.
  TMidiTrackStream* Take(int index) const;
  // The echo port's device number when take `index` was started (kNoEchoPort
  // outside 0..TakeCount-1).
  int TakeEchoPort(int index) const;

  // "Take " and one more than the highest n among the takes named "Take n"
  // (n a decimal number); "Take 1" without such takes.
  std::string CalcTakeName() const;

  // While recording: the take being recorded, its position object and the
  // count of recorded events.
  TMidiTrackStream* RecordBuffer() const { return fRecordBuffer.get(); }
  const TMidiPosition* SyncPosition() const { return fSyncPosition.get(); }
  int RecordEventNo() const { return fRecordEventNo; }

 private:
  struct TakeEntry {
    std::unique_ptr<TMidiTrackStream> track;
    int echoPort = kNoEchoPort;
  };

  std::vector<TakeEntry> fTakes;
  std::unique_ptr<TMidiPosition> fSyncPosition;
  std::array<bool, kMaxPorts> fPortArray{};  // input port open
  std::unique_ptr<TMidiOutputPort> fMidiEchoPort;
  bool fRecording = false;
  std::unique_ptr<TMidiTrackStream> fRecordBuffer;
  int fRecordEchoPort = kNoEchoPort;
  int fRecordEventNo = 0;
  int fChannelOverride = kNoOverride;
};

// ---- the instrument's bank-change method

enum TBankChangeType : std::uint8_t { bcNone, bcControl, bcProgramChange };

// 9 bytes as stored: the type, then in the same place either the controller
// that carries the bank (bcControl) or 8 program numbers indexed by bank
// (bcProgramChange).
struct TBankChangeRec {
  static constexpr std::size_t kSize = 9;

  TBankChangeType bcType = bcNone;
  std::array<std::uint8_t, 8> data{};

  std::uint8_t control() const { return data[0]; }
  void SetControl(std::uint8_t c) { data[0] = c; }
  const std::array<std::uint8_t, 8>& programOffsets() const { return data; }
  std::array<std::uint8_t, 8>& programOffsets() { return data; }

  friend bool operator==(const TBankChangeRec&, const TBankChangeRec&) = default;
};

// A stored record that cannot be taken: too short or too long, or an unknown
// bank-change type.
class EBankChangeRec : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TInstrument {
 public:
  // The name of the raw-data property the record is stored under.
  static constexpr const char* kBankChangeRecProperty = "BankChangeRec";

  const std::string& InstrumentName() const { return fInstrumentName; }
  void SetInstrumentName(std::string name) { fInstrumentName = std::move(name); }

  const TBankChangeRec& BankChangeRec() const { return fBankChangeRec; }
  void SetBankChangeRec(const TBankChangeRec& rec) { fBankChangeRec = rec; }

  // The stored form: exactly its 9 bytes.
  std::array<std::uint8_t, TBankChangeRec::kSize> WriteBankChangeRec() const;
  // Takes a stored record. Anything but 9 bytes with a known type raises
  // EBankChangeRec and leaves the record as it was.
  void ReadBankChangeRec(std::span<const std::uint8_t> bytes);

 private:
  std::string fInstrumentName;
  TBankChangeRec fBankChangeRec;
};

}  // namespace midi
