#include "shell/Main.h"

#include <QMdiArea>
#include <QMenuBar>

namespace shell {

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kApplicationTitle);
  setMinimumSize(640, 400);
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  buildMenus();
}

void TMain::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("File1");
  QAction* exit = file->addAction(tr("E&xit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  menuBar()->addMenu(tr("&Song"))->setObjectName("Song1");
  menuBar()->addMenu(tr("S&ettings"))->setObjectName("Settings1");
  menuBar()->addMenu(tr("&Window"))->setObjectName("Window1");
  menuBar()->addMenu(tr("&Help"))->setObjectName("Help1");
}

}  // namespace shell
