#include "platform/gui/QtMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

#include "platform/MessageBox.h"

namespace platform {
namespace {

// Room the window manager takes in a title bar beside the title: icon, close
// box and margins.
constexpr int kTitleBarButtons = 120;

// The window a box belongs to, and is centred on: the modal dialog that
// runs, else the active window; a tool window that floats beside its owner
// (the transport bar) gives its owner's window, and with no active window at
// all (a notice from playback while another program has the focus) the
// program's main window.
QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* active = QApplication::activeWindow();
  if (active && active->windowType() == Qt::Tool && active->parentWidget())
    active = active->parentWidget()->window();
  if (active) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

int showModal(const QString& text, const QString& caption, unsigned flags) {
  QMessageBox box(BoxOwner());
  box.setText(text);
  box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
  // A short message makes a narrow box whose title the window manager cuts:
  // the message's label is kept wide enough for the title beside the title
  // bar's buttons (the box sizes itself from its labels). A longer message
  // is left to the box, which widens or wraps it: a fixed least width there
  // would stand for the width of the whole text and cut it.
  const QFontMetrics metrics(QApplication::font());
  const int titleWidth = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
  int textWidth = 0;
  for (const QString& line : text.split('\n'))
    textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
  if (textWidth < titleWidth)
    box.setStyleSheet(QString("QLabel#qt_msgbox_label { min-width: %1px; }").arg(titleWidth));
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

}  // namespace

void InstallQtMessageBoxHandler() {
  SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) -> int {
    const QString t = QString::fromStdString(text);
    const QString c = QString::fromStdString(caption);
    auto* app = QApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
      static PendingNotices pending;
      if (pending.Claim(text, caption))
        QMetaObject::invokeMethod(
            app,
            [t, c, flags, text, caption] {
              showModal(t, c, flags);
              pending.Release(text, caption);
            },
            Qt::QueuedConnection);
      return IDOK;
    }
    return showModal(t, c, flags);
  });
}

}  // namespace platform
