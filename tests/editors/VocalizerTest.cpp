// The vocal harmonizer editor: the exact messages of every knob (NRPNs on
// part 1's channel, the paired parameter messages of the sends), the mode
// buttons and preset lists, the part assignment, limiter and lead, the
// refresh that opening sends and the guarded one that does not, the
// keyboard-harmony-only configuration, help and closing.

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/IcAnalog.h"
#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "editors/Vocalizer.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitLabels.h"
#include "midi/OutputPort.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"
#include "tests/controls/InputSim.h"
#include "tests/editors/SongWideEditorFixture.h"
#include "tests/support/TestSupport.h"

using namespace editors;
using engine::Byte;
using Mode = TFormVocalizer::Mode;

namespace {

// Helpers for driving the harmonizer window. They all go through `window`, which stays null until
// a test calls Open(), so Open() has to come first.
class VocalizerTest : public editortest::SongWideEditorFixture<TFormVocalizer> {
 protected:
  // Looks a knob up by its string name, so a renamed knob shows up here as a failure that prints
  // the name asked for.
  controls::TIcAnalogCControl& K(const char* name) const {
    controls::TIcAnalogCControl* k = window->Knob(name);
    EXPECT_NE(k, nullptr) << name;
    return *k;
  }
  // The user clicks row `row` of the preset list.
  void ClickPreset(int row) {
    // setCurrentRow alone emits no itemClicked, because Qt sends that signal for a mouse click. It
    // is emitted by hand so that the window's handler runs; MouseClickOnAPreset covers the real
    // path.
    QListWidget& list = window->ListBox1();
    list.setCurrentRow(row);
    emit list.itemClicked(list.item(row));
  }
  // `index` counts from 0, so ChoosePart(2) picks part 3. A QComboBox emits activated only for a
  // user's choice, not for setCurrentIndex, hence the second line.
  void ChoosePart(int index) {
    window->PartAssign().setCurrentIndex(index);
    emit window->PartAssign().activated(index);
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < window->ListBox1().count(); ++i)
      out.push_back(window->ListBox1().item(i)->text().toStdString());
    return out;
  }
  // The states in the fixed order keyboard harmony, fixed interval, vocal effect, MIDI mode.
  // Comparing all four at once also proves that the other buttons were switched off.
  std::vector<bool> Checked() const {
    return {window->KeybH().Checked(), window->FixedInt().Checked(), window->VocalEff().Checked(),
            window->MidiMode().Checked()};
  }
};

}  // namespace

// Follows the window from construction to destruction. The wire is read once at the end, so it
// also shows that neither opening nor destroying the window sent anything.
TEST_F(VocalizerTest, WindowPagesAndFlag) {
  EXPECT_FALSE(engine::VocalizerOn);
  Open();
  EXPECT_TRUE(engine::VocalizerOn);
  EXPECT_EQ(FormVocalizer(), window.get());
  EXPECT_EQ(window->windowTitle(), "Vocalizer");
  // At least its designed size; wider when the page titles need it.
  EXPECT_GE(window->width(), 330);
  EXPECT_EQ(window->height(), 325);
  // Equal minimum and maximum sizes mean that the user cannot resize the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  QTabWidget& pages = window->Notebook();
  ASSERT_EQ(pages.count(), 4);
  EXPECT_EQ(pages.tabText(0), "General Settings");
  EXPECT_EQ(pages.tabText(1), "General Parameters");
  EXPECT_EQ(pages.tabText(2), "Effects");
  EXPECT_EQ(pages.tabText(3), "Equalizer");
  EXPECT_EQ(window->KeybH().TextOff(), "Keyboard Harmony");
  EXPECT_EQ(window->MidiMode().TextOff(), "Midi Mode");
  EXPECT_EQ(window->VocLimiter().TextOn(), "On");
  EXPECT_EQ(window->VocLimiter().TextOff(), "Off");

  QComboBox& parts = window->PartAssign();
  // Item i stands for part i + 1. Index 9, the drum part 10, holds dashes, but it keeps its place
  // so that the indices after it still match their parts.
  ASSERT_EQ(parts.count(), 16);
  EXPECT_EQ(parts.itemText(0), "Part1");
  EXPECT_EQ(parts.itemText(8), "Part9");
  EXPECT_EQ(parts.itemText(9), "---------");
  EXPECT_EQ(parts.itemText(15), "Part16");
  EXPECT_FALSE(parts.isEditable());
  EXPECT_EQ(K("DireMid").SignalSettings.Name1(), "Mid");
  EXPECT_EQ(Caption(K("VocalVol").parentWidget()), "Volume");

  // Destroying the window has to clear both the flag and the accessor, since the refresh below is
  // called with no window to show anything in.
  window.reset();
  EXPECT_FALSE(engine::VocalizerOn);
  EXPECT_EQ(FormVocalizer(), nullptr);
  // A value other than the default of 80, so a refresh that still reached a knob would have
  // something to send.
  engine::Voc.DirVol = 1;
  Aggiorna_parametri_visualizzazione_vocalizer();  // closed: nothing
  EXPECT_EQ(wire(), "");
}

