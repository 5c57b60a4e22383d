/*
 * Passes each dialog request to one replaceable, process-wide handler kept behind a mutex.
 */
#include "platform/FileDialog.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

FileDialogHandler& HandlerSlot() {
  static FileDialogHandler h;
  return h;
}

}  // namespace

std::optional<std::filesystem::path> FileDialog(const FileDialogRequest& request) {
  FileDialogHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    // The handler is copied so that it runs with the mutex released: one that calls
    // SetFileDialogHandler would otherwise deadlock.
    handler = HandlerSlot();
  }
  if (handler) return handler(request);
  return std::nullopt;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard lock(HandlerMutex());
  return std::exchange(HandlerSlot(), std::move(handler));
}

}  // namespace platform
