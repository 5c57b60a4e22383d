/*
 * These tests drive the real scale editor and its tuning dialog with simulated clicks and keys,
 * then compare three places: the global scale in engine::Alterazioni, the labels and LEDs on
 * screen, and the bytes that reached a recording MIDI output. The fixture resets the globals
 * before each test, so a test states only what differs from a neutral scale. The model is normally
 * prepared before the editor is opened, because the editor takes its first display from it.
 * Dialogs run through the scripted program's modal hook, so no nested event loop waits for a user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/IcBinary.h"
#include "editors/ScaleEditor.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "kit/KitFormExt.h"
#include "midi/OutputPort.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/MixerFixture.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"

using editors::TFormAlterazioni;
using editors::TFormArabicScale;

namespace {

// The fifth byte picks the part, 7F meaning all of them, and twelve values follow, one for each
// note. 40 hex is 64, the stored value that the labels show as 0.
constexpr const char* kNeutralAllParts = "F0 26 7B 0A 7F 40 40 40 40 40 40 40 40 40 40 40 40 F7";

// Types `text` into a line edit, one key press and release per character.
void Type(QLineEdit& edit, const QString& text) {
  // The key code is 0 and the character travels only as the event's text, so a field that filters
  // its input has to judge the text. sendEvent delivers at once, so the edit is up to date on
  // return.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&edit, &release);
  }
}
void Enter(QLineEdit& edit) {
  inputsim::Key(&edit, Qt::Key_Return);
}

class ScaleEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive a test, so they are reset first. The values are filled last, so each
    // note starts at 64 whatever the two calls above leave there.
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    for (auto& v : engine::Alterazioni.ValoreAlterazione) v = 64;
    program.openHelp = [this](const std::string& page) { helpPages.push_back(page); };
    sending.emplace(port);
  }
  // The editor goes first, so the sending set up in SetUp lasts longer than any editor made by
  // Open.
  void TearDown() override {
    editor.reset();
    sending.reset();
  }

  // Set the model up before calling this. The recording is emptied after the window shows, so
  // wire() holds only what later steps send and says nothing about opening.
  void Open() {
    editor = std::make_unique<TFormArabicScale>();
    editor->show();
    rec.clear();
  }

  // Notes count from 1 to 12 and the arrays from 0, so Alter(2, 14) writes index 1. Nothing checks
  // the range: note 0 would become a huge index after the cast.
  static void Alter(int note, int value) {
    engine::Alterazioni.NotaAlterata[static_cast<std::size_t>(note - 1)] = true;
    engine::Alterazioni.ValoreAlterazione[static_cast<std::size_t>(note - 1)] =
        static_cast<engine::Byte>(value);
  }
  static bool Altered(int note) {
    return engine::Alterazioni.NotaAlterata[static_cast<std::size_t>(note - 1)];
  }
  static int Value(int note) {
    return engine::Alterazioni.ValoreAlterazione[static_cast<std::size_t>(note - 1)];
  }

  // Which labels show, and what: "." for a hidden label.
  std::vector<std::string> Labels() const {
    // Note n lands at index n - 1. isHidden tells whether the label itself was hidden, whereas
    // isVisible would also depend on its window being shown.
    std::vector<std::string> out;
    for (int n = 1; n <= 12; ++n) {
      const QLabel& l = editor->Label(n);
      out.push_back(l.isHidden() ? "." : l.text().toStdString());
    }
    return out;
  }
  // Note 1 is the leftmost character, so "000100000000" means that only note 4 is lit.
  std::string Leds() const {
    std::string out;
    for (int n = 1; n <= 12; ++n) out += editor->IcLED(n).Checked() ? '1' : '0';
    return out;
  }

  // A right click on key `note`: the tuning dialog runs `script` while shown.
  void Tune(int note, const std::function<void(TFormAlterazioni&)>& script) {
    // This stands in for the modal loop: the dialog is really shown, the script runs to its end,
    // and the result goes back to the editor as if the user had closed it. The cast holds only
    // because a right click on a key opens the tuning dialog.
    program.execModal = [&](QDialog& dialog) {
      dialog.show();
      script(static_cast<TFormAlterazioni&>(dialog));
      const int result = dialog.result();
      dialog.hide();
      return result;
    };
    // The script has finished when Click returns, so callers can check its effects at once. If no
    // dialog opens it never runs, which is why some tests set a flag inside it. The hook refers to
    // this call's arguments and must be cleared before they go.
    inputsim::Click(&editor->Key(note), {5, 5}, Qt::RightButton);
    program.execModal = nullptr;
  }

  std::string wire() const { return mixertest::Wire(rec); }

  // Members are destroyed from the bottom up, so the services, the recorder and the port all
  // outlive the editor, which is declared after them.
  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<TFormArabicScale> editor;
  std::vector<std::string> helpPages;
};

}  // namespace

// Note 2 goes out as 0E, which is 14. Note 7 is altered but holds 64, so its byte is 40 like the
// unaltered ones. Choosing the part only changes the model; the message waits for Button4.
TEST_F(ScaleEditorTest, SendCarriesTheAlteredNotesForTheChosenPart) {
  Alter(2, 14);
  Alter(7, 64);
  engine::Alterazioni.ValoreAlterazione[0] = 20;  // not altered: sent as 40
  Open();
  editor->ArabPart().setCurrentIndex(3);  // "3"
  EXPECT_EQ(engine::ArabScalePart, 3);
  EXPECT_TRUE(wire().empty());
  editor->Button4().click();
  EXPECT_EQ(wire(), "F0 26 7B 0A 02 40 0E 40 40 40 40 40 40 40 40 40 40 F7");
}

TEST_F(ScaleEditorTest, PartListGivesThePartByte) {
  struct Case {
    int item;
    const char* text;
    const char* wire;
  };
  // The part byte is the item less one, so item 16 gives 0F, while item 0 gives 7F. Item 10 is
  // stored in the model like the others, but sending with it produces no message.
  const Case cases[] = {
      {0, "All Parts", kNeutralAllParts},
      {1, "1", "F0 26 7B 0A 00 40 40 40 40 40 40 40 40 40 40 40 40 F7"},
      {9, "9", "F0 26 7B 0A 08 40 40 40 40 40 40 40 40 40 40 40 40 F7"},
      {10, "---", ""},
      {11, "11", "F0 26 7B 0A 0A 40 40 40 40 40 40 40 40 40 40 40 40 F7"},
      {16, "16", "F0 26 7B 0A 0F 40 40 40 40 40 40 40 40 40 40 40 40 F7"},
  };
  Open();
  ASSERT_EQ(editor->ArabPart().count(), 17);
  for (const Case& c : cases) {
    rec.clear();
    editor->ArabPart().setCurrentIndex(c.item);
    EXPECT_EQ(editor->ArabPart().currentText().toStdString(), c.text);
    EXPECT_EQ(engine::ArabScalePart, c.item);
    editor->Button4().click();
    EXPECT_EQ(wire(), c.wire) << c.text;
  }
}

// Part 5 must give byte 04. A list that always opened on its first item would send 7F and reach
// every part instead.
TEST_F(ScaleEditorTest, OpeningShowsTheModelsScalePartSoSendAgreesWithTheSavedSong) {
  engine::ArabScalePart = 5;
  Open();
  EXPECT_EQ(editor->ArabPart().currentText().toStdString(), "5");
  EXPECT_EQ(engine::ArabScalePart, 5);
  editor->Button4().click();
  EXPECT_EQ(wire(), "F0 26 7B 0A 04 40 40 40 40 40 40 40 40 40 40 40 40 F7");
}

// The value 54 is stored without its altered flag, so nothing shows until the click sets the flag;
// the label then reads 54 - 64 = -10. A second click drops the flag. The key is yellow while held
// and then returns to its own colour, black for note 4.
TEST_F(ScaleEditorTest, LeftClickTogglesANoteAndSendsNothing) {
  engine::Alterazioni.ValoreAlterazione[3] = 54;
  Open();
  TFormArabicScale& e = *editor;
  inputsim::Press(&e.Key(4), {5, 5});
  EXPECT_EQ(e.Key(4).color(), platform::colors::Yellow);
  inputsim::Release(&e.Key(4), {5, 5});
  EXPECT_EQ(e.Key(4).color(), platform::colors::Black);
  EXPECT_TRUE(Altered(4));
  EXPECT_EQ(Leds(), "000100000000");
  EXPECT_EQ(Labels(),
            (std::vector<std::string>{".", ".", ".", "-10", ".", ".", ".", ".", ".", ".", ".", "."}));

  inputsim::Click(&e.Key(4), {5, 5});
  EXPECT_FALSE(Altered(4));
  EXPECT_EQ(Leds(), "000000000000");
  EXPECT_EQ(Labels(), std::vector<std::string>(12, "."));
  EXPECT_EQ(e.Key(1).color(), platform::colors::White);
  EXPECT_TRUE(wire().empty());
}

TEST_F(ScaleEditorTest, TuningDialogTakesValuesInRangeOnEnter) {
  Alter(3, 64);
  Open();
  struct Case {
    const char* typed;
    int stored;
  };
  // The stored value is the typed one plus 64. The rows build on each other: +5 leaves 69, and 70
  // and -65 are out of range, so 69 must still be there after them. Enter closes the dialog as
  // accepted even then, with no message box.
  const Case cases[] = {{"-64", 0}, {"63", 127}, {"+5", 69}, {"70", 69}, {"-65", 69}, {"0", 64}};
  for (const Case& c : cases) {
    bool closed = false;
    Tune(3, [&](TFormAlterazioni& d) {
      EXPECT_EQ(d.KeyAct(), 3);
      d.Edit1().clear();
      Type(d.Edit1(), c.typed);
      Enter(d.Edit1());
      closed = !d.isVisible() && d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(closed) << c.typed;
    EXPECT_EQ(Value(3), c.stored) << c.typed;
    EXPECT_EQ(Labels()[2], std::to_string(c.stored - 64)) << c.typed;
  }
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(wire().empty());
}

// The stored 126 shows as 62. One step up reaches 127 and the next changes nothing. Reset stores
// 14, shown as -50, so of the twenty steps down fourteen reach 0 and the last six have no effect.
TEST_F(ScaleEditorTest, TuningDialogShowsTheValueAndSpinsWithinRange) {
  Alter(1, 126);
  Open();
  Tune(1, [](TFormAlterazioni& d) {
    EXPECT_EQ(d.Edit1().text().toStdString(), "62");
    d.SpinUp().click();
    EXPECT_EQ(d.Edit1().text().toStdString(), "63");
    d.SpinUp().click();  // at 127 already
    EXPECT_EQ(d.Edit1().text().toStdString(), "63");
    EXPECT_EQ(Value(1), 127);
    // findChild goes by object name and returns null when nothing matches, so renaming the button
    // would crash this test instead of failing a check.
    d.findChild<QPushButton*>("Button2")->click();  // "Reset"
    EXPECT_EQ(d.Edit1().text().toStdString(), "-50");
    EXPECT_EQ(Value(1), 14);
    for (int i = 0; i < 20; ++i) d.SpinDown().click();
    EXPECT_EQ(Value(1), 0);
    EXPECT_EQ(d.Edit1().text().toStdString(), "-64");
    d.findChild<QPushButton*>("Button3")->click();  // "Help"
    d.findChild<QPushButton*>("Button1")->click();  // "Close"
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(Labels()[0], "-64");
  EXPECT_EQ(helpPages, (std::vector<std::string>{"help/arabic_scale_editor.html"}));
  EXPECT_TRUE(wire().empty());
}

// A spin writes to the model at once and rejecting the dialog does not undo it. The editor must
// therefore redraw its labels whatever result the dialog returns.
TEST_F(ScaleEditorTest, LabelsFollowTheSpinsHoweverTheDialogIsLeft) {
  Alter(8, 64);
  Open();
  Tune(8, [](TFormAlterazioni& d) {
    d.SpinUp().click();
    d.reject();  // Esc or the close box
  });
  EXPECT_EQ(Value(8), 65);
  EXPECT_EQ(Labels()[7], "1");
}

TEST_F(ScaleEditorTest, TuningFieldRefusesOtherCharactersAndReportsNonNumbers) {
  Alter(6, 64);
  Open();
  Tune(6, [&](TFormAlterazioni& d) {
    d.Edit1().clear();
    Type(d.Edit1(), "1a2");
    EXPECT_EQ(d.Edit1().text().toStdString(), "12");
    inputsim::Key(&d.Edit1(), Qt::Key_Backspace);  // editing keys still work
    EXPECT_EQ(d.Edit1().text().toStdString(), "1");

    d.Edit1().clear();
    // The minus sign has to be accepted as a character because negative values need it, so a lone
    // one is caught only when Enter converts the text.
    Type(d.Edit1(), "-");
    Enter(d.Edit1());
    EXPECT_TRUE(d.isVisible());  // not a number: reported, the dialog stays
    // A failed ASSERT leaves only this lambda, skipping the close below; Tune then hides the
    // dialog itself.
    ASSERT_EQ(boxes.texts(), (std::vector<std::string>{"'-' is not a valid integer value"}));
    EXPECT_EQ(Value(6), 64);
    d.findChild<QPushButton*>("Button1")->click();
  });
  EXPECT_EQ(Value(6), 64);
}

// A right click must not toggle the note as a left click does, so the flag, the LED and the key
// colour all stay as they were.
TEST_F(ScaleEditorTest, RightClickOnKeyFiveOnlyOpensTheDialog) {
  Open();
  bool opened = false;
  Tune(5, [&](TFormAlterazioni& d) {
    opened = d.KeyAct() == 5;
    d.findChild<QPushButton*>("Button1")->click();
  });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(editor->IcLED(5).Checked());
  EXPECT_FALSE(Altered(5));
  EXPECT_EQ(editor->Key(5).color(), platform::colors::White);
}

// The chosen part 3 is ignored, since the message carries 7F. Only the altered flags are cleared;
// the values 14 and 100 stay in the model.
TEST_F(ScaleEditorTest, ResetClearsTheNotesKeepsTheValuesAndSendsTheNeutralScaleToAllParts) {
  Alter(2, 14);
  Alter(9, 100);
  engine::ArabScalePart = 3;
  Open();
  editor->Button3().click();
  EXPECT_EQ(wire(), kNeutralAllParts);
  EXPECT_FALSE(Altered(2));
  EXPECT_FALSE(Altered(9));
  EXPECT_EQ(Value(2), 14);
  EXPECT_EQ(Value(9), 100);
  EXPECT_EQ(Leds(), "000000000000");
  EXPECT_EQ(Labels(), std::vector<std::string>(12, "."));

  rec.clear();
  editor->ArabPart().setCurrentIndex(10);  // "---": Reset still goes to all parts
  editor->Button3().click();
  EXPECT_EQ(wire(), kNeutralAllParts);
}

// A black caption marks a memory that holds altered notes. Recalling memory 3 empties the current
// scale but must not write that into memory 1, as the later recall of 30, shown as -34, proves.
TEST_F(ScaleEditorTest, MemoriesStoreAndRecallWithoutSending) {
  Alter(4, 30);
  Open();
  EXPECT_TRUE(editor->Mem(1).isChecked());
  for (int n = 1; n <= 9; ++n) EXPECT_FALSE(editor->MemCaptionBlack(n)) << n;

  editor->BitBtn1().click();  // into memory 1, the one down
  EXPECT_TRUE(editor->MemCaptionBlack(1));
  EXPECT_EQ(engine::Memorie_Alterazioni[1], engine::Alterazioni);

  editor->Mem(3).click();  // an empty memory clears the scale on screen
  EXPECT_TRUE(editor->Mem(3).isChecked());
  EXPECT_FALSE(editor->Mem(1).isChecked());
  EXPECT_FALSE(Altered(4));
  EXPECT_EQ(Leds(), "000000000000");
  EXPECT_EQ(Labels(), std::vector<std::string>(12, "."));

  editor->Mem(1).click();
  EXPECT_TRUE(Altered(4));
  EXPECT_EQ(Leds(), "000100000000");
  EXPECT_EQ(Labels()[3], "-34");
  EXPECT_TRUE(wire().empty());
}

TEST_F(ScaleEditorTest, OpeningMarksTheMemoriesInUse) {
  // Memories are indexed by their own number but notes from 0, so this is note 12 of memory 7.
  engine::Memorie_Alterazioni[7].NotaAlterata[11] = true;
  engine::Memorie_Alterazioni[2].ValoreAlterazione[0] = 3;  // a value but no altered note
  Alter(12, 70);
  Open();
  EXPECT_EQ(editor->width(), 552);
  EXPECT_TRUE(editor->MemCaptionBlack(7));
  EXPECT_FALSE(editor->MemCaptionBlack(2));
  EXPECT_EQ(Leds(), "000000000001");
  EXPECT_EQ(Labels()[11], "6");
}

TEST_F(ScaleEditorTest, LiveDisplayRefreshFollowsTheModelWhileTheEditorExists) {
  editors::Aggiorna_parametri_visualizzazione_arabic();  // no editor: nothing
  Open();
  // This writes to the model behind the editor's back, so the refresh call is what brings it to
  // the screen.
  Alter(1, 0);
  editors::Aggiorna_parametri_visualizzazione_arabic();
  EXPECT_EQ(Leds(), "100000000000");
  EXPECT_EQ(Labels()[0], "-64");
  EXPECT_TRUE(wire().empty());
}

TEST_F(ScaleEditorTest, FlagFollowsTheWindowAndCloseFreesIt) {
  EXPECT_FALSE(engine::ArKeyboardOn);
  // The window is held by a plain pointer because closing it must free it. QPointer turns null
  // when the object dies, without owning it.
  QPointer<TFormArabicScale> window = new TFormArabicScale;
  EXPECT_TRUE(engine::ArKeyboardOn);
  EXPECT_EQ(editors::FormArabicScale(), window.data());
  window->show();
  window->Button2().click();
  EXPECT_EQ(helpPages, (std::vector<std::string>{"help/arabic_scale_editor.html"}));
  window->Button1().click();
  EXPECT_FALSE(engine::ArKeyboardOn);
  // No event loop runs here, so the deletion requested by closing has to be delivered by hand. The
  // flag is already down before that.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(editors::FormArabicScale(), nullptr);
}

// The editor carries the kit's form extension: 552 x 211 as its smallest and
// largest size and as its maximised size at (187, 143); in the main window its
// frame cannot be resized.
TEST_F(ScaleEditorTest, FormExtensionKeepsTheWindowAtItsSize) {
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  auto* scale = new TFormArabicScale;
  // The area takes ownership of the editor through its subwindow, so nothing here deletes it.
  QMdiSubWindow* sub = area.addSubWindow(scale);
  const kit::TKitForm& ext = scale->KitForm1();
  EXPECT_EQ(ext.IniKey(), "FormArabicScale");
  EXPECT_EQ(ext.TrackMinWidth(), 552);
  EXPECT_EQ(ext.TrackMaxWidth(), 552);
  EXPECT_EQ(ext.TrackMinHeight(), 211);
  EXPECT_EQ(ext.TrackMaxHeight(), 211);
  EXPECT_EQ(ext.MaximizedWidth(), 552);
  EXPECT_EQ(ext.MaximizedHeight(), 211);
  EXPECT_EQ(ext.MaximizedPosX(), 187);
  EXPECT_EQ(ext.MaximizedPosY(), 143);
  sub->show();
  // The subwindow's size includes its frame, so the limits are compared with the size it took on
  // showing, not with 552 x 211.
  const QSize shown = sub->size();
  EXPECT_EQ(sub->minimumSize(), shown);
  EXPECT_EQ(sub->maximumSize(), shown);
  sub->resize(shown + QSize(50, 50));
  EXPECT_EQ(sub->size(), shown);
  // The whole editor stays inside its frame.
  EXPECT_TRUE(sub->rect().contains(QRect(scale->mapTo(sub, QPoint(0, 0)), scale->size())));
}
