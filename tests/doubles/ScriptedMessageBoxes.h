#pragma once
// Test double of the message boxes: records every message box and answers
// from a queue (the default answer once the queue is empty), so that no test
// ever blocks on a dialog. It installs itself as the message-box handler and
// puts the previous handler back when it goes out of scope.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace platform {

class ScriptedMessageBoxes {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    unsigned flags;
  };

  explicit ScriptedMessageBoxes(int defaultAnswer = IDOK);
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  void Answer(int answer);  // queue the next answer
  std::vector<Shown> shown() const;
  std::vector<std::string> texts() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<Shown> shown_;
  int defaultAnswer_;
  MessageBoxHandler previous_;
};

}  // namespace platform
