#pragma once
// One JACK device (see MidiOutJack.cpp): an output port of the program's
// client, the ring a send writes, and its part of the server's cycle.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/JackClient.h"
#include "platform/MidiOut.h"

namespace platform::jack {

// The process thread: the reset (as midiOutReset sends it) on the first frame
// of a port's buffer.
void WriteReset(void* buffer);

class JackDevice final : public MidiOutDevice {
 public:
  JackDevice() = default;
  JackDevice(const JackDevice&) = delete;
  JackDevice& operator=(const JackDevice&) = delete;
  ~JackDevice() override;

  // Opens the device of the input port `target` on the lasting client.
  MMRESULT Open(const std::string& target);

  MMRESULT SendShort(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, false);
  }
  MMRESULT SendLong(std::span<const std::uint8_t> bytes, MidiDue due) override {
    return Write(bytes, due, true);
  }
  MMRESULT Prepare() override { return MMSYSERR_NOERROR; }
  MidiOutTrouble Trouble() const override;
  std::string LostReason() const override;

  // The process thread: the device's part of the cycle.
  void Serve(const Cycle& cycle);

  // The client's: the device's port is `port` from now on (a new connection
  // to its receiver, not yet in the graph).
  void UsePort(jack_port_t* port);
  jack_port_t* port() const { return port_.load(); }
  // On the server thread, once the device's client has been closed (its
  // server went away, or it was retired): the device is lost, what was queued
  // is counted as dropped, and it comes back on the lasting client when it
  // can (TryComeBack).
  void ClientEnded();

  // What the thread that brings devices back holds of one: the device while
  // it is open.
  struct Link {
    std::mutex mutex;
    std::condition_variable idle;
    JackDevice* device = nullptr;
    bool busy = false;  // being brought back now
  };
  // Brings the device back on the lasting client if its server runs and the
  // receiver is there: a port connected to it, the reset first (see Serve).
  // True when done with the link (back, or closed meanwhile).
  static bool TryComeBack(Link& link);

 private:
  enum Loss : int { kNone, kStopped, kNoAnswer, kPortGone };
  // Each message in the ring: this header, then its bytes.
  struct Header {
    MidiDue due = kSendNow;
    std::uint32_t size = 0;
    std::uint32_t unused = 0;
  };

  bool lost() const;
  // The device lost for `why`; `overrule` replaces an earlier reason.
  void Lose(Loss why, bool overrule = false) const;
  std::shared_ptr<JackClient> Client() const;
  MMRESULT Attach(const std::shared_ptr<JackClient>& client);
  void MayComeBack(const Cycle& cycle);
  void Deliver();
  bool Queued() const { return jack_ringbuffer_read_space(ring_) > 0 || pieceLeft_.load() > 0; }
  void DropQueued();
  MMRESULT Write(std::span<const std::uint8_t> bytes, MidiDue due, bool mayWait);
  bool WaitForRoom(std::size_t need);
  void Fill(void* buffer, const Cycle& cycle);

  const std::shared_ptr<Link> link_ = [this] {
    auto link = std::make_shared<Link>();
    link->device = this;
    return link;
  }();
  // The client the device's port is of; guards the cycles it missed before.
  mutable std::mutex clientMutex_;
  std::shared_ptr<JackClient> client_;
  std::uint64_t missedBefore_ = 0;   // of client_'s, when the device joined it
  std::uint64_t missedEarlier_ = 0;  // on clients before it
  std::string target_;
  // The port, and how many times one was given: the process thread serves
  // the device only on the client that publishes it.
  std::atomic<jack_port_t*> port_{nullptr};
  std::atomic<std::uint64_t> attachment_{0};
  jack_ringbuffer_t* ring_ = nullptr;
  std::size_t capacity_ = 0;
  std::atomic<std::uint64_t> dropped_{0};
  // Why the device is lost (a Loss), since when, and whether the instrument
  // is owed a reset for it.
  mutable std::atomic<int> loss_{kNone};
  mutable std::atomic<std::int64_t> lostAtNs_{0};
  mutable std::atomic<bool> resetOwed_{false};
  // Bytes of the message going out in pieces still to go (the process
  // thread's; read by a closing device).
  std::atomic<std::size_t> pieceLeft_{0};
  // The process thread's own: the port has been connected, for the
  // attachment served.
  bool connected_ = false;
  std::uint64_t servedAttachment_ = 0;
};

}  // namespace platform::jack
