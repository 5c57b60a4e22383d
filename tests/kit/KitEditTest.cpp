// The kit's edit core without a display: typing in insert and overwrite
// mode, the key table, the selection's anchor rules, word and paragraph
// moves, mouse selection and drag-moving, the clipboard, undo, the
// edit-control queries and the caret, with injected text metrics (every
// character 7 pixels wide, rows 13 pixels high).

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QString>
#include <vector>

#include "kit/KitEdit.h"

using namespace kit;
using platform::Point;
namespace vk = platform::vk;
namespace sh = platform::shift;

namespace {

// Expected pixel values in the tests are built from these two constants, so they hold on machines
// with different fonts.
constexpr int kCharWidth = 7;
constexpr int kRowHeight = 13;

// A one-line layout on the core: text from x = 0, characters kCharWidth wide;
// a point maps to the nearest character boundary.
class TestEdit : public TKitEditCore {
 public:
  // Adding half a width before dividing rounds to the nearest boundary: x = 17 gives 20 / 7 + 1 =
  // 3, x = 18 gives 21 / 7 + 1 = 4. The clamp keeps points outside the text usable; the upper
  // bound is one past the last character, the caret position at the end.
  int CalcMousePos(Point P) override {
    const int col = (P.x + kCharWidth / 2) / kCharWidth + 1;
    return std::clamp(col, 1, TextLength() + 1);
  }
  // Columns count from 0 while character positions count from 1, hence the subtraction.
  int CalcMouseCol(Point P) override { return CalcMousePos(P) - 1; }
  int CalcMouseRow(Point) override { return 0; }
  void DrawText(int Position) override { Draws.push_back(Position); }
  // The caret sits behind the text in front of it: at position 3 that is two characters, x = 14.
  // The fixed y of 2 is the base to which the caret style's offset is added.
  void SetCaret() override { SetKitCaretPos(RowWidth(TextRef().left(CurrentChar() - 1)), 2); }
  void SetNewText() override { ++NewTexts; }
  void GetNewText() override { ++GotTexts; }
  int RowHeight(const QString&) override { return kRowHeight; }
  int RowWidth(const QString& Text) override { return kCharWidth * static_cast<int>(Text.size()); }

  // The mode is kept in this object, so a test can read and change it without affecting another
  // edit.
  TKitEditModes GetEditMode() const override { return Mode; }
  void SetEditMode(TKitEditModes Value) override { Mode = Value; }
  bool ClipboardHasText() const override { return !Clip.isEmpty(); }
  QString ClipboardText() const override { return Clip; }
  void SetClipboardText(const QString& Value) override { Clip = Value; }
  // The assignment is also the return value: the core is told that the timer started, and tests
  // see it in TimerOn. No real timer runs; a test calls DoOnTimer itself.
  bool StartSelectTimer() override { return TimerOn = true; }
  void StopSelectTimer() override { TimerOn = false; }
  void ShowDragCursor(bool On) override { DragCursor = On; }

  // Helpers.
  void Key(int K, platform::ShiftState S = 0) {
    // KeyDown takes the key by reference and sets it to 0 when it has used it, so it needs a
    // variable. LastKey is saved before KeyUp to keep what KeyDown left there.
    int k = K;
    KeyDown(k, S);
    LastKey = k;
    // The release comes without modifiers, so no Shift, Ctrl or Alt carries over into the next key
    // of a test.
    KeyUp(k, 0);
  }
  // Goes straight to the character input, past KeyDown. A string of several characters arrives in
  // one call.
  void Type(const QString& s) { KeyPress(s); }
  // Writes the fields directly, so nothing is clamped and no setter moves the caret. The caller
  // must pass values that fit the text. Caret may be either end of the selection or lie inside it,
  // which the anchor tests depend on.
  void Select(int Start, int Length, int Caret) {
    FSelStart = Start;
    FSelLength = Length;
    FCurrentChar = Caret;
    FPrevCharPos = Caret;
  }
  void SetOverwrite() { Mode.Exclude(TKitEditMode::emInsert); }
  // The left edge of a 1-based position, the inverse of CalcMousePos: At(3) is x = 14, and (14 +
  // 3) / 7 + 1 is 3 again. The y value plays no part in this one-line layout.
  static Point At(int Pos) { return {(Pos - 1) * kCharWidth, 5}; }
  // Stands in for a layout pass: the area the text is drawn in, and how many pixels of it are
  // scrolled out on the left.
  void SetTextRect(platform::Rect R, int Hidden) {
    FTextRect = R;
    FHiddenLeft = Hidden;
  }

