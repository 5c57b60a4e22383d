#include "platform/FileDialog.h"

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

ScriptedFileDialogs::ScriptedFileDialogs() {
  previous_ =
      SetFileDialogHandler([this](const FileDialogRequest& request) -> std::optional<std::filesystem::path> {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (answers_.empty()) return std::nullopt;
        auto a = std::move(answers_.front());
        answers_.pop_front();
        return a;
      });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
  SetFileDialogHandler(std::move(previous_));
}

void ScriptedFileDialogs::Choose(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(file));
}

void ScriptedFileDialogs::Cancel() {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::nullopt);
}

std::vector<FileDialogRequest> ScriptedFileDialogs::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace platform
