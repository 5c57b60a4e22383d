#include "platform/MessageBox.h"

#include <utility>

namespace platform {
namespace {

std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}

MessageBoxHandler& handlerSlot() {
  static MessageBoxHandler h;
  return h;
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  if (handler) return handler(text, caption, flags);
  return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(handlerMutex());
  return std::exchange(handlerSlot(), std::move(handler));
}

bool PendingNotices::Claim(const std::string& text, const std::string& caption) {
  std::lock_guard lock(mutex_);
  return waiting_.emplace(text, caption).second;
}

void PendingNotices::Release(const std::string& text, const std::string& caption) {
  std::lock_guard lock(mutex_);
  waiting_.erase({text, caption});
}

}  // namespace platform
