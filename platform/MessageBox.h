#pragma once
// Every message box and question of the program goes through MessageBox().
// The user interface installs a handler that shows a real dialog; another
// handler (a test's) may record what would be shown and answer in the user's
// place.

#include <functional>
#include <mutex>
#include <set>
#include <string>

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

}  // namespace platform
