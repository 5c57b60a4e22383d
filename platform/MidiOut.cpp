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
  std::map<HMIDIOUT, std::shared_ptr<OpenDevice>> open;
  HMIDIOUT nextHandle = 1;
};

// Never destroyed: devices may still be closed while the program's other
// static objects are destroyed at exit.
Layer& layer() {
  static Layer* const l = new Layer;
  return *l;
}

std::shared_ptr<MidiOutBackend> currentBackend() {
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  if (!l.backend) l.backend = MakeSystemBackend();
  return l.backend;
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

std::shared_ptr<MidiOutBackend> SetMidiOutBackend(std::shared_ptr<MidiOutBackend> backend) {
  Layer& l = layer();
  std::lock_guard lock(l.mutex);
  return std::exchange(l.backend, std::move(backend));
}

unsigned midiOutGetNumDevs() {
  return static_cast<unsigned>(currentBackend()->DeviceNames().size());
}

MMRESULT midiOutGetDevCaps(unsigned uDeviceID, MIDIOUTCAPS& caps) {
  const auto names = currentBackend()->DeviceNames();
  if (uDeviceID >= names.size()) return MMSYSERR_BADDEVICEID;
  caps.szPname = names[uDeviceID];
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT& handle, unsigned uDeviceID, MidiOutProc callback, std::uintptr_t dwInstance) {
  handle = 0;
  auto backend = currentBackend();
  if (uDeviceID >= backend->DeviceNames().size()) return MMSYSERR_BADDEVICEID;
  auto d = std::make_shared<OpenDevice>();
  if (const MMRESULT r = backend->Open(uDeviceID, d->device); r != MMSYSERR_NOERROR) return r;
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
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    const std::uint8_t sustainOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 64, 0};
    const std::uint8_t allNotesOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 123, 0};
    d->device->SendShort(sustainOff, kSendNow);
    d->device->SendShort(allNotesOff, kSendNow);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  std::shared_ptr<OpenDevice> d;
  {
    Layer& l = layer();
    std::lock_guard lock(l.mutex);
    const auto it = l.open.find(handle);
    if (it == l.open.end()) return MMSYSERR_INVALHANDLE;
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

namespace {
std::atomic<std::int64_t> senderSlackUs{0};
}

void midiOutSetSenderSlack(std::chrono::microseconds slack) {
  senderSlackUs.store(std::max<std::int64_t>(slack.count(), 0), std::memory_order_relaxed);
}

std::chrono::microseconds midiOutSenderSlack() {
  return std::chrono::microseconds(senderSlackUs.load(std::memory_order_relaxed));
}

}  // namespace platform
