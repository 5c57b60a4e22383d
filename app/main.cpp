#include <QApplication>

#include "platform/gui/QtMessageBox.h"
#include "shell/Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(shell::kApplicationTitle);
  platform::InstallQtMessageBoxHandler();
  shell::TMain main;
  main.show();
  return app.exec();
}
