// The single-line edit, the browse edit and the folder dialog: layout,
// sideways scrolling, mouse mapping, masking and inner buttons with injected
// text metrics (7 pixels a character, 5 for '*', rows 13 high); the browse
// button running the folder dialog, answered from a script.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitSingleEdit.h"
#include "kit/KitSys.h"
#include "kit/KitText.h"
#include "tests/doubles/ScriptedFileDialogs.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Point;
using platform::Rect;

namespace {

constexpr int kRowHeight = 13;

int WidthOf(const QString& s) {
  int w = 0;
  for (QChar c : s) w += c == '*' ? 5 : 7;
  return w;
}

// Injected metrics; the edit counts as focused.
template <class Base>
class Metrics : public Base {
 public:
  using Base::Base;
  int RowWidth(const QString& Text) override { return WidthOf(Text); }
  int RowHeight(const QString&) override { return kRowHeight; }
  bool Focused = true;

 protected:
  bool IsFocused() const override { return Focused; }
};
using TestEdit = Metrics<TKitCustomEdit>;
using TestBrowseEdit = Metrics<TKitBrowseEdit>;

void Click(QWidget& w, int x, int y) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
}

// The caret's x as SetCaret computes it (the caret stands one pixel right).
int CaretX(TKitCustomEdit& e) {
  return e.Caret().Pos().x;
}

}  // namespace

// ---- The used path: the preferences' save-folder field

TEST(KitBrowseEdit, ConfirmedBrowseSetsTheTextAndFiresTheChangeOnce) {
  QWidget form;
  form.resize(300, 100);
  TestBrowseEdit e(&form);
  e.setBounds(10, 10, 200, 21);
  int changes = 0;
  e.OnChange = [&](TKitEditCore&) { ++changes; };

  platform::ScriptedFileDialogs dialogs;
  dialogs.Choose("/home/user/Songs");
  TKitSpeedButton& button = e.CustomButtons().Items(0).Button();
  Click(button, 5, 5);

  ASSERT_EQ(dialogs.requests().size(), 1u);
  const platform::FileDialogRequest r = dialogs.requests()[0];
  EXPECT_EQ(r.kind, platform::FileDialogRequest::Kind::Folder);
  EXPECT_EQ(r.parent, static_cast<void*>(&form));
  EXPECT_EQ(r.initialDir, KitSystemFolderPath(TKitSystemFolders::bfoDesktopExpanded));
  EXPECT_EQ(e.Path(), "/home/user/Songs");
  EXPECT_EQ(changes, 1);

  // Cancelled: the text stays and nothing fires.
  dialogs.Cancel();
  Click(button, 5, 5);
  EXPECT_EQ(dialogs.requests().size(), 2u);
  EXPECT_EQ(e.Path(), "/home/user/Songs");
  EXPECT_EQ(changes, 1);
}

TEST(KitBrowseEdit, StartWithLastPreselectsTheTextAndOnExecuteAdjustsTheDialog) {
  TestBrowseEdit e;
  e.setBounds(0, 0, 200, 21);
  e.SetStartWithLast(true);
  e.SetStartFolder(TKitSystemFolders::bfoPersonal);
  e.OnExecute = [](TKitBrowseEdit&, TKitBrowseDlg& d) { d.SetCaptionTitle("Save folder"); };
  platform::ScriptedFileDialogs dialogs;

  // Empty text: no preselection, the start folder.
  e.DoOnBrowseClick();
  e.SetPath("/music/out");
  e.SetReadOnly(true);  // does not disable the button
  e.DoOnBrowseClick();
  const auto r = dialogs.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].initialDir, KitSystemFolderPath(TKitSystemFolders::bfoPersonal));
  EXPECT_EQ(r[1].initialDir, std::filesystem::path("/music/out"));
  EXPECT_EQ(r[1].title, "Save folder");
}

