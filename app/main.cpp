// The program start: the splash while the main window is made and the output
// devices are listed, then the message loop until the main window closes.
#include "shell/Main.h"

#include <QApplication>
#include <exception>
#include <memory>
#include <string>

#include "midi/OutputPort.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/gui/QtFileDialog.h"
#include "platform/gui/QtMessageBox.h"
#include "shell/FileHistory.h"
#include "shell/Preferences.h"
#include "shell/Splash.h"
#include "shell/TransportBar.h"

int main(int argc, char** argv) {
  // A file-size limit fails the save that exceeds it, with a message.
  platform::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  platform::InstallQtMessageBoxHandler();
  platform::InstallQtFileDialogHandler();

  auto SplashAbout = std::make_unique<shell::TSplashForm>();
  SplashAbout->MakeSplash();

  std::unique_ptr<shell::TMain> Main;
  try {
    QApplication::setApplicationName(shell::kApplicationTitle);
    Main = std::make_unique<shell::TMain>();
    // The port set-up dialog, the channel mixer and the transport bar (hidden).
    Main->CreateWindows();
    Main->FormCreate_Procedure();
    // The preferences: Editor.ini (with the stored output device, once the
    // devices are listed) and the display colours. The first showing of the
    // main window reads it again and applies the stored configuration.
    shell::Carica_Valori_file_ini();
    shell::Aggiorna_ColoriDisplay();
  } catch (const std::exception& e) {
    SplashAbout.reset();
    platform::MessageBox(e.what());
    return 1;
  }
  SplashAbout.reset();

  // The tool buttons and the transport bar are laid out for the whole screen.
  Main->showMaximized();
  if (Main->play_bar()) Main->play_bar()->show();
  const int result = app.exec();
  Main.reset();
  // Any device still open is closed here.
  midi::CloseAllPhysicalPorts();
  return result;
}
