#pragma once
// The kit's owner-drawn text editor core. TKitEditCore keeps the text, caret
// and selection and implements every editing rule without a window (metrics,
// clipboard and timers reach it through virtual hooks); TKitBaseEdit is the
// windowed control that drives it from Qt's input events, leaving the line
// layout and drawing to a descendant. Positions count characters from 1
// (1 .. length + 1); a CR LF pair and a UTF-16 surrogate pair are one step.

#include <QCursor>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitClass.h"
#include "kit/KitCont.h"
#include "kit/KitControls.h"
#include "kit/KitFormExt.h"
#include "kit/KitGraph.h"
#include "kit/codec/KitBufferStream.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Event.h"
#include "platform/gui/Input.h"
#include "platform/gui/Types.h"

namespace kit {

// ---- The caret

enum class TKitCaretStyle { csDefault, csBlock, csUnder, csOver, csBitmap, csUnderBlock };
enum class TKitCaretBitmap { cbBmpSize, cbTile, cbStretch };

// The caret's shape and blink rate. The caret is drawn by its edit, which
// blinks it with a timer of its own at BlinkRate; nothing system-wide is
// changed.
class TKitCaret : public TKitObject {
 public:
  TKitCaret();
  ~TKitCaret() override;
  std::string ClassName() const override { return "TKitCaret"; }
  // Copies BlinkRate, Width, Height and Style.
  void Assign(const TKitObject& Source) override;

  int Col() const { return FPos.x; }
  int Row() const { return FPos.y; }
  void SetPos(platform::Point P) { FPos = P; }
  platform::Point Pos() const { return FPos; }
  int Width() const { return FWidth; }
  void SetWidth(int v) { Set(FWidth, static_cast<std::uint16_t>(v)); }
  int Height() const { return FHeight; }
  void SetHeight(int v) { Set(FHeight, static_cast<std::uint16_t>(v)); }
  // Milliseconds between two blink steps.
  int BlinkRate() const { return FBlinkRate; }
  void SetBlinkRate(int v) { Set(FBlinkRate, static_cast<std::uint16_t>(v)); }
  TKitCaretStyle Style() const { return FStyle; }
  void SetStyle(TKitCaretStyle v) { Set(FStyle, v); }
  TKitCaretBitmap CaretBmpMode() const { return FCaretBmp; }
  void SetCaretBmpMode(TKitCaretBitmap v) { Set(FCaretBmp, v); }
  // The picture of the csBitmap style (owned copy; empty when none).
  const platform::Bitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const platform::Bitmap* v);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v) { Set(FImageIndex, static_cast<std::int16_t>(v)); }
  int ListIndex() const { return FListIndex; }
  void SetListIndex(int v) { Set(FListIndex, static_cast<std::int16_t>(v)); }
  // Set by the edit: the text height.
  int FontHeight() const { return FFontHeight; }
  void SetFontHeight(int v) { FFontHeight = static_cast<std::uint16_t>(v); }

  // Builds the caret's shape: csDefault 1 pixel by FontHeight; csBlock and
  // csUnderBlock Width by Height; csUnder and csOver Width by 1; csBitmap
  // the picture's size (cbBmpSize) or Width by Height with the picture tiled
  // or stretched into it.
  void BuildCaret();
  // Marks the caret enabled, builds it on first use and shows it (the blink
  // phase starts visible). Disable hides it; DestroyCaret hides it and drops
  // the built shape.
  void Enable();
  void Disable();
  void DestroyCaret();
  // One blink step: a shown caret toggles between drawn and not drawn.
  void Blink();

  bool Created() const { return FCreated; }
  bool Enabled() const { return FEnabled; }
  // The caret is drawn now (enabled, built and in the visible blink phase).
  bool Visible() const { return FEnabled && FCreated && FPhase; }
  // The built shape's size, and its picture for csBitmap (null otherwise).
  platform::Size ShapeSize() const { return FShape; }
  const platform::Bitmap* ShapeBitmap() const { return FHBmp.get(); }
  // The caret's rectangle at its position.
  platform::Rect CaretRect() const {
    return platform::Rect::fromSize(FPos.x, FPos.y, FShape.width, FShape.height);
  }

 private:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }

  platform::Point FPos;
  std::unique_ptr<platform::Bitmap> FHBmp;
  std::unique_ptr<platform::Bitmap> FBitmap;
  std::uint16_t FFontHeight = 0;
  std::uint16_t FWidth = 2;
  std::uint16_t FHeight = 10;
  std::int16_t FImageIndex = 0;
  std::int16_t FListIndex = 0;
  std::uint16_t FBlinkRate;
  TKitCaretStyle FStyle = TKitCaretStyle::csDefault;
  TKitCaretBitmap FCaretBmp = TKitCaretBitmap::cbBmpSize;
  bool FCreated = false;
  bool FEnabled = false;
  bool FPhase = false;
  platform::Size FShape;
};