TEST(KitBrowseEdit, DefaultsAndTheFolderButton) {
  TestBrowseEdit e;
  e.setBounds(0, 0, 150, 21);
  EXPECT_EQ(e.CustomButtons().Count(), 1);
  EXPECT_EQ(e.CustomButtonWidth(), 18);
  EXPECT_EQ(e.CustomButtonStyle(), TKitUserButtonStyle::ubsIntegrated);
  EXPECT_EQ(e.Options(), kKitBrowseDefaultOptions);
  EXPECT_EQ(e.StartFolder(), TKitSystemFolders::bfoDesktopExpanded);
  EXPECT_FALSE(e.StartWithLast());
  EXPECT_FALSE(e.ReadOnly());
  EXPECT_TRUE(e.HideSelection());
  Bitmap folder;
  KitGetGlyphKind(folder, TKitGlyphKind::gkFolder);
  EXPECT_EQ(e.CustomButtons().Items(0).Glyph().width(), folder.width());
  // The button stands right of the text, as high as the paint rectangle.
  const TKitSpeedButton& b = e.CustomButtons().Items(0).Button();
  EXPECT_EQ(e.PaintRect().right, e.InnerRect().right - 19);
  EXPECT_EQ(b.x(), e.PaintRect().right + 1);
  EXPECT_EQ(b.width(), 18);
  EXPECT_EQ(b.height(), e.PaintRect().height());
  EXPECT_LT(e.TextRect().right, b.x());
}

// ---- The single-line edit

TEST(KitCustomEdit, InnerButtonsTakeTheirWidthPlusOneFromThePaintRectangle) {
  QWidget form;
  TestEdit e(&form);
  e.setBounds(0, 0, 120, 21);
  const Rect inner = e.InnerRect();
  EXPECT_EQ(e.PaintRect().right, inner.right - 1);
  e.CustomButtons().Add();
  e.CustomButtons().Add();
  const int right = e.PaintRect().right;
  EXPECT_EQ(right, inner.right - 33);
  for (int i = 0; i < 2; ++i) {
    const TKitSpeedButton& b = e.CustomButtons().Items(i).Button();
    EXPECT_EQ(b.x(), right + 1 + 16 * i);
    EXPECT_EQ(b.y(), e.PaintRect().top);
    EXPECT_EQ(b.height(), e.PaintRect().height());
  }
  // A new width lays them out again; a click reports the button and index.
  e.SetCustomButtonWidth(20);
  EXPECT_EQ(e.PaintRect().right, inner.right - 41);
  EXPECT_EQ(e.CustomButtons().Items(1).Button().x(), e.PaintRect().right + 21);
  int clicked = -1;
  e.OnBtnClick = [&](TKitCustomEdit&, TKitSpeedButton&, int Index) { clicked = Index; };
  Click(e.CustomButtons().Items(1).Button(), 3, 3);
  EXPECT_EQ(clicked, 1);
}

TEST(KitCustomEdit, ClickMapsToTheNearestCharacterBoundary) {
  TestEdit e;
  e.setBounds(0, 0, 120, 21);
  e.SetText("abc");
  const int L = e.TextRect().left;
  const struct {
    int x, pos;
  } cases[] = {{L - 5, 1},  {L + 3, 1},  {L + 4, 1},  {L + 5, 2},
               {L + 10, 2}, {L + 12, 3}, {L + 19, 4}, {L + 100, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(e.CalcMousePos({c.x, 5}), c.pos) << "x = " << c.x - L;
  }
}

TEST(KitCustomEdit, EmptyTextPutsTheCaretAtTheAlignmentOriginPlusThe3DOffset) {
  const struct {
    TKitAlignment align;
    TKitThreeDStyle style;
    int expect;  // relative to the text rectangle's left (-1: its right)
  } cases[] = {
      {TKitAlignment::agTopLeft, TKitThreeDStyle::tdNone, 0},
      {TKitAlignment::agTopLeft, TKitThreeDStyle::tdSunken, 2},
      {TKitAlignment::agTopLeft, TKitThreeDStyle::tdRaised, 1},
      {TKitAlignment::agCenterRight, TKitThreeDStyle::tdNone, -1},
  };
  for (const auto& c : cases) {
    TestEdit e;
    e.setBounds(0, 0, 120, 21);
    e.Font3D().SetShadowDepth(2);
    e.Font3D().SetLightDepth(1);
    e.Font3D().SetStyle(c.style);
    e.SetAlignment(c.align);
    e.Caret().Enable();
    e.SetCaret();
    const int want = c.expect < 0 ? e.TextRect().right : e.TextRect().left + c.expect;
    EXPECT_EQ(CaretX(e), want);
    EXPECT_EQ(e.Caret().Pos().y, e.TextRect().top);
  }
}

TEST(KitCustomEdit, TypingPastTheRightEdgeScrollsInOneStepAndHomeScrollsBack) {
  TestEdit e;
  e.setBounds(0, 0, 80, 21);
  e.Caret().Enable();
  const int L = e.TextRect().left, R = e.TextRect().right;
  int typed = 0;
  while (e.HiddenLeft() == 0 && typed < 40) {
    e.KeyPress("m");
    ++typed;
    if (e.HiddenLeft() == 0) {
      EXPECT_EQ(CaretX(e), L + 7 * typed);
    }
  }
  const int x = L - 1 + 7 * typed;
  ASSERT_GT(x, R);
  EXPECT_EQ(e.HiddenLeft(), x - R + L + 2);
  EXPECT_EQ(CaretX(e), x - e.HiddenLeft() + 1);
  EXPECT_LE(CaretX(e), R);
  int home = platform::vk::Home;
  e.KeyDown(home, 0);
  EXPECT_EQ(e.CurrentChar(), 1);
  EXPECT_EQ(e.HiddenLeft(), 0);
  EXPECT_EQ(CaretX(e), L);
}

TEST(KitCustomEdit, PasswordCharacterMasksTheTextAndBlocksTheClipboard) {
  TestEdit e;
  e.setBounds(0, 0, 120, 21);
  e.Caret().Enable();
  e.SetPasswordChar('*');
  e.SetText("abc");
  EXPECT_EQ(e.SpecialText(), "***");
  EXPECT_EQ(e.EmGetPasswordChar(), QChar('*'));
  int end = platform::vk::End;
  e.KeyDown(end, 0);
  EXPECT_EQ(CaretX(e), e.TextRect().left + 15);
  EXPECT_EQ(e.CalcMousePos({e.TextRect().left + 2, 5}), 1);
  EXPECT_EQ(e.CalcMousePos({e.TextRect().left + 4, 5}), 2);

  QGuiApplication::clipboard()->setText("X");
  e.SelectAll();
  e.CopyToClipboard();
  e.CutToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "X");
  EXPECT_EQ(e.TextRef(), "abc");
  e.PasteFromClipboard();
  EXPECT_EQ(e.TextRef(), "abc");

  e.EmSetPasswordChar(QChar());
  EXPECT_EQ(e.SpecialText(), "abc");
}

