#include "platform/JackDevice.h"

#include <jack/midiport.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace platform::jack {
namespace {

// Room for a System Exclusive message of a few MiB besides the short ones.
constexpr std::size_t kRingBytes = std::size_t{1} << 22;
// How long a long message waits for room in the ring while the server makes
// none before it is given up.
constexpr auto kLongMessagePatience = std::chrono::seconds(1);
// A closing device delivers its queue while the server takes from it, but no
// longer than this: the whole ring goes out in well under a second at any
// period, and a close must not hold the window for long.
constexpr auto kDeliverWithin = std::chrono::seconds(4);

// A ring that the process thread reads is locked in memory, so that the
// thread never waits for a page. When the system refuses (the locked-memory
// limit), the ring works unlocked and this is said once on the terminal.
void LockInMemory(jack_ringbuffer_t* ring) {
  if (::mlock(ring->buf, ring->size) == 0) return;
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    std::fprintf(stderr,
                 "%s: cannot lock the MIDI queue in memory (raise the locked-memory limit); "
                 "under memory pressure a message may be late\n",
                 kClientName);
}

}  // namespace

JackDevice::~JackDevice() {
  if (port_) {
    Deliver();
    client_->RemovePort(port_, this);
  }
  if (ring_) {
    ::munlock(ring_->buf, ring_->size);
    jack_ringbuffer_free(ring_);
  }
}

MMRESULT JackDevice::Open(const std::string& target) {
  target_ = target;
  ring_ = jack_ringbuffer_create(kRingBytes);
  if (!ring_) return MMSYSERR_NOMEM;
  LockInMemory(ring_);
  capacity_ = jack_ringbuffer_write_space(ring_);
  client_ = LastingClient::Get().Open();
  if (!client_) return MMSYSERR_NODRIVER;
  missedBefore_ = client_->missedCycles();
  return client_->AddPort(target, this, port_);
}

MidiOutTrouble JackDevice::Trouble() const {
  return {client_->missedCycles() - missedBefore_, dropped_.load(std::memory_order_relaxed)};
}
std::string JackDevice::LostReason() const {
  if (!client_ || !lost()) return {};
  std::lock_guard lock(reasonMutex_);
  if (!reason_.empty()) return reason_;
  return "the port " + target_ + " went away";
}

// The process thread: the device's part of the cycle.
void JackDevice::Serve(const Cycle& cycle) {
  void* buffer = jack_port_get_buffer(port_, cycle.frames);
  jack_midi_clear_buffer(buffer);
  // Until the connection made at open is in the server's graph, what is
  // sent waits: nothing would arrive. Once it has been there, or when the
  // receiving port is no longer there, the receiver is lost.
  if (jack_port_connected(port_) == 0) {
    if (!connected_ && jack_port_by_name(client_->handle(), target_.c_str())) return;
    portGone_ = true;  // or it went before the connection reached the graph
  }
  connected_ = true;
  if (portGone_.load() || lost_.load()) {
    DropQueued();
    return;
  }
  Fill(buffer, cycle);
}

// Lost for good once seen: the receiver went away, or the server stopped or
// did not answer (a server that answers again does not bring back what
// was queued meanwhile: the caller opens the device anew).
bool JackDevice::lost() const {
  if (lost_.load() || portGone_.load()) return true;
  if (!client_->gone()) return false;
  std::lock_guard lock(reasonMutex_);
  if (lost_.load()) return true;
  reason_ = client_->GoneReason();
  if (reason_.empty()) reason_ = "the MIDI server does not answer";  // it answered again meanwhile
  lost_ = true;
  return true;
}

