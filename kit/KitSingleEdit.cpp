/*
 * Draws and measures a single-line edit with a strip of inner buttons, and runs a folder picker
 * built on Qt's own file dialog. A text change first rebuilds FSpecialText, the string as shown;
 * the mouse mapping, the caret and the drawing all measure that string and share the text origin
 * and FHiddenLeft, so they must agree on both. A browse click creates a TKitBrowseDlg, whose
 * ExecuteEnh hands RunDialog to the platform layer as a callback. RunDialog keeps FHandle set
 * while the TKitFolderDialog runs, and the dialog calls back into its owner for initialisation,
 * selection changes and validation.
 */
#include "kit/KitSingleEdit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "kit/KitSys.h"
#include "kit/KitText.h"
#include "platform/FileDialog.h"

namespace kit {
namespace {

// Single line, no accelerator prefix.
constexpr unsigned kSingleLineFlags = 0x820;

enum class HAlign { Left, Center, Right };

// Reduces an alignment to its horizontal part; a value not listed here, the left ones included,
// counts as Left.
HAlign Horizontal(TKitAlignment A) {
  switch (A) {
    case TKitAlignment::agTopRight:
    case TKitAlignment::agCenterRight:
    case TKitAlignment::agBottomRight:
      return HAlign::Right;
    case TKitAlignment::agTopCenter:
    case TKitAlignment::agCenter:
    case TKitAlignment::agBottomCenter:
      return HAlign::Center;
    default:
      return HAlign::Left;
  }
}

// True when an extruded style runs towards the left. SetCaret and DrawText then move the caret and
// the selection box further right.
bool ExtrudesLeft(const TKit3DCaption& F) {
  const TKitThreeDStyle s = F.Style();
  const TKitThreeDOrientation o = F.Orientation();
  return (s == TKitThreeDStyle::tdExtrude || s == TKitThreeDStyle::tdExtrudeEnh) &&
         (o == TKitThreeDOrientation::toBottomLeft || o == TKitThreeDOrientation::toTopLeft);
}

}  // namespace

// ---- TKitCustomEdit

TKitCustomEdit::TKitCustomEdit(QWidget* Parent)
    : TKitBaseEdit(Parent), FCustomButtons(std::make_unique<TKitSpecialButtons>(this, true)) {
  // Both callbacks capture this, so they must not outlive the edit; the destructor clears them.
  FCustomButtons->OnUpdate = [this] { Relayout(); };
  FCustomButtons->OnOwnerClick = [this](TKitSpeedButton& Button, int Index) { DoAClick(Button, Index); };
  SetHideSelection(true);
}

TKitCustomEdit::~TKitCustomEdit() {
  // The inner buttons go before the edit's children are torn down.
  FCustomButtons->OnUpdate = nullptr;
  // Cleared before reset(), so that nothing the buttons raise while they are destroyed can run
  // Relayout or a click handler on an edit that is going away.
  FCustomButtons->OnOwnerClick = nullptr;
  FCustomButtons.reset();
}

// A null character turns masking off. The whole shown string changes either way, hence the update
// from position 1.
void TKitCustomEdit::SetPasswordChar(QChar Value) {
  FPasswordChar = Value;
  ChangedText(1);
}

// Switching it on resizes at once; switching it off keeps the current size, because CorrectBounds
// then returns before setBounds.
void TKitCustomEdit::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  CorrectBounds();
}

// A new width changes the room left for the text, so a full relayout is needed; without a parent
// it is only stored.
void TKitCustomEdit::SetCustomButtonWidth(int Value) {
  if (Value == FCustomButtonWidth) return;
  FCustomButtonWidth = Value;
  if (parentWidget()) Relayout();
}

// The style takes no room, so restyling the buttons through SetBorders is enough.
void TKitCustomEdit::SetCustomButtonStyle(TKitUserButtonStyle Value) {
  if (Value == FCustomButtonStyle) return;
  FCustomButtonStyle = Value;
  SetBorders();
}

// The masked string has as many characters as FText, so caret and selection positions hold for
// both strings.
void TKitCustomEdit::CreateSpecialText(QString& S) {
  S = FPasswordChar.isNull() ? FText : QString(FText.size(), FPasswordChar);
}

