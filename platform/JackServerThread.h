#pragma once
// The one thread of this process that talks to the JACK server (see
// MidiOutJack.cpp): every request runs on it, in the order asked, and a
// caller waits for its answer a bounded time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::jack {

// The longest a request to the server is waited for. A busy server answers
// within a second or two; one that takes longer has stopped running, and the
// window must not wait for it.
inline constexpr auto kAnswerWithin = std::chrono::seconds(4);

// Every request (open, activate, register, connect, disconnect, list, close)
// runs on this thread, one at a time and in the order asked. libjack keeps its
// state per process, and a client it was given must be closed before the next
// one opens when the server has gone (libjack would otherwise free it itself
// while we hold it: see JackWorkarounds.h). A caller waits for an answer a
// bounded time; a request nobody waits for any more is skipped, or its result
// undone, on this thread.
class ServerThread {
 public:
  static ServerThread& Get();

  // Runs `request` here and returns its result, or nothing when it was not
  // answered within `limit` (then `undo` gets the result once it comes). Fails
  // at once while an earlier request has not answered within its own bound:
  // the server is not answering.
  template <class R>
  std::optional<R> Ask(std::function<R()> request, std::function<void(R&)> undo = {},
                       std::chrono::milliseconds limit = kAnswerWithin) {
    struct Answer {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<R> result;
      bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    if (!Queue([answer, request = std::move(request), undo = std::move(undo)] {
          {
            std::lock_guard lock(answer->mutex);
            if (answer->abandoned) return;
          }
          R result = request();
          std::unique_lock lock(answer->mutex);
          if (answer->abandoned) {
            lock.unlock();
            if (undo) undo(result);
            return;
          }
          answer->result = std::move(result);
          answer->done.notify_all();
        }))
      return std::nullopt;
    std::unique_lock lock(answer->mutex);
    if (!answer->done.wait_for(lock, limit, [&] { return answer->result.has_value(); })) {
      answer->abandoned = true;
      return std::nullopt;
    }
    return std::move(answer->result);
  }

  // Runs `job` here after every request asked before it; nobody waits.
  void Post(std::function<void()> job) { Queue(std::move(job), true); }
  // As Post, but refused (false) while the server is not answering.
  bool Submit(std::function<void()> job) { return Queue(std::move(job)); }

  // A request has been waiting for the server longer than kAnswerWithin.
  // Never waits: the process thread asks it too.
  bool Stuck() const;

 private:
  ServerThread();

  bool Queue(std::function<void()> job, bool always = false);
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  // When the request now running began, in ns of the monotonic clock; 0
  // while none runs.
  std::atomic<std::int64_t> busySinceNs_{0};
};

}  // namespace platform::jack