// Waits while the process callback sends what the device was handed: as
// long as the server runs cycles, up to kDeliverWithin. What is left then
// goes with the ring. The cycle that took the last of it has ended once the
// device is out of the callback's set (RemovePort).
void JackDevice::Deliver() {
  const auto end = std::chrono::steady_clock::now() + kDeliverWithin;
  std::uint64_t cycles = client_->Cycles();
  auto moved = std::chrono::steady_clock::now();
  while (Queued() && !lost()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    if (const std::uint64_t c = client_->Cycles(); c != cycles) {
      cycles = c;
      moved = now;
    } else if (now - moved > kCycleWait) {
      return;  // the server runs no cycle
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The process thread: the ring emptied, each message counted as dropped.
void JackDevice::DropQueued() {
  std::uint64_t messages = 0;
  if (pieceLeft_.load() > 0) {
    jack_ringbuffer_read_advance(ring_, pieceLeft_.load());
    pieceLeft_.store(0);
    ++messages;
  }
  Header h;
  while (jack_ringbuffer_read_space(ring_) >= sizeof h) {
    jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&h), sizeof h);
    if (jack_ringbuffer_read_space(ring_) < sizeof h + h.size) break;  // its bytes are on their way
    jack_ringbuffer_read_advance(ring_, sizeof h + h.size);
    ++messages;
  }
  if (messages > 0) dropped_.fetch_add(messages, std::memory_order_relaxed);
}

MMRESULT JackDevice::Write(std::span<const std::uint8_t> bytes, MidiDue due, bool mayWait) {
  if (lost()) return MMSYSERR_NODRIVER;
  const std::size_t need = sizeof(Header) + bytes.size();
  if (jack_ringbuffer_write_space(ring_) < need && !(mayWait && WaitForRoom(need))) {
    if (lost()) return MMSYSERR_NODRIVER;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return MIDIERR_NOTREADY;
  }
  const Header h{due, static_cast<std::uint32_t>(bytes.size()), 0};
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&h), sizeof h);
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return MMSYSERR_NOERROR;
}

// A long message behind others: waits while the server takes from the ring;
// false when the ring can never hold it or the server stopped taking.
bool JackDevice::WaitForRoom(std::size_t need) {
  if (need > capacity_) return false;
  std::size_t free = jack_ringbuffer_write_space(ring_);
  auto progress = std::chrono::steady_clock::now();
  while (free < need) {
    if (lost()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t now = jack_ringbuffer_write_space(ring_);
    if (now > free) {
      progress = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - progress > kLongMessagePatience) {
      return false;
    }
    free = now;
  }
  return true;
}

// The cycle's messages, in ring order: each timed one on its frame, an
// untimed one on the first free frame; a timed message due beyond this
// cycle, and all behind it, wait for a later one. Nothing is reserved that
// the buffer cannot hold (a refused reservation counts as a lost event at
// the receiver).
void JackDevice::Fill(void* buffer, const Cycle& cycle) {
  const jack_nframes_t frames = cycle.frames;
  const std::size_t wholeCycle = jack_midi_max_event_size(buffer);
  jack_nframes_t frame = 0;  // the frame of the last message written
  std::size_t pieceLeft = pieceLeft_.load();
  for (;;) {
    if (pieceLeft == 0) {
      Header h;
      if (jack_ringbuffer_read_space(ring_) < sizeof h) break;
      jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&h), sizeof h);
      if (jack_ringbuffer_read_space(ring_) < sizeof h + h.size) break;  // its bytes are on their way
      if (h.due != kSendNow) {
        const std::int64_t at =
            h.due + cycle.clockOffset + cycle.latencyUs - static_cast<std::int64_t>(cycle.startUs);
        if (at >= cycle.lengthUs) break;  // a later cycle's
        if (at > 0) {
          const auto on =
              static_cast<jack_nframes_t>(at * static_cast<std::int64_t>(frames) / cycle.lengthUs);
          frame = std::max(frame, std::min(on, frames - 1));
        }
      }
      if (h.size <= jack_midi_max_event_size(buffer)) {
        if (jack_midi_data_t* slot = jack_midi_event_reserve(buffer, frame, h.size)) {
          jack_ringbuffer_read_advance(ring_, sizeof h);
          jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), h.size);
          continue;
        }
        break;
      }
      if (h.size <= wholeCycle && jack_midi_get_event_count(buffer) > 0)
        break;  // the cycle is full: the next one takes it whole
      // Longer than a cycle can carry: in pieces, from here on.
      jack_ringbuffer_read_advance(ring_, sizeof h);
      pieceLeft = h.size;
    }
    const std::size_t room = std::min(jack_midi_max_event_size(buffer), pieceLeft);
    jack_midi_data_t* slot = room > 0 ? jack_midi_event_reserve(buffer, frame, room) : nullptr;
    if (!slot) break;
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(slot), room);
    pieceLeft -= room;
    if (pieceLeft > 0) break;  // the cycle is full
  }
  pieceLeft_.store(pieceLeft);
}

}  // namespace platform::jack