  TKitEditModes Mode{TKitEditMode::emInsert};
  QString Clip;
  bool TimerOn = false;
  bool DragCursor = false;
  int LastKey = 0;
  int NewTexts = 0;
  int GotTexts = 0;
  std::vector<int> Draws;
};

// Positions are 1-based and the caret stands before the character of that number. A caret at start
// means the selection is anchored at its end; a caret at start + length means it is anchored at
// its start.
struct SelState {
  int start, length, caret;
  friend bool operator==(const SelState&, const SelState&) = default;
};
SelState Sel(const TKitEditCore& e) {
  return {e.SelStart(), e.SelLength(), e.CurrentChar()};
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelState. Without it a failed comparison would print raw bytes.
void PrintTo(const SelState& s, std::ostream* os) {
  *os << "{start " << s.start << ", length " << s.length << ", caret " << s.caret << "}";
}

}  // namespace

// ---- Typing

TEST(KitEdit, TypingInsertsAtTheCaretAndReplacesTheSelection) {
  TestEdit e;
  e.SetText("ac");
  e.SetCurrentChar(2);
  e.Type("b");
  EXPECT_EQ(e.TextRef(), "abc");
  EXPECT_EQ(Sel(e), (SelState{3, 0, 3}));
  // Selects "ab" with the caret behind it. The two typed characters take its place from position
  // 1, which leaves the caret at 3.
  e.Select(1, 2, 3);
  e.Type("XY");
  EXPECT_EQ(e.TextRef(), "XYc");
  EXPECT_EQ(e.CurrentChar(), 3);
  // Control characters are not text; upper case by CharCase.
  e.Type(QString("\t\x7f"));
  EXPECT_EQ(e.TextRef(), "XYc");
  // The setting applies to what is typed from now on; the "c" already in the text stays lower
  // case.
  e.SetCharCase(TKitCharCase::ccUpperCase);
  e.Type("z");
  EXPECT_EQ(e.TextRef(), "XYZc");
}

TEST(KitEdit, OverwriteReplacesTheCharacterAtTheCaretAndWholeLineBreaks) {
  // In "a\r\nb" the CR is position 2 and the LF position 3. A line break counts as one character
  // to overwrite, so both carets give the same text and end at 3, behind the X.
  struct Case {
    QString text;
    int caret;
    QString expected;
    int caretAfter;
  } cases[] = {
      {"abc", 2, "aXc", 3},
      {"abc", 4, "abcX", 5},    // at the end: appended
      {"a\r\nb", 2, "aXb", 3},  // on CR: both characters
      {"a\r\nb", 3, "aXb", 3},  // on LF: back onto the CR first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.caret));
    TestEdit e;
    e.SetOverwrite();
    e.SetText(c.text);
    e.Select(c.caret, 0, c.caret);
    e.Type("X");
    EXPECT_EQ(e.TextRef(), c.expected);
    EXPECT_EQ(e.CurrentChar(), c.caretAfter);
    // Undo gives back exactly what was overwritten.
    e.Undo();
    // For the line break cases this means that CR and LF both come back, although only one
    // character was typed.
    EXPECT_EQ(e.TextRef(), c.text);
  }
}

TEST(KitEdit, InsertKeyTogglesOverwriteForAllEdits) {
  TestEdit e;
  e.Key(vk::Insert);
  EXPECT_FALSE(e.Mode.Has(TKitEditMode::emInsert));
  // The mode was already overwrite, so an Alt+Insert that toggled would show up as insert mode
  // here.
  e.Key(vk::Insert, sh::Alt);  // with Alt: nothing
  EXPECT_FALSE(e.Mode.Has(TKitEditMode::emInsert));
  e.Key(vk::Insert);
  EXPECT_TRUE(e.Mode.Has(TKitEditMode::emInsert));
}

TEST(KitEdit, MaxLengthDeletesTheSelectionButInsertsNothing) {
  TestEdit e;
  // Must come before SetText, which applies the limit to the text it is given.
  e.SetMaxLength(5);
  e.SetText("abcdefg");  // cut to five
  EXPECT_EQ(e.TextRef(), "abcde");
  e.SetCurrentChar(3);
  e.Type("X");
  EXPECT_EQ(e.TextRef(), "abcde");
  // The limit counts the text before the selection goes.
  e.Select(2, 2, 4);
  e.Type("X");
  EXPECT_EQ(e.TextRef(), "ade");
  EXPECT_EQ(Sel(e), (SelState{2, 0, 2}));
  e.Undo();
  EXPECT_EQ(e.TextRef(), "abcde");
  EXPECT_EQ(e.SelText(), "bc");
  // Deleting in a step of its own brings the text down to three characters first, so now the X
  // fits.
  e.Select(2, 2, 4);
  e.Key(vk::Delete);
  e.Type("X");
  EXPECT_EQ(e.TextRef(), "aXde");
}

// ---- Deleting

TEST(KitEdit, BackspaceAndDelete) {
  // Neither key may leave half a line break behind. In the last case the selection is "b" and the
  // CR, positions 2 and 3; the LF at 4 goes with them and "ac" remains.
  struct Case {
    const char* name;
    QString text;
    SelState before;
    int key;
    QString expected;
    int caretAfter;
  } cases[] = {
      {"backspace at 1", "abc", {1, 0, 1}, vk::Back, "abc", 1},
      {"backspace deletes the selection only", "abcd", {2, 2, 4}, vk::Back, "ad", 2},
      {"backspace one character", "abc", {3, 0, 3}, vk::Back, "ac", 2},
      {"backspace over CR LF", "a\r\nb", {4, 0, 4}, vk::Back, "ab", 2},
      {"delete one character", "abc", {2, 0, 2}, vk::Delete, "ac", 2},
      {"delete at the end", "abc", {4, 0, 4}, vk::Delete, "abc", 4},
      {"delete CR LF", "a\r\nb", {2, 0, 2}, vk::Delete, "ab", 2},
      {"delete a selection ending on CR", "ab\r\nc", {2, 2, 4}, vk::Delete, "ac", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEdit e;
    e.SetText(c.text);
    e.Select(c.before.start, c.before.length, c.before.caret);
    e.Key(c.key);
    EXPECT_EQ(e.TextRef(), c.expected);
    EXPECT_EQ(e.CurrentChar(), c.caretAfter);
    // A key that finds nothing to delete, such as Backspace at position 1, must not mark the text
    // as modified. Select itself never sets the flag.
    EXPECT_EQ(e.Modified(), c.expected != c.text);
  }
}

// ---- Selection anchor rules

TEST(KitEdit, ShiftMovesFollowTheAnchorRules) {
  // Shift moves keep one end fixed. With {5, 2, 7} the anchor is 5, so Home selects from 1 up to
  // 5: start 1, length 4, caret 1. With {3, 2, 3} the anchor is 5, so End selects from 5 to 11,
  // length 6. A caret inside the selection is anchored at the start: {3, 4, 5} moved left leaves
  // only position 3 selected.
  struct Case {
    const char* name;
    SelState before;
    int prev;
    int key;
    platform::ShiftState shift;
    SelState after;
  } cases[] = {
      {"new selection to the right", {4, 0, 4}, 4, vk::Right, sh::Shift, {4, 1, 5}},
      {"new selection to the left", {4, 0, 4}, 4, vk::Left, sh::Shift, {3, 1, 3}},
      {"start-anchored grows right", {3, 2, 5}, 4, vk::Right, sh::Shift, {3, 3, 6}},
      {"end-anchored grows left", {3, 2, 3}, 4, vk::Left, sh::Shift, {2, 3, 2}},
      // The caret at the start of an end-anchored selection moving right
      // cuts it from the left; moving left from inside cuts it from the right.
      {"end-anchored shrinks from the left", {3, 4, 3}, 4, vk::Right, sh::Shift, {4, 3, 4}},
      {"inside, moving left, cuts from the right", {3, 4, 5}, 4, vk::Left, sh::Shift, {3, 1, 4}},
      {"end-anchored crossing its end", {3, 2, 3}, 4, vk::End, sh::Shift, {5, 6, 11}},
      {"start-anchored crossing its start", {5, 2, 7}, 8, vk::Home, sh::Shift, {1, 4, 1}},
      {"without Shift the selection collapses", {3, 4, 7}, 7, vk::Right, 0, {8, 0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEdit e;
    e.SetText("0123456789");
    e.Select(c.before.start, c.before.length, c.before.caret);
    // KeyDown may change its argument, so it gets a copy. No KeyUp follows: the selection is
    // checked while the key is still down.
    int k = c.key;
    e.KeyDown(k, c.shift);
    EXPECT_EQ(Sel(e), c.after);
  }
}

TEST(KitEdit, WithoutUserSelectShiftDoesNotSelect) {
  TestEdit e;
  e.SetText("abc");
  e.SetUserSelect(false);
  // The caret still moves from 1 to 2; only the selecting is suppressed.
  e.Key(vk::Right, sh::Shift);
  EXPECT_EQ(Sel(e), (SelState{2, 0, 2}));
  EXPECT_FALSE(e.Mode.Has(TKitEditMode::emShift));
}

// ---- Moves

TEST(KitEdit, WordAndParagraphMoves) {
  TestEdit e;
  // Both directions share the same stops, the spaces at 4 and 8, and then run on to the end of the
  // text at 12 or its start at 1.
  e.SetText("abc def ghi");
  e.Key(vk::Right, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 4);  // before the space
  e.Key(vk::Right, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 8);
  e.Key(vk::Right, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 12);
  e.Key(vk::Left, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 8);
  e.Key(vk::Left, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 4);
  e.Key(vk::Left, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 1);

  // The first CR LF takes positions 3 and 4, the second 7 and 8, so the middle line starts at 5
  // and the last at 9. Home and End stay within the line, and with Ctrl they cover the whole text.
  e.SetText("ab\r\ncd\r\nef");
  e.SetCurrentChar(6);
  e.Key(vk::Home);
  EXPECT_EQ(e.CurrentChar(), 5);
  e.Key(vk::End);
  EXPECT_EQ(e.CurrentChar(), 7);  // before the CR
  e.Key(vk::Right);
  EXPECT_EQ(e.CurrentChar(), 9);  // over the pair
  e.Key(vk::Left);
  EXPECT_EQ(e.CurrentChar(), 7);
  e.Key(vk::Home, sh::Ctrl);
  EXPECT_EQ(e.CurrentChar(), 1);
  // A position past the end is cut back to the one behind the last character, here 11 for ten
  // characters.
  e.SetCurrentChar(99);
  EXPECT_EQ(e.CurrentChar(), e.TextLength() + 1);
}

TEST(KitEdit, SurrogatePairsAreOneStep) {
  TestEdit e;
  // The literal is split because "b" is a hex digit and would otherwise become part of the last
  // escape. The character outside the BMP takes two UTF-16 units, which makes the length 4.
  e.SetText(
      QString::fromUtf8("a\xF0\x9F\x8E\xB9"
                        "b"));  // a, one character outside the BMP, b
  ASSERT_EQ(e.TextLength(), 4);
  e.SetCurrentChar(2);
  e.Key(vk::Right);
  EXPECT_EQ(e.CurrentChar(), 4);
  // The caret stands behind the pair; deleting one unit would leave an invalid half in the text.
  e.Key(vk::Back);
  EXPECT_EQ(e.TextRef(), "ab");
}

TEST(KitEdit, DoubleClickSelectsTheWord) {
  TestEdit e;
  e.SetText("one two three");
  // DblClick takes no point and works from the caret, so the caret is put inside "two", which
  // covers 5 to 7.
  e.SetCurrentChar(6);
  e.DblClick();
  EXPECT_EQ(e.SelText(), "two");
  EXPECT_EQ(e.SelStart(), 5);
}

// ---- Clipboard

TEST(KitEdit, ClipboardKeysAndMenu) {
  TestEdit e;
  e.SetText("hello world");
  e.Key('A', sh::Ctrl);
  EXPECT_EQ(e.LastKey, 0);  // consumed
  EXPECT_EQ(e.SelLength(), 11);
  e.Select(1, 5, 6);
  e.Key('C', sh::Ctrl);
  EXPECT_EQ(e.Clip, "hello");
  e.Key(vk::Delete, sh::Shift);  // cut
  EXPECT_EQ(e.TextRef(), " world");
  e.SetCurrentChar(7);
  e.Key(vk::Insert, sh::Shift);  // paste
  EXPECT_EQ(e.TextRef(), " worldhello");
  e.Select(1, 1, 2);
  e.Key(vk::Insert, sh::Ctrl);  // copy
  EXPECT_EQ(e.Clip, " ");
  // The space copied above is still selected; cutting it leaves the caret at 1, so the paste below
  // puts it back in front.
  e.Key('X', sh::Ctrl);
  EXPECT_EQ(e.TextRef(), "worldhello");
  e.Key('V', sh::Ctrl);
  EXPECT_EQ(e.TextRef(), " worldhello");

  // Paste without text on the clipboard leaves the selection alone.
  e.Clip.clear();
  // Selects "world". This selection also enables Cut, Copy and Delete in the menu below, and it is
  // what the menu's Delete removes at the end.
  e.Select(2, 5, 7);
  e.PasteFromClipboard();
  EXPECT_EQ(e.TextRef(), " worldhello");
  EXPECT_EQ(e.SelLength(), 5);

  const auto items = e.ContextMenuItems();
  // An assertion rather than an expectation, because the loop below indexes arrays of exactly
  // eight entries.
  ASSERT_EQ(items.size(), 8u);
  const QString texts[] = {"&Undo", "", "&Cut", "&Copy", "&Insert", "&Delete", "", "Select all"};
  // The empty entries are separators and count as disabled. Insert is disabled because the
  // clipboard was emptied above.
  const bool enabled[] = {true, false, true, true, false, true, false, true};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Text, texts[i]);
    EXPECT_EQ(items[i].Enabled, enabled[i]) << i;
  }
  e.RunMenuCommand(TKitEditMenuItem::cmDelete);
  EXPECT_EQ(e.TextRef(), " hello");
}

TEST(KitEdit, ReadOnlyRefusesEveryChange) {
  TestEdit e;
  e.SetText("abc");
  e.Type("x");  // an undo record while writable
  e.SetReadOnly(true);
  e.Select(1, 2, 3);
  e.Type("z");
  e.Key(vk::Back);
  e.Key(vk::Delete);
  // This value shows which part of Ctrl+X works: paste must not bring it into the text, and the
  // refused cut still replaces it with the selected "xa".
  e.Clip = "q";
  e.Key('V', sh::Ctrl);
  e.Key('X', sh::Ctrl);
  EXPECT_EQ(e.TextRef(), "xabc");
  EXPECT_EQ(e.Clip, "xa");  // copying is allowed
  e.Undo();                 // refused, and the record stays
  EXPECT_EQ(e.TextRef(), "xabc");
  EXPECT_EQ(e.UndoBuffer().Count(), 1);
  const auto items = e.ContextMenuItems();
  EXPECT_FALSE(items[2].Enabled);  // cut
  EXPECT_FALSE(items[4].Enabled);  // insert
}

// ---- Undo

TEST(KitEdit, UndoAfterTypingOverASelectedWordRestoresItSelected) {
  TestEdit e;
  e.SetText("one two three");
  e.Select(5, 3, 8);
  e.Type("X");
  EXPECT_EQ(e.TextRef(), "one X three");
  EXPECT_TRUE(e.CanUndo());
  // One Undo takes back both the typed X and the deletion of "two", since typing over a selection
  // is a single record. The record then moves to the redo store.
  e.Undo();
  EXPECT_EQ(e.TextRef(), "one two three");
  EXPECT_EQ(e.SelText(), "two");
  EXPECT_EQ(e.CurrentChar(), 8);
  EXPECT_FALSE(e.CanUndo());
  EXPECT_TRUE(e.CanRedo());
  EXPECT_EQ(e.RedoBuffer().Count(), 1);
  // The next edit empties the redo store.
  e.Type("!");
  EXPECT_FALSE(e.CanRedo());
  EXPECT_EQ(e.RedoBuffer().Count(), 0);
}

TEST(KitEdit, UndoRecordsCarryTextsNotPointers) {
  // The deleted text holds a non-ASCII character, to show that the encoding keeps full strings.
  TKitUndoRecord r{"ins", QString::fromUtf8("d\xC3\xA9l"), 3, 3, 3, 6};
  const TKitMemoryBlock b = KitEncodeUndoRecord(r);
  const auto back = KitDecodeUndoRecord(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Inserted, r.Inserted);
  EXPECT_EQ(back->Deleted, r.Deleted);
  EXPECT_EQ(back->CaretPos, 6);
  // A block one byte short must be refused as a whole, not decoded into a partly filled record.
  TKitMemoryBlock cut(b.begin(), b.end() - 1);
  EXPECT_FALSE(KitDecodeUndoRecord(cut).has_value());
}

TEST(KitEdit, ClearUndoAndEditControlUndoMessages) {
  TestEdit e;
  e.Type("a");
  e.Type("b");
  EXPECT_TRUE(e.EmCanUndo());
  e.EmEmptyUndoBuffer();
  EXPECT_FALSE(e.EmCanUndo());
  // With the records gone this has no effect; the typed text stays.
  e.Undo();
  EXPECT_EQ(e.TextRef(), "ab");
  // The first argument decides whether the replacement can be undone. With false the text changes
  // but no record is stored.
  e.EmReplaceSel(false, "c");
  EXPECT_EQ(e.TextRef(), "abc");
  EXPECT_EQ(e.UndoBuffer().Count(), 0);
  e.EmReplaceSel(true, "d");
  EXPECT_EQ(e.UndoBuffer().Count(), 1);
}

// ---- Mouse

TEST(KitEdit, MouseSelectsAndTheTimerKeepsExtending) {
  TestEdit e;
  e.SetText("0123456789");
  // Pressing outside a selection sets the anchor, here 3, and starts the timer. The moves that
  // follow select between this anchor and the pointer.
  e.MouseDownAt(platform::MouseButton::Left, sh::Left, TestEdit::At(3));
  EXPECT_TRUE(e.TimerOn);
  EXPECT_EQ(Sel(e), (SelState{3, 0, 3}));
  e.MouseMoveTo(sh::Left, TestEdit::At(7));
  EXPECT_EQ(Sel(e), (SelState{3, 4, 7}));
  e.MouseMoveTo(sh::Left, TestEdit::At(5));
  EXPECT_EQ(Sel(e), (SelState{3, 2, 5}));
  e.MouseMoveTo(sh::Left, TestEdit::At(1));  // crossing the anchor
  EXPECT_EQ(Sel(e), (SelState{1, 2, 1}));
  // The point lies left of the text and is clamped to position 1, so neither the move nor the
  // timer tick can push the selection past the start.
  e.MouseMoveTo(sh::Left, {-50, 5});
  e.DoOnTimer();
  EXPECT_EQ(Sel(e), (SelState{1, 2, 1}));
  e.MouseUpAt(platform::MouseButton::Left, 0, {-50, 5});
  EXPECT_FALSE(e.TimerOn);
  EXPECT_EQ(e.SelText(), "01");
  // Shift+click past the end: the anchor (the end) stays.
  e.MouseDownAt(platform::MouseButton::Left, sh::Left | sh::Shift, TestEdit::At(6));
  e.MouseUpAt(platform::MouseButton::Left, 0, TestEdit::At(6));
  EXPECT_EQ(e.SelText(), "234");
}

TEST(KitEdit, DroppingASelectionInsideItselfOnlyCollapsesIt) {
  TestEdit e;
  e.SetText("abcdefgh");
  e.Select(3, 4, 7);  // "cdef"
  // Position 4 lies inside the selection, so the press starts a drag instead of a new selection.
  e.MouseDownAt(platform::MouseButton::Left, sh::Left, TestEdit::At(4));
  EXPECT_TRUE(e.Dragging());
  EXPECT_TRUE(e.DragCursor);
  EXPECT_EQ(e.SelLength(), 4);  // the selection stays while dragging
  e.MouseMoveTo(sh::Left, TestEdit::At(5));
  e.MouseUpAt(platform::MouseButton::Left, 0, TestEdit::At(5));
  EXPECT_FALSE(e.DragCursor);
  EXPECT_EQ(e.TextRef(), "abcdefgh");
  // The drop point becomes the caret. Because the text is not touched, the edit stays unmodified.
  EXPECT_EQ(Sel(e), (SelState{5, 0, 5}));
  EXPECT_FALSE(e.Modified());
}

TEST(KitEdit, DroppingASelectionAfterItselfMovesItInTwoUndoableSteps) {
  TestEdit e;
  e.SetText("abcdefgh");
  e.Select(2, 2, 4);  // "bc"
  e.MouseDownAt(platform::MouseButton::Left, sh::Left, TestEdit::At(3));
  // Position 7 is counted in the text before the move. Removing the two characters in front of it
  // shifts it to 5, where "bc" is inserted.
  e.MouseUpAt(platform::MouseButton::Left, 0, TestEdit::At(7));  // before "g"
  EXPECT_EQ(e.TextRef(), "adefbcgh");
  EXPECT_EQ(e.CurrentChar(), 5);  // the drop position
  EXPECT_EQ(e.SelLength(), 0);
  EXPECT_EQ(e.UndoBuffer().Count(), 2);
  // The deletion was recorded first and the insertion second, so the first Undo takes out the
  // dropped text and the second restores the original along with its selection.
  e.Undo();
  EXPECT_EQ(e.TextRef(), "adefgh");
  e.Undo();
  EXPECT_EQ(e.TextRef(), "abcdefgh");
  EXPECT_EQ(e.SelText(), "bc");
}

TEST(KitEdit, DroppingBeforeTheSelectionInOverwriteModeLosesNothing) {
  TestEdit e;
  e.SetOverwrite();
  e.SetText("abcdef");
  e.Select(4, 2, 6);  // "de"
  e.MouseDownAt(platform::MouseButton::Left, sh::Left, TestEdit::At(5));
  // The dropped text must be inserted even in overwrite mode; overwriting at 1 would replace "ab".
  // The target lies before the selection, so it needs no shift.
  e.MouseUpAt(platform::MouseButton::Left, 0, TestEdit::At(1));
  EXPECT_EQ(e.TextRef(), "deabcf");
}

// ---- Events and text setting

TEST(KitEdit, ChangeEventsAndTextSetting) {
  TestEdit e;
  std::vector<int> changedAt;
  int changes = 0, modified = 0;
  e.OnTextChangedAt = [&](TKitEditCore&, int OldPos) { changedAt.push_back(OldPos); };
  e.OnChange = [&](TKitEditCore&) { ++changes; };
  e.OnModified = [&](TKitEditCore&) { ++modified; };
  e.SetText("abcd");
  EXPECT_EQ(e.NewTexts, 1);
  EXPECT_EQ(changes, 0);  // setting the text is no edit
  EXPECT_EQ(e.UndoBuffer().Count(), 0);
  // Setting the same text again is ignored: SetNewText is not called a second time.
  e.SetText("abcd");
  EXPECT_EQ(e.NewTexts, 1);
  e.Select(2, 2, 4);
  e.Type("X");
  e.Type("Y");
  // The event carries the position where the edit began: X replaces the selection at 2, Y follows
  // at 3.
  EXPECT_EQ(changedAt, (std::vector<int>{2, 3}));
  EXPECT_EQ(changes, 2);
  // OnModified comes only when the text turns from unmodified to modified, while OnChange comes
  // with both edits.
  EXPECT_EQ(modified, 1);
  // Text() asks GetNewText for the current text first, which the counter below confirms.
  EXPECT_EQ(e.Text(), "aXYd");
  EXPECT_EQ(e.GotTexts, 1);
  // Inside an update nothing is drawn or told.
  e.BeginUpdate();
  e.Type("Z");
  e.EndUpdate();
  // Checked after EndUpdate, so the change made inside the update is not reported late either.
  EXPECT_EQ(changes, 2);
}

TEST(KitEdit, SelectionPropertiesStayInsideTheText) {
  TestEdit e;
  e.SetText("abc");
  e.SetSelStart(10);
  EXPECT_EQ(e.SelStart(), 4);
  e.SetSelStart(2);
  // The length is cut to what remains from the start: two characters from position 2.
  e.SetSelLength(10);
  EXPECT_EQ(e.SelText(), "bc");
  QString buf;
  // The second argument limits how many characters are copied, and the result is the number
  // actually copied.
  EXPECT_EQ(e.GetSelTextBuf(&buf, 1), 1);
  EXPECT_EQ(buf, "b");
}

// ---- Edit-control queries and layout with the injected metrics

TEST(KitEdit, EditControlQueries) {
  TestEdit e;
  e.SetText("hello");
  e.SetTextRect({3, 2, 100, 18}, 7);
  // These queries count characters from 0. Two characters before index 2 make 14 pixels; adding
  // the left edge 3 and taking off the 7 hidden pixels gives x = 10.
  EXPECT_EQ(e.EmPosFromChar(2), (Point{2 * kCharWidth + 3 - 7, 0}));
  EXPECT_EQ(e.EmCharFromPos({3 * kCharWidth, 4}), 3u);
  // Start and end are 0-based and the end is not included, so 1 to 3 covers "el". Below, an end of
  // -1 reaches to the end of the text and a start of -1 removes the selection.
  e.EmSetSel(1, 3);
  EXPECT_EQ(e.SelText(), "el");
  int s = 0, end = 0;
  e.EmGetSel(s, end);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(end, 3);
  e.EmSetSel(0, -1);
  EXPECT_EQ(e.SelText(), "hello");
  e.EmSetSel(-1, 0);
  EXPECT_EQ(e.SelLength(), 0);
  EXPECT_EQ(e.EmGetLine(0), "hello");
  EXPECT_EQ(e.EmGetLineCount(), 1);
  EXPECT_EQ(e.EmLineLength(0), 5);
  EXPECT_EQ(e.EmLineFromChar(3), 0);
  EXPECT_EQ(e.EmGetRect(), (platform::Rect{3, 2, 100, 18}));
  EXPECT_EQ(e.EmSetReadOnly(true), 1);
  EXPECT_TRUE(e.ReadOnly());
}

// ---- The caret

TEST(KitCaret, ShapesByStyle) {
  // The default style takes its height from the font. The block styles use the caret's own default
  // size of 2 by 10, and the line styles keep that width but are one pixel high.
  struct Case {
    TKitCaretStyle style;
    platform::Size size;
  } cases[] = {
      {TKitCaretStyle::csDefault, {1, 16}},    {TKitCaretStyle::csBlock, {2, 10}},
      {TKitCaretStyle::csUnderBlock, {2, 10}}, {TKitCaretStyle::csUnder, {2, 1}},
      {TKitCaretStyle::csOver, {2, 1}},
  };
  for (const Case& c : cases) {
    TKitCaret caret;
    caret.SetFontHeight(16);
    caret.SetStyle(c.style);
    // The shape is worked out here from the settings, so style and font height must be set before.
    caret.BuildCaret();
    EXPECT_EQ(caret.ShapeSize(), c.size) << static_cast<int>(c.style);
  }
  // Declared before the caret that is given its address, so it is destroyed after it.
  platform::Bitmap pic(3, 2);
  TKitCaret caret;
  caret.SetStyle(TKitCaretStyle::csBitmap);
  caret.SetBitmap(&pic);
  caret.BuildCaret();
  EXPECT_EQ(caret.ShapeSize(), (platform::Size{3, 2}));
  // Unless tiled, a bitmap caret takes the picture's size. Tiled, it returns to the caret's own 2
  // by 10, and the picture is fitted into a shape bitmap of that width.
  caret.SetCaretBmpMode(TKitCaretBitmap::cbTile);
  caret.BuildCaret();
  EXPECT_EQ(caret.ShapeSize(), (platform::Size{2, 10}));
  ASSERT_NE(caret.ShapeBitmap(), nullptr);
  EXPECT_EQ(caret.ShapeBitmap()->width(), 2);
}

TEST(KitCaret, BlinksOnlyWhileEnabledAndAssignCopiesTheLook) {
  TKitCaret caret;
  // Blinking a caret that has not been enabled must not make it appear.
  caret.Blink();
  EXPECT_FALSE(caret.Visible());
  caret.Enable();
  EXPECT_TRUE(caret.Visible());
  caret.Blink();
  EXPECT_FALSE(caret.Visible());
  caret.Blink();
  EXPECT_TRUE(caret.Visible());
  caret.Disable();
  EXPECT_FALSE(caret.Visible());
  caret.DestroyCaret();
  EXPECT_FALSE(caret.Created());

  TKitCaret other;
  other.SetBlinkRate(530);
  other.SetWidth(4);
  other.SetHeight(7);
  other.SetStyle(TKitCaretStyle::csBlock);
  other.SetImageIndex(3);
  caret.Assign(other);
  EXPECT_EQ(caret.BlinkRate(), 530);
  EXPECT_EQ(caret.Width(), 4);
  EXPECT_EQ(caret.Height(), 7);
  EXPECT_EQ(caret.Style(), TKitCaretStyle::csBlock);
  EXPECT_EQ(caret.ImageIndex(), 0);
}

// Starting from y = 2 and a row height of 13, the under style lands at 12 and the under block at
// 3, so that both sit near the bottom of the row.
TEST(KitEdit, CaretFollowsTheTextWithTheStyleOffsets) {
  struct Case {
    TKitCaretStyle style;
    int y;
  } cases[] = {
      {TKitCaretStyle::csDefault, 2},
      {TKitCaretStyle::csUnder, 2 + kRowHeight - 3},
      {TKitCaretStyle::csUnderBlock, 2 + kRowHeight - 10 - 2},
  };
  for (const Case& c : cases) {
    TestEdit e;
    // Set before the text and the caret position, so that placing the caret already uses the
    // offset of this style.
    e.Caret().SetStyle(c.style);
    e.SetText("abc");
    e.SetCurrentChar(3);
    EXPECT_EQ(e.Caret().Pos(), (Point{2 * kCharWidth, c.y}));
  }
  TestEdit e;
  // Even with no text the caret gets its font height from RowHeight.
  e.FocusGained();
  EXPECT_EQ(e.Caret().FontHeight(), kRowHeight);
  EXPECT_TRUE(e.Caret().Visible());
  e.FocusLost();
  EXPECT_FALSE(e.Caret().Created());
}

TEST(KitEdit, FocusShowsAndHidesTheSelection) {
  TestEdit e;
  e.SetText("abc");
  e.SetAutoSelect(true);
  e.FocusGained();
  EXPECT_EQ(e.SelLength(), 3);
  EXPECT_FALSE(e.NoSelection());
  e.FocusLost();
  EXPECT_TRUE(e.NoSelection());
}

// ---- The windowed edit

namespace {

// The real widget: only the layout is replaced here, while edit mode, clipboard and timer stay
// with the base class.
class TestWidgetEdit : public TKitBaseEdit {
 public:
  // Rounds down, unlike TestEdit: x = 6 is still position 1 here, where TestEdit gives 2.
  int CalcMousePos(Point P) override { return std::clamp(P.x / kCharWidth + 1, 1, TextLength() + 1); }
  int CalcMouseCol(Point P) override { return CalcMousePos(P) - 1; }
  int CalcMouseRow(Point) override { return 0; }
  void DrawText(int) override { ++Draws; }
  void SetCaret() override {
    SetKitCaretPos(TextRect().left + kCharWidth * (CurrentChar() - 1), TextRect().top);
  }
  void SetNewText() override {}
  void GetNewText() override {}
  int Draws = 0;
};

// sendEvent delivers at once, without an event loop, so results can be checked right after the
// call. The events can therefore live on the stack.
void SendKey(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(&w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(&w, &release);
}

}  // namespace

TEST(KitBaseEdit, DefaultsAndKeyboardThroughQtEvents) {
  TestWidgetEdit e;
  EXPECT_EQ(e.height(), 21);
  EXPECT_EQ(e.Bevel().Mode(), TKitBevelMode::bmWindows);
  EXPECT_EQ(e.color(), platform::colors::White);
  EXPECT_EQ(e.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(e.HighlightBack(), platform::colors::Highlight);
  // A real width is needed before the text area can be checked; it must not be empty and must
  // start inside the bevel.
  e.setBounds(0, 0, 120, 21);
  EXPECT_FALSE(e.TextRect().isEmpty());
  EXPECT_TRUE(e.Bevel().ClientRect(e.clientRect()).contains(e.TextRect().topLeft()));

  SendKey(e, Qt::Key_A, Qt::NoModifier, "a");
  SendKey(e, Qt::Key_B, Qt::NoModifier, "b");
  SendKey(e, Qt::Key_Left);
  SendKey(e, Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(e.TextRef(), "acb");
  // Control keys arrive with a control character as their text. It must not be typed over the
  // selection, and neither must the 127 sent with Delete below.
  SendKey(e, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
  EXPECT_EQ(e.SelLength(), 3);
  SendKey(e, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
  EXPECT_TRUE(e.TextRef().isEmpty());
  // The Shift key reached the shared edit mode and left it again.
  EXPECT_FALSE(KitApplication().EditMode().Has(TKitEditMode::emShift));
}

TEST(KitBaseEdit, SystemClipboardAndFont3DChanges) {
  TestWidgetEdit e;
  int changes = 0;
  e.OnChange = [&](TKitEditCore&) { ++changes; };
  e.SetText("copy me");
  e.SelectAll();
  // This edit uses the system clipboard, so the test reads and fills it through Qt and replaces
  // whatever it held.
  e.CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy me");
  QGuiApplication::clipboard()->setText("X");
  e.PasteFromClipboard();
  EXPECT_EQ(e.TextRef(), "X");
  // The paste has already raised OnChange, so only the increase after this point counts for the
  // font style.
  const int before = changes;
  e.Font3D().SetStyle(TKitThreeDStyle::tdShadow);
  EXPECT_GT(changes, before);
  // The shadow needs room below the glyphs, so its depth is added to the plain text height. An
  // empty text keeps width 0, with nothing added for the shadow.
  EXPECT_EQ(e.RowHeight("Qp"), e.canvas().textHeight("Qp") + e.Font3D().ShadowDepth());
  EXPECT_EQ(e.RowWidth(""), 0);
}
