#pragma once
// The kit's single-line edit, its browse variant and the folder dialog.
// TKitCustomEdit lays the text out on one line, scrolls it to keep the caret
// visible, can mask it and keeps a row of inner buttons at its right end;
// TKitBrowseEdit's one button runs the folder dialog (through
// platform::FileDialog, which tests answer from a script).

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/KitBase.h"
#include "kit/KitButtonPanel.h"
#include "kit/KitButtons.h"
#include "kit/KitClass.h"
#include "kit/KitEdit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kit {

// ---- The single-line edit

class TKitCustomEdit : public TKitBaseEdit {
  Q_OBJECT

 public:
  explicit TKitCustomEdit(QWidget* Parent = nullptr);
  ~TKitCustomEdit() override;

  // The masking character (a null character: none).
  QChar PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(QChar Value);
  // The text as displayed: Text, or one password character per character.
  const QString& SpecialText() const { return FSpecialText; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TKitSpecialButtons& CustomButtons() { return *FCustomButtons; }
  int CustomButtonWidth() const { return FCustomButtonWidth; }
  void SetCustomButtonWidth(int Value);
  TKitUserButtonStyle CustomButtonStyle() const { return FCustomButtonStyle; }
  void SetCustomButtonStyle(TKitUserButtonStyle Value);

  // The edit-control messages get and set password character.
  QChar EmGetPasswordChar() const { return FPasswordChar; }
  void EmSetPasswordChar(QChar Value) { SetPasswordChar(Value); }

  // The edit, the clicked inner button and its item index.
  std::function<void(TKitCustomEdit&, TKitSpeedButton&, int)> OnBtnClick;

  // ---- The core's layout
  int CalcMousePos(platform::Point P) override;
  int CalcMouseCol(platform::Point) override { return 0; }
  int CalcMouseRow(platform::Point) override { return 0; }
  void DrawText(int Position) override;
  void SetCaret() override;
  void SetNewText() override;
  void GetNewText() override {}

  // Places the inner buttons at the right of the paint rectangle.
  void SetBorders();
  // The canvas takes the control font; with AutoSize the height follows
  // the font and the width makes room for the inner buttons.
  virtual void CorrectBounds();
  // The framework's font-changed handling, then CorrectBounds.
  void FontChanged();
  // Where the unscrolled text begins (by the horizontal alignment).
  int TextOriginX();

 protected:
  virtual void CreateSpecialText(QString& S);
  virtual void DoAClick(TKitSpeedButton& Button, int Index);

  void ChangedText(int OldPos) override;
  bool AllowCopyPaste() override { return FPasswordChar.isNull(); }
  void ModifyPaintRect() override;
  void Loaded() override;
  void paint(platform::Canvas& Canvas) override;
  bool KitMessage(KitMessageEvent& Message) override;
  // The layout runs again, as after a size change (the button width or
  // the collection changed).
  void Relayout();

  QChar FPasswordChar;
  QString FSpecialText;
  bool FAutoSize = false;
  std::unique_ptr<TKitSpecialButtons> FCustomButtons;
  std::int32_t FCustomButtonWidth = 16;
  TKitUserButtonStyle FCustomButtonStyle = TKitUserButtonStyle::ubsIntegrated;
};

// ---- The browse edit

class TKitCustomBrowseEdit : public TKitCustomEdit {
  Q_OBJECT

 public:
  explicit TKitCustomBrowseEdit(QWidget* Parent = nullptr);

