#pragma once
// The main window: a multiple-document frame with the menu bar. It grows
// with the song workflow, the transport and the tool windows.

#include <QMainWindow>

class QMdiArea;

namespace shell {

// The application's title, shown until a configuration sets its own.
inline constexpr const char* kApplicationTitle = "QK\\ORVA Lacquer Bench";

class TMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMain(QWidget* parent = nullptr);

  QMdiArea* mdiArea() const { return mdi_; }

 private:
  void buildMenus();

  QMdiArea* mdi_ = nullptr;
};

}  // namespace shell
