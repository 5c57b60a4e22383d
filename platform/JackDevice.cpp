#include "platform/JackDevice.h"

#include <jack/midiport.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <vector>

namespace platform::jack {
namespace {

// Room for a System Exclusive message of a few MiB besides the short ones.
constexpr std::size_t kRingBytes = std::size_t{1} << 22;
// How long a long message waits for room in the ring while the server makes
// none before it is given up.
constexpr auto kLongMessagePatience = std::chrono::seconds(1);
// A device lost with its server stays lost, and says so, at least this long
// before it is back: a caller that asks once in a while learns of the loss.
constexpr auto kToldWithin = std::chrono::seconds(1);
// How often a device whose server has gone looks for it again.
constexpr auto kComeBackEvery = std::chrono::milliseconds(200);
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

// A device whose client ended, brought back on the lasting client once its
// server runs again (see JackDevice::ClientEnded). One thread of its own
// looks every kComeBackEvery while there is such a device; it holds no lock
// while it waits on the server.
class ComeBack {
 public:
  static ComeBack& Get() {
    static auto* const instance = new ComeBack;  // outlives static objects, as its thread
    return *instance;
  }

  void Add(std::shared_ptr<JackDevice::Link> link) {
    std::lock_guard lock(mutex_);
    if (!thread_) {
      thread_ = true;
      std::thread([this] { Run(); }).detach();
    }
    links_.push_back(std::move(link));
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<JackDevice::Link>> links;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !links_.empty(); });
        wake_.wait_for(lock, kComeBackEvery);
        links = links_;
      }
      std::vector<std::shared_ptr<JackDevice::Link>> done;
      for (const auto& link : links)
        if (JackDevice::TryComeBack(*link)) done.push_back(link);
      std::lock_guard lock(mutex_);
      std::erase_if(links_,
                    [&](const auto& l) { return std::find(done.begin(), done.end(), l) != done.end(); });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<JackDevice::Link>> links_;
  bool thread_ = false;
};

}  // namespace

JackDevice::~JackDevice() {
  {
    // A coming back under way ends first (within its requests' bounds).
    std::unique_lock lock(link_->mutex);
    link_->idle.wait(lock, [&] { return !link_->busy; });
    link_->device = nullptr;
  }
  if (jack_port_t* port = port_.load()) {
    Deliver();
    // A device closed in a stall still owes its instrument the reset: the
    // port sends it with the server's next cycle, before it is disconnected.
    Client()->RemovePort(port, this, resetOwed_.load() && loss_.load() == kNoAnswer);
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
  auto client = LastingClient::Get().Open();
  if (!client) return MMSYSERR_NODRIVER;
  {
    std::lock_guard lock(clientMutex_);
    client_ = client;
    missedBefore_ = client->missedCycles();
  }
  return client->AddPort(target, this);
}

MidiOutTrouble JackDevice::Trouble() const {
  std::lock_guard lock(clientMutex_);
  return {missedEarlier_ + (client_->missedCycles() - missedBefore_),
          dropped_.load(std::memory_order_relaxed)};
}

std::string JackDevice::LostReason() const {
  if (!Client() || !lost()) return {};
  switch (loss_.load()) {
    case kStopped:
      return "the MIDI server stopped";
    case kNoAnswer:
      return "the MIDI server does not answer";
    case kPortGone:
      return "the port " + target_ + " went away";
    default:
      return {};  // back meanwhile
  }
}

void JackDevice::UsePort(jack_port_t* port) {
  port_.store(port);
  attachment_.fetch_add(1);
}

// The process thread: the device's part of the cycle.
void JackDevice::Serve(const Cycle& cycle) {
  jack_port_t* port = port_.load();
  void* buffer = jack_port_get_buffer(port, cycle.frames);
  jack_midi_clear_buffer(buffer);
  if (const std::uint64_t a = attachment_.load(); a != servedAttachment_) {
    servedAttachment_ = a;  // a new connection, not yet in the graph
    connected_ = false;
  }
  // Until the connection made at open is in the server's graph, what is
  // sent waits: nothing would arrive. Once it has been there, or when the
  // receiving port is no longer there, the receiver is lost.
  if (jack_port_connected(port) == 0) {
    if (!connected_ && jack_port_by_name(cycle.client, target_.c_str())) return;
    Lose(kPortGone);  // or it went before the connection reached the graph
    DropQueued();
    return;
  }
  connected_ = true;
  // A cycle after the server ran none for longer than the bound: what was
  // queued is stale.
  if (cycle.afterStall && loss_.load() == kNone) Lose(kNoAnswer);
  if (loss_.load() != kNone) {
    DropQueued();
    if (resetOwed_.exchange(false)) {
      WriteReset(buffer);
    } else if (cycle.clientUsable) {
      MayComeBack(cycle);
    }
    return;
  }
  Fill(buffer, cycle);
}

void WriteReset(void* buffer) {
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    const jack_midi_data_t sustainOff[3] = {static_cast<jack_midi_data_t>(0xB0 | ch), 64, 0};
    const jack_midi_data_t allNotesOff[3] = {static_cast<jack_midi_data_t>(0xB0 | ch), 123, 0};
    jack_midi_event_write(buffer, 0, sustainOff, sizeof sustainOff);
    jack_midi_event_write(buffer, 0, allNotesOff, sizeof allNotesOff);
  }
}