  // The one inner button's click.
  virtual void DoOnBrowseClick() {}
};

// ---- The folder dialog

enum class TKitBrowseDlgOption {
  doBrowseForComputer,
  doBrowseForPrinter,
  doDontGoBelowDomain,
  doReturnFileSysAncestors,
  doReturnFileSysDirs,
  doStatusText,
  doShowFiles,
  doAllowEdit,
  doShowPath,
  doEnableOK
};
using TKitBrowseDlgOptions = TKitSet<TKitBrowseDlgOption>;
inline constexpr TKitBrowseDlgOptions kKitBrowseDefaultOptions{TKitBrowseDlgOption::doReturnFileSysDirs,
                                                               TKitBrowseDlgOption::doShowPath};
// The browse flags of the options, ORed together.
std::uint32_t KitBrowseFlags(TKitBrowseDlgOptions Options);

enum class TKitSystemFolders {
  bfoDesktop,
  bfoDesktopExpanded,
  bfoPrograms,
  bfoControlPanel,
  bfoPrinters,
  bfoPersonal,
  bfoFavorites,
  bfoStartup,
  bfoRecent,
  bfoSendto,
  bfoRecycleBin,
  bfoStartMenu,
  bfoDesktopDirectory,
  bfoMyComputer,
  bfoNetwork,
  bfoNetworkNeighborhood,
  bfoInternet,
  bfoFonts,
  bfoTemplates,
  bfoCommonStartMenu,
  bfoCommonPrograms,
  bfoCommonStartup,
  bfoCommonDesktopDirectory,
  bfoAppData,
  bfoPrintHood,
  bfoAltStartup,
  bfoCommonAltstartup,
  bfoCommonFavorites,
  bfoInternetChache,
  bfoCookies,
  bfoHistory
};
// The system folder identifier of a start folder.
int KitSystemFolderId(TKitSystemFolders Folder);
// The folder a start folder stands for on this machine; empty when there is
// none (the dialog then starts where it likes, the desktop's place).
std::filesystem::path KitSystemFolderPath(TKitSystemFolders Folder);

class TKitBrowseDlg;

// The folder dialog's window: the non-native folder dialog with the
// instruction text above the folder tree and the status text below it. A
// name typed into its edit (shown only with doAllowEdit) that names no
// folder asks the owner's validation, which may keep the window open; it is
// closed as cancelled otherwise.
class TKitFolderDialog : public QFileDialog {
  Q_OBJECT

 public:
  TKitFolderDialog(TKitBrowseDlg& Owner, QWidget* Parent);

  QLabel* Instruction = nullptr;  // the owner's Caption
  QLabel* Status = nullptr;       // the status text
  // The typed-name edit and the OK button of the dialog.
  QLineEdit* NameEdit() const;
  QPushButton* OkButton() const;
  void SetStatusText(const std::string& Text);
  // Selects Path (a folder) in the tree.
  void SelectFolder(const std::string& Path);

  // OK: a typed name of no folder is validated first.
  void accept() override;

  // Tells the owner which folder is selected now: Path, or the folder shown
  // when Path is empty (nothing picked in it: the folder itself is the
  // selection, as in a folder tree). Each selection is told once. The first
  // report is the owner's, when the window is initialised (ByUser false);
  // moves before it are not told. A move after it (ByUser) also enables OK
  // for a folder that can be chosen.
  void ReportSelection(const QString& Path, bool ByUser);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // OK is enabled for a selection that can be chosen (a folder, unless any
  // item may be), or always with doEnableOK.
  void UpdateOk();

  TKitBrowseDlg& FOwner;
  bool FInitialised = false;
  QString FReported;
  bool FReporting = false;  // the initial selection was told
  bool FUserMoved = false;
};

class TKitBrowseDlg : public TKitCustomComponent {
  Q_OBJECT

 public:
  explicit TKitBrowseDlg(QObject* Owner = nullptr);
  ~TKitBrowseDlg() override;

  // Shows the dialog over the owner (a widget's window), or over the
  // application's main form without one; true when a folder was chosen.
  bool Execute();
  // Shows the dialog over Parent (null: the active window).
  bool ExecuteEnh(QWidget* Parent);
  // The window Execute shows the dialog over.
  QWidget* ExecuteParent() const;

