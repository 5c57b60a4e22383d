#pragma once
// Test double of the file dialogs: records every request and answers from a
// queue (cancelled once the queue is empty), so that no test ever blocks on a
// dialog. It installs itself as the file-dialog handler and puts the previous
// handler back when it goes out of scope.

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/FileDialog.h"

namespace platform {

class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs();
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  void Choose(std::filesystem::path file);  // queue a chosen file
  void Cancel();                            // queue a cancelled dialog
  std::vector<FileDialogRequest> requests() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::filesystem::path>> answers_;
  std::vector<FileDialogRequest> requests_;
  FileDialogHandler previous_;
};

}  // namespace platform
