#pragma once
// MIDI output devices: the classic multimedia calls (count and names, open,
// short and long messages with their prepare step, reset, close), with their
// meanings and result codes, over the machine's ALSA and JACK ports or a
// backend installed in their place. Every call is safe from any thread; sends
// on one device are serialised by its own lock. No call waits for a JACK
// server longer than 4 s (a close, after delivering, 8 s). The program's JACK
// client leaves its server when the program ends (after main returns).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using MMRESULT = unsigned;

// Result codes.
enum : MMRESULT {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_ALLOCATED = 4,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MMSYSERR_INVALPARAM = 11,
  MIDIERR_UNPREPARED = 64,
  MIDIERR_STILLPLAYING = 65,
  MIDIERR_NOTREADY = 67,
};

// Messages of the device callback: after open, before close, after a long
// message has been sent (dw1 is then the address of its MIDIHDR).
enum : unsigned { MOM_OPEN = 0x3C7, MOM_CLOSE = 0x3C8, MOM_DONE = 0x3C9 };

// An open device; 0 is no device. Handles are never reused within a run.
using HMIDIOUT = std::uint32_t;

// The device callback, called on the thread that caused the notification and
// with no lock of this layer held.
using MidiOutProc = void (*)(HMIDIOUT handle, unsigned uMsg, std::uintptr_t dwInstance, std::uintptr_t dw1,
                             std::uintptr_t dw2);

struct MIDIOUTCAPS {
  std::string szPname;  // the device's name
};

// When a message is due: microseconds of the monotonic clock
// (std::chrono::steady_clock, the clock of the player's timer), or kSendNow.
// A device that can place messages in time (JACK) puts each out at its due
// time plus a constant latency: its own cycle plus the sender's slack, the
// longest a sender hands a timed message over after its due time
// (midiOutSetSenderSlack). A message with no due time goes out as soon as it
// can, after those sent before it. The other devices send every message at
// once.
using MidiDue = std::int64_t;
inline constexpr MidiDue kSendNow = std::numeric_limits<MidiDue>::min();

// What a device could not deliver since it was opened.
struct MidiOutTrouble {
  // Cycles of the MIDI server that a client missed (its messages of that
  // cycle may never have reached the receiver): the server's doing.
  std::uint64_t missedCycles = 0;
  // Messages the device could not take (its queue was full): the program's.
  std::uint64_t dropped = 0;
};

// Flags of a long-message header.
enum : std::uint32_t { MHDR_DONE = 0x1, MHDR_PREPARED = 0x2 };

// One long message: the bytes are sent as they stand, whole.
struct MIDIHDR {
  const std::uint8_t* lpData = nullptr;
  std::uint32_t dwBufferLength = 0;
  std::uintptr_t dwUser = 0;
  std::uint32_t dwFlags = 0;
};

// Lists the devices anew; their count. The real ports come ALSA first, then
// JACK, each group in the order a person reads names ("in2" before "in10"),
// each name starting with "ALSA: " or "JACK: ". A device number is the place
// of a device in the last list taken, and midiOutGetDevCaps and midiOutOpen
// look the number up there (before the first count they list themselves), so
// a device that has come or gone since does not move the others. A device
// whose system has gone away answers MMSYSERR_NODRIVER to every send.
unsigned midiOutGetNumDevs();
// The name of device uDeviceID; MMSYSERR_BADDEVICEID outside 0..count-1.
MMRESULT midiOutGetDevCaps(unsigned uDeviceID, MIDIOUTCAPS& caps);
// Opens device uDeviceID by its name; on success `handle` is the new handle,
// else 0. A JACK port whose client is starting (listed, not yet active) is
// waited for within the bound: MIDIERR_NOTREADY when it is not active by then.
MMRESULT midiOutOpen(HMIDIOUT& handle, unsigned uDeviceID, MidiOutProc callback = nullptr,
                     std::uintptr_t dwInstance = 0);
