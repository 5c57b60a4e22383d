// The widget kit's browse and password edits, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWidget>

#include "kit/KitSingleEdit.h"
#include "platform/FileDialog.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Point;
using platform::Rect;

TEST(KitSheets, BrowseAndPasswordEdits) {
  QWidget form;
  form.resize(220, 60);
  // Both edits are declared after the form and so destroyed before it; a Qt parent deletes the
  // children it still has, which must not happen to objects on the stack.
  TKitBrowseEdit browse(&form);
  browse.setBounds(4, 4, 210, 21);
  browse.SetPath("/home/user/Songs/Remastered");
  TKitCustomEdit pass(&form);
  pass.setBounds(4, 32, 210, 21);
  pass.SetPasswordChar('*');
  pass.SetText("secret");
  // QWidget::grab renders the form with its children, so it need not be shown.
  EXPECT_TRUE(form.grab().save(QString::fromStdString((sheets::OutDir() / "kit_single_edit.png").string())));
}
