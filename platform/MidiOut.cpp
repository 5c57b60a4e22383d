/*
 * Keeps a process-wide table from handles to open devices and passes calls on a handle to the
 * backend's device behind it. Opening turns a device number into a name through the kept listing,
 * and the backend opens that name. The layer's lock guards the backend, the listing and the table,
 * and is released before a device is called; each device's own lock serialises its sends.
 * Callbacks run with neither held.
 */
#include "platform/MidiOut.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

namespace platform {
namespace {

// One open device of the layer.
struct OpenDevice {
  std::mutex mutex;  // serialises everything sent to the device
  std::unique_ptr<MidiOutDevice> device;
  MidiOutProc callback = nullptr;
  std::uintptr_t instance = 0;
};

struct Layer {
  std::mutex mutex;
  std::shared_ptr<MidiOutBackend> backend;  // null until first used: the real ports
  // The devices as last listed from `backend`: device number = index.
  std::shared_ptr<const std::vector<std::string>> listed;
  // Shared, so that a call holding a device found here keeps it alive when another thread closes
  // the handle in the middle of a send.
  std::map<HMIDIOUT, std::shared_ptr<OpenDevice>> open;
  HMIDIOUT nextHandle = 1;
};

// Never destroyed: devices may still be closed while the program's other
// static objects are destroyed at exit.
Layer& layer() {
  static Layer* const l = new Layer;
  return *l;
}

std::shared_ptr<MidiOutBackend> CurrentBackend() {
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  if (!l.backend) l.backend = MakeSystemBackend();
  return l.backend;
}

// Lists the devices of the current backend and keeps the list.
std::shared_ptr<const std::vector<std::string>> TakeListing() {
  // The backend is asked for its names with no lock held, so a slow listing does not stop sends or
  // closes on other threads.
  auto backend = CurrentBackend();
  auto names = std::make_shared<const std::vector<std::string>>(backend->DeviceNames());
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  if (l.backend == backend) l.listed = names;  // not when the backend was replaced meanwhile
  return names;
}

// The list the device numbers refer to: the last one taken, or a new one.
std::shared_ptr<const std::vector<std::string>> listing() {
  {
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    if (l.backend && l.listed) return l.listed;
  }
  return TakeListing();
}

std::shared_ptr<OpenDevice> find(HMIDIOUT handle) {
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  const auto it = l.open.find(handle);
  return it == l.open.end() ? nullptr : it->second;
}

void notify(const OpenDevice& d, HMIDIOUT handle, unsigned msg, std::uintptr_t dw1 = 0) {
  if (d.callback) d.callback(handle, msg, d.instance, dw1, 0);
}

}  // namespace

std::size_t ShortMessageLength(std::uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xF0) {
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  }
  switch (status) {
    case 0xF0:
    case 0xF7:
      return 0;
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

// Walks both texts together, byte by byte, but takes a digit run on both sides as one number.
// "in2" against "in10" matches "in", then compares runs of one and two digits, so "in2" comes
// first.
bool NaturalLess(std::string_view a, std::string_view b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int zerosOrder = 0;  // of equal numbers, the one with fewer leading zeros first
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (!digit(a[i]) || !digit(b[j])) {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
      continue;
    }
    // Two runs of digits: compared by value, however long they are.
    std::size_t zi = i, zj = j;
    while (zi < a.size() && a[zi] == '0') ++zi;
    while (zj < b.size() && b[zj] == '0') ++zj;
    std::size_t ei = zi, ej = zj;
    while (ei < a.size() && digit(a[ei])) ++ei;
    while (ej < b.size() && digit(b[ej])) ++ej;
    // With leading zeros skipped, more digits mean a larger value, and runs of equal length
    // compare as text, so no number is built that could overflow.
    if (ei - zi != ej - zj) return ei - zi < ej - zj;
    if (const int c = a.substr(zi, ei - zi).compare(b.substr(zj, ej - zj)); c != 0) return c < 0;
    // Leading zeros only break a tie: "a01b" still comes before "a1c", because b and c differ
    // later. The first such difference is the one kept.
    if (zerosOrder == 0 && zi - i != zj - j) zerosOrder = zi - i < zj - j ? -1 : 1;
    i = ei;
    j = ej;
  }
  // At least one text is used up here, and the one with nothing left comes first: "in" before
  // "in2".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return zerosOrder < 0;
}

std::shared_ptr<MidiOutBackend> SetMidiOutBackend(std::shared_ptr<MidiOutBackend> backend) {
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  // Device numbers index the old backend's list, so the list is dropped with it and the next
  // lookup asks the new backend.
  l.listed.reset();
  return std::exchange(l.backend, std::move(backend));
}

unsigned midiOutGetNumDevs() {
  return static_cast<unsigned>(TakeListing()->size());
}

MMRESULT midiOutGetDevCaps(unsigned uDeviceID, MIDIOUTCAPS& caps) {
  const auto names = listing();
  if (uDeviceID >= names->size()) return MMSYSERR_BADDEVICEID;
  caps.szPname = (*names)[uDeviceID];
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT& handle, unsigned uDeviceID, MidiOutProc callback, std::uintptr_t dwInstance) {
  handle = 0;
  const auto names = listing();
  if (uDeviceID >= names->size()) return MMSYSERR_BADDEVICEID;
  auto backend = CurrentBackend();
  auto d = std::make_shared<OpenDevice>();
  if (const MMRESULT r = backend->Open((*names)[uDeviceID], d->device); r != MMSYSERR_NOERROR) return r;
  // A null device is refused here because the sends, the reset and the trouble query use d->device
  // unchecked.
  if (!d->device) return MMSYSERR_ERROR;
  d->callback = callback;
  d->instance = dwInstance;
  {
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    handle = l.nextHandle++;
    if (l.nextHandle == 0) l.nextHandle = 1;
    l.open.emplace(handle, d);
  }
  // Sent after the device is in the table and the lock is released, so the callback can already
  // use the handle.
  notify(*d, handle, MOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t dwMsg, MidiDue due) {
  const auto d = find(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(dwMsg & 0xFF),
                                 static_cast<std::uint8_t>((dwMsg >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((dwMsg >> 16) & 0xFF)};
  const std::size_t n = ShortMessageLength(bytes[0]);
  if (n == 0) return MMSYSERR_INVALPARAM;
  // Checks just the bytes that go out: for status C0 the length is 2, so whatever stands in bits
  // 16 to 23 is ignored.
  for (std::size_t i = 1; i < n; ++i)
    if (bytes[i] & 0x80) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(d->mutex);
  return d->device->SendShort(std::span(bytes, n), due);
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR& header) {
  const auto d = find(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (header.lpData == nullptr || header.dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(d->mutex);
  if (const MMRESULT r = d->device->Prepare(); r != MMSYSERR_NOERROR) return r;
  // Clears a done mark left by an earlier send, so a header used again does not look finished
  // before it is sent.
  header.dwFlags = (header.dwFlags | MHDR_PREPARED) & ~static_cast<std::uint32_t>(MHDR_DONE);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR& header) {
  if (!find(handle)) return MMSYSERR_INVALHANDLE;
  header.dwFlags &= ~static_cast<std::uint32_t>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR& header, MidiDue due) {
  const auto d = find(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!(header.dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header.lpData == nullptr || header.dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  MMRESULT r;
  {
    // The device lock ends with this block, before the MOM_DONE callback: the mutex is not
    // recursive, and a callback sending on the same device would deadlock.
    std::lock_guard lock(d->mutex);
    r = d->device->SendLong(std::span(header.lpData, header.dwBufferLength), due);
  }
  if (r == MMSYSERR_NOERROR) {
    header.dwFlags |= MHDR_DONE;
    notify(*d, handle, MOM_DONE, reinterpret_cast<std::uintptr_t>(&header));
  }
  return r;
}

MMRESULT midiOutReset(HMIDIOUT handle) {
  const auto d = find(handle);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lock(d->mutex);
  MMRESULT first = MMSYSERR_NOERROR;  // the first send that failed says why
  // Sends 32 messages, two for each channel, and goes on after a failure so that the remaining
  // channels are still tried.
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    const std::uint8_t sustainOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 64, 0};
    const std::uint8_t allNotesOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 123, 0};
    for (const auto& message :
         {std::span<const std::uint8_t>(sustainOff), std::span<const std::uint8_t>(allNotesOff)})
      if (const MMRESULT r = d->device->SendShort(message, kSendNow); first == MMSYSERR_NOERROR) first = r;
  }
  return first;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  std::shared_ptr<OpenDevice> d;
  {
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    const auto it = l.open.find(handle);
    if (it == l.open.end()) return MMSYSERR_INVALHANDLE;
    // The handle leaves the table before MOM_CLOSE, so the later of two racing closes gets
    // MMSYSERR_INVALHANDLE and the callback can no longer send on it.
    d = std::move(it->second);
    l.open.erase(it);
  }
  notify(*d, handle, MOM_CLOSE);
  return MMSYSERR_NOERROR;  // the device closes when the last sender lets go of it
}

MidiOutTrouble midiOutGetTrouble(HMIDIOUT handle) {
  const auto d = find(handle);
  if (!d) return {};
  std::lock_guard lock(d->mutex);
  return d->device->Trouble();
}

std::string midiOutLostReason(HMIDIOUT handle) {
  const auto d = find(handle);
  return d ? d->device->LostReason() : std::string{};
}

namespace {
std::atomic<std::int64_t> senderSlackUs{0};
}

// A negative slack is stored as 0. Relaxed order is enough, since the value stands alone and
// guards no other data here.
void midiOutSetSenderSlack(std::chrono::microseconds slack) {
  senderSlackUs.store(std::max<std::int64_t>(slack.count(), 0), std::memory_order_relaxed);
}

std::chrono::microseconds midiOutSenderSlack() {
  return std::chrono::microseconds(senderSlackUs.load(std::memory_order_relaxed));
}

}  // namespace platform
