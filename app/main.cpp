#include "shell/Main.h"

#include <QApplication>

#include "platform/gui/QtMessageBox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(shell::kApplicationTitle);
  platform::InstallQtMessageBoxHandler();
  shell::TMain main;
  main.show();
  return app.exec();
}