TEST(KitCustomEdit, SelectionHighlightStopsAtTheTextRectangle) {
  TestEdit e;
  e.setBounds(0, 0, 100, 21);
  e.SetHideSelection(false);
  e.SetText(QString(20, 'w'));  // 140 pixels
  e.SelectAll();
  e.DrawText(-1);
  ASSERT_NE(e.Back(), nullptr);
  const Rect t = e.TextRect();
  const int y = t.top;
  const platform::Colour high = platform::ResolveRgb(e.HighlightBack());
  EXPECT_EQ(e.Back()->pixel(t.left, y), high);
  EXPECT_EQ(e.Back()->pixel(t.right - 1, y), high);
  EXPECT_NE(e.Back()->pixel(t.right, y), high);
}

TEST(KitCustomEdit, AutoSizeFollowsTheFontAndMakesRoomForTheButtons) {
  TestBrowseEdit e;
  e.setBounds(5, 7, 20, 40);
  e.SetAutoSize(true);
  EXPECT_EQ(e.height(), kRowHeight * 5 / 4 + 5);
  EXPECT_EQ(e.width(), 48);
  EXPECT_EQ(e.x(), 5);
  EXPECT_EQ(e.y(), 7);
}

// ---- The folder dialog

TEST(KitBrowseDlg, WithoutOwnerItIsShownOverTheMainForm) {
  QMainWindow main;
  TKitBrowseDlg dlg;
  EXPECT_EQ(dlg.ExecuteParent(), &main);
  QWidget form;
  QWidget field(&form);
  TKitBrowseDlg owned(&field);
  EXPECT_EQ(owned.ExecuteParent(), &form);

  platform::ScriptedFileDialogs dialogs;
  dialogs.Choose("/data/takes/");
  dlg.SetSelectedFolder("/data");
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dialogs.requests().at(0).parent, static_cast<void*>(&main));
  EXPECT_EQ(dialogs.requests().at(0).initialDir, std::filesystem::path("/data"));
  EXPECT_EQ(dlg.SelectedFolder(), "/data/takes/");
  EXPECT_EQ(dlg.DisplayName(), "takes");
  // Cancelled: both keep their values.
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.SelectedFolder(), "/data/takes/");
  EXPECT_EQ(dlg.DisplayName(), "takes");
}