// The shown string has to be rebuilt before the base class reacts, since drawing and caret
// placement read FSpecialText and would otherwise use the old text.
void TKitCustomEdit::ChangedText(int OldPos) {
  CreateSpecialText(FSpecialText);
  TKitBaseEdit::ChangedText(OldPos);
}

// The x of the first character before scrolling; callers subtract FHiddenLeft themselves. Text
// wider than the rectangle gives an origin left of it unless left-aligned: with a rectangle from 4
// to 104 and a 130 wide text, right alignment gives -26 and centring gives -11.
int TKitCustomEdit::TextOriginX() {
  switch (Horizontal(FAlignment)) {
    case HAlign::Right:
      return FTextRect.right - RowWidth(FSpecialText);
    case HAlign::Center:
      return FTextRect.left + (FTextRect.width() - RowWidth(FSpecialText)) / 2;
    case HAlign::Left:
      break;
  }
  return FTextRect.left;
}

// Returns the 1-based character position before which the caret belongs. The result is the first
// character whose middle is at or right of P.x. With the origin at 4, characters 10 wide and
// nothing hidden, the middles are at 9, 19 and so on, so a click at 12 returns 2. A click past the
// last middle returns n + 1, and empty text returns 1.
int TKitCustomEdit::CalcMousePos(platform::Point P) {
  const int x0 = TextOriginX();
  const int n = static_cast<int>(FSpecialText.size());
  for (int p = 1; p <= n; ++p) {
    const int charMiddle = RowWidth(FSpecialText.mid(p - 1, 1)) / 2;
    if (x0 + RowWidth(FSpecialText.left(p)) - FHiddenLeft - charMiddle >= P.x) return p;
  }
  return n + 1;
}

// Scrolls the text as far as needed to show the caret, then places the caret. Does nothing without
// focus or while the caret is disabled.
void TKitCustomEdit::SetCaret() {
  if (!IsFocused() || !FCaret.Enabled()) return;
  const TKit3DCaption& f = *FFont3D;
  int d = 0;
  switch (f.Style()) {
    case TKitThreeDStyle::tdSunken:
    case TKitThreeDStyle::tdSunkenShadow:
      d = f.ShadowDepth();
      break;
    case TKitThreeDStyle::tdRaised:
    case TKitThreeDStyle::tdRaisedShadow:
      d = f.LightDepth();
      break;
    default:
      break;
  }
  // The 1 taken off here is added back in the final SetKitCaretPos call; only the scroll test
  // below sees the smaller value.
  const int s = TextOriginX() + d - 1;
  // EmptyAtS matters only for empty text: the scroll test uses the plain edge or middle of the
  // rectangle, the final placement uses s with its style offset.
  const auto caretX = [&](bool EmptyAtS) {
    int x;
    if (!FSpecialText.isEmpty()) {
      x = s + RowWidth(FSpecialText.left(FCurrentChar - 1)) - FHiddenLeft;
    } else if (EmptyAtS) {
      x = s;
    } else {
      switch (Horizontal(FAlignment)) {
        case HAlign::Right:
          x = FTextRect.right;
          break;
        case HAlign::Center:
          x = FTextRect.left + FTextRect.width() / 2;
          break;
        default:
          x = FTextRect.left;
      }
    }
    if (ExtrudesLeft(f)) x += f.ShadowDepth();
    return x;
  };
  const int x = caretX(false);
  if (x > FTextRect.right) {
    // Scrolls past the edge so that the caret lands inside. With a rectangle from 4 to 104 and x
    // at 120, FHiddenLeft grows by 120 - 104 + 4 + 2 = 22, which puts the caret at 98.
    FHiddenLeft += x - FTextRect.right + FTextRect.left + 2;
    DrawText(-1);
  } else if (x < FTextRect.left && FHiddenLeft != 0) {
    // The way back: with left at 4, x at -10 and 22 hidden, 10 + 4 + 2 = 16 is taken off, leaving
    // 6 hidden and the caret at 6. The lower limit of 0 keeps the text from moving right of its
    // origin.
    FHiddenLeft = std::max(0, FHiddenLeft - (std::abs(x) + FTextRect.left + 2));
    DrawText(-1);
  }
  // Computed again because FHiddenLeft may just have changed.
  SetKitCaretPos(caretX(true) + 1, FTextRect.top);
  update();
}

