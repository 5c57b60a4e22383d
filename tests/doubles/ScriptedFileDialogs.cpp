/*
 * Answers file dialogs from a queue that the test fills with Choose and Cancel, and logs each
 * request. The installed handler captures this object, so the destructor has to put the previous
 * handler back before the members go.
 */
#include "tests/doubles/ScriptedFileDialogs.h"

#include <utility>

namespace platform {

ScriptedFileDialogs::ScriptedFileDialogs() {
  previous_ =
      SetFileDialogHandler([this](const FileDialogRequest& request) -> std::optional<std::filesystem::path> {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // The request is logged even when no answer is queued.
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