TEST(KitBrowseDlg, OptionFlagsAndFolderIdentifiers) {
  using O = TKitBrowseDlgOption;
  EXPECT_EQ(KitBrowseFlags(kKitBrowseDefaultOptions), 0x1u);
  EXPECT_EQ(KitBrowseFlags({O::doBrowseForComputer, O::doBrowseForPrinter, O::doDontGoBelowDomain}), 0x3002u);
  EXPECT_EQ(KitBrowseFlags({O::doReturnFileSysAncestors, O::doStatusText, O::doShowFiles}), 0x400Cu);
  EXPECT_EQ(KitBrowseFlags({O::doAllowEdit, O::doShowPath, O::doEnableOK}), 0x30u);
  EXPECT_EQ(KitSystemFolderId(TKitSystemFolders::bfoDesktopExpanded), 0xFEFE);
  EXPECT_EQ(KitSystemFolderId(TKitSystemFolders::bfoDesktopDirectory), 16);
  EXPECT_EQ(KitSystemFolderId(TKitSystemFolders::bfoInternet), 1);
  EXPECT_EQ(KitSystemFolderId(TKitSystemFolders::bfoHistory), 34);
}

TEST(KitBrowseDlg, SelectionChangeShowsThePathAndValidateCanKeepItOpen) {
  TKitBrowseDlg dlg;
  std::string seen;
  dlg.OnSelectionChanged = [&](TKitBrowseDlg&, const std::string& p) { seen = p; };
  dlg.DoSelectionChange("/a/b");
  EXPECT_EQ(dlg.StatusText(), "/a/b");
  EXPECT_EQ(seen, "/a/b");
  EXPECT_FALSE(dlg.DoValidate("nowhere"));
  dlg.OnValidate = [](TKitBrowseDlg&, const std::string& p, bool& Cancel) { Cancel = p == "nowhere"; };
  EXPECT_TRUE(dlg.DoValidate("nowhere"));
}

// ---- The folder dialog's window

namespace {

// Runs the kit's own folder dialog for every folder request, as the program's
// user interface does; `script` acts on the shown dialog (inside its modal run).
struct OwnFolderDialogs {
  platform::FileDialogHandler previous;
  OwnFolderDialogs() {
    previous = platform::SetFileDialogHandler(
        [](const platform::FileDialogRequest& r) { return r.show ? r.show(r.parent) : std::nullopt; });
  }
  ~OwnFolderDialogs() { platform::SetFileDialogHandler(previous); }
};

// Clicks the dialog's OK button as the user does. A dialog that OK does not
// close is a failure, and is then closed so that its modal run ends.
void PressOk(QFileDialog& w, QPushButton* ok) {
  if (!ok) {
    ADD_FAILURE() << "no OK button";
    w.reject();
    return;
  }
  EXPECT_TRUE(ok->isEnabled()) << "OK is disabled";
  QTest::mouseClick(ok, Qt::LeftButton);
  if (w.isVisible()) {
    ADD_FAILURE() << "OK did not close the dialog";
    w.reject();
  }
}

}  // namespace