// Repaints the background, the selection box, the whole text and then the selected part over it.
// The position argument is ignored, so a call always redraws the full line. The caret is off
// during the drawing and comes back only if it was on before.
void TKitCustomEdit::DrawText(int /*Position*/) {
  if (Updating() || FTextRect.isEmpty()) return;
  const bool caretOn = FCaret.Enabled();
  if (caretOn) FCaret.Disable();
  platform::Canvas& c = DrawCanvas();
  c.font() = textFont();

  RepaintBack(FPaintRect);
  platform::Rect R = FTextRect;
  // Scrolled or not, character p begins where the caret and the mouse
  // mapping place it: at the text origin plus the width before it, less the
  // hidden part.
  if (FHiddenLeft != 0) c.setClipRect(FTextRect);
  // Only the left edge moves; the right edge stays that of the text rectangle and limits the
  // selection below.
  R.left = TextOriginX() - FHiddenLeft;

  const TKit3DCaption& f = *FFont3D;
  const bool showSel = FSelLength != 0 && (!FNoSelection || !FHideSelection) && FSelStart <= TextLength();
  int startX = R.left, endX = R.left, a = 0, b = 0;
  if (showSel) {
    // FSelStart counts from 1. With R.left at 4, characters 10 wide, FSelStart 3 and FSelLength 2,
    // the selection runs from 4 + 20 = 24 to 4 + 40 = 44, cut off at R.right.
    startX = R.left + RowWidth(FSpecialText.left(FSelStart - 1));
    endX = std::min(R.left + RowWidth(FSpecialText.left(FSelStart + FSelLength - 1)), R.right);
    // a and b are the style's extra depth around the letters: a moves the box to the right, and
    // both together make it taller.
    switch (f.Style()) {
      case TKitThreeDStyle::tdSunken:
        b = f.LightDepth();
        break;
      case TKitThreeDStyle::tdRaised:
        a = f.LightDepth();
        break;
      case TKitThreeDStyle::tdSunkenShadow:
        a = f.ShadowDepth();
        b = f.LightDepth();
        break;
      case TKitThreeDStyle::tdRaisedShadow:
      case TKitThreeDStyle::tdExtrudeEnh:
        a = f.LightDepth();
        b = f.ShadowDepth();
        break;
      case TKitThreeDStyle::tdExtrude:
        a = f.ShadowDepth();
        break;
      default:
        break;
    }
    const int shift = f.Style() == TKitThreeDStyle::tdExtrudeEnh && ExtrudesLeft(f) ? a + b : a;
    const int bottom = std::min(R.top + RowHeight(FSpecialText) + a + b, FTextRect.bottom);
    c.pen() = platform::Pen(FHighBackColor);
    c.brush() = platform::Brush(FHighBackColor);
    c.rectangle(platform::Rect(startX + shift, R.top, endX + shift, bottom));
  }

  const TKitDrawTextStyles styles{isEnabled() ? TKitDrawTextStyle::dtEnabled : TKitDrawTextStyle::dtDisabled};
  KitDrawTextExt(c, FSpecialText.toStdString(), FFont3D.get(), R, kSingleLineFlags, styles, nullptr);
  if (showSel) {
    c.font().setColor(FHighTextColor);
    // Draws just the selected characters again in the highlight colour, starting where they stand
    // in the full text. The extra a + b on the right leaves room for the style's depth.
    KitDrawTextExt(c, FSpecialText.mid(FSelStart - 1, FSelLength).toStdString(), FFont3D.get(),
                   platform::Rect(startX, R.top, endX + a + b, R.bottom), kSingleLineFlags, styles, nullptr);
    // The highlight colour was set on the canvas's own font, so the text font is put back for
    // later drawing.
    c.font() = textFont();
  }
  c.resetClip();
  // With buffering the drawing above went to the back bitmap, so the finished area is copied to
  // the control's canvas in one step.
  if (FOutBuffered && FBack) {
    canvas().copyRect(FPaintRect, *FBack, FPaintRect);
    drawNow(FPaintRect);
  }
  if (caretOn) FCaret.Enable();
}

