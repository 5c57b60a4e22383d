// The drum-note edit of the part editor's drum panel and the keyboard window:
// the NRPN of each dial with the note as LSB, the even volume and the pan
// that is never 0, the audition of a chosen instrument, the unguarded loading
// of the dials, notes played on the selected part's channel, the live
// display's marks, and the window's size and place.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "controls/IcDial.h"
#include "controls/Keys.h"
#include "editors/DrumNoteEditor.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/MixerFixture.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

using namespace editors;
using engine::Byte;

namespace {

// The drum panel's dials in the part editor's order.
enum { Vol, Pan, Rev, Cho, Coarse, Fine };

using testsupport::HexByte;

std::string Nrpn(int part, int msb, int lsb, int value) {
  const std::string b = "B" + std::string(1, "0123456789ABCDEF"[part - 1]) + " ";
  return b + "63 " + HexByte(msb) + "|" + b + "62 " + HexByte(lsb) + "|" + b + "06 " + HexByte(value);
}

std::string NoteOn(int part, int note, int velocity) {
  return "9" + std::string(1, "0123456789ABCDEF"[part - 1]) + " " + HexByte(note) + " " + HexByte(velocity);
}

// The user picks an item of a list (selecting from code raises nothing).
void Choose(QComboBox& combo, int index) {
  combo.setCurrentIndex(index);
  emit combo.activated(index);
}

class DrumNoteEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::GlobalMixerOn = false;
    program.drumSetInstruments = [](const std::string&) {
      return std::vector<std::string>{"Kick 17", "Snare 18", "Hat 19", "Tom 20", "Crash 21"};
    };
    sending.emplace(port);
    form = std::make_unique<TFormPart>();
    form->FormActivate();
    form->SelectTab(9);  // part 10, the drum part
    rec.clear();
  }
  void TearDown() override {
    keyboard.reset();
    form.reset();
    sending.reset();
  }

  controls::TIcDial& Dial(int i) const { return form->DrumDial(i); }
  std::string wire() const { return mixertest::Wire(rec); }

  // The dials showing the note's values without sending (as after an
  // earlier choice of that note).
  void ShowNoteQuietly(int note) {
    engine::NotaDrum = static_cast<Byte>(note);
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    VisualizzaDialDrum(note);
    engine::DrumNotePar[note].Modificata = false;
  }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<TFormPart> form;
  std::unique_ptr<TKeyboardForm> keyboard;
};

}  // namespace

TEST_F(DrumNoteEditorTest, WithNoNoteChosenTheDialsOnlyMove) {
  ASSERT_EQ(engine::NotaDrum, 0);
  Dial(Vol).SetDigit(101);
  EXPECT_EQ(Dial(Vol).Digit(), 100);  // still even
  Dial(Pan).SetDigit(0);
  EXPECT_EQ(Dial(Pan).Digit(), 0);
  Dial(Rev).SetDigit(30);
  EXPECT_EQ(wire(), "");
  for (int n = 1; n <= 127; ++n) ASSERT_FALSE(engine::DrumNotePar[n].Modificata) << n;
}