TEST(KitBrowseDlg, TheWindowShowsInstructionStatusAndSelectionAndValidatesTypedNames) {
  OwnFolderDialogs own;
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("alpha") && QDir(dir.path()).mkpath("beta"));
  const std::string alpha = (dir.path() + "/alpha").toStdString();
  const std::string beta = (dir.path() + "/beta").toStdString();
  using O = TKitBrowseDlgOption;

  TKitBrowseDlg dlg;
  dlg.SetCaption("Choose the folder for saved songs");
  dlg.SetCaptionTitle("Save Folder");
  dlg.SetStatusText("ready");
  dlg.SetOptions({O::doReturnFileSysDirs, O::doShowPath, O::doAllowEdit});
  dlg.SetRelatePos(TKitDlgPosRel::brScreen);
  dlg.SetPosition(TKitDlgPosition::bpCenter);
  dlg.SetSelectedFolder(alpha);
  std::vector<std::string> selections;
  dlg.OnSelectionChanged = [&](TKitBrowseDlg& d, const std::string& p) {
    EXPECT_NE(d.Handle(), nullptr);
    selections.push_back(p);
  };
  std::vector<std::string> validated;
  bool keepOpen = true;
  dlg.OnValidate = [&](TKitBrowseDlg&, const std::string& p, bool& Cancel) {
    validated.push_back(p);
    Cancel = keepOpen;
  };
  int inits = 0;
  bool stayedOpen = false;
  dlg.OnInit = [&](TKitBrowseDlg& d) {
    ++inits;
    TKitFolderDialog* w = d.Handle();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(w->windowTitle(), "Save Folder");
    EXPECT_EQ(w->Instruction->text(), "Choose the folder for saved songs");
    EXPECT_TRUE(w->Instruction->isVisible());
    // The instruction stands above the folder tree, the status below it.
    const QWidget* tree = w->findChild<QWidget*>("splitter");
    ASSERT_NE(tree, nullptr);
    EXPECT_LT(w->Instruction->geometry().bottom(), tree->mapTo(w, QPoint(0, 0)).y());
    EXPECT_GT(w->Status->geometry().top(), tree->mapTo(w, QPoint(0, tree->height())).y());
    // The status text given, then the preselected folder's path (doShowPath),
    // as the browser reports its first selection.
    EXPECT_EQ(w->Status->text().toStdString(), KitShrunkFileName(alpha, 40));
    EXPECT_EQ(selections, std::vector<std::string>{alpha});
    EXPECT_TRUE(w->NameEdit()->isVisible());  // doAllowEdit
    ASSERT_NE(w->OkButton(), nullptr);
    EXPECT_FALSE(w->OkButton()->isEnabled());  // not doEnableOK
    // Placed at the centre of the screen.
    const Rect screen = KitDlgGetTargetRect(TKitDlgPosRel::brScreen);
    EXPECT_NEAR(w->geometry().center().x(), (screen.left + screen.right) / 2, 2);
    EXPECT_NEAR(w->geometry().center().y(), (screen.top + screen.bottom) / 2, 2);
    // The preselected folder.
    EXPECT_EQ(QDir::cleanPath(w->selectedFiles().value(0)).toStdString(), alpha);

    // The user moves to "beta": the status text follows, then the event.
    emit w->currentChanged(QString::fromStdString(beta));
    EXPECT_EQ(selections, (std::vector<std::string>{alpha, beta}));
    EXPECT_EQ(w->Status->text().toStdString(), KitShrunkFileName(beta, 40));
    // The program changes the status text while the window shows.
    d.SetStatusText("almost there");
    EXPECT_EQ(w->Status->text(), "almost there");

    // A typed name of no folder: validation keeps the window open.
    w->NameEdit()->setText("nowhere");
    w->accept();
    stayedOpen = w->isVisible() && w->result() == 0;
    // Then the user clicks into the name, types "beta" over it and presses
    // OK (the window manager makes the dialog the active window).
    QApplication::setActiveWindow(w);
    QTest::mouseClick(w->NameEdit(), Qt::LeftButton);
    w->NameEdit()->selectAll();
    QTest::keyClicks(w->NameEdit(), "beta");
    PressOk(*w, w->OkButton());
  };
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(validated, std::vector<std::string>{"nowhere"});
  EXPECT_EQ(dlg.SelectedFolder(), beta);
  EXPECT_EQ(dlg.DisplayName(), "beta");
  EXPECT_EQ(dlg.Handle(), nullptr);

  // A typed name of no folder that validation lets go closes the window as
  // cancelled: nothing is chosen.
  keepOpen = false;
  dlg.OnInit = [](TKitBrowseDlg& d) {
    d.Handle()->NameEdit()->setText("nowhere");
    d.Handle()->accept();
  };
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.SelectedFolder(), beta);

  // Without a name to type, the user goes up to the folder that holds the
  // preselected one and presses OK: the folder shown is the one chosen.
  dlg.SetOptions({O::doReturnFileSysDirs, O::doEnableOK});
  dlg.SetSelectedFolder(alpha);
  dlg.OnInit = [&](TKitBrowseDlg& d) {
    TKitFolderDialog* w = d.Handle();
    QApplication::setActiveWindow(w);
    auto* up = w->findChild<QToolButton*>("toParentButton");
    if (!up) {
      ADD_FAILURE() << "no parent button";
      w->reject();
      return;
    }
    QTest::mouseClick(up, Qt::LeftButton);
    PressOk(*w, w->OkButton());
  };
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.SelectedFolder(), QDir::cleanPath(QFileInfo(dir.path()).absolutePath()).toStdString());

  // Without doAllowEdit there is no name to type, and with doEnableOK the OK
  // button is enabled at once; without doShowPath or doStatusText no status.
  dlg.SetOptions({O::doReturnFileSysDirs, O::doEnableOK});
  dlg.SetCaption("");
  dlg.OnInit = [](TKitBrowseDlg& d) {
    TKitFolderDialog* w = d.Handle();
    EXPECT_FALSE(w->NameEdit()->isVisible());
    EXPECT_FALSE(w->Instruction->isVisible());
    EXPECT_FALSE(w->Status->isVisible());
    EXPECT_TRUE(w->OkButton()->isEnabled());
    w->reject();
  };
  EXPECT_FALSE(dlg.Execute());
}