// The refresh on opening moves a knob only when its stored value differs from the knob's position.
// An empty wire therefore means that the model's defaults and the knobs' starting positions agree;
// changing one without the other breaks this test.
TEST_F(VocalizerTest, OpeningOnDefaultsSendsNothing) {
  Open();
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(K("DirectVol").Digit(), 80);
  EXPECT_EQ(K("DireHigh").Digit(), 88);
  EXPECT_EQ(K("VocRev").Digit(), 92);
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false, false}));
  // Rows of the keyboard harmony list are not preset numbers throughout: rows 0, 1 and 2 stand for
  // presets 0, 1 and 8.
  EXPECT_EQ(window->ListBox1().currentRow(), 2);  // Mode 2, preset 8: "Midi Mode"
  EXPECT_EQ(window->PartAssign().currentIndex(), 9);
}

// The NRPN knobs send on part 1's channel whichever part the harmonizer is
// on; the sends store first and then send two messages with the stored byte.
TEST_F(VocalizerTest, EveryKnobSendsItsMessagesAndStores) {
  // The harmonizer is put on part 5 so that a knob using that part's channel would send B4 instead
  // of the expected B0.
  engine::Voc.PartAss = 5;
  engine::Parte[5].VocalizerPart = true;
  Open();
  rec.clear();
  // `wire` is the expected traffic in hex, with messages separated by |. `field` points at the
  // model byte that must hold the value afterwards.
  struct Case {
    const char* name;
    int value;
    const char* wire;
    Byte* field;
  };
  // Every row has its own value, so a knob tied to another knob's field is noticed. In an NRPN
  // row, controllers 63 and 62 select the parameter and 06 carries the value: DireMid at 70 ends
  // in 46 hex. The two sends repeat one value for two parameters: VocRev at 50 sends 32 hex to 57
  // and then to 58.
  const Case cases[] = {
      {"DirectVol", 1, "B0 63 60|B0 62 02|B0 06 01", &engine::Voc.DirVol},
      {"VocalVol", 2, "B0 63 60|B0 62 03|B0 06 02", &engine::Voc.VocVol},
      {"VocVibDepth", 3, "B0 63 64|B0 62 05|B0 06 03", &engine::Voc.VibDepth},
      {"VocVibRate", 4, "B0 63 64|B0 62 06|B0 06 04", &engine::Voc.VibRate},
      {"VocVibDelay", 5, "B0 63 64|B0 62 07|B0 06 05", &engine::Voc.VibDelay},
      {"DireLow", 6, "B0 63 64|B0 62 14|B0 06 06", &engine::Voc.DireLow},
      {"DireMid", 70, "B0 63 64|B0 62 15|B0 06 46", &engine::Voc.DireMid},
      {"DireHigh", 8, "B0 63 64|B0 62 16|B0 06 08", &engine::Voc.DireHigh},
      {"VocLow", 9, "B0 63 64|B0 62 1A|B0 06 09", &engine::Voc.VocLow},
      {"VocMid", 10, "B0 63 64|B0 62 1B|B0 06 0A", &engine::Voc.VocMid},
      {"VocHigh", 127, "B0 63 64|B0 62 1C|B0 06 7F", &engine::Voc.VocHigh},
      {"VocRev", 50, "F0 26 7B 57 00 32 F7|F0 26 7B 58 00 32 F7", &engine::Voc.Reverb},
      {"VocDel", 12, "F0 26 7B 55 00 0C F7|F0 26 7B 56 00 0C F7", &engine::Voc.Delay},
  };
  for (const Case& c : cases) {
    rec.clear();
    // Outside the echo guard, setting the digit acts like the user turning the knob: it stores and
    // sends. The value must differ from the knob's present position, or nothing goes out.
    K(c.name).SetDigit(c.value);
    EXPECT_EQ(wire(), c.wire) << c.name;
    EXPECT_EQ(*c.field, c.value) << c.name;
  }
}