// The selection is dropped before the text update, since its old positions need not fit the new
// text. SetCaret comes last because it measures the rebuilt string.
void TKitCustomEdit::SetNewText() {
  FLineEnd = TextLength();
  FSelLength = 0;
  ChangedText(1);
  if (IsFocused()) SetCaret();
}

// The text goes on top of what the base class painted; it is left out while the control is still
// loading.
void TKitCustomEdit::paint(platform::Canvas& Canvas) {
  TKitBaseEdit::paint(Canvas);
  if (!IsLoading()) DrawText(-1);
}

void TKitCustomEdit::Loaded() {
  TKitBaseEdit::Loaded();
  CorrectBounds();
}

void TKitCustomEdit::FontChanged() {
  TKitBaseEdit::FontChanged();
  CorrectBounds();
}

// The automatic height depends on the bevel, so a bevel change resizes the edit and counts as
// handled whatever the base class returned.
bool TKitCustomEdit::KitMessage(KitMessageEvent& Message) {
  const bool handled = TKitBaseEdit::KitMessage(Message);
  if (Message.Msg() != CM_KITBEVELCHANGED) return handled;
  CorrectBounds();
  return true;
}

void TKitCustomEdit::Relayout() {
  // What a size change runs: the rectangles (and the inner buttons) anew.
  CreateBack();
  RedrawAll();
}

// Takes the button strip off the right of the paint rectangle. One button of width 18 and a right
// edge of 200 give 200 - 19 = 181, and SetBorders then puts the button at 182 to 200. The strip is
// subtracted from the current value, so a second call on the same rectangle would narrow it twice.
void TKitCustomEdit::ModifyPaintRect() {
  if (!FCustomButtons) return;
  FPaintRect.right -= FCustomButtons->Count() * FCustomButtonWidth + 1;
  SetBorders();
}

// Places the buttons from left to right, starting one pixel right of the paint rectangle and as
// high as it is. A rectangle with a negative left edge leaves them untouched.
void TKitCustomEdit::SetBorders() {
  if (!FCustomButtons || FPaintRect.left < 0) return;
  for (int i = 0; i < FCustomButtons->Count(); ++i) {
    TKitSpeedButton& btn = FCustomButtons->Items(i).Button();
    btn.SetStyle(FCustomButtonStyle);
    btn.setBounds(FPaintRect.right + 1 + i * FCustomButtonWidth, FPaintRect.top, FCustomButtonWidth,
                  FPaintRect.height());
  }
}

// Fits the height to the font and the bevel. The canvas font is set first, even without automatic
// sizing, because the row measurement depends on it.
void TKitCustomEdit::CorrectBounds() {
  canvas().font() = textFont();
  if (!FAutoSize) return;
  // A letter with a descender is part of the sample, and a quarter is added as spacing: a row of
  // 16 becomes 20, so the height is 25 in bmWindows mode, or 24 with a BevelExtend of 2 otherwise.
  const int row = RowHeight(QStringLiteral("Qp")) * 5 / 4;
  const int h = Bevel().Mode() == TKitBevelMode::bmWindows ? row + 5 : row + 2 * Bevel().BevelExtend();
  // The width only ever grows here: one button of width 18 asks for at least 48, and a wider edit
  // keeps its width.
  const int minWidth = (FCustomButtons ? FCustomButtons->Count() : 0) * FCustomButtonWidth + 30;
  setBounds(x(), y(), std::max(width(), minWidth), h);
}

void TKitCustomEdit::DoAClick(TKitSpeedButton& Button, int Index) {
  if (OnBtnClick) OnBtnClick(*this, Button, Index);
}

// ---- TKitCustomBrowseEdit

TKitCustomBrowseEdit::TKitCustomBrowseEdit(QWidget* Parent) : TKitCustomEdit(Parent) {
  // This button becomes item 0, which TKitBrowseEdit relies on when it sets the glyph.
  TKitSpecialButton& item = FCustomButtons->Add();
  SetCustomButtonWidth(18);
  item.OnClick = [this](TKitSpecialButton&, int) { DoOnBrowseClick(); };
}

