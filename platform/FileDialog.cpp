#include "platform/FileDialog.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}

FileDialogHandler& handlerSlot() {
  static FileDialogHandler h;
  return h;
}

}  // namespace

std::optional<std::filesystem::path> FileDialog(const FileDialogRequest& request) {
  FileDialogHandler handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  if (handler) return handler(request);
  return std::nullopt;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard lock(handlerMutex());
  return std::exchange(handlerSlot(), std::move(handler));
}

}  // namespace platform