  // The folder to preselect and, after a confirmed run, the chosen one.
  const std::string& SelectedFolder() const { return FPath; }
  void SetSelectedFolder(const std::string& Value);
  // The chosen folder's display name after a confirmed run.
  const std::string& DisplayName() const { return FDisplayName; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // The dialog window's title; empty keeps the dialog's own.
  const std::string& CaptionTitle() const { return FCaptionTitle; }
  void SetCaptionTitle(const std::string& Value) { FCaptionTitle = Value; }
  const std::string& StatusText() const { return FStatusText; }
  void SetStatusText(const std::string& Value);
  TKitDlgPosRel RelatePos() const { return FDlgPosRel; }
  void SetRelatePos(TKitDlgPosRel Value) { FDlgPosRel = Value; }
  TKitBrowseDlgOptions Options() const { return FOptions; }
  void SetOptions(TKitBrowseDlgOptions Value) { FOptions = Value; }
  TKitDlgPosition Position() const { return FPosition; }
  void SetPosition(TKitDlgPosition Value) { FPosition = Value; }
  TKitSystemFolders StartFolder() const { return FStartFolder; }
  void SetStartFolder(TKitSystemFolders Value) { FStartFolder = Value; }

  // The selection moved to Path: with doShowPath the status text shows it
  // shortened, then OnSelectionChanged hears.
  void DoSelectionChange(const std::string& Path);
  // A typed name names no folder: true when the dialog must stay open.
  bool DoValidate(const std::string& Path);
  // The dialog window was shown: placed, titled, given its status text and
  // selection and its OK button's state; then OnInit.
  void DoInit();
  // The dialog window while it is shown, else null.
  TKitFolderDialog* Handle() const { return FHandle.data(); }

  platform::Event<TKitBrowseDlg&> OnInit;
  // The dialog, the typed text and Cancel (true keeps the dialog open).
  std::function<void(TKitBrowseDlg&, const std::string&, bool&)> OnValidate;
  std::function<void(TKitBrowseDlg&, const std::string&)> OnSelectionChanged;

 private:
  std::string FPath;
  std::string FDisplayName;
  std::string FCaption;
  std::string FCaptionTitle;
  std::string FStatusText;
  TKitDlgPosRel FDlgPosRel = TKitDlgPosRel::brActiveWindow;
  TKitBrowseDlgOptions FOptions = kKitBrowseDefaultOptions;
  TKitDlgPosition FPosition = TKitDlgPosition::bpCenter;
  TKitSystemFolders FStartFolder = TKitSystemFolders::bfoDesktopExpanded;
  QPointer<TKitFolderDialog> FHandle;

  // Runs the dialog window over Parent; the chosen folder or nothing.
  std::optional<std::filesystem::path> RunDialog(QWidget* Parent);
};

class TKitBrowseEdit : public TKitCustomBrowseEdit {
  Q_OBJECT

 public:
  explicit TKitBrowseEdit(QWidget* Parent = nullptr);

  // The edit text.
  QString Path() { return Text(); }
  void SetPath(const QString& Value) { SetText(Value); }
  TKitBrowseDlgOptions Options() const { return FOptions; }
  void SetOptions(TKitBrowseDlgOptions Value) { FOptions = Value; }
  TKitSystemFolders StartFolder() const { return FStartFolder; }
  void SetStartFolder(TKitSystemFolders Value) { FStartFolder = Value; }
  // The browser opens at the folder in the text.
  bool StartWithLast() const { return FStartWithLast; }
  void SetStartWithLast(bool Value) { FStartWithLast = Value; }

  // The edit and the dialog about to be shown (to adjust it).
  std::function<void(TKitBrowseEdit&, TKitBrowseDlg&)> OnExecute;

  // Runs the folder dialog; a chosen folder becomes the text.
  void DoOnBrowseClick() override;

 private:
  TKitBrowseDlgOptions FOptions = kKitBrowseDefaultOptions;
  TKitSystemFolders FStartFolder = TKitSystemFolders::bfoDesktopExpanded;
  bool FStartWithLast = false;
};

}  // namespace kit