// ---- TKitBrowseEdit

TKitBrowseEdit::TKitBrowseEdit(QWidget* Parent) : TKitCustomBrowseEdit(Parent) {
  Bitmap glyph;
  KitGetGlyphKind(glyph, TKitGlyphKind::gkFolder);
  FCustomButtons->Items(0).SetGlyph(glyph);
}

// Uses a new dialog for each click. The edit's text, if FStartWithLast is set, becomes the
// preselected folder and so wins over the start folder. OnExecute runs after these settings and
// can still change them; a cancelled dialog leaves the text alone.
void TKitBrowseEdit::DoOnBrowseClick() {
  TKitBrowseDlg dlg(parentWidget());
  dlg.SetStartFolder(FStartFolder);
  dlg.SetOptions(FOptions);
  if (FStartWithLast && !TextRef().isEmpty()) dlg.SetSelectedFolder(TextRef().toStdString());
  if (OnExecute) OnExecute(*this, dlg);
  if (dlg.Execute()) SetText(QString::fromStdString(dlg.SelectedFolder()));
}

// ---- The folder dialog

std::uint32_t KitBrowseFlags(TKitBrowseDlgOptions Options) {
  using O = TKitBrowseDlgOption;
  // One option may set several bits, as doAllowEdit does. Options without an entry, such as
  // doShowPath and doEnableOK, add nothing. doReturnFileSysDirs with doStatusText gives 0x1 | 0x4
  // = 0x5.
  static constexpr std::array<std::pair<O, std::uint32_t>, 8> kFlags{{{O::doBrowseForComputer, 0x1000},
                                                                      {O::doBrowseForPrinter, 0x2000},
                                                                      {O::doDontGoBelowDomain, 0x2},
                                                                      {O::doReturnFileSysAncestors, 0x8},
                                                                      {O::doReturnFileSysDirs, 0x1},
                                                                      {O::doStatusText, 0x4},
                                                                      {O::doShowFiles, 0x4000},
                                                                      {O::doAllowEdit, 0x10 | 0x20}}};
  std::uint32_t flags = 0;
  for (const auto& [option, bits] : kFlags)
    if (Options.Has(option)) flags |= bits;
  return flags;
}

int KitSystemFolderId(TKitSystemFolders Folder) {
  // Indexed by the enum's numeric value, so the entries must stay in the enum's order: value 1
  // gives 0xFEFE and value 16 gives 1. A value past the 31 entries makes at() throw
  // std::out_of_range.
  static constexpr std::array<int, 31> kIds{0, 0xFEFE, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 16, 17, 18, 19,
                                            1, 20,     21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34};
  return kIds.at(static_cast<std::size_t>(Folder));
}

// Maps a folder kind to a path on this system. An empty result means there is no counterpart or Qt
// knows no location; RunDialog then leaves the dialog's directory as it is.
std::filesystem::path KitSystemFolderPath(TKitSystemFolders Folder) {
  using F = TKitSystemFolders;
  QStandardPaths::StandardLocation where;
  switch (Folder) {
    case F::bfoDesktop:
    case F::bfoDesktopExpanded:
    case F::bfoDesktopDirectory:
    case F::bfoCommonDesktopDirectory:
      where = QStandardPaths::DesktopLocation;
      break;
    case F::bfoPersonal:
      where = QStandardPaths::DocumentsLocation;
      break;
    case F::bfoPrograms:
    case F::bfoStartMenu:
    case F::bfoCommonStartMenu:
    case F::bfoCommonPrograms:
      where = QStandardPaths::ApplicationsLocation;
      break;
    case F::bfoFonts:
      where = QStandardPaths::FontsLocation;
      break;
    case F::bfoAppData:
      where = QStandardPaths::GenericDataLocation;
      break;
    case F::bfoInternetChache:
      where = QStandardPaths::GenericCacheLocation;
      break;
    case F::bfoMyComputer:
      return std::filesystem::path("/");
    default:
      return {};
  }
  const QString dir = QStandardPaths::writableLocation(where);
  if (dir.isEmpty()) return {};
  return std::filesystem::path(dir.toStdString());
}