TEST_F(DrumNoteEditorTest, EachDialStoresMarksAndSendsTheNoteNrpn) {
  ShowNoteQuietly(40);
  rec.clear();
  struct Case {
    int dial;
    int position;
    int stored;
    int msb;
    Byte engine::TDrumNotePar::*field;
    const char* caption;
  };
  const Case cases[] = {
      {Vol, 101, 100, 0x1A, &engine::TDrumNotePar::Volume, "Volume"},
      {Vol, 127, 126, 0x1A, &engine::TDrumNotePar::Volume, "Volume"},
      {Pan, 0, 1, 0x1C, &engine::TDrumNotePar::Pan, "Pan"},
      {Rev, 33, 33, 0x1D, &engine::TDrumNotePar::Reverb, "Reverb"},
      {Cho, 7, 7, 0x1E, &engine::TDrumNotePar::Chorus, "Chorus"},
      {Coarse, 52, 52, 0x18, &engine::TDrumNotePar::Coarse, "Coarse"},
      {Fine, 90, 90, 0x19, &engine::TDrumNotePar::Fine, "Fine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    rec.clear();
    engine::DrumNotePar[40].Modificata = false;
    Dial(c.dial).SetDigit(c.position);
    EXPECT_EQ(Dial(c.dial).Digit(), c.stored);
    EXPECT_EQ(wire(), Nrpn(10, c.msb, 40, c.stored));  // once, with the normalised value
    EXPECT_EQ(engine::DrumNotePar[40].*c.field, c.stored);
    EXPECT_TRUE(engine::DrumNotePar[40].Modificata);
    EXPECT_EQ(Dial(c.dial).SignalSettings.Name2(), std::to_string(c.stored));
    Dial(c.dial).OnExit(Dial(c.dial));
    EXPECT_EQ(Dial(c.dial).SignalSettings.Name2(), c.caption);
  }
  EXPECT_FALSE(engine::DrumNotePar[41].Modificata);
}

TEST_F(DrumNoteEditorTest, ChoosingAnInstrumentPlaysItAndLoadsTheDials) {
  ASSERT_FALSE(port.Active());
  Choose(form->DrumSetInst(), 0);
  EXPECT_TRUE(port.Active());  // the first audition opens the port
  EXPECT_EQ(engine::NotaDrum, 17);
  // The note-on (no note-off), then every dial that moved sends the note's
  // value: the dials started at their lowest positions.
  EXPECT_EQ(wire(), NoteOn(10, 17, 100) + "|" + Nrpn(10, 0x1A, 17, 126) + "|" + Nrpn(10, 0x1C, 17, 64) + "|" +
                        Nrpn(10, 0x1D, 17, 64) + "|" + Nrpn(10, 0x1E, 17, 64) + "|" + Nrpn(10, 0x18, 17, 64) +
                        "|" + Nrpn(10, 0x19, 17, 64));
  EXPECT_TRUE(engine::DrumNotePar[17].Modificata);
  const char* captions[] = {"Volume", "Pan", "Reverb", "Chorus", "Coarse", "Fine"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Dial(i).SignalSettings.Name2(), captions[i]) << i;

  // A note with the same values as the dials: only the audition.
  rec.clear();
  Choose(form->DrumSetInst(), 1);
  EXPECT_EQ(wire(), NoteOn(10, 18, 100));
  EXPECT_EQ(engine::NotaDrum, 18);
  EXPECT_FALSE(engine::DrumNotePar[18].Modificata);

  // A note whose values differ: those are sent again and the note marked.
  engine::DrumNotePar[19].Reverb = 10;
  engine::DrumNotePar[19].Coarse = 45;
  rec.clear();
  Choose(form->DrumSetInst(), 2);
  EXPECT_EQ(wire(), NoteOn(10, 19, 100) + "|" + Nrpn(10, 0x1D, 19, 10) + "|" + Nrpn(10, 0x18, 19, 45));
  EXPECT_TRUE(engine::DrumNotePar[19].Modificata);
  EXPECT_EQ(Dial(Rev).Digit(), 10);
}

TEST_F(DrumNoteEditorTest, NotesOutsideTheRangeAreLeftAlone) {
  DrumSetInstChange(200);  // a list longer than the note range
  DrumSetInstChange(-1);
  VisualizzaDialDrum(0);
  VisualizzaDialDrum(128);
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(engine::NotaDrum, 0);
}

TEST_F(DrumNoteEditorTest, KeyboardPlaysOnTheSelectedPartAndChoosesTheDrumNote) {
  keyboard = std::make_unique<TKeyboardForm>();
  EXPECT_TRUE(engine::KeyboardOn);
  EXPECT_EQ(KeyboardForm(), keyboard.get());

  // A voice part: the note is only played.
  form->SelectTab(2);
  rec.clear();
  keyboard->Keys1NoteOn(60, 90);
  keyboard->Keys1NoteOff(60);
  EXPECT_EQ(wire(), NoteOn(3, 60, 90) + "|" + NoteOn(3, 60, 0));  // the release is a note-on with velocity 0
  EXPECT_EQ(engine::NotaDrum, 0);

  // The drum part: the note becomes the edited drum note.
  form->SelectTab(9);
  engine::DrumNotePar[20].Volume = 50;
  ShowNoteQuietly(19);
  rec.clear();
  keyboard->Keys1NoteOn(20, 70);
  EXPECT_EQ(engine::NotaDrum, 20);
  EXPECT_EQ(form->DrumSetInst().currentIndex(), 3);
  EXPECT_EQ(wire(), NoteOn(10, 20, 70) + "|" + Nrpn(10, 0x1A, 20, 50));
  EXPECT_TRUE(engine::DrumNotePar[20].Modificata);

  // Note 0 is played but is not a drum note.
  rec.clear();
  keyboard->Keys1NoteOn(0, 70);
  EXPECT_EQ(wire(), NoteOn(10, 0, 70));
  EXPECT_EQ(engine::NotaDrum, 20);

  keyboard.reset();
  EXPECT_FALSE(engine::KeyboardOn);
  EXPECT_EQ(KeyboardForm(), nullptr);
}

TEST_F(DrumNoteEditorTest, MousePlaysTheKeys) {
  keyboard = std::make_unique<TKeyboardForm>();
  controls::TKeys& keys = keyboard->Keys1();
  EXPECT_EQ(keys.BaseOctave(), 1);
  EXPECT_EQ(keys.width(), 680);
  form->SelectTab(0);
  rec.clear();
  const QPoint at(305, keys.height() - 4);  // on a white key, low down
  const int note = keys.NoteAt(at.x(), at.y()).note;
  ASSERT_GE(note, 0);
  inputsim::Press(&keys, at);
  ASSERT_EQ(rec.messages().size(), 1u);
  EXPECT_EQ(rec.messages()[0][0], 0x90);
  EXPECT_EQ(rec.messages()[0][1], note);
  EXPECT_GT(rec.messages()[0][2], 0);
  inputsim::Release(&keys, at);
  EXPECT_EQ(mixertest::Wire(rec).substr(8), "|" + NoteOn(1, note, 0));
}

TEST_F(DrumNoteEditorTest, LiveMarksAndTabChangeSendNothing) {
  keyboard = std::make_unique<TKeyboardForm>();
  KeyboardPressNote(60);
  KeyboardPressNote(64);
  EXPECT_TRUE(keyboard->Keys1().IsNoteDown(60));
  KeyboardReleaseNote(60);
  EXPECT_FALSE(keyboard->Keys1().IsNoteDown(60));
  EXPECT_TRUE(keyboard->Keys1().IsNoteDown(64));
  form->SelectTab(4);  // the part editor clears the marks
  EXPECT_FALSE(keyboard->Keys1().IsNoteDown(64));
  EXPECT_EQ(wire(), "");
  keyboard.reset();
  KeyboardPressNote(60);  // no window: nothing
  KeyboardAllNotesOff();
}

TEST_F(DrumNoteEditorTest, WindowSizeAndPlace) {
  for (int screen : {800, 1280}) {
    program.screenWidth = [screen] { return screen; };
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    auto* window = new TKeyboardForm;
    EXPECT_EQ(window->windowTitle(), "Keyboard");
    EXPECT_EQ(window->width(), 650);
    EXPECT_EQ(window->height(), window->Keys1().height());
    EXPECT_EQ(window->Keys1().x(), -30);
    QMdiSubWindow* sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    EXPECT_EQ(sub->pos(), QPoint(0, screen < 1024 ? 410 : 470)) << screen;
    // The part editor's "Keyboard" button closes an open keyboard window.
    rec.clear();
    ASSERT_TRUE(engine::KeyboardOn);
    inputsim::Click(&form->KeyboardBtn(0), QPoint(4, 4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(engine::KeyboardOn);
    EXPECT_EQ(KeyboardForm(), nullptr);
  }
}
