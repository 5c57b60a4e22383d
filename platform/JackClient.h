#pragma once
// The program's client on a JACK server (see MidiOutJack.cpp), with the output
// ports of the open devices, and the lasting client that the devices share.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/JackServerThread.h"
#include "platform/MidiOut.h"

namespace platform::jack {

// The program's name, for its clients and its words on the terminal.
inline constexpr const char* kClientName = "Lacquer Bench";

// A server that runs no cycle for this long has stopped running them (a
// server on a busy machine without real-time rights stalls for up to about
// half a second).
inline constexpr auto kCycleWait = std::chrono::milliseconds(1500);

// The monotonic clock in ns; cheap enough for the process thread.
std::int64_t NowNs();

// The server a client opened now joins.
std::string DefaultServer();

// One cycle of the server as the process callback sees it.
struct Cycle {
  jack_nframes_t frames = 0;
  jack_time_t startUs = 0;       // the server's clock at the cycle's first frame
  std::int64_t lengthUs = 0;     // > 0
  std::int64_t latencyUs = 0;    // what a timed message waits beyond its due time
  std::int64_t clockOffset = 0;  // the server's clock minus the monotonic clock, µs
  jack_client_t* client = nullptr;
  std::int64_t nowNs = 0;     // the monotonic clock at the cycle's start
  bool afterStall = false;    // the server ran no cycle for longer than kCycleWait before it
  bool clientUsable = false;  // the client has not ended
};

class JackDevice;

// The program's client on one server, with the output ports of the open
// devices. Its calls to the server run on the ServerThread; the process
// callback reads only what the client publishes for it. Kept alive by every
// request that uses it, so that libjack never calls back a freed object.
class JackClient : public std::enable_shared_from_this<JackClient> {
 public:
  // A client of the default server, its opening asked of the server thread;
  // null while that thread waits for the server.
  static std::shared_ptr<JackClient> Start();

  // Waits up to kAnswerWithin for the opening: whether the client is open
  // and active. One still opening stays worth waiting for later.
  bool WaitOpen();

  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Closes the client on the server thread, after every request asked before;
  // the devices still on it are lost from then on. Returns at once.
  void Close();

  const std::string& server() const { return server_; }
  // The server has gone, the client could not open, or it was closed: it is
  // of no further use.
  bool ended() const;
  // Ended, or the server does not answer now: runs no cycle, or a request
  // has waited for it longer than its bound. A server that answers again
  // serves the client again; the client is not closed for it (closing a
  // client while the server still talks to it can leave libjack locked).
  bool gone() const { return ended() || Stalled() || ServerThread::Get().Stuck(); }
  // Why the client is of no use now; empty while it is.
  std::string GoneReason() const;
  std::uint64_t missedCycles() const { return missedCycles_.load(std::memory_order_relaxed); }
  // The server has run no cycle of the client for kCycleWait since it became
  // active: it has stopped or does not answer.
  bool Stalled() const;

  // The MIDI input ports of the server (none when it does not answer).
  std::vector<std::string> Ports();

  // An output port for `device`, connected to `target`: the process callback
  // serves the device from before the connection on. A target whose client
  // is not active yet (a receiver starting) is waited for, within
  // kAnswerWithin, then MIDIERR_NOTREADY. On failure the device keeps the
  // port it had, if any.
  MMRESULT AddPort(const std::string& target, JackDevice* device);

  // The device's port goes back to the client. The callback has sent what
  // the device was handed (see JackDevice::Deliver); now it loses sight of the
  // device, empties the port every cycle from then on, and the port is
  // disconnected. It is given out again once the server's graph shows it
  // unconnected (the next device's messages must not reach this one's port).
  // While the server does not answer, the disconnection waits for it. With
  // `reset`, the port sends the reset in the next cycle the server runs.
  void RemovePort(jack_port_t* port, JackDevice* device, bool reset = false);

  jack_client_t* handle() const { return client_; }
  // Grows with every cycle the process callback runs.
  std::uint64_t Cycles() const { return phase_.load(); }

 private:
  using Devices = std::vector<JackDevice*>;

  explicit JackClient(std::string server) : server_(std::move(server)) {}

  // Runs `request` with this client on the server thread, unless the client
  // is of no use now.
  template <class R>
  std::optional<R> Ask(std::function<R(JackClient&)> request,
                       std::function<void(JackClient&, R&)> undo = {}) {
    if (gone()) return std::nullopt;
    auto self = shared_from_this();
    auto answer = ServerThread::Get().Ask<std::optional<R>>(
        [self, request = std::move(request)]() -> std::optional<R> {
          if (self->released_) return std::nullopt;
          return request(*self);
        },
        [self, undo = std::move(undo)](std::optional<R>& late) {
          if (late && undo) undo(*self, *late);
        });
    return answer ? *answer : std::nullopt;
  }