// ---- TKitFolderDialog

namespace {

// Moves every item of Grid down by one row, leaving row 0 free.
void OpenTopRow(QGridLayout& Grid) {
  // The grid is emptied completely before anything goes back, since the loop runs until count() is
  // 0. takeAt hands over ownership of an item and addItem returns it to the grid; the position
  // must be read before the item is taken out.
  std::vector<std::tuple<QLayoutItem*, int, int, int, int>> items;
  while (Grid.count() > 0) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    Grid.getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    items.emplace_back(Grid.takeAt(0), row, column, rowSpan, columnSpan);
  }
  for (auto& [item, row, column, rowSpan, columnSpan] : items)
    Grid.addItem(item, row + 1, column, rowSpan, columnSpan);
}

}  // namespace

TKitFolderDialog::TKitFolderDialog(TKitBrowseDlg& Owner, QWidget* Parent)
    : QFileDialog(Parent), FOwner(Owner) {
  setObjectName("KitBrowseDlg");
  // The layout changes and the findChild lookups need Qt's own widgets, which a native dialog
  // would not offer.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, !Owner.Options().Has(TKitBrowseDlgOption::doShowFiles));
  setAcceptMode(QFileDialog::AcceptOpen);

  Instruction = new QLabel(QString::fromStdString(Owner.Caption()), this);
  Instruction->setObjectName("Instruction");
  Instruction->setWordWrap(true);
  Instruction->setVisible(!Owner.Caption().empty());
  Status = new QLabel(this);
  Status->setObjectName("Status");
  // doShowPath needs the label too, because DoSelectionChange writes the path into it.
  Status->setVisible(Owner.Options().Has(TKitBrowseDlgOption::doStatusText) ||
                     Owner.Options().Has(TKitBrowseDlgOption::doShowPath));
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    OpenTopRow(*grid);
    grid->addWidget(Instruction, 0, 0, 1, grid->columnCount());
    // rowCount() is one past the last row, so the status goes below everything else.
    grid->addWidget(Status, grid->rowCount(), 0, 1, grid->columnCount());
  }
  // The typed-name edit only when editing is allowed.
  const bool edit = Owner.Options().Has(TKitBrowseDlgOption::doAllowEdit);
  if (QLineEdit* name = NameEdit()) name->setVisible(edit);
  if (auto* label = findChild<QLabel*>("fileNameLabel")) label->setVisible(edit);
  // Without the edit, the name left in it (the preselected folder's) belongs
  // to the folder it was put there for: once the user enters another one,
  // Qt would still read it, find no such folder there and disable OK. The
  // folder now shown is the choice, so the stale name goes.
  if (!edit)
    connect(this, &QFileDialog::directoryEntered, this, [this] {
      if (QLineEdit* name = NameEdit()) name->clear();
    });
  // A folder entered (by a double click, the parent button or the path box)
  // is the selection until an item in it is picked.
  connect(this, &QFileDialog::directoryEntered, this,
          [this](const QString& Folder) { ReportSelection(Folder, true); });
  connect(this, &QFileDialog::currentChanged, this,
          [this](const QString& Path) { ReportSelection(Path, true); });
  // The dialog judges its OK button again once a folder's entries are read.
  if (auto* model = findChild<QFileSystemModel*>())
    connect(model, &QFileSystemModel::directoryLoaded, this, [this] { UpdateOk(); });
}

// Passes a selection on to the owner, once per change. Reports from the user's signals are dropped
// until DoInit has made the first report with ByUser false. An empty path stands for the directory
// shown.
void TKitFolderDialog::ReportSelection(const QString& Path, bool ByUser) {
  if (ByUser && !FReporting) return;
  FReporting = true;
  // Cleaning makes spellings comparable: "/home/docs/" after "/home/docs" counts as no change, and
  // so does not count as a user move either.
  const QString selected = QDir::cleanPath(Path.isEmpty() ? directory().absolutePath() : Path);
  if (selected == FReported) return;
  // Stored before the owner is called, so a handler that leads back here with the same path ends
  // at the test above.
  FReported = selected;
  FOwner.DoSelectionChange(selected.toStdString());
  if (!ByUser) return;
  FUserMoved = true;
  UpdateOk();
}