// The blink time the desktop asks for (half of Qt's cursor flash time), or
// 530 ms without a running application.
int KitDefaultCaretBlinkRate();

// ---- The editing core

// One entry of the built-in context menu (Text empty: a separator).
struct TKitEditMenuItem {
  enum Command { cmNone, cmUndo, cmCut, cmCopy, cmInsert, cmDelete, cmSelectAll };
  QString Text;
  bool Enabled = false;
  Command Cmd = cmNone;
};

// One undoable edit: the text inserted at Start and the text it replaced.
struct TKitUndoRecord {
  QString Inserted;
  QString Deleted;
  std::int32_t SelStart = 1;
  std::int32_t SelLength = 0;  // the deleted length
  std::int32_t InsLength = 0;
  std::int32_t CaretPos = 1;
};
// An undo record in one memory block of the undo and redo stores (texts
// copied in, never pointers), and back; nothing for a damaged block.
TKitMemoryBlock KitEncodeUndoRecord(const TKitUndoRecord& Record);
std::optional<TKitUndoRecord> KitDecodeUndoRecord(const TKitMemoryBlock& Block);

class TKitEditCore {
 public:
  TKitEditCore();
  TKitEditCore(const TKitEditCore&) = delete;
  TKitEditCore& operator=(const TKitEditCore&) = delete;
  virtual ~TKitEditCore();