TEST_F(VocalizerTest, ModeButtonsFillTheListAndSendNothing) {
  Open();
  // A copy of the whole block, compared at the end, so that a mode button that wrote any compared
  // field would be caught.
  const engine::TVoc before = engine::Voc;
  ClickCentre(window->FixedInt());
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false}));
  ASSERT_EQ(Items().size(), 11u);
  EXPECT_EQ(Items()[10], "3th Up");
  // Filling the list selects no row. The mode counts as chosen only when a preset is clicked,
  // which is why neither the model nor the wire changes in this test.
  EXPECT_EQ(window->ListBox1().currentRow(), -1);
  ClickCentre(window->VocalEff());
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false}));
  ASSERT_EQ(Items().size(), 12u);
  EXPECT_EQ(Items()[8], "E.T");
  // Clicking the checked button again keeps it checked.
  ClickCentre(window->VocalEff());
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true, false}));
  ClickCentre(window->MidiMode());
  EXPECT_EQ(Items(), std::vector<std::string>{"Midi Mode"});
  ClickCentre(window->KeybH());
  EXPECT_EQ(Items(), (std::vector<std::string>{"Harmony Right", "Harmony Left", "Midi Mode"}));
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(engine::Voc, before);
}

TEST_F(VocalizerTest, PresetClickSendsModeAndPreset) {
  struct Case {
    Mode mode;
    int row;
    const char* wire;
    Byte vocMode, preset;
  };
  // Parameter 34 carries the mode and 35 the preset. The row is the preset number, so row 10 sends
  // 0A, except for "Midi Mode": row 2 of the keyboard harmony list and the single row of the MIDI
  // mode list both give mode 2, preset 8.
  const Case cases[] = {
      {Mode::KeybHMode, 0, "F0 26 7B 34 00 02 F7|F0 26 7B 35 00 00 F7", 2, 0},
      {Mode::KeybHMode, 1, "F0 26 7B 34 00 02 F7|F0 26 7B 35 00 01 F7", 2, 1},
      {Mode::KeybHMode, 2, "F0 26 7B 34 00 02 F7|F0 26 7B 35 00 08 F7", 2, 8},
      {Mode::FixedIntMode, 10, "F0 26 7B 34 00 03 F7|F0 26 7B 35 00 0A F7", 3, 10},
      {Mode::VocalEffMode, 11, "F0 26 7B 34 00 04 F7|F0 26 7B 35 00 0B F7", 4, 11},
      {Mode::MidiModeMode, 0, "F0 26 7B 34 00 02 F7|F0 26 7B 35 00 08 F7", 2, 8},
  };
  Open();
  for (const Case& c : cases) {
    // No case expects mode 0, so after this reset the mode checked below must have been written by
    // this click and not left by the case before.
    engine::Voc.Mode = 0;
    engine::Voc.Preset = 0;
    // Has to come before ClickPreset, because it fills the list that `row` refers to.
    window->ModeClick(c.mode);
    rec.clear();
    ClickPreset(c.row);
    EXPECT_EQ(wire(), c.wire) << c.mode << " " << c.row;
    EXPECT_EQ(engine::Voc.Mode, c.vocMode);
    EXPECT_EQ(engine::Voc.Preset, c.preset);
  }
  // No item selected: nothing.
  window->ModeClick(Mode::FixedIntMode);
  rec.clear();
  window->ListBox1Click();
  EXPECT_EQ(wire(), "");
}

