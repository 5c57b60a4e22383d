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

bool ServerThread::Stuck() {
  std::lock_guard lock(mutex_);
  return StuckLocked();
}

bool ServerThread::Queue(std::function<void()> job, bool always) {
  std::lock_guard lock(mutex_);
  if (!always && StuckLocked()) return false;
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return true;
}

bool ServerThread::StuckLocked() const {
  return busy_ && std::chrono::steady_clock::now() - busySince_ > kAnswerWithin;
}

void ServerThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !jobs_.empty(); });
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    busySince_ = std::chrono::steady_clock::now();
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
  }
}

}  // namespace platform::jack