  // ---- Text and selection
  // Reading the text runs GetNewText afterwards.
  QString Text();
  const QString& TextRef() const { return FText; }
  // Nothing when equal; otherwise cut to MaxLength, caret to 1, no
  // selection, SetNewText. Setting the text is no edit: no undo record, no
  // change events.
  void SetText(const QString& Value);
  int TextLength() const { return static_cast<int>(FText.size()); }
  int SelStart() const { return FSelStart; }
  // Both are kept inside the text.
  void SetSelStart(int Value);
  int SelLength() const { return FSelLength; }
  void SetSelLength(int Value);
  QString SelText() const;
  // Replaces the selection with Value: the one path of every text change.
  void SetSelText(const QString& Value);
  int CurrentChar() const { return FCurrentChar; }
  // Moves the caret (1 .. length + 1), updating the selection by the
  // keyboard state.
  void SetCurrentChar(int Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = std::max(0, Value); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TKitCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TKitCharCase Value) { FCharCase = Value; }
  // Characters that separate words (a space).
  const QString& Delimiters() const { return FDelimiters; }
  void SetDelimiters(const QString& Value) { FDelimiters = Value; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value) { FHideSelection = Value; }
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value) { FOEMConvert = Value; }
  bool FocusOnMouseAbove() const { return FGetFocusOnMouseAbove; }
  void SetFocusOnMouseAbove(bool Value) { FGetFocusOnMouseAbove = Value; }
  bool DraggingAllowed() const { return FDraggingAllowed; }
  void SetDraggingAllowed(bool Value) { FDraggingAllowed = Value; }
  bool UserSelect() const { return FUserSelect; }
  void SetUserSelect(bool Value) { FUserSelect = Value; }
  // The selection is not drawn (hidden while unfocused).
  bool NoSelection() const { return FNoSelection; }
  bool Dragging() const { return FDragging; }
  bool CanUndo() const { return FCanUndo; }
  bool CanRedo() const { return FCanRedo; }
  const TKitDynLIFOBuffer& UndoBuffer() const { return FUndoBuffer; }
  const TKitDynLIFOBuffer& RedoBuffer() const { return FRedoBuffer; }
  TKitCaret& Caret() { return FCaret; }

  void SelectAll();
  void ClearSelection();
  virtual void Clear();
  void CopyToClipboard();
  virtual void CutToClipboard();
  virtual void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }
  void GotoParaStart();
  void GotoParaEnd();
  void GotoNextWord();
  void GotoPrevWord();
  virtual void SelectCurrentWord();
  // The selection's length cut to Size characters; the first that many
  // characters of the selection are copied to Buffer when given.
  virtual int GetSelTextBuf(QString* Buffer, int Size) const;
  // Moves the caret to (X, Y): lower by the height of "Qp" minus 3 for
  // csUnder, by that height minus the caret's Height minus 2 for
  // csUnderBlock.
  void SetKitCaretPos(int X, int Y);

  // ---- Input (what the control's event handlers call)
  // Key codes are virtual key codes; the modifiers are recorded into the
  // shared edit mode. Consumed keys come back as 0.
  virtual void KeyDown(int& Key, platform::ShiftState Shift);
  virtual void KeyUp(int& Key, platform::ShiftState Shift);
  // Typed characters: those above 31 (DEL excluded) replace the selection.
  void KeyPress(const QString& Chars);
  void MouseDownAt(platform::MouseButton Button, platform::ShiftState Shift, platform::Point P);
  void MouseMoveTo(platform::ShiftState Shift, platform::Point P);
  void MouseUpAt(platform::MouseButton Button, platform::ShiftState Shift, platform::Point P);
  void DblClick();
  void MouseEntered();
  // The auto-select step of the selection timer.
  void DoOnTimer();
  // The built-in context menu as it stands now, and running one entry.
  std::vector<TKitEditMenuItem> ContextMenuItems();
  void RunMenuCommand(TKitEditMenuItem::Command Cmd);
  // Focus gained and lost.
  void FocusGained();
  void FocusLost();

  // ---- The edit-control queries (indexes from 0)
  void EmGetSel(int& Start, int& End) const;
  // Start -1 removes the selection; End -1 (or beyond) means the end.
  void EmSetSel(int Start, int End);
  platform::Rect EmGetRect() const { return FTextRect; }
  bool EmCanUndo() const { return FCanUndo && !FUndoBuffer.isEmpty(); }
  // Empties the undo store only.
  void EmEmptyUndoBuffer();
  // Without CanUndo both stores are emptied after the replacement.
  void EmReplaceSel(bool CanUndo, const QString& Value);
  QString EmGetLine(int Line) const;
  int EmGetLineCount() const { return 1; }
  int EmLineLength(int Index) const;
  int EmLineIndex(int Line) const;
  int EmLineFromChar(int Index) const;
  int EmGetFirstVisibleLine() const { return 0; }
  platform::Point EmPosFromChar(int Index);
  // The column in the low word, the row in the high word.
  std::uint32_t EmCharFromPos(platform::Point P);
  int EmSetReadOnly(bool Value);

  // ---- Events
  platform::Event<TKitEditCore&> OnChange;
  // The selection start before the change.
  platform::Event<TKitEditCore&, int> OnTextChangedAt;
  platform::Event<TKitEditCore&> OnCursorPosChanged;
  platform::Event<TKitEditCore&> OnModified;

  // The rectangles inside the bevel (painting, text).
  const platform::Rect& InnerRect() const { return FInnerRect; }
  const platform::Rect& PaintRect() const { return FPaintRect; }
  const platform::Rect& TextRect() const { return FTextRect; }
  int HiddenLeft() const { return FHiddenLeft; }

  // One step forward from / back from position P (2 over CR LF and over a
  // surrogate pair; 0 at the ends).
  int StepForward(int P) const;
  int StepBack(int P) const;

  // ---- The descendant's layout
  virtual int CalcMousePos(platform::Point P) = 0;
  virtual int CalcMouseCol(platform::Point P) = 0;
  virtual int CalcMouseRow(platform::Point P) = 0;
  // Redraws the text from Position (-1: everything), selection and caret
  // position included.
  virtual void DrawText(int Position) = 0;
  // Places the caret for CurrentChar.
  virtual void SetCaret() = 0;
  virtual void SetNewText() = 0;
  virtual void GetNewText() = 0;
  // The text metrics.
  virtual int RowHeight(const QString& Text) = 0;
  virtual int RowWidth(const QString& Text) = 0;

 protected:
  virtual void CursorPosChanged();
  virtual void ChangedText(int OldPos);
  virtual void BeforeChangeText() {}
  virtual void HandleInsertText(int /*Pos*/, QString& /*Text*/) {}
  virtual void HandleReplaceText(int /*Pos*/, const QString& /*Text*/) {}
  virtual bool AllowedOperation(const QString& /*Text*/) { return !FReadOnly; }
  virtual bool AllowCopyPaste() { return true; }
  virtual void GetCommandKey(int& Key, platform::ShiftState Shift);

  // ---- The environment (the control fills these in)
  // The edit mode shared by all kit edits; the core alone keeps one shared
  // set of its own.
  virtual TKitEditModes GetEditMode() const;
  virtual void SetEditMode(TKitEditModes Value);
  // The clipboard's text (the core alone keeps one shared text).
  virtual bool ClipboardHasText() const;
  virtual QString ClipboardText() const;
  virtual void SetClipboardText(const QString& Value);
  // The selection timer (200 ms); false when none could be started.
  virtual bool StartSelectTimer() { return false; }
  virtual void StopSelectTimer() {}
  virtual void ShowDragCursor(bool /*On*/) {}
  virtual bool IsEnabled() const { return true; }
  virtual bool IsFocused() const { return true; }
  virtual void TakeFocus() {}
  virtual bool IsLoading() const { return false; }
  // Everything is redrawn.
  virtual void RedrawAll() { DrawText(-1); }

  void RecordModifiers(platform::ShiftState Shift);
  void DoLeftMouseBtn(bool Pressed);
  bool IsDelimiter(int P) const;

  platform::Point FMousePos;
  TKitCaret FCaret;
  bool FDraggingAllowed = true;
  bool FAskForLoop = true;
  bool FRedoing = false;
  bool FUndoing = false;
  bool FCanUndo = true;
  bool FCanRedo = false;
  std::int32_t FUpdateCount = 0;
  bool FTimerRunning = false;
  std::int32_t FPrevCharPos = 1;
  std::int32_t FFirstLine = 1;
  std::int32_t FMaxLength = 0;
  std::int32_t FSelLength = 0;
  TKitDynLIFOBuffer FUndoBuffer;
  TKitDynLIFOBuffer FRedoBuffer;
  bool FDragging = false;
  bool FDropping = false;
  bool FLeftButtonPressed = false;
  bool FGetFocusOnMouseAbove = false;
  bool FOEMConvert = false;
  bool FAutoSelect = false;
  bool FModified = false;
  bool FReadOnly = false;
  bool FInsert = false;
  bool FHideSelection = true;
  QString FDelimiters = QStringLiteral(" ");
  TKitCharCase FCharCase = TKitCharCase::ccNormal;
  QString FText;
  bool FUserSelect = true;
  bool FNoUpdate = false;
  bool FSelMode = false;
  bool FSettingText = false;
  bool FNoSelection = true;
  platform::Rect FInnerRect{-1, -1, -1, -1};
  platform::Rect FPaintRect{-1, -1, -1, -1};
  platform::Rect FTextRect;
  std::int32_t FCurrentChar = 1;
  std::int32_t FLineStart = 1;
  std::int32_t FLineEnd = 1;
  std::int32_t FSelStart = 1;
  std::int32_t FHiddenLeft = 0;
};

