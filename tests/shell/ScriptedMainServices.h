#pragma once
// The main window's services with modal dialogs and help pages scripted by
// the test: provided to every window while it lives, over the main window's
// own.

#include <QDialog>
#include <functional>
#include <string>

#include "shell/MainServices.h"

namespace maintest {

class ScriptedMainServices : public shell::MainServices {
 public:
  explicit ScriptedMainServices(shell::TMain& main) : MainServices(main) {}

  std::function<int(QDialog&)> execModal;
  std::function<void(const std::string& page)> openHelp;

  int ExecModal(QDialog& dialog) override {
    return execModal ? execModal(dialog) : MainServices::ExecModal(dialog);
  }
  void OpenHelp(const std::string& page) override {
    if (openHelp)
      openHelp(page);
    else
      MainServices::OpenHelp(page);
  }
};

}  // namespace maintest