// A real mouse click on a list row, after a real click on a mode button.
TEST_F(VocalizerTest, MouseClickOnAPreset) {
  Open();
  // The list needs its layout before visualItemRect can give a usable rectangle, so the window is
  // shown first.
  window->show();
  ClickCentre(window->FixedInt());
  QListWidget& list = window->ListBox1();
  const QRect r = list.visualItemRect(list.item(1));
  ASSERT_FALSE(r.isEmpty());
  // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
  // the list itself.
  inputsim::Click(list.viewport(), r.center());
  EXPECT_EQ(wire(), "F0 26 7B 34 00 03 F7|F0 26 7B 35 00 01 F7");
  EXPECT_EQ(engine::Voc.Mode, 3);
  EXPECT_EQ(engine::Voc.Preset, 1);
}

// Parameter 33 carries the part counted from 0 and then 01 for on or 00 for off. The first choice
// sends only "on" for part 3 (02 01), with no "off" for the default part 10. The second choice
// switches part 3 off before part 5 goes on.
TEST_F(VocalizerTest, PartAssignment) {
  Open();
  ASSERT_EQ(engine::Voc.PartAss, 10);
  ChoosePart(2);
  EXPECT_EQ(wire(), "F0 26 7B 33 00 02 01 F7");
  EXPECT_EQ(engine::Voc.PartAss, 3);
  EXPECT_TRUE(engine::Parte[3].VocalizerPart);
  rec.clear();
  ChoosePart(4);
  EXPECT_EQ(wire(), "F0 26 7B 33 00 02 00 F7|F0 26 7B 33 00 04 01 F7");
  EXPECT_EQ(engine::Voc.PartAss, 5);
  EXPECT_FALSE(engine::Parte[3].VocalizerPart);
  EXPECT_TRUE(engine::Parte[5].VocalizerPart);
  // "---------" (the drum part) changes nothing.
  rec.clear();
  ChoosePart(9);
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(engine::Voc.PartAss, 5);
  EXPECT_TRUE(engine::Parte[5].VocalizerPart);
  // No item: nothing either.
  emit window->PartAssign().activated(-1);
  EXPECT_EQ(wire(), "");
}

// A stored part outside 1..16 is not switched off: no flag outside the parts
// is written and no byte above 7F sent.
TEST_F(VocalizerTest, StoredPartOutsideThePartsIsNotSwitchedOff) {
  // The values just below and just above the valid range, and the largest a Byte can hold.
  for (Byte stored : {Byte{0}, Byte{17}, Byte{255}}) {
    engine::Voc.PartAss = stored;
    Open();
    rec.clear();
    ChoosePart(1);
    EXPECT_EQ(wire(), "F0 26 7B 33 00 01 01 F7") << int{stored};
    EXPECT_EQ(engine::Voc.PartAss, 2);
    // Open() builds the new window before it lets go of the old one. Resetting here keeps two
    // windows from existing at once in the next round.
    window.reset();
  }
}