// The process thread, with the reset gone out: a device lost with its server
// is back once the server has run its cycles and answered its requests again,
// and the loss has been there to be told for kToldWithin.
void JackDevice::MayComeBack(const Cycle& cycle) {
  int loss = loss_.load();
  if (loss == kPortGone || loss == kNone) return;
  if (cycle.nowNs - lostAtNs_.load() < std::chrono::nanoseconds(kToldWithin).count()) return;
  if (ServerThread::Get().Stuck()) return;
  loss_.compare_exchange_strong(loss, kNone);
}

void JackDevice::Lose(Loss why, bool overrule) const {
  lostAtNs_.store(NowNs());
  resetOwed_.store(true);
  if (overrule) {
    loss_.store(why);
  } else {
    int none = kNone;
    loss_.compare_exchange_strong(none, why);
  }
}

std::shared_ptr<JackClient> JackDevice::Client() const {
  std::lock_guard lock(clientMutex_);
  return client_;
}

// Lost once seen, until the device is back (see MayComeBack): the receiver
// went away, or the server stopped or did not answer (what was queued
// meanwhile is dropped, never delivered late).
bool JackDevice::lost() const {
  if (loss_.load() != kNone) return true;
  const auto client = Client();
  if (!client->gone()) return false;
  Lose(client->ended() ? kStopped : kNoAnswer);
  return true;
}

void JackDevice::ClientEnded() {
  Lose(kStopped, true);
  DropQueued();
  if (!LastingClient::Get().exiting()) ComeBack::Get().Add(link_);
}

bool JackDevice::TryComeBack(Link& link) {
  {
    std::lock_guard lock(link.mutex);
    if (!link.device) return true;  // closed meanwhile
    link.busy = true;
  }
  bool done = false;
  if (!LastingClient::Get().exiting()) {
    if (const auto client = LastingClient::Get().Open(); client && !client->gone())
      done = link.device->Attach(client) == MMSYSERR_NOERROR;
  } else {
    done = true;
  }
  std::lock_guard lock(link.mutex);
  link.busy = false;
  link.idle.notify_all();
  return done;
}

// On the thread that brings the device back: its port is now one of `client`,
// connected to the same receiver; the old client, ended, serves it no more.
MMRESULT JackDevice::Attach(const std::shared_ptr<JackClient>& client) {
  DropQueued();
  const auto old = Client();
  if (old == client) return MMSYSERR_NOERROR;
  const MMRESULT r = client->AddPort(target_, this);
  if (r != MMSYSERR_NOERROR) return r;  // the old port stays, of no use
  std::lock_guard lock(clientMutex_);
  missedEarlier_ += old->missedCycles() - missedBefore_;
  missedBefore_ = client->missedCycles();
  client_ = client;
  return r;
}

// Waits while the process callback sends what the device was handed: as
// long as the server runs cycles, up to kDeliverWithin. What is left then
// goes with the ring. The cycle that took the last of it has ended once the
// device is out of the callback's set (RemovePort).
void JackDevice::Deliver() {
  const auto end = std::chrono::steady_clock::now() + kDeliverWithin;
  const auto client = Client();
  std::uint64_t cycles = client->Cycles();
  auto moved = std::chrono::steady_clock::now();
  while (Queued() && !lost()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    if (const std::uint64_t c = client->Cycles(); c != cycles) {
      cycles = c;
      moved = now;
    } else if (now - moved > kCycleWait) {
      return;  // the server runs no cycle
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The ring emptied, each message counted as dropped: on the process thread,
// or once no process thread serves the device.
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
