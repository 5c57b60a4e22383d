/*
 * Runs queued jobs one after another on a single detached thread, started on first use and never
 * joined. The mutex guards the queue, while the start time of the running job is atomic, so that
 * Stuck reads it without a lock.
 */
#include "platform/JackServerThread.h"

#include <thread>

namespace platform::jack {

ServerThread& ServerThread::Get() {
  static auto* const instance = new ServerThread;  // outlives static objects: a request may still run
  return *instance;
}

ServerThread::ServerThread() {
  std::thread([this] { Run(); }).detach();
}

namespace {

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool ServerThread::Stuck() const {
  const std::int64_t since = busySinceNs_.load(std::memory_order_relaxed);
  return since != 0 && MonotonicNs() - since > std::chrono::nanoseconds(kAnswerWithin).count();
}

bool ServerThread::Queue(std::function<void()> job, bool always) {
  std::lock_guard lock(mutex_);
  if (!always && Stuck()) return false;
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return true;
}

void ServerThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !jobs_.empty(); });
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busySinceNs_.store(MonotonicNs(), std::memory_order_relaxed);
    // The job runs unlocked, so that callers can still queue behind it, or be refused by Stuck,
    // while it waits on the server.
    lock.unlock();
    job();
    lock.lock();
    busySinceNs_.store(0, std::memory_order_relaxed);
  }
}

}  // namespace platform::jack
