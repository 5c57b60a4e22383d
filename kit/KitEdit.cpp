/*
 * Implements a text edit: its caret, its undo records and the core that turns keys, mouse and menu
 * commands into changes of one string. Caret positions count from 1 and name the gap before a
 * character, so TextLength() + 1 is the end; the Em methods translate to counts from 0. Typing,
 * deleting, pasting, dropping and undoing set up a selection and then call SetSelText, which
 * changes the text and writes the undo or redo record. SetCurrentChar moves the caret and extends
 * or collapses the selection, guided by the shared edit mode and flags such as FSelMode and
 * FDragging.
 */
#include "kit/KitEdit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>
#include <algorithm>

namespace kit {

namespace {

constexpr QChar kCR(u'\r');
constexpr QChar kLF(u'\n');

}  // namespace

// ---- TKitCaret

int KitDefaultCaretBlinkRate() {
  // Style hints need a GUI application, so a console program or one without an application object
  // gets the fixed value.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Qt reports a full on and off cycle, while the caret wants the time of one phase: 1000 gives
    // 500. Zero or less means no blinking and falls through to the fixed value.
    if (flash > 0) return flash / 2;
  }
  return 530;
}

TKitCaret::TKitCaret() : FBlinkRate(static_cast<std::uint16_t>(KitDefaultCaretBlinkRate())) {}

TKitCaret::~TKitCaret() = default;

void TKitCaret::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitCaret*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // Only rate, size and style are copied. The bitmap, its fitting mode and the on or off state of
  // the target are not taken from the source.
  FBlinkRate = s->FBlinkRate;
  FWidth = s->FWidth;
  FHeight = s->FHeight;
  FStyle = s->FStyle;
  Change();
}

// Stores its own copy, so the caller keeps ownership of v. Null or an empty bitmap removes the
// stored one, and csBitmap then falls back to a plain block.
void TKitCaret::SetBitmap(const platform::Bitmap* v) {
  if (v && !v->empty())
    FBitmap = std::make_unique<platform::Bitmap>(*v);
  else
    FBitmap.reset();
  Change();
}

// Turns the style into FShape and, for a bitmap caret, a ready picture in FHBmp. The old picture
// is dropped first, so a change to another style cannot leave it behind.
void TKitCaret::BuildCaret() {
  FHBmp.reset();
  switch (FStyle) {
    case TKitCaretStyle::csDefault:
      // Depends on FFontHeight, which FocusGained sets before it calls this.
      FShape = {1, FFontHeight};
      break;
    case TKitCaretStyle::csBlock:
    case TKitCaretStyle::csUnderBlock:
      FShape = {FWidth, FHeight};
      break;
    case TKitCaretStyle::csUnder:
    case TKitCaretStyle::csOver:
      FShape = {FWidth, 1};
      break;
    case TKitCaretStyle::csBitmap:
      if (!FBitmap) {
        FShape = {FWidth, FHeight};
        break;
      }
      if (FCaretBmp == TKitCaretBitmap::cbBmpSize) {
        FHBmp = std::make_unique<platform::Bitmap>(*FBitmap);
        FShape = {FBitmap->width(), FBitmap->height()};
      } else {
        FShape = {FWidth, FHeight};
        FHBmp = std::make_unique<platform::Bitmap>(FWidth, FHeight);
        // The painter ends with this block, before anything else can use the image it draws on.
        QPainter p(&FHBmp->image());
        if (FCaretBmp == TKitCaretBitmap::cbStretch)
          p.drawImage(QRect(0, 0, FWidth, FHeight), FBitmap->image());
        else
          p.drawTiledPixmap(QRect(0, 0, FWidth, FHeight), QPixmap::fromImage(FBitmap->image()));
      }
      break;
  }
  FCreated = true;
}

// Builds the shape only if there is none yet. The phase starts as on, so the caret shows at once
// instead of waiting for the next blink.
void TKitCaret::Enable() {
  FEnabled = true;
  if (!FCreated) BuildCaret();
  FPhase = true;
}

// Keeps the built shape for the next Enable, unlike DestroyCaret, which forces a rebuild.
void TKitCaret::Disable() {
  FEnabled = false;
  FPhase = false;
}

void TKitCaret::DestroyCaret() {
  FEnabled = false;
  FPhase = false;
  FCreated = false;
  FHBmp.reset();
}

void TKitCaret::Blink() {
  if (FEnabled && FCreated) FPhase = !FPhase;
}

// ---- Undo records

