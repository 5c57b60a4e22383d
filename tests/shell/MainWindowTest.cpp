/*
 * Checks a freshly constructed main window's title, menu order and minimum width.
 */
#include <gtest/gtest.h>

#include <QMenuBar>

#include "shell/Main.h"

TEST(MainWindow, HasTitleAndMenus) {
  shell::TMain w;
  EXPECT_EQ(w.windowTitle().toStdString(), shell::kApplicationTitle);
  QStringList menus;
  // Mnemonic markers are dropped, so "&File" would compare as "File".
  for (QAction* a : w.menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_EQ(menus, (QStringList{"File", "Song", "View", "Settings", "Window", "Help"}));
  EXPECT_GE(w.minimumWidth(), 640);
}