TEST_F(VocalizerTest, LimiterAndLeadSwitches) {
  // Both switches start off in the model, so in each pair the first click must send 7F and the
  // second 00. Each lamp has to follow its switch.
  engine::Voc.Limiter = false;
  engine::Voc.Lead = false;
  Open();
  rec.clear();
  ClickCentre(window->VocLimiter());
  EXPECT_EQ(wire(), "B0 63 64|B0 62 03|B0 06 7F");
  EXPECT_TRUE(engine::Voc.Limiter);
  EXPECT_TRUE(window->IcLED1().Checked());
  rec.clear();
  ClickCentre(window->VocLimiter());
  EXPECT_EQ(wire(), "B0 63 64|B0 62 03|B0 06 00");
  EXPECT_FALSE(engine::Voc.Limiter);
  EXPECT_FALSE(window->IcLED1().Checked());

  rec.clear();
  ClickCentre(window->VocLead());
  EXPECT_EQ(wire(), "F0 26 7B 6E 00 7F F7");
  EXPECT_TRUE(engine::Voc.Lead);
  EXPECT_TRUE(window->IcLED2().Checked());
  rec.clear();
  ClickCentre(window->VocLead());
  EXPECT_EQ(wire(), "F0 26 7B 6E 00 00 F7");
  EXPECT_FALSE(engine::Voc.Lead);
  EXPECT_FALSE(window->IcLED2().Checked());
}

// Opening refreshes without the echo guard: the knobs that move send, in the
// refresh's order (volumes, sends, vibrato, equalisers); buttons and lists
// are set without a message.
TEST_F(VocalizerTest, OpeningSendsTheKnobsThatDiffer) {
  engine::Voc.DirVol = 100;
  // This knob already stands at 48, so it does not move and is absent from the expected wire.
  engine::Voc.VibRate = 48;  // the knob's starting position
  engine::Voc.DireMid = 70;
  engine::Voc.Reverb = 50;
  engine::Voc.Limiter = true;
  engine::Voc.Lead = true;
  engine::Voc.Mode = 3;
  engine::Voc.Preset = 4;
  engine::Voc.PartAss = 3;
  Open();
  // 100, 50 and 70 appear as 64, 32 and 46 hex. The limiter, lead, mode, preset and part were
  // changed as well but add no messages.
  EXPECT_EQ(wire(),
            "B0 63 60|B0 62 02|B0 06 64|"
            "F0 26 7B 57 00 32 F7|F0 26 7B 58 00 32 F7|"
            "B0 63 64|B0 62 15|B0 06 46");
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(Items().size(), 11u);
  EXPECT_EQ(window->ListBox1().currentRow(), 4);
  // Part 3 is item 2, since the list counts from 0.
  EXPECT_EQ(window->PartAssign().currentIndex(), 2);
  EXPECT_TRUE(window->VocLimiter().Checked());
  EXPECT_TRUE(window->IcLED1().Checked());
  EXPECT_TRUE(window->VocLead().Checked());
  EXPECT_TRUE(window->IcLED2().Checked());
}

// The refresh shows the stored mode's button alone with its own list, so a
// preset clicked afterwards is sent with the mode it belongs to.
TEST_F(VocalizerTest, RefreshShowsTheStoredModeWithItsList) {
  Open();
  // Two mode clicks in a row leave the window in a state reached through another mode, so a button
  // left checked or a list left over would show after the refresh.
  window->ModeClick(Mode::VocalEffMode);
  window->ModeClick(Mode::FixedIntMode);
  engine::Voc.Mode = 3;
  engine::Voc.Preset = 7;
  Aggiorna_parametri_visualizzazione_vocalizer();
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(window->ListBox1().currentRow(), 7);
  rec.clear();
  ClickPreset(1);  // "Octave Up"
  EXPECT_EQ(wire(), "F0 26 7B 34 00 03 F7|F0 26 7B 35 00 01 F7");

  engine::Voc.Mode = 2;
  engine::Voc.Preset = 1;
  Aggiorna_parametri_visualizzazione_vocalizer();
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(Items().size(), 3u);
  EXPECT_EQ(window->ListBox1().currentRow(), 1);
  // A preset that is no item of the list: nothing selected.
  engine::Voc.Preset = 5;
  Aggiorna_parametri_visualizzazione_vocalizer();
  EXPECT_EQ(window->ListBox1().currentRow(), -1);
  EXPECT_TRUE(window->ListBox1().selectedItems().isEmpty());
}