  void Opened(bool open);
  bool OpenOnServer();
  bool TableHoldsALeaver() const;
  void CloseLive();
  void CloseOnServer();
  static std::vector<std::shared_ptr<JackClient>>& OpenClients();
  static void CloseAll();
  jack_port_t* TakePort();
  jack_port_t* RegisterPort();
  void Publish(JackDevice* device, bool add);
  void WaitOutOfCycle() const;
  void MeasureClocks();
  void Serve(const Devices& devices, jack_nframes_t frames, std::int64_t nowNs, bool afterStall);
  void WaitForNotificationsToEnd() const;
  bool WaitUntilRunning(const std::string& target, bool starting, std::chrono::steady_clock::time_point end);

  // libjack's callbacks.
  static int Process(jack_nframes_t frames, void* arg);
  static void Shutdown(void* arg);
  static int GraphOrder(void* arg);
  static int Xrun(void* arg);
  static void ClientJoined(const char* name, int joined, void* arg);
  static void PortAnnounced(jack_port_id_t id, int registered, void* arg);

  const std::string server_;
  // Set on the server thread by the open, before anything else uses it.
  jack_client_t* client_ = nullptr;
  std::atomic<bool> serverGone_{false};
  std::atomic<pid_t> notifier_{0};     // the notification thread's id, once known
  std::atomic<bool> ending_{false};    // CloseLive ends the notification thread
  std::atomic<bool> shutDown_{false};  // the shutdown callback has run
  // The opening, as the server thread finished it.
  enum class Opening { kPending, kOpen, kFailed };
  mutable std::mutex openMutex_;
  std::condition_variable openDone_;
  Opening opening_ = Opening::kPending;
  // When the process callback last ran (or the client became active); 0
  // until then.
  std::atomic<std::int64_t> lastCycleNs_{0};
  std::atomic<bool> closed_{false};    // a close was asked for
  std::atomic<bool> released_{false};  // libjack calls nothing of the client any more
  std::atomic<std::uint64_t> missedCycles_{0};
  // What the server told the client since it opened: the clients that
  // joined (and have not left), and the ports announced for the graph
  // (see WaitUntilRunning).
  std::mutex noticesMutex_;
  std::vector<std::string> joined_;
  struct Announced {
    jack_port_t* port;
    std::uint64_t phase;  // the cycle count when the notice came
  };
  std::vector<Announced> announced_;
  // The server thread's own.
  std::vector<jack_port_t*> spare_;    // registered, unconnected, no device's
  std::vector<jack_port_t*> closing_;  // disconnected, perhaps not yet in the graph
  int registered_ = 0;
  // Every port registered, for the process callback, which empties each one
  // every cycle.
  static constexpr std::size_t kMaxPorts = 256;
  std::array<std::atomic<jack_port_t*>, kMaxPorts> ports_{};
  std::array<std::atomic<bool>, kMaxPorts> resetDue_{};  // the port sends the reset next cycle
  std::atomic<int> portCount_{0};
  // Guards the published set.
  std::mutex publishMutex_;
  std::unique_ptr<Devices> published_;
  // The set the process callback reads, and its cycle count: odd while the
  // callback is in a cycle.
  std::atomic<const Devices*> active_{nullptr};
  std::atomic<std::uint64_t> phase_{0};
  // The process thread's own: the clocks' offset.
  std::int64_t clockOffset_ = 0;
  bool clocksKnown_ = false;
};

// The program's lasting client: opened with the first device, kept while its
// server runs and is the default one.
class LastingClient {
 public:
  // Never destroyed: the object outlives every device, also those closed
  // while static objects are destroyed at exit.
  static LastingClient& Get();

  // The client, opened if need be; null when no server answers in time, and
  // once the program is ending. A client that has ended, or is of another
  // server, is closed before a new one opens; one still opening is waited
  // for again at the next call. Callers wait side by side, each for its own
  // bound.
  std::shared_ptr<JackClient> Open();

  // The program is ending: its client has left the server, or is leaving.
  bool exiting() const { return exiting_.load(); }

 private:
  LastingClient() = default;
  // The devices still on the client keep the object until they close.
  void Retire();
  // At the program's end (after main returns, or exit): the client leaves
  // the server in the steps that keep libjack safe (JackClient::Close), so
  // that the server does not wait for it as for a client that died, waited
  // for a bounded time.
  static void LeaveAtExit();

  std::mutex mutex_;  // never held across a wait on the server
  std::shared_ptr<JackClient> client_;
  std::atomic<bool> exiting_{false};
};

}  // namespace platform::jack