void TKitFolderDialog::UpdateOk() {
  // Until the user moves, OK keeps the state the owner gave it at the start.
  QPushButton* ok = OkButton();
  if (!ok || !FUserMoved || FReported.isEmpty()) return;
  const bool folderOnly = FOwner.Options().Has(TKitBrowseDlgOption::doReturnFileSysDirs);
  // With doReturnFileSysDirs and without doEnableOK, OK is available only while the reported path
  // is an existing folder.
  ok->setEnabled(FOwner.Options().Has(TKitBrowseDlgOption::doEnableOK) || !folderOnly ||
                 QFileInfo(FReported).isDir());
}

// Looks the edit up by the object name Qt gives it; the result may be null, and callers check for
// that.
QLineEdit* TKitFolderDialog::NameEdit() const {
  return findChild<QLineEdit*>("fileNameEdit");
}

QPushButton* TKitFolderDialog::OkButton() const {
  auto* box = findChild<QDialogButtonBox*>("buttonBox");
  if (!box) return nullptr;
  if (QPushButton* ok = box->button(QDialogButtonBox::Open)) return ok;
  return box->button(QDialogButtonBox::Save);
}

void TKitFolderDialog::SetStatusText(const std::string& Text) {
  Status->setText(QString::fromStdString(Text));
}

// Shows an existing folder selected within its parent: "/home/docs" opens "/home" and selects
// "docs". A path without a last name, such as the root, is selected by its full path. Anything
// that is not a folder is simply set as the directory.
void TKitFolderDialog::SelectFolder(const std::string& Path) {
  const QFileInfo info(QString::fromStdString(Path));
  if (info.isDir() && info.dir().exists()) {
    setDirectory(info.dir());
    selectFile(info.fileName().isEmpty() ? info.absoluteFilePath() : info.fileName());
  } else {
    setDirectory(info.absoluteFilePath());
  }
}

void TKitFolderDialog::showEvent(QShowEvent* Event) {
  QFileDialog::showEvent(Event);
  // A dialog can be shown more than once, but the owner's initialisation must run a single time.
  if (FInitialised) return;
  FInitialised = true;
  // Initialised once the modal run has begun, as the system's browser
  // reports it from inside its run.
  QMetaObject::invokeMethod(
      this, [this] { FOwner.DoInit(); }, Qt::QueuedConnection);
}

// With doAllowEdit, a typed name is resolved against the directory shown; an absolute one stands
// as it is. If it names no folder, the owner is asked: true keeps the dialog open, false closes it
// as rejected, so Execute returns false.
void TKitFolderDialog::accept() {
  if (FOwner.Options().Has(TKitBrowseDlgOption::doAllowEdit)) {
    const QString typed = NameEdit() ? NameEdit()->text().trimmed() : QString();
    if (!typed.isEmpty() && !QFileInfo(QDir(directory()).absoluteFilePath(typed)).isDir()) {
      // A name of no folder: the owner may keep the dialog open.
      if (FOwner.DoValidate(typed.toStdString())) return;
      done(QDialog::Rejected);
      return;
    }
  }
  QFileDialog::accept();
}

// ---- TKitBrowseDlg

TKitBrowseDlg::TKitBrowseDlg(QObject* Owner) : TKitCustomComponent(Owner) {}

TKitBrowseDlg::~TKitBrowseDlg() = default;

// Also moves the dialog while it is running; otherwise the path is kept for DoInit to preselect.
void TKitBrowseDlg::SetSelectedFolder(const std::string& Value) {
  if (Value == FPath) return;
  FPath = Value;
  if (FHandle) FHandle->SelectFolder(Value);
}

void TKitBrowseDlg::SetStatusText(const std::string& Value) {
  if (Value == FStatusText) return;
  FStatusText = Value;
  if (FHandle) FHandle->SetStatusText(Value);
}