// ---- The windowed edit

class TKitBaseEdit : public TKitCustomBevelPanel, public TKitEditCore {
  Q_OBJECT

 public:
  explicit TKitBaseEdit(QWidget* Parent = nullptr);
  ~TKitBaseEdit() override;

  TKit3DCaption& Font3D() { return *FFont3D; }
  // Copies the settings; the text is measured and drawn anew.
  void SetFont3D(const TKit3DCaption& Value);
  platform::Colour HighlightText() const { return FHighTextColor; }
  void SetHighlightText(platform::Colour Value);
  platform::Colour HighlightBack() const { return FHighBackColor; }
  void SetHighlightBack(platform::Colour Value);
  TKitAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TKitAlignment Value);
  bool OutBuffered() const { return FOutBuffered; }
  // The off-screen bitmap the face is drawn into (null before the first
  // size).
  const platform::Bitmap* Back() const { return FBack.get(); }
  // The caret blinks (the timer runs).
  bool CaretBlinking() const { return FBlinkTimer.isActive(); }

  int RowHeight(const QString& Text) override;
  int RowWidth(const QString& Text) override;

  // The framework's font changed: the caret takes the new text height.
  void FontChanged();

  // The key handlers of both the control and the core.
  void KeyDown(int& Key, platform::ShiftState Shift) override;
  void KeyUp(int& Key, platform::ShiftState Shift) override;

 protected:
  // The drawing frame.
  virtual void SetupRects();
  virtual void CreateBack();
  virtual void DoAlignmentChange() {}
  virtual void RepaintBack(const platform::Rect& R);
  virtual void ModifyTextRect() {}
  virtual void ModifyPaintRect() {}
  // The canvas the text is drawn on: the off-screen bitmap's, or the
  // control's.
  platform::Canvas& DrawCanvas();

  void paint(platform::Canvas& Canvas) override;
  void Loaded() override;
  void WMSize() override;
  void GetChange(TKitObject& Sender) override;
  void EnabledChanged() override;
  void TextChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void MouseEnter() override;
  void MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void MouseMove(platform::ShiftState Shift, int X, int Y) override;
  void MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

  // The core's environment.
  TKitEditModes GetEditMode() const override;
  void SetEditMode(TKitEditModes Value) override;
  bool ClipboardHasText() const override;
  QString ClipboardText() const override;
  void SetClipboardText(const QString& Value) override;
  bool StartSelectTimer() override;
  void StopSelectTimer() override;
  void ShowDragCursor(bool On) override;
  bool IsEnabled() const override { return isEnabled(); }
  bool IsFocused() const override { return hasFocus(); }
  void TakeFocus() override { setFocus(Qt::MouseFocusReason); }
  bool IsLoading() const override { return TKitCustomBevelPanel::IsLoading(); }
  void RedrawAll() override;

  // Pops up the built-in menu at P (client coordinates).
  void PopupContextMenu(platform::Point P);

  std::unique_ptr<TKit3DCaption> FFont3D;
  TKitAlignment FAlignment = TKitAlignment::agTopLeft;
  platform::Colour FHighTextColor = platform::colors::HighlightText;
  platform::Colour FHighBackColor = platform::colors::Highlight;
  std::unique_ptr<platform::Bitmap> FBack;
  bool FOutBuffered = true;
  QCursor FSavedCursor;
  std::uint16_t FTimerID = 0;  // the selection timer's ident (0: none)
  QTimer FBlinkTimer;
};

}  // namespace kit
