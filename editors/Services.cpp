/*
 * Implements the desktop answers declared in Services.h on top of Qt: a modal dialog, the primary
 * screen's width, a colour choice and a repainting pause.
 */
#include "editors/Services.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "platform/gui/Graphics.h"

namespace editors {

namespace desktop {

int RunModal(QDialog& dialog) {
  return dialog.exec();
}

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

std::optional<engine::TColor> PickColour(QWidget* parent, engine::TColor initial) {
  const QColor c = QColorDialog::getColor(platform::ToQColor(initial), parent);
  // An invalid colour is how Qt reports a cancelled dialog.
  if (!c.isValid()) return std::nullopt;
  return platform::FromQColor(c);
}

void Pause(int ms) {
  // Pending repaints run before the sleep blocks the thread; clicks and keys stay queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace desktop

}  // namespace editors
