/*
 * Passes each message box to one process-wide handler that can be swapped at run time, and keeps
 * the set of notices still waiting to be shown.
 */
#include "platform/MessageBox.h"

#include <utility>

namespace platform {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

MessageBoxHandler& HandlerSlot() {
  static MessageBoxHandler h;
  return h;
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  MessageBoxHandler handler;
  {
    // The handler is copied under the lock and called after its release, so a long dialog blocks
    // no other caller and a handler may itself call SetMessageBoxHandler.
    std::lock_guard lock(HandlerMutex());
    handler = HandlerSlot();
  }
  if (handler) return handler(text, caption, flags);
  return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(HandlerMutex());
  return std::exchange(HandlerSlot(), std::move(handler));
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
