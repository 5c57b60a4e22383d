#pragma once
// One JACK device (see MidiOutJack.cpp): an output port of the program's
// client, the ring a send writes, and its part of the server's cycle.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/JackClient.h"
#include "platform/MidiOut.h"

namespace platform::jack {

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

 private:
  // Each message in the ring: this header, then its bytes.
  struct Header {
    MidiDue due = kSendNow;
    std::uint32_t size = 0;
    std::uint32_t unused = 0;
  };

  bool lost() const;
  void Deliver();
  bool Queued() const { return jack_ringbuffer_read_space(ring_) > 0 || pieceLeft_.load() > 0; }
  void DropQueued();
  MMRESULT Write(std::span<const std::uint8_t> bytes, MidiDue due, bool mayWait);
  bool WaitForRoom(std::size_t need);
  void Fill(void* buffer, const Cycle& cycle);

  std::shared_ptr<JackClient> client_;
  std::string target_;
  jack_port_t* port_ = nullptr;
  jack_ringbuffer_t* ring_ = nullptr;
  std::size_t capacity_ = 0;
  std::uint64_t missedBefore_ = 0;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> portGone_{false};
  mutable std::atomic<bool> lost_{false};
  mutable std::mutex reasonMutex_;
  mutable std::string reason_;  // why the server side was lost
  // Bytes of the message going out in pieces still to go (the process
  // thread's; read by a closing device).
  std::atomic<std::size_t> pieceLeft_{0};
  // The process thread's own: the port has been connected.
  bool connected_ = false;
};

}  // namespace platform::jack