// A packed short message: status in bits 0-7, first data byte in bits 8-15,
// second in bits 16-23. It goes out with the length its status calls for (two
// bytes for program change and channel pressure). A status below 80h, a System
// Exclusive status or a data byte above 7Fh gives MMSYSERR_INVALPARAM.
MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t dwMsg, MidiDue due = kSendNow);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR& header);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR& header);
// MIDIERR_UNPREPARED when the header has not been prepared. A message longer
// than one cycle of the device can carry goes out in pieces that follow one
// another: the first starts with F0, the last ends with F7, those between are
// data bytes only (the way JACK MIDI receivers join them). MIDIERR_NOTREADY:
// the device could not take the message (longer than its queue, or the queue
// stayed full).
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR& header, MidiDue due = kSendNow);
// Silences the device: sustain off and all notes off on every channel. The
// answer of the first of those sends that failed (MMSYSERR_NODRIVER for a
// lost device), else MMSYSERR_NOERROR.
MMRESULT midiOutReset(HMIDIOUT handle);
// Closes the device once what it was handed has gone out (a JACK device waits
// for that while its server runs cycles, at most 4 s).
MMRESULT midiOutClose(HMIDIOUT handle);
// What the device could not deliver since it was opened (zeros for a bad
// handle).
MidiOutTrouble midiOutGetTrouble(HMIDIOUT handle);

// Why the device is lost, in words ("the MIDI server stopped", "the MIDI
// server does not answer", "the port X went away"); empty while it is not,
// and for a bad handle. Never waits for a send. A JACK device lost with its
// server (stopped, killed, or running no cycle for longer than its bound:
// its own next cycle notices that) drops and counts what was queued, never
// delivering it late, and comes back by itself once a server of that name runs its cycles and
// answers again with the receiver there: the instrument gets the reset
// first, and from then on this answers empty again and sends go out. It
// stays lost at least a second, so that a caller asking once a second
// learns of every loss. A device whose receiver went away stays lost.
std::string midiOutLostReason(HMIDIOUT handle);

// The sender's slack, for the devices opened from now on and those open now.
void midiOutSetSenderSlack(std::chrono::microseconds slack);
std::chrono::microseconds midiOutSenderSlack();

// Bytes of a short message with this status (1..3), 0 for a status that has no
// short form (data bytes, F0, F7).
std::size_t ShortMessageLength(std::uint8_t status);

// ---- Backends ----

// One opened device of a backend. Calls are serialised by the layer.
class MidiOutDevice {
 public:
  virtual ~MidiOutDevice() = default;
  virtual MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue due) = 0;
  // Whether a long message can be prepared now (see midiOutPrepareHeader).
  virtual MMRESULT Prepare() = 0;
  virtual MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue due) = 0;
  virtual MidiOutTrouble Trouble() const = 0;
  // See midiOutLostReason; called without the layer's serialisation.
  virtual std::string LostReason() const = 0;
};

class MidiOutBackend {
 public:
  virtual ~MidiOutBackend() = default;
  // One listing: the names of the output devices, in the order they are shown.
  virtual std::vector<std::string> DeviceNames() = 0;
  // Opens the device of this name without listing; on success `device` holds
  // it. MMSYSERR_BADDEVICEID when no such device is there (any more).
  virtual MMRESULT Open(const std::string& name, std::unique_ptr<MidiOutDevice>& device) = 0;
};

// The machine's real output ports (ALSA sequencer, then JACK).
std::shared_ptr<MidiOutBackend> MakeSystemBackend();

// The order in which devices are listed: text order, except that a run of
// digits counts by its value ("in2" before "in10"; of equal values the one
// with fewer leading zeros first). A strict weak order.
bool NaturalLess(std::string_view a, std::string_view b);

// Installs a backend for the calls above (nullptr: the real ports) and returns
// the previous one. Devices already open stay on the backend they came from.
std::shared_ptr<MidiOutBackend> SetMidiOutBackend(std::shared_ptr<MidiOutBackend> backend);

}  // namespace platform