namespace {

// Writes the low byte first, whatever the machine's byte order: 258 becomes 02 01 00 00. GetI32
// reads the same order.
void PutI32(TKitMemoryBlock& b, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// Writes the length in UTF-16 units and then two bytes per unit, low byte first, so "A" takes six
// bytes: 01 00 00 00 41 00.
void PutText(TKitMemoryBlock& b, const QString& s) {
  PutI32(b, static_cast<std::int32_t>(s.size()));
  for (QChar c : s) {
    b.push_back(static_cast<std::uint8_t>(c.unicode()));
    b.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
  }
}

bool GetI32(const TKitMemoryBlock& b, std::size_t& at, std::int32_t& v) {
  // The subtraction is unsigned and would wrap for an offset past the end; the second test catches
  // that case. The offset moves only when the read succeeds.
  if (b.size() - at < 4 || at > b.size()) return false;
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  at += 4;
  v = static_cast<std::int32_t>(u);
  return true;
}

bool GetText(const TKitMemoryBlock& b, std::size_t& at, QString& s) {
  std::int32_t n = 0;
  // The length is checked against the bytes that remain before the string is resized, so a damaged
  // length cannot cause a huge allocation. Dividing the remainder avoids an overflow that doubling
  // n could cause.
  if (!GetI32(b, at, n) || n < 0 || static_cast<std::size_t>(n) > (b.size() - at) / 2) return false;
  s.resize(n);
  for (std::int32_t i = 0; i < n; ++i) {
    s[i] = QChar(static_cast<char16_t>(b[at] | (b[at + 1] << 8)));
    at += 2;
  }
  return true;
}

}  // namespace

// The order of fields is the format: KitDecodeUndoRecord must read them in the same sequence. Two
// empty texts give 24 bytes, four for each number and each length.
TKitMemoryBlock KitEncodeUndoRecord(const TKitUndoRecord& Record) {
  TKitMemoryBlock b;
  PutI32(b, Record.SelStart);
  PutI32(b, Record.SelLength);
  PutI32(b, Record.InsLength);
  PutI32(b, Record.CaretPos);
  PutText(b, Record.Inserted);
  PutText(b, Record.Deleted);
  return b;
}

std::optional<TKitUndoRecord> KitDecodeUndoRecord(const TKitMemoryBlock& Block) {
  TKitUndoRecord r;
  std::size_t at = 0;
  // Reading stops at the first field that fails. Bytes left over after the last text also make the
  // block invalid.
  if (!GetI32(Block, at, r.SelStart) || !GetI32(Block, at, r.SelLength) || !GetI32(Block, at, r.InsLength) ||
      !GetI32(Block, at, r.CaretPos) || !GetText(Block, at, r.Inserted) || !GetText(Block, at, r.Deleted) ||
      at != Block.size())
    return std::nullopt;
  return r;
}

// ---- TKitEditCore

namespace {

// The edit mode and clipboard of cores that run without a control.
TKitEditModes& SharedEditMode() {
  // One static value serves every core that uses these defaults, so switching to overwrite in one
  // switches the others too.
  static TKitEditModes mode{TKitEditMode::emInsert};
  return mode;
}
QString& SharedClipboard() {
  static QString text;
  return text;
}

}  // namespace

TKitEditCore::TKitEditCore() {
  FCaret.SetPos({1, 0});
}

TKitEditCore::~TKitEditCore() = default;

TKitEditModes TKitEditCore::GetEditMode() const {
  // Hands out a copy; a changed mode takes effect only through SetEditMode.
  return SharedEditMode();
}
void TKitEditCore::SetEditMode(TKitEditModes Value) {
  SharedEditMode() = Value;
}
bool TKitEditCore::ClipboardHasText() const {
  return !SharedClipboard().isEmpty();
}
QString TKitEditCore::ClipboardText() const {
  return SharedClipboard();
}
void TKitEditCore::SetClipboardText(const QString& Value) {
  SharedClipboard() = Value;
}

// Length of the character unit that starts at P: 2 for a CR LF pair or a surrogate pair, otherwise
// 1, and 0 when nothing follows. In "a", CR, LF, "b" position 2 gives 2 and position 5 gives 0.
int TKitEditCore::StepForward(int P) const {
  const int len = TextLength();
  if (P < 1 || P > len) return 0;
  const QChar c = FText[P - 1];
  if (P < len) {
    const QChar n = FText[P];
    if ((c == kCR && n == kLF) || (c.isHighSurrogate() && n.isLowSurrogate())) return 2;
  }
  return 1;
}

// Length of the unit that ends just before P. StepBack(p + 1) == 2 therefore asks whether
// character p is the second half of a pair, a test used in SetSelText and MouseUpAt.
int TKitEditCore::StepBack(int P) const {
  const int len = TextLength();
  if (P <= 1 || P > len + 1) return 0;
  const QChar c = FText[P - 2];
  if (P > 2) {
    const QChar b = FText[P - 3];
    if ((b == kCR && c == kLF) || (b.isHighSurrogate() && c.isLowSurrogate())) return 2;
  }
  return 1;
}

bool TKitEditCore::IsDelimiter(int P) const {
  return P >= 1 && P <= TextLength() && FDelimiters.contains(FText[P - 1]);
}

QString TKitEditCore::Text() {
  QString t = FText;
  GetNewText();
  return t;
}

void TKitEditCore::SetText(const QString& Value) {
  // Setting the same text leaves caret and selection where they are.
  if (Value == FText) return;
  FText = FMaxLength > 0 ? Value.left(FMaxLength) : Value;
  // A cut must not split a line break or a surrogate pair.
  if (FMaxLength > 0 && !FText.isEmpty() && FText.size() < Value.size()) {
    const QChar last = FText.back();
    // With a limit of 3, "ab" followed by CR LF is first cut to "ab" and CR, then loses the CR as
    // well.
    if (last.isHighSurrogate() || (last == kCR && Value[FText.size()] == kLF)) FText.chop(1);
  }
  FCurrentChar = 1;
  FPrevCharPos = 1;
  FSelStart = 1;
  FSelLength = 0;
  SetNewText();
}

void TKitEditCore::SetSelStart(int Value) {
  FSelStart = std::clamp(Value, 1, TextLength() + 1);
  // The length shrinks if needed, so the selection never runs past the end of the text. The caret
  // does not follow.
  FSelLength = std::min(FSelLength, TextLength() + 1 - FSelStart);
  DrawText(-1);
}

void TKitEditCore::SetSelLength(int Value) {
  FSelLength = std::clamp(Value, 0, TextLength() + 1 - FSelStart);
  DrawText(-1);
}

QString TKitEditCore::SelText() const {
  return FText.mid(FSelStart - 1, FSelLength);
}

void TKitEditCore::SetModified(bool Value) {
  if (Value == FModified) return;
  FModified = Value;
  platform::Fire(OnModified, *this);
}

// Clamps and stores the position, then works out the selection. While FInsert or FDragging is set
// the selection is left alone, because typing and dragging handle it themselves.
void TKitEditCore::SetCurrentChar(int Value) {
  FPrevCharPos = FCurrentChar;
  FCurrentChar = std::clamp(Value, 1, TextLength() + 1);
  // SetSelection.
  if (!FInsert && !FDragging) {
    TKitEditModes mode = GetEditMode();
    // When the user may not select, the Shift state is removed from the shared mode, so the move
    // collapses the selection like a plain one.
    if (!FUserSelect && mode.Has(TKitEditMode::emShift)) {
      mode.Exclude(TKitEditMode::emShift);
      SetEditMode(mode);
    }
    const int p = FCurrentChar;
    const int prev = FPrevCharPos;
    const int selEnd = FSelStart + FSelLength;
    if (!mode.Has(TKitEditMode::emShift) && !FSelMode) {
      FSelLength = 0;
      FSelStart = p;
    } else if (FSelLength == 0) {
      // The first extending step has no selection to build on, so the old caret position becomes
      // the anchor.
      FSelLength = std::abs(p - prev);
      FSelStart = std::min(p, prev);
    } else if (p <= FSelStart) {
      // A caret that was on the start edge has its anchor at the end, so the range grows.
      // Otherwise the caret has crossed its anchor: with 3 to 6 selected and the caret at 6,
      // moving to 2 leaves 2 to 3.
      FSelLength = prev == FSelStart ? FSelLength + (FSelStart - p) : FSelStart - p;
      FSelStart = p;
    } else if (p >= selEnd) {
      if (prev <= FSelStart) {
        // The anchor is the end: the range from the old end on.
        FSelStart = selEnd;
        FSelLength = p - selEnd;
      } else {
        // The anchor is the start, so only the end moves.
        FSelLength = p - FSelStart;
      }
    } else if (p > prev) {
      // The caret moved right inside the selection, so it came from the start edge and the end is
      // the anchor.
      FSelStart = p;
      FSelLength = selEnd - p;
    } else {
      // The caret moved left from the end edge, so the start stays as the anchor.
      FSelLength = p - FSelStart;
    }
  }
  CursorPosChanged();
}

void TKitEditCore::CursorPosChanged() {
  // The caret is placed first, so a handler of the event finds it at the new position.
  SetCaret();
  platform::Fire(OnCursorPosChanged, *this);
}

void TKitEditCore::ChangedText(int OldPos) {
  // A change made while updates are held neither draws nor raises the events, and it is not
  // remembered for later.
  if (FUpdateCount > 0) return;
  DrawText(FCurrentChar);
  if (!IsLoading()) {
    platform::Fire(OnTextChangedAt, *this, OldPos);
    platform::Fire(OnChange, *this);
  }
}

// Replaces the selection, or inserts at the caret when nothing is selected. The order is: widen to
// whole characters, remove, insert, record, notify, move the caret. Callers must set FSelStart,
// FSelLength and FCurrentChar before the call.
void TKitEditCore::SetSelText(const QString& Value) {
  if (!AllowedOperation(Value)) return;
  // There is no separate OEM character set here: the round trip through it
  // leaves the text as it is.
  QString value = Value;
  BeforeChangeText();

  const int oldSelStart = FSelStart;
  const int oldCaret = FCurrentChar;

  // Line breaks (and surrogate pairs) stay whole.
  const int len = TextLength();
  const int lengthBefore = len;
  if (FSelLength > 0) {
    // Both ends grow to whole pairs. With only the LF of a CR LF at positions 2 and 3 selected,
    // the start moves from 3 to 2 and the length becomes 2.
    const int last = FSelStart + FSelLength - 1;
    if (last < len && StepForward(last) == 2) ++FSelLength;
    if (FSelStart > 1 && StepBack(FSelStart + 1) == 2) {
      --FSelStart;
      ++FSelLength;
    }
  } else {
    // A caret between the halves of a pair moves in front of it, so the insertion cannot split it.
    if (FCurrentChar > 1 && FCurrentChar <= len && StepBack(FCurrentChar + 1) == 2) --FCurrentChar;
    FSelStart = FCurrentChar;
    // Overwrite mode replaces the character at the caret with what is typed
    // or pasted; the steps of an undo or a drop only insert.
    if (!GetEditMode().Has(TKitEditMode::emInsert) && !FUndoing && !FDropping && FCurrentChar <= len)
      FSelLength = StepForward(FCurrentChar);
  }

  TKitUndoRecord record;
  record.SelStart = FSelStart;
  // Keeps the caret from before any adjustment, so Undo can put it back there.
  record.CaretPos = oldCaret;

  // Remove the selection.
  const QString removed = FText.mid(FSelStart - 1, FSelLength);
  if (FSelLength > 0) {
    FText.remove(FSelStart - 1, FSelLength);
    HandleReplaceText(FSelStart, removed);
  }
  FSelLength = 0;

  // Insert.
  HandleInsertText(FSelStart, value);
  int target = FSelStart;
  if (FMaxLength > 0 && lengthBefore + value.size() > FMaxLength) {
    // A value that fails the length test is dropped whole, not cut. The removal above still stands
    // and is recorded with an empty insertion.
    value.clear();
  } else {
    FText.insert(FSelStart - 1, value);
    target = FSelStart + static_cast<int>(value.size());
  }

  // The record holds what really changed, so that undo gives it back
  // exactly (also what overwrite mode or a whole line break took away).
  record.Deleted = removed;
  record.SelLength = static_cast<std::int32_t>(removed.size());
  record.Inserted = value;
  record.InsLength = static_cast<std::int32_t>(value.size());
  // While undoing, the reverse step goes to the redo buffer. Any other edit goes to the undo
  // buffer, and a fresh one also discards the redo records, which no longer match the text.
  if (FUndoing) {
    FRedoBuffer.Put(KitEncodeUndoRecord(record));
    FCanRedo = true;
  } else {
    FUndoBuffer.Put(KitEncodeUndoRecord(record));
    FCanUndo = true;
    if (!FRedoing) {
      FRedoBuffer.Clear();
      FCanRedo = false;
    }
  }

  // Set before the change events, so their handlers already see the text as modified.
  SetModified(true);
  ChangedText(oldSelStart);
  // Handlers called by ChangedText may have shortened the text in the meantime.
  if (target > TextLength() + 1 && TextLength() > 0) target = TextLength() + 1;
  SetCurrentChar(target);
  // With Shift held, SetCurrentChar may have made a selection from the caret's move, so it is
  // collapsed here in any case.
  FSelLength = 0;
  FSelStart = FCurrentChar;
}

void TKitEditCore::SelectAll() {
  FSelStart = 1;
  FSelLength = TextLength();
  // Moves the caret directly, because SetCurrentChar without Shift would collapse the selection
  // just made.
  FPrevCharPos = FCurrentChar;
  FCurrentChar = TextLength() + 1;
  CursorPosChanged();
  DrawText(-1);
}

void TKitEditCore::ClearSelection() {
  SetSelText(QString());
}

void TKitEditCore::Clear() {
  SelectAll();
  SetSelText(QString());
}

void TKitEditCore::CopyToClipboard() {
  if (AllowCopyPaste()) SetClipboardText(SelText());
}

void TKitEditCore::CutToClipboard() {
  if (!AllowCopyPaste()) return;
  // The copy comes first, since SetSelText removes the text. If that removal is refused, the
  // clipboard still has the copy.
  CopyToClipboard();
  SetSelText(QString());
}

void TKitEditCore::PasteFromClipboard() {
  // Without text on the clipboard nothing happens (the selection stays).
  if (AllowCopyPaste() && ClipboardHasText()) SetSelText(ClipboardText());
}

void TKitEditCore::Undo() {
  // A read-only edit keeps its records: the replacement would be refused.
  if (!FCanUndo || FUndoBuffer.isEmpty() || !AllowedOperation(QString())) return;
  const std::optional<TKitMemoryBlock> block = FUndoBuffer.Get();
  const std::optional<TKitUndoRecord> record = KitDecodeUndoRecord(*block);
  if (FUndoBuffer.isEmpty()) FCanUndo = false;
  // A record that cannot be decoded is dropped without changing the text.
  if (!record) return;
  // Selects what the edit had inserted and replaces it with what it had deleted. If "b" in "abc"
  // became "XY", the record has start 2, InsLength 2 and Deleted "b": positions 2 and 3 are
  // selected and give way to "b". The clamps keep the range valid if the text has changed by other
  // means.
  FSelStart = std::clamp(record->SelStart, 1, TextLength() + 1);
  FSelLength = std::clamp(record->InsLength, 0, TextLength() + 1 - FSelStart);
  FCurrentChar = FSelStart;
  FUndoing = true;
  SetSelText(record->Deleted);
  FUndoing = false;
  // SetSelText leaves the caret behind the restored text with nothing selected. The lines below
  // return it to its place before the edit and select the restored text.
  FPrevCharPos = FCurrentChar;
  FCurrentChar = std::clamp(record->CaretPos, 1, TextLength() + 1);
  FSelStart = std::clamp(record->SelStart, 1, TextLength() + 1);
  FSelLength = std::min(static_cast<int>(record->Deleted.size()), TextLength() + 1 - FSelStart);
  CursorPosChanged();
  DrawText(FSelStart);
}

void TKitEditCore::ClearUndo() {
  FUndoBuffer.Clear();
  FRedoBuffer.Clear();
}

void TKitEditCore::EndUpdate() {
  if (FUpdateCount > 0)
    --FUpdateCount;
  else if (!FNoUpdate)
    RedrawAll();
}

void TKitEditCore::GotoParaStart() {
  // Looks back for LF, while GotoParaEnd looks ahead for CR, so the caret never stops inside a
  // line break. In "ab", CR, LF, "cd" position 6 goes to 5, and GotoParaEnd takes 1 to 3.
  int p = FCurrentChar;
  while (p > 1 && FText[p - 2] != kLF) --p;
  SetCurrentChar(p);
}

void TKitEditCore::GotoParaEnd() {
  int p = FCurrentChar;
  while (p <= TextLength() && FText[p - 1] != kCR) ++p;
  SetCurrentChar(p);
}

void TKitEditCore::GotoNextWord() {
  int p = FCurrentChar;
  // Steps over one delimiter only, so a run of several is crossed one at a time. In "one two",
  // with the space as delimiter, position 1 goes to 4 and 4 goes to 8.
  if (p <= TextLength() && IsDelimiter(p)) ++p;
  while (p <= TextLength() && !IsDelimiter(p)) ++p;
  SetCurrentChar(p);
}

void TKitEditCore::GotoPrevWord() {
  int p = FCurrentChar;
  // The walk back stops in front of the delimiter, not at the first letter of the word: in "one
  // two" position 8 goes to 4, and 4 goes to 1.
  if (p > 1 && IsDelimiter(p)) --p;
  while (p > 1 && !IsDelimiter(p)) --p;
  SetCurrentChar(p);
}

void TKitEditCore::SelectCurrentWord() {
  if (FText.isEmpty()) return;
  // Grows in both directions from the caret up to a delimiter. With the caret just behind a word,
  // that word is selected; between two delimiters the selection is empty.
  int s = FCurrentChar;
  while (s > 1 && !IsDelimiter(s - 1)) --s;
  int e = FCurrentChar;
  while (e <= TextLength() && !IsDelimiter(e)) ++e;
  FSelStart = s;
  FSelLength = e - s;
  FPrevCharPos = FCurrentChar;
  FCurrentChar = e;
  CursorPosChanged();
}

int TKitEditCore::GetSelTextBuf(QString* Buffer, int Size) const {
  // Size limits the count, and a negative one counts as 0. A null Buffer only asks for the number
  // of characters.
  const int n = std::clamp(FSelLength, 0, std::max(0, Size));
  if (Buffer) *Buffer = SelText().left(n);
  return n;
}

void TKitEditCore::SetKitCaretPos(int X, int Y) {
  // These two styles sit near the bottom of the row, so Y moves down by the row height less a
  // margin: a row of 16 moves csUnder by 13. Other styles keep Y.
  if (FCaret.Style() == TKitCaretStyle::csUnder)
    Y += RowHeight(QStringLiteral("Qp")) - 3;
  else if (FCaret.Style() == TKitCaretStyle::csUnderBlock)
    Y += RowHeight(QStringLiteral("Qp")) - FCaret.Height() - 2;
  FCaret.SetPos({X, Y});
}

// ---- Keys

void TKitEditCore::RecordModifiers(platform::ShiftState Shift) {
  // Starts from the current mode, so the insert or overwrite setting survives. SetCurrentChar
  // reads emShift from here, which is why the key and mouse handlers call this before they move
  // the caret.
  TKitEditModes mode = GetEditMode();
  const auto put = [&](TKitEditMode m, bool on) { on ? mode.Include(m) : mode.Exclude(m); };
  put(TKitEditMode::emShift, (Shift & platform::shift::Shift) != 0);
  put(TKitEditMode::emCtrl, (Shift & platform::shift::Ctrl) != 0);
  put(TKitEditMode::emAlt, (Shift & platform::shift::Alt) != 0);
  SetEditMode(mode);
}

void TKitEditCore::KeyDown(int& Key, platform::ShiftState Shift) {
  RecordModifiers(Shift);
  if (IsEnabled()) GetCommandKey(Key, Shift);
}

void TKitEditCore::KeyUp(int& /*Key*/, platform::ShiftState Shift) {
  RecordModifiers(Shift);
}

// Carries out editing and movement keys. Key is set to 0 only for the Ctrl letters handled here,
// which marks them as used; the other keys keep their value.
void TKitEditCore::GetCommandKey(int& Key, platform::ShiftState Shift) {
  namespace vk = platform::vk;
  const bool shift = (Shift & platform::shift::Shift) != 0;
  const bool ctrl = (Shift & platform::shift::Ctrl) != 0;
  const bool alt = (Shift & platform::shift::Alt) != 0;
  const int oldSelLength = FSelLength;
  switch (Key) {
    case vk::Back:
      if (!FReadOnly) {
        // Without a selection the unit before the caret is selected first, so a line break goes in
        // one stroke and the removal can be undone.
        if (FSelLength == 0 && FCurrentChar > 1) {
          const int step = StepBack(FCurrentChar);
          FSelStart = FCurrentChar - step;
          FSelLength = step;
        }
        // The test matters: called with no selection in overwrite mode, SetSelText would take away
        // the character at the caret.
        if (FSelLength > 0) SetSelText(QString());
      }
      break;
    case vk::Escape:
      FSelLength = 0;
      break;
    case vk::End:
      GotoParaEnd();
      break;
    case vk::Home:
      if (ctrl)
        SetCurrentChar(1);
      else
        GotoParaStart();
      break;
    case vk::Left:
      // With Ctrl there are two moves. The single step first gets the caret off the edge of a
      // word, so GotoPrevWord can reach the next one, and with Shift both moves extend the
      // selection.
      SetCurrentChar(FCurrentChar - StepBack(FCurrentChar));
      if (ctrl) GotoPrevWord();
      break;
    case vk::Right:
      if (!FText.isEmpty()) {
        SetCurrentChar(FCurrentChar + StepForward(FCurrentChar));
        if (ctrl) GotoNextWord();
      }
      break;
    case vk::Insert:
      if (shift) {
        PasteFromClipboard();
      } else if (ctrl) {
        CopyToClipboard();
      } else if (!alt) {
        // The plain key toggles between insert and overwrite.
        TKitEditModes mode = GetEditMode();
        mode.Has(TKitEditMode::emInsert) ? mode.Exclude(TKitEditMode::emInsert)
                                         : mode.Include(TKitEditMode::emInsert);
        SetEditMode(mode);
      }
      break;
    case vk::Delete:
      if (shift) {
        CutToClipboard();
      } else if (!FReadOnly && !FText.isEmpty()) {
        if (FSelLength == 0 && FCurrentChar <= TextLength()) {
          FSelStart = FCurrentChar;
          FSelLength = StepForward(FCurrentChar);
        }
        if (FSelLength > 0) SetSelText(QString());
      }
      break;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
      if (ctrl) {
        if (Key == 'A') SelectAll();
        if (Key == 'C') CopyToClipboard();
        if (Key == 'V') PasteFromClipboard();
        if (Key == 'X') CutToClipboard();
        Key = 0;
      }
      break;
    default:
      break;
  }
  if (FSelLength != oldSelLength) DrawText(FCurrentChar);
}

void TKitEditCore::KeyPress(const QString& Chars) {
  // Control characters such as backspace and tab are filtered out; the command keys arrive through
  // KeyDown.
  QString typed;
  for (QChar c : Chars)
    if (c.unicode() > 31 && c.unicode() != 127) typed += c;
  if (typed.isEmpty()) return;
  if (FCharCase == TKitCharCase::ccUpperCase) typed = typed.toUpper();
  if (FCharCase == TKitCharCase::ccLowerCase) typed = typed.toLower();
  // Keeps SetCurrentChar from treating the Shift held for a capital letter as a request to select.
  FInsert = true;
  SetSelText(typed);
  FInsert = false;
}

// ---- Mouse

void TKitEditCore::MouseDownAt(platform::MouseButton Button, platform::ShiftState Shift, platform::Point P) {
  if (Button != platform::MouseButton::Left || !IsEnabled()) return;
  RecordModifiers(Shift);
  FLeftButtonPressed = true;
  // Focus comes before the click is applied, because FocusGained may select everything and the
  // click must decide the final caret and selection.
  if (!IsFocused()) TakeFocus();
  FMousePos = P;
  DoLeftMouseBtn(true);
  if (!FTimerRunning) FTimerRunning = StartSelectTimer();
}

void TKitEditCore::DoLeftMouseBtn(bool Pressed) {
  const int p = CalcMousePos(FMousePos);
  const int oldStart = FSelStart;
  const int oldLength = FSelLength;
  // Only a press strictly inside the selection starts a drag. With 3 to 6 selected, positions 4
  // and 5 do; 3 and 6 place the caret instead.
  if (Pressed && FDraggingAllowed && FSelLength > 0 && p > FSelStart && p < FSelStart + FSelLength) {
    FDragging = true;
    ShowDragCursor(true);
  }
  SetCurrentChar(p);
  if (FSelStart != oldStart || FSelLength != oldLength) DrawText(FCurrentChar);
}

void TKitEditCore::DoOnTimer() {
  if (FSelLength <= 0 || !FLeftButtonPressed) return;
  // FSelMode makes the move extend the selection as if Shift were held. The last mouse position is
  // used again, so the selection can keep growing while the pointer rests.
  FSelMode = true;
  DoLeftMouseBtn(false);
  FSelMode = false;
}

void TKitEditCore::MouseMoveTo(platform::ShiftState Shift, platform::Point P) {
  if (!IsEnabled() || !FLeftButtonPressed || (Shift & platform::shift::Left) == 0) return;
  FMousePos = P;
  if (FUserSelect) {
    FSelMode = true;
    // During a drag this moves only the caret, which then marks the place to drop.
    SetCurrentChar(CalcMousePos(P));
    FSelMode = false;
  }
  DrawText(FCurrentChar);
}

void TKitEditCore::MouseUpAt(platform::MouseButton Button, platform::ShiftState /*Shift*/,
                             platform::Point P) {
  if (Button != platform::MouseButton::Left) return;
  if (FTimerRunning) StopSelectTimer();
  FTimerRunning = false;
  // Remembered before the flag is cleared, because a release without its press must end a drag
  // without moving text.
  const bool wasPressed = FLeftButtonPressed;
  FLeftButtonPressed = false;
  if (!FDragging || !wasPressed) {
    FDragging = false;
    return;
  }
  FDragging = false;
  ShowDragCursor(false);
  int drop = CalcMousePos(P);
  const int start = FSelStart;
  if (drop >= start && drop <= start + FSelLength) {
    // Dropped on itself: only the selection goes.
    SetCurrentChar(drop);
    FSelLength = 0;
    FSelStart = FCurrentChar;
    DrawText(-1);
    return;
  }
  const int before = TextLength();
  SetSelText(QString());
  // Refused (read-only): nothing moves.
  if (TextLength() == before || !FUndoBuffer.Top()) {
    DrawText(-1);
    return;
  }
  // What was really taken out (a line break stays whole).
  const std::optional<TKitUndoRecord> removal = KitDecodeUndoRecord(*FUndoBuffer.Top());
  const QString moved = removal ? removal->Deleted : QString();
  // A target behind the selection shifts left by what was removed. Moving "bc" in "abcdef" to
  // position 6 leaves "adef" with target 4 and gives "adebcf".
  if (drop > start) drop -= static_cast<int>(moved.size());
  drop = std::clamp(drop, 1, TextLength() + 1);
  if (drop > 1 && drop <= TextLength() && StepBack(drop + 1) == 2) --drop;
  FCurrentChar = drop;
  FSelStart = drop;
  FSelLength = 0;
  // Stops overwrite mode from replacing the character at the target. Removal and insertion each
  // leave a record, so reversing a move takes two undo steps.
  FDropping = true;
  SetSelText(moved);
  FDropping = false;
  FPrevCharPos = FCurrentChar;
  // The caret goes back to the front of the moved text, which is left unselected.
  FCurrentChar = drop;
  FSelStart = drop;
  FSelLength = 0;
  CursorPosChanged();
  DrawText(-1);
}

void TKitEditCore::DblClick() {
  if (!IsEnabled() || !FUserSelect) return;
  BeginUpdate();
  SelectCurrentWord();
  EndUpdate();
  DrawText(FCurrentChar);
}

void TKitEditCore::MouseEntered() {
  if (FGetFocusOnMouseAbove && IsEnabled()) TakeFocus();
}

// ---- Context menu

std::vector<TKitEditMenuItem> TKitEditCore::ContextMenuItems() {
  // The enabled states hold for this moment only, so the list has to be built anew each time the
  // menu opens. Entries with cmNone are separators.
  const bool sel = FSelLength > 0;
  return {
      {QStringLiteral("&Undo"), FCanUndo, TKitEditMenuItem::cmUndo},
      {QString(), false, TKitEditMenuItem::cmNone},
      {QStringLiteral("&Cut"), sel && !FReadOnly, TKitEditMenuItem::cmCut},
      {QStringLiteral("&Copy"), sel, TKitEditMenuItem::cmCopy},
      {QStringLiteral("&Insert"), ClipboardHasText() && !FReadOnly, TKitEditMenuItem::cmInsert},
      {QStringLiteral("&Delete"), sel, TKitEditMenuItem::cmDelete},
      {QString(), false, TKitEditMenuItem::cmNone},
      {QStringLiteral("Select all"), !FText.isEmpty(), TKitEditMenuItem::cmSelectAll},
  };
}

void TKitEditCore::RunMenuCommand(TKitEditMenuItem::Command Cmd) {
  // Uses the same methods as the keyboard, so the checks inside them hold for the menu as well.
  // The Insert entry pastes.
  switch (Cmd) {
    case TKitEditMenuItem::cmUndo:
      Undo();
      break;
    case TKitEditMenuItem::cmCut:
      CutToClipboard();
      break;
    case TKitEditMenuItem::cmCopy:
      CopyToClipboard();
      break;
    case TKitEditMenuItem::cmInsert:
      PasteFromClipboard();
      break;
    case TKitEditMenuItem::cmDelete:
      SetSelText(QString());
      break;
    case TKitEditMenuItem::cmSelectAll:
      SelectAll();
      break;
    case TKitEditMenuItem::cmNone:
      break;
  }
}

// ---- Focus

void TKitEditCore::FocusGained() {
  // The font height must be known before BuildCaret, which takes the default caret's height from
  // it.
  if (FCaret.Style() == TKitCaretStyle::csDefault) FCaret.SetFontHeight(RowHeight(QStringLiteral("Qp")));
  FCaret.BuildCaret();
  FCaret.Enable();
  if (FAutoSelect) SelectAll();
  if (FHideSelection || FAutoSelect) {
    FNoSelection = false;
    if (FSelLength > 0) DrawText(-1);
  }
  SetCaret();
}

void TKitEditCore::FocusLost() {
  if (FHideSelection && FSelLength > 0) {
    // The selection is only hidden: its start and length stay, and FocusGained shows it again.
    FNoSelection = true;
    DrawText(-1);
  }
  FCaret.DestroyCaret();
}

// ---- Edit-control queries

void TKitEditCore::EmGetSel(int& Start, int& End) const {
  // Turns the selection into offsets from 0 with an exclusive end: FSelStart 3 and a length of 2
  // give 2 and 4.
  Start = FSelStart - 1;
  End = FSelStart - 1 + FSelLength;
}

void TKitEditCore::EmSetSel(int Start, int End) {
  const int len = TextLength();
  // A negative Start removes the selection and leaves the caret in place.
  if (Start < 0) {
    FSelLength = 0;
    FSelStart = FCurrentChar;
    DrawText(-1);
    return;
  }
  if (End < 0 || End > len) End = len;
  Start = std::min(Start, len);
  // The two ends may come in either order. In a text of at least 5 characters, Start 5 and End 2
  // select from position 3 with length 3, and the caret goes to 3, the End side, so later Shift
  // moves keep Start as the anchor.
  FSelStart = std::min(Start, End) + 1;
  FSelLength = std::abs(End - Start);
  FPrevCharPos = FCurrentChar;
  FCurrentChar = End + 1;
  CursorPosChanged();
  DrawText(-1);
}

void TKitEditCore::EmEmptyUndoBuffer() {
  FUndoBuffer.Clear();
  FCanUndo = false;
}

void TKitEditCore::EmReplaceSel(bool CanUndo, const QString& Value) {
  SetSelText(Value);
  // Drops the whole undo and redo history, not just the record of this replacement.
  if (!CanUndo) ClearUndo();
}

QString TKitEditCore::EmGetLine(int /*Line*/) const {
  // The core treats its text as a single line, so this query and the three after it ignore their
  // argument.
  return FText;
}

int TKitEditCore::EmLineLength(int /*Index*/) const {
  return TextLength();
}

int TKitEditCore::EmLineIndex(int /*Line*/) const {
  return 0;
}

int TKitEditCore::EmLineFromChar(int /*Index*/) const {
  return 0;
}

platform::Point TKitEditCore::EmPosFromChar(int Index) {
  const int n = std::clamp(Index, 0, TextLength());
  // Width of the text before the index, moved by the left edge of the text area and back by the
  // part scrolled out of view.
  return {RowWidth(FText.left(n)) + FTextRect.left - FHiddenLeft, 0};
}

std::uint32_t TKitEditCore::EmCharFromPos(platform::Point P) {
  // Packs the column into the low and the row into the high 16 bits: column 5 in row 1 gives
  // 65541. Larger values lose their upper bits.
  const auto col = static_cast<std::uint32_t>(CalcMouseCol(P)) & 0xFFFF;
  const auto row = static_cast<std::uint32_t>(CalcMouseRow(P)) & 0xFFFF;
  return col | (row << 16);
}

int TKitEditCore::EmSetReadOnly(bool Value) {
  FReadOnly = Value;
  return 1;
}

}  // namespace kit
