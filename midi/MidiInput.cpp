/*
 * Keeps the state of a recording session: an optional echo output, per-port open flags, the track
 * being recorded and the list of finished takes. Starting a recording prepares a fresh track named
 * from the takes already held, and stopping moves that track into the list, so the next name
 * counts it. Separately, an instrument's bank change record is converted to and from a fixed-size
 * byte array.
 */
#include "midi/MidiInput.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace midi {

// The end of track goes in first because later insertions at tick 0 land before a final end of
// track. The result is port prefix, name, end of track. SetTrackName inserts a new record here,
// since a fresh track has no name record yet.
void InitRecordTrack(TMidiTrackStream& track, const std::string& name, std::uint8_t port) {
  track.InsertMetaEvent(0, 0x2F, {});
  const std::uint8_t prefix[] = {static_cast<std::uint8_t>(port & 0x7F)};
  track.InsertMetaEvent(0, 0x21, prefix);
  track.SetTrackName(name);
}

// ---------------------------------------------------------------- TMidiInput

TMidiInput::TMidiInput() = default;

TMidiInput::~TMidiInput() {
  for (int i = 0; i < kMaxPorts; ++i) ClosePort(i);
  // Stopping ignores the song argument, so null is fine here.
  if (fRecording) SetRecording(false, nullptr);
  // The takes, the echo port and the position object go with their owners.
}

int TMidiInput::EchoPort() const {
  return fMidiEchoPort ? fMidiEchoPort->PortId() : kNoEchoPort;
}

void TMidiInput::SetEchoPort(int device) {
  if (device == EchoPort()) return;
  // The old port goes before the new one is activated, so a failed switch does not fall back to
  // it.
  fMidiEchoPort.reset();  // the port lets go of its device as it goes
  if (device == kNoEchoPort) return;
  auto port = std::make_unique<TMidiOutputPort>();
  port->SetPortId(device);
  port->SetActive(true);  // may throw: then there is no echo port
  fMidiEchoPort = std::move(port);
}

void TMidiInput::SetChannelOverride(int channel) {
  if (channel < kNoOverride || channel > 15 || channel == fChannelOverride) return;
  fChannelOverride = channel;
  if (fMidiEchoPort) fMidiEchoPort->AllNotesOff();
}

bool TMidiInput::PortOpen(int index) const {
  return index >= 0 && index < kMaxPorts && fPortArray[static_cast<std::size_t>(index)];
}

void TMidiInput::ClosePort(int index) {
  if (!PortOpen(index)) return;
  fPortArray[static_cast<std::size_t>(index)] = false;
}

// Asking for the current state does nothing, even with a different song. The position and track
// are built in locals first, so an exception while preparing them leaves the members as they were.
void TMidiInput::SetRecording(bool value, TMidiData* song) {
  if (value == fRecording) return;
  if (value) {
    auto position = std::make_unique<TMidiPosition>();
    position->SetMidiData(song);
    auto track = std::make_unique<TMidiTrackStream>(kRecordEvents);
    InitRecordTrack(*track, CalcTakeName());
    fSyncPosition = std::move(position);
    fRecordBuffer = std::move(track);
    fRecordEchoPort = EchoPort();
    // Every open input port would be restarted here; none is ever open.
    fRecordEventNo = 0;
    fRecording = true;
  } else {
    fSyncPosition.reset();
    // The take keeps the echo port noted at the start, even if SetEchoPort changed it during the
    // recording.
    fTakes.push_back({std::move(fRecordBuffer), fRecordEchoPort});
    fRecordEchoPort = kNoEchoPort;
    fRecording = false;
  }
}

TMidiTrackStream* TMidiInput::Take(int index) const {
  return index >= 0 && index < TakeCount() ? fTakes[static_cast<std::size_t>(index)].track.get() : nullptr;
}

int TMidiInput::TakeEchoPort(int index) const {
  return index >= 0 && index < TakeCount() ? fTakes[static_cast<std::size_t>(index)].echoPort : kNoEchoPort;
}

// Gaps are not filled: with "Take 2" and "Take 7" the result is "Take 8". "Take 7b" is passed
// over, and with no numbered take the result is "Take 1".
std::string TMidiInput::CalcTakeName() const {
  constexpr std::string_view kPrefix = "Take ";
  int highest = 0;
  for (const TakeEntry& take : fTakes) {
    const std::string name = take.track->TrackName();
    // Requiring more than the prefix also guarantees that a first digit can be read below.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    if (*first < '0' || *first > '9') continue;  // digits only: no sign
    int n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    // A number that does not fit, or one after which no next number fits,
    // cannot be counted on: such a name is passed over.
    if (ec != std::errc() || end != last || n == std::numeric_limits<int>::max()) continue;
    if (n > highest) highest = n;
  }
  return std::string(kPrefix) + std::to_string(highest + 1);
}

// ---------------------------------------------------------------- TInstrument

std::array<std::uint8_t, TBankChangeRec::kSize> TInstrument::WriteBankChangeRec() const {
  // Byte 0 is the type and the data bytes follow in order, the layout ReadBankChangeRec expects.
  std::array<std::uint8_t, TBankChangeRec::kSize> out{};
  out[0] = static_cast<std::uint8_t>(fBankChangeRec.bcType);
  for (std::size_t i = 0; i < fBankChangeRec.data.size(); ++i) out[i + 1] = fBankChangeRec.data[i];
  return out;
}

void TInstrument::ReadBankChangeRec(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != TBankChangeRec::kSize) throw EBankChangeRec("Invalid bank change record size");
  if (bytes[0] > bcProgramChange) throw EBankChangeRec("Invalid bank change type");
  TBankChangeRec rec;
  // The record is filled in a local after both checks, so rejected input leaves the current one
  // untouched.
  rec.bcType = static_cast<TBankChangeType>(bytes[0]);
  for (std::size_t i = 0; i < rec.data.size(); ++i) rec.data[i] = bytes[i + 1];
  fBankChangeRec = rec;
}

}  // namespace midi
