#pragma once
// The one window of a kind that the program keeps open at a time: where it
// is, and the flag that says it exists (PartOn, EffectOn, ...). The window
// claims the place when it is made and gives it up when it goes; a second
// window of the kind takes the place over, and then only the window holding
// the place clears it. The place forgets a window that was deleted without
// giving it up.

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace editors {

template <class Window>
class SingleWindow {
 public:
  // `exists`: the flag that follows the place; none when null.
  explicit SingleWindow(bool* exists = nullptr) : exists_(exists) {}
  SingleWindow(const SingleWindow&) = delete;
  SingleWindow& operator=(const SingleWindow&) = delete;

  // The window holding the place, null when there is none.
  Window* Get() const { return window_.data(); }
  // The window, only while its flag says that it exists.
  Window* Existing() const { return exists_ && !*exists_ ? nullptr : Get(); }

  // `window` holds the place; the flag is set.
  void Claim(Window& window) {
    window_ = &window;
    if (exists_) *exists_ = true;
  }
  // When `window` holds the place, it is given up and the flag cleared; true
  // then.
  bool Release(const Window& window) {
    if (window_.data() != &window) return false;
    window_ = nullptr;
    if (exists_) *exists_ = false;
    return true;
  }

  // Closes the window, when there is one: its MDI frame, which frees itself
  // and the window, or the window itself, freed once closed.
  void Close() const {
    Window* w = Get();
    if (!w) return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
      frame->close();
    } else {
      w->setAttribute(Qt::WA_DeleteOnClose);
      w->close();
    }
  }

 private:
  QPointer<Window> window_;
  bool* exists_;
};

}  // namespace editors