namespace {

// Waits (inside the dialog's run) until the dialog's file list has read the
// folder it shows.
void WaitForListing(TKitFolderDialog& w, const QString& folder) {
  auto* model = w.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  for (int i = 0;
       i < 400 && (model->rowCount(model->index(folder)) == 0 || model->canFetchMore(model->index(folder)));
       ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(5);
  }
}

// Double-clicks `name` in the dialog's visible file view.
void DoubleClickEntry(TKitFolderDialog& w, const QString& path) {
  auto* model = w.findChild<QFileSystemModel*>();
  QAbstractItemView* view = nullptr;
  for (auto* v : w.findChildren<QAbstractItemView*>())
    if (v->isVisible() && v->model() == model && !qobject_cast<QHeaderView*>(v)) view = v;
  if (!view) {
    ADD_FAILURE() << "no file view";
    return;
  }
  const QModelIndex index = model->index(path);
  view->scrollTo(index);
  const QPoint at = view->visualRect(index).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// The program's own options (the path in the status, OK enabled only by a
// folder the user moves to): the status never goes blank and never reports
// an empty selection, whichever way the user moves, and OK is enabled by the
// folder the user arrives at.
TEST(KitBrowseDlg, TheStatusAndOkFollowEveryMoveWithTheProgramsOptions) {
  OwnFolderDialogs own;
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("alpha") && QDir(dir.path()).mkpath("beta"));
  const QString root = QDir::cleanPath(dir.path());
  const std::string alpha = (root + "/alpha").toStdString();
  const std::string beta = (root + "/beta").toStdString();

  struct Move {
    const char* name;
    // Acts on the shown window; answers the folder it leads to.
    std::function<std::string(TKitFolderDialog&)> act;
  };
  const Move moves[] = {{"double click into a folder",
                         [&](TKitFolderDialog& w) {
                           w.setDirectory(root);
                           WaitForListing(w, root);
                           DoubleClickEntry(w, root + "/beta");
                           return beta;
                         }},
                        {"up to the folder that holds the preselected one",
                         [&](TKitFolderDialog& w) {
                           auto* up = w.findChild<QToolButton*>("toParentButton");
                           if (up) QTest::mouseClick(up, Qt::LeftButton);
                           // The preselected folder is shown selected in the folder that holds
                           // it: up goes one further.
                           return QDir::cleanPath(QFileInfo(root).absolutePath()).toStdString();
                         }},
                        {"into a folder and up again", [&](TKitFolderDialog& w) {
                           w.setDirectory(root);
                           WaitForListing(w, root);
                           DoubleClickEntry(w, root + "/beta");
                           auto* up = w.findChild<QToolButton*>("toParentButton");
                           if (up) QTest::mouseClick(up, Qt::LeftButton);
                           return root.toStdString();
                         }}};
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    // The preferences' field: the folder in its text preselected.
    TestBrowseEdit edit;
    edit.setBounds(0, 0, 200, 21);
    edit.SetStartWithLast(true);
    edit.SetPath(QString::fromStdString(alpha));
    std::vector<std::string> selections;
    std::string arrived;
    edit.OnExecute = [&](TKitBrowseEdit&, TKitBrowseDlg& d) {
      d.OnSelectionChanged = [&](TKitBrowseDlg&, const std::string& p) { selections.push_back(p); };
      d.OnInit = [&](TKitBrowseDlg& dd) {
        TKitFolderDialog* w = dd.Handle();
        QApplication::setActiveWindow(w);
        // The preselected folder shows at once, OK waits for the user.
        EXPECT_EQ(w->Status->text().toStdString(), KitShrunkFileName(alpha, 40));
        EXPECT_FALSE(w->OkButton()->isEnabled());
        arrived = move.act(*w);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->Status->text().toStdString(), KitShrunkFileName(arrived, 40));
        PressOk(*w, w->OkButton());
      };
    };
    edit.DoOnBrowseClick();
    EXPECT_EQ(edit.Path().toStdString(), arrived);
    ASSERT_FALSE(selections.empty());
    EXPECT_EQ(selections.front(), alpha);
    EXPECT_EQ(selections.back(), arrived);
    for (const std::string& s : selections) EXPECT_FALSE(s.empty());
  }
}