// Prefers the window of the owning widget, then the first main window found. Without a
// QApplication there are no widgets to search, and the result is null.
QWidget* TKitBrowseDlg::ExecuteParent() const {
  if (auto* owner = qobject_cast<QWidget*>(parent())) return owner->window();
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

bool TKitBrowseDlg::Execute() {
  return ExecuteEnh(ExecuteParent());
}

bool TKitBrowseDlg::ExecuteEnh(QWidget* Parent) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogRequest::Kind::Folder;
  request.title = FCaptionTitle;
  // A folder to preselect wins over the start folder.
  request.initialDir = FPath.empty() ? KitSystemFolderPath(FStartFolder) : std::filesystem::path(FPath);
  request.parent = Parent;
  // The pointer travels as void*, so whatever is passed in must have been a QWidget*.
  request.show = [this](void* On) { return RunDialog(static_cast<QWidget*>(On)); };
  const std::optional<std::filesystem::path> chosen = platform::FileDialog(request);
  if (!chosen) return false;
  FPath = chosen->string();
  // A path ending in a separator has no file name, so its parent is used: "/home/docs/" gives the
  // display name "docs". The root has no name at all and is shown as "/".
  const std::filesystem::path trimmed = chosen->has_filename() ? *chosen : chosen->parent_path();
  FDisplayName = trimmed.has_filename() ? trimmed.filename().string() : trimmed.string();
  return true;
}

void TKitBrowseDlg::DoSelectionChange(const std::string& Path) {
  const bool showPath = FOptions.Has(TKitBrowseDlgOption::doShowPath);
  if (!showPath && !OnSelectionChanged) return;
  // The path is written before the event fires, so a handler can replace it with a status text of
  // its own.
  if (showPath) SetStatusText(KitShrunkFileName(Path, 40));
  if (OnSelectionChanged) OnSelectionChanged(*this, Path);
}

std::optional<std::filesystem::path> TKitBrowseDlg::RunDialog(QWidget* Parent) {
  TKitFolderDialog dialog(*this, Parent);
  // With a preselected folder no directory is set here, because DoInit selects that folder once
  // the dialog runs.
  const std::filesystem::path start =
      FPath.empty() ? KitSystemFolderPath(FStartFolder) : std::filesystem::path();
  if (!start.empty()) dialog.setDirectory(QString::fromStdString(start.string()));
  FHandle = &dialog;
  const int result = dialog.exec();
  // The dialog lives on the stack; clearing the handle makes the setters stop forwarding to it
  // after the run.
  FHandle = nullptr;
  const QStringList chosen = dialog.selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(QDir::cleanPath(chosen.front()).toStdString());
}

// Runs from the queued call made by the dialog's first showEvent, and does nothing if the run is
// already over. OnInit fires last, so its handler can override the position, the texts, the
// selection and the OK state set here.
void TKitBrowseDlg::DoInit() {
  TKitFolderDialog* dialog = FHandle.data();
  if (!dialog) return;
  KitPositionWindow(dialog, KitDlgGetTargetRect(IsDesigning() ? TKitDlgPosRel::brScreenWorkArea : FDlgPosRel),
                    FPosition);
  if (!FCaptionTitle.empty()) dialog->setWindowTitle(QString::fromStdString(FCaptionTitle));
  if (!FStatusText.empty()) dialog->SetStatusText(FStatusText);
  // Must precede the first report: until then ReportSelection ignores the signals this selection
  // may raise. With doShowPath, that report also replaces the status text set just above.
  if (!FPath.empty()) dialog->SelectFolder(FPath);
  // The browser reports the selection it starts with: the preselected
  // folder, or the folder it shows.
  dialog->ReportSelection(QString::fromStdString(FPath), false);
  if (QPushButton* ok = dialog->OkButton()) ok->setEnabled(FOptions.Has(TKitBrowseDlgOption::doEnableOK));
  platform::Fire(OnInit, *this);
}

// True means the dialog stays open. Without a handler cancel remains false, and the dialog closes
// as rejected.
bool TKitBrowseDlg::DoValidate(const std::string& Path) {
  bool cancel = false;
  if (OnValidate) OnValidate(*this, Path, cancel);
  return cancel;
}

}  // namespace kit
