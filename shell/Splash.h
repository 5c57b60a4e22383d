#pragma once
// The splash window, shown while the program starts and again as the About
// box: a borderless window filled by a picture, with the version and the
// maker's web address. A click on the picture closes it.

#include <QDialog>

#include "platform/gui/Bitmap.h"
#include "shell/ProgramConfig.h"  // kMakerHomePage, shown on the splash window

class QLabel;

namespace kit {
class TKitForm;
class TKitPanelFill;
}  // namespace kit

namespace shell {

class TSplashForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  // For start-up: no border, shown and painted at once.
  void MakeSplash();

  kit::TKitPanelFill* KitPanelFill1 = nullptr;  // the picture; a click closes the window
  QLabel* Label1 = nullptr;                     // the version
  QLabel* Label10 = nullptr;                    // the web address
  kit::TKitForm* KitForm1 = nullptr;            // the form extension, with its defaults

  void KitPanelFill1Click();
  // Opens the maker's home page through the program's one launcher
  // (shell::OpenWebPage).
  void Label10Click();

  // The picture the window shows: the program's name on a plain gradient.
  static platform::Bitmap SplashPicture();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace shell