TEST_F(VocalizerTest, GuardedRefreshSendsNothingButStores) {
  Open();
  engine::Voc.VocHigh = 3;
  engine::Voc.Delay = 44;
  engine::Voc.Limiter = false;
  {
    // The flag is raised for this block only, so the refresh has to stay inside the braces. The
    // knobs still move and the model keeps its values; only the sending is held back.
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    Aggiorna_parametri_visualizzazione_vocalizer();
  }
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(K("VocHigh").Digit(), 3);
  EXPECT_EQ(K("VocDel").Digit(), 44);
  EXPECT_EQ(engine::Voc.Delay, 44);
  EXPECT_FALSE(window->VocLimiter().Checked());
  EXPECT_FALSE(window->IcLED1().Checked());
}

TEST_F(VocalizerTest, KeyboardHarmonyOnlyConfiguration) {
  for (int config : {3, 0}) {
    // The configuration and the stored mode are set before Open(), because the window reads them
    // while it opens. Mode 3 is stored in both rounds, yet in configuration 3 the window must show
    // keyboard harmony with its three entries.
    engine::PROGRAM_CONFIG = static_cast<Byte>(config);
    engine::Voc.Mode = 3;
    engine::Voc.Preset = 1;
    Open();
    // Hidden by the configuration (the pages themselves are not shown).
    const bool all = config != 3;
    // The window is never shown here, so isVisible would be false for everything. isHidden tells
    // whether a widget itself was hidden on purpose.
    EXPECT_FALSE(window->KeybH().isHidden()) << config;
    EXPECT_EQ(!window->FixedInt().isHidden(), all) << config;
    EXPECT_EQ(!window->VocalEff().isHidden(), all) << config;
    EXPECT_EQ(!window->MidiMode().isHidden(), all) << config;
    EXPECT_EQ(!window->LeadGroup().isHidden(), all) << config;
    // isVisibleTo asks whether the widget would appear if the page did. It also counts hidden
    // parents in between, so it does not matter whether the button or its group was hidden.
    QWidget* page = window->LeadGroup().parentWidget();
    EXPECT_EQ(window->VocLead().isVisibleTo(page), all) << config;
    EXPECT_EQ(window->IcLED2().isVisibleTo(page), all) << config;
    // Only the keyboard harmony is offered in configuration 3.
    EXPECT_EQ(Checked(), (std::vector<bool>{!all, all, false, false})) << config;
    EXPECT_EQ(Items().size(), all ? 11u : 3u) << config;
    window.reset();
  }
}

TEST_F(VocalizerTest, HelpOpensTheVocalizerPage) {
  Open();
  window->Button3().click();  // no page hook yet: nothing happens
  std::vector<std::string> pages;
  // Installed after the window was opened: the hook is looked up at the click, not when the window
  // is built.
  program.openHelp = [&pages](const std::string& page) { pages.push_back(page); };
  window->Button3().click();
  EXPECT_EQ(pages, std::vector<std::string>{"help/vocalizer.html"});
}

TEST_F(VocalizerTest, CloseFreesTheWindowAndClearsTheFlag) {
  // Made with plain new and not through Open(), because closing makes the window delete itself and
  // the fixture's unique_ptr would delete it a second time.
  QPointer<TFormVocalizer> w = new TFormVocalizer;
  EXPECT_TRUE(engine::VocalizerOn);
  w->Button1().click();
  EXPECT_FALSE(engine::VocalizerOn);
  EXPECT_EQ(FormVocalizer(), nullptr);
  // The flag and the accessor change at the click, but the object goes only when the deferred
  // delete is delivered. No event loop runs here, so the event is pushed through by hand.
  ProcessDeferredDeletes();
  EXPECT_TRUE(w.isNull());

  // The same inside an MDI frame: the button must take the frame away too, not leave an empty one
  // in the area.
  QMdiArea area;
  auto* inner = new TFormVocalizer;
  QPointer<QMdiSubWindow> sub = area.addSubWindow(inner);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
  QPointer<TFormVocalizer> guard = inner;
  inner->Button1().click();
  EXPECT_FALSE(engine::VocalizerOn);
  ProcessDeferredDeletes();
  EXPECT_TRUE(sub.isNull());
  EXPECT_TRUE(guard.isNull());
}
