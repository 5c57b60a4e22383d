/*
 * Answers message boxes from a queue filled by Answer and logs what each box showed. The handler
 * and the test's calls share the queue and the log under one mutex. The handler captures this
 * object, so the destructor puts the previous one back first.
 */
#include "tests/doubles/ScriptedMessageBoxes.h"

#include <utility>

namespace platform {

ScriptedMessageBoxes::ScriptedMessageBoxes(int defaultAnswer) : defaultAnswer_(defaultAnswer) {
  previous_ = SetMessageBoxHandler(
      [this](const std::string& text, const std::string& caption, unsigned flags) -> int {
        std::lock_guard lock(mutex_);
        shown_.push_back({text, caption, flags});
        if (answers_.empty()) return defaultAnswer_;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
      });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  SetMessageBoxHandler(std::move(previous_));
}

void ScriptedMessageBoxes::Answer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<ScriptedMessageBoxes::Shown> ScriptedMessageBoxes::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> t;
  for (const auto& s : shown_) t.push_back(s.text);
  return t;
}

void ScriptedMessageBoxes::clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
  // Unused answers go too, so the next box gets the default answer unless a new one is queued.
  answers_.clear();
}

}  // namespace platform
