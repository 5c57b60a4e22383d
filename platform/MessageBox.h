#pragma once
// Every message box and question of the program goes through MessageBox().
// The user interface installs a handler that shows a real dialog; tests
// install a ScriptedMessageBoxes, which records what was shown and answers
// from a script, so that no test ever blocks on a dialog.

#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Buttons (low nibble) and icons, with the usual numeric meanings.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Shows a message box (or asks a question) and returns the button pressed.
// Safe to call from any thread; the handler decides how to reach the user.
int MessageBox(const std::string& text, const std::string& caption = {}, unsigned flags = MB_OK);

// Installs a handler and returns the previous one. With no handler installed
// nothing is shown and the answer is IDOK for MB_OK, IDCANCEL otherwise.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Notices sent from another thread wait for the user-interface thread. A
// notice already waiting (same text and caption) is not queued again, so that
// a device failing on every message of a song raises one box, not hundreds.
class PendingNotices {
 public:
  // True when the notice was not waiting and now is.
  bool Claim(const std::string& text, const std::string& caption);
  // The notice was shown: the next one with its text is queued again.
  void Release(const std::string& text, const std::string& caption);

 private:
  std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> waiting_;
};

// Test double: records every message box and answers from a queue (the
// default answer once the queue is empty). Restores the previous handler
// when it goes out of scope.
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
