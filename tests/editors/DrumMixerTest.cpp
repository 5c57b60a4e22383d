// The drum mixer: the NRPN each control sends on the selected part, mute and
// solo carried out by group volumes, the refresh rules (activation sends what
// differs, the live display's refresh sends nothing), the part editor switched
// to part 10, the columns by configuration and the window's place.

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "editors/DrumMixer.h"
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

namespace {

// Expects a widget that already has its size, since the point is computed from its width and
// height.
void ClickCentre(QWidget& w) {
  inputsim::Click(&w, QPoint(w.width() / 2, w.height() / 2));
}

using testsupport::HexByte;

// An NRPN on part 10's channel (the part the drum mixer makes current).
std::string Nrpn(int msb, int lsb, int value) {
  // Three control changes on channel 10 (status B9): controllers 63 and 62 hex select the
  // parameter, and 06 sets its value. Nrpn(0x1A, 3, 100) gives B9 63 1A|B9 62 03|B9 06 64.
  return "B9 63 " + HexByte(msb) + "|B9 62 " + HexByte(lsb) + "|B9 06 " + HexByte(value);
}

// The volume NRPN of each listed group, in order.
std::string Volumes(std::initializer_list<std::pair<int, int>> groupValues) {
  std::string out;
  // The separator goes before each entry but the first, so the result compares directly with
  // wire().
  for (auto [g, v] : groupValues) out += (out.empty() ? "" : "|") + Nrpn(0x1A, g, v);
  return out;
}

// Volume 0 to every group 1..15 but `except`.
std::string SilenceAllBut(int except) {
  // Lists 14 groups in ascending order. The comparison is on the whole string, so the order of
  // sending is tested too.
  std::string out;
  for (int g = 1; g <= 15; ++g)
    if (g != except) out += (out.empty() ? "" : "|") + Nrpn(0x1A, g, 0);
  return out;
}

// Gives each test a fresh drum mixer, already activated, with part 10 selected and an empty log.
// What the mixer sends goes through the port to the recording device, and wire() reads it back as
// text.
class DrumMixerTest : public ::testing::Test {
 protected:
  // Called from SetUp and not from a constructor, so the override of a derived fixture takes
  // effect.
  virtual int Config() const { return 0; }

  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    // Set before the window is built, because the configuration decides which columns it shows.
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(Config());
    engine::GlobalMixerOn = false;
    sending.emplace(port);
    mixer = std::make_unique<TDrumMixer>();
    mixer->FormActivate();
    // Drops whatever the setup sent, so wire() holds only what the test itself causes.
    rec.clear();
  }
  void TearDown() override {
    // The windows go while the sending path still exists.
    mixer.reset();
    form.reset();
    sending.reset();
  }

  std::string wire() const { return mixertest::Wire(rec); }

  testprogram::ScriptedProgram program;
  // Declared before the port, so the recording backend is in place when the port is built and is
  // removed only after the port is gone.
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<TFormPart> form;
  std::unique_ptr<TDrumMixer> mixer;
};

class DrumMixerConfig2 : public DrumMixerTest {
 protected:
  int Config() const override { return 2; }
};

}  // namespace

TEST_F(DrumMixerTest, WindowExistsOnceWithItsFlag) {
  EXPECT_EQ(mixer->windowTitle(), "Drum Mixer");
  EXPECT_EQ(DrumMixer(), mixer.get());
  EXPECT_TRUE(engine::DrumMixerOn);
  // The numbers in the object names are not group numbers: IcVSlider14 and drs14 belong to group
  // 11, and IcDial37 to group 14. Lookups by name rely on this mapping.
  EXPECT_EQ(mixer->findChild<QWidget*>("IcVSlider14"), &mixer->VolSlider(11));
  EXPECT_EQ(mixer->findChild<QWidget*>("drs14"), &mixer->SoloBtn(11));
  EXPECT_EQ(mixer->findChild<QWidget*>("IcDial37"), &mixer->Dial(14, TDrumMixer::PanKnob));
  EXPECT_EQ(mixer->findChild<QWidget*>("VolSlider"), &mixer->VolSlider(1));
  // Destroying the window clears the flag and the global pointer, so the calls below run with no
  // mixer and must do nothing.
  mixer.reset();
  EXPECT_FALSE(engine::DrumMixerOn);
  EXPECT_EQ(DrumMixer(), nullptr);
  Aggiorna_parametri_visualizzazione_DrumMixer();  // nothing to refresh
  CloseDrumMixer();
  EXPECT_EQ(wire(), "");
}

TEST_F(DrumMixerTest, EachControlStoresAndSendsItsGroupNrpnOnTheSelectedPart) {
  EXPECT_EQ(engine::SelectPart, 10);
  struct Case {
    int group;
    int knob;  // -1: the volume slider
    int msb;
    // A pointer to member, so one loop can check a different stored field for each control.
    engine::Byte engine::TParteDrum::*field;
  };
  const Case cases[] = {
      {12, -1, 0x1A, &engine::TParteDrum::Volume},
      {1, -1, 0x1A, &engine::TParteDrum::Volume},
      {3, TDrumMixer::PanKnob, 0x1C, &engine::TParteDrum::Pan},
      {15, TDrumMixer::RevKnob, 0x1D, &engine::TParteDrum::Reverb},
      {10, TDrumMixer::ChoKnob, 0x1E, &engine::TParteDrum::Chorus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    rec.clear();
    controls::TIcAnalogCControl& control =
        c.knob < 0 ? static_cast<controls::TIcAnalogCControl&>(mixer->VolSlider(c.group))
                   : mixer->Dial(c.group, static_cast<TDrumMixer::Knob>(c.knob));
    // Setting the digit in code stores and sends just as a user's change does. 100 differs from
    // the value shown before, so exactly one NRPN is expected.
    control.SetDigit(100);
    EXPECT_EQ(wire(), Nrpn(c.msb, c.group, 100));
    EXPECT_EQ(DrumGroup(c.group).*c.field, 100);
  }
  // Group 12 is the second entry of ParteDrum2.
  EXPECT_EQ(engine::ParteDrum2[2].Volume, 100);
  EXPECT_EQ(engine::ParteDrum[1].Volume, 100);
  EXPECT_EQ(engine::ParteDrum[10].Chorus, 100);
  // The NRPN goes to the selected part, whichever it is.
  engine::SelectPart = 3;
  rec.clear();
  // Part 3 gives status B2, one less than the part number in the low digit; group 2 gives 02 and
  // value 90 gives 5A.
  mixer->VolSlider(2).SetDigit(90);
  EXPECT_EQ(wire(), "B2 63 1A|B2 62 02|B2 06 5A");
}

TEST_F(DrumMixerTest, VolumeTopIs126AndDialsShowTheirValueWhileTurned) {
  EXPECT_EQ(mixer->VolSlider(5).SignalSettings.DigitalTo(), 126);
  EXPECT_EQ(mixer->VolSlider(5).Digit(), 126);
  // The slider clips before it stores, so the model gets 126 as well.
  mixer->VolSlider(5).SetDigit(127);
  EXPECT_EQ(mixer->VolSlider(5).Digit(), 126);
  EXPECT_EQ(engine::ParteDrum[5].Volume, 126);

  controls::TIcDial& rev = mixer->Dial(4, TDrumMixer::RevKnob);
  rev.SetDigit(33);
  EXPECT_EQ(rev.SignalSettings.Name2(), "33");
  // Calls the handler directly, as if the pointer had left the dial; the caption then changes from
  // the value back to the name.
  rev.OnExit(rev);
  EXPECT_EQ(rev.SignalSettings.Name2(), "Rev");
}

TEST_F(DrumMixerTest, SoloSilencesEveryOtherGroupHiddenOnesIncluded) {
  ClickCentre(mixer->SoloBtn(3));
  EXPECT_TRUE(mixer->SoloBtn(3).Checked());
  // Includes groups 10 to 15, whose columns are hidden in configuration 0 but which still have to
  // fall silent.
  EXPECT_EQ(wire(), SilenceAllBut(3));

  // Another solo releases the first one and silences all but its own group.
  rec.clear();
  ClickCentre(mixer->SoloBtn(7));
  EXPECT_FALSE(mixer->SoloBtn(3).Checked());
  // Group 3 gets volume 0 here and group 7 is not sent its volume back: switching solos only
  // silences.
  EXPECT_EQ(wire(), SilenceAllBut(7));
  // The stored volumes stay.
  for (int g = 1; g <= 15; ++g) EXPECT_EQ(DrumGroup(g).Volume, 126) << g;
}

TEST_F(DrumMixerConfig2, SoloOfGroup12) {
  // Needs configuration 2, where the column of group 12 is shown and its button can be clicked.
  ClickCentre(mixer->SoloBtn(12));
  EXPECT_EQ(wire(), SilenceAllBut(12));
}

TEST_F(DrumMixerTest, SoloOfAMutedGroupUnmutesItFirst) {
  // 80 differs from the initial 126, which shows that the unmute sends the stored volume and not a
  // fixed one.
  engine::ParteDrum[4].Volume = 80;
  ClickCentre(mixer->MuteBtn(4));
  rec.clear();
  ClickCentre(mixer->SoloBtn(4));
  EXPECT_FALSE(mixer->MuteBtn(4).Checked());
  // The order matters: the group's own volume comes back before the 14 others are silenced.
  EXPECT_EQ(wire(), Volumes({{4, 80}}) + "|" + SilenceAllBut(4));
}

TEST_F(DrumMixerTest, MuteSendsZeroOrTheStoredVolume) {
  engine::ParteDrum[6].Volume = 77;
  ClickCentre(mixer->MuteBtn(6));
  EXPECT_EQ(wire(), Volumes({{6, 0}}));
  EXPECT_EQ(engine::ParteDrum[6].Volume, 77);  // the model is not changed
  rec.clear();
  ClickCentre(mixer->MuteBtn(6));
  EXPECT_EQ(wire(), Volumes({{6, 77}}));
}

TEST_F(DrumMixerTest, MutingASoloedGroupReleasesItsSoloOnly) {
  ClickCentre(mixer->SoloBtn(2));
  rec.clear();
  ClickCentre(mixer->MuteBtn(2));
  EXPECT_FALSE(mixer->SoloBtn(2).Checked());
  EXPECT_TRUE(mixer->MuteBtn(2).Checked());
  // The other groups stay silent: nothing restores them.
  EXPECT_EQ(wire(), Volumes({{2, 0}}));
}

TEST_F(DrumMixerTest, EndingASoloRestoresEveryUnmutedGroup) {
  // Each group gets its own volume, from 101 to 115, so a value sent to the wrong group would
  // show. All stay below the slider's top of 126.
  for (int g = 1; g <= 15; ++g) DrumGroup(g).Volume = static_cast<engine::Byte>(100 + g);
  ClickCentre(mixer->MuteBtn(5));
  ClickCentre(mixer->SoloBtn(1));
  rec.clear();
  // The second click on the same button ends the solo.
  ClickCentre(mixer->SoloBtn(1));
  EXPECT_FALSE(mixer->SoloBtn(1).Checked());
  std::string expected;
  for (int g = 1; g <= 15; ++g)
    if (g != 5) expected += (expected.empty() ? "" : "|") + Nrpn(0x1A, g, 100 + g);
  EXPECT_EQ(wire(), expected);  // group 10 included, muted group 5 left silent
}

TEST_F(DrumMixerTest, ActivationSendsWhatDiffersTheLiveRefreshNothing) {
  engine::ParteDrum[4].Pan = 20;
  engine::ParteDrum2[3].Volume = 90;  // group 13, hidden in this configuration
  {
    // The live display's refresh: the controls follow, nothing is sent.
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    Aggiorna_parametri_visualizzazione_DrumMixer();
  }
  EXPECT_EQ(wire(), "");
  // The controls now match the model for these two groups, so the activation below has nothing to
  // send for them.
  EXPECT_EQ(mixer->Dial(4, TDrumMixer::PanKnob).Digit(), 20);
  EXPECT_EQ(mixer->VolSlider(13).Digit(), 90);

  // Changed in the model only, so the controls still show the old values and the next activation
  // finds exactly two differences.
  engine::ParteDrum[9].Chorus = 5;
  engine::ParteDrum[10].Volume = 50;
  engine::SelectPart = 4;
  mixer->FormActivate();
  EXPECT_EQ(engine::SelectPart, 10);
  // Group 9 goes out before group 10, although their fields differ.
  EXPECT_EQ(wire(), Nrpn(0x1E, 9, 5) + "|" + Nrpn(0x1A, 10, 50));
  // The dial took a new value during activation but shows its name, not the number 5.
  EXPECT_EQ(mixer->Dial(9, TDrumMixer::ChoKnob).SignalSettings.Name2(), "Cho");
}

TEST_F(DrumMixerTest, ActivationSwitchesThePartEditorToPart10) {
  form = std::make_unique<TFormPart>();
  // Tabs count from 0, so tab 2 is part 3 and part 10 is index 9 below.
  form->SelectTab(2);
  ASSERT_EQ(engine::SelectPart, 3);
  rec.clear();
  mixer->FormActivate();
  EXPECT_EQ(engine::SelectPart, 10);
  EXPECT_EQ(form->PartSel().currentIndex(), 9);
  EXPECT_EQ(form->ShownPanel(), PartPanel::Drum);
  // Switching the part only changes what is shown; no message may result.
  EXPECT_EQ(wire(), "");
}

TEST_F(DrumMixerTest, PressingADialSendsTheStoredValue) {
  controls::TIcDial& pan = mixer->Dial(2, TDrumMixer::PanKnob);
  // Written past the dial, so that model and control differ when the press comes.
  engine::ParteDrum[2].Pan = 30;  // stored, not yet shown
  inputsim::Press(&pan, QPoint(2, 2));
  EXPECT_EQ(wire(), Nrpn(0x1C, 2, 30));
  EXPECT_EQ(pan.SignalSettings.Name2(), "30");
  inputsim::Release(&pan, QPoint(2, 2));
  // Pressed again at the stored value: nothing more goes out.
  rec.clear();
  inputsim::Press(&pan, QPoint(2, 2));
  inputsim::Release(&pan, QPoint(2, 2));
  // The first press brought the dial to 30, so model and control now agree.
  EXPECT_EQ(wire(), "");
}

TEST_F(DrumMixerTest, MuteAndSoloOutliveTheWindow) {
  ClickCentre(mixer->MuteBtn(8));
  ClickCentre(mixer->SoloBtn(2));
  mixer.reset();
  rec.clear();
  // The new window has to take mute and solo from state kept outside the window, since the old one
  // is destroyed.
  mixer = std::make_unique<TDrumMixer>();
  mixer->FormActivate();
  EXPECT_TRUE(mixer->MuteBtn(8).Checked());
  EXPECT_TRUE(mixer->SoloBtn(2).Checked());
  EXPECT_FALSE(mixer->SoloBtn(8).Checked());
  EXPECT_EQ(wire(), "");  // shown as the instrument holds them, nothing sent
  // Ending the solo restores all but the muted group.
  ClickCentre(mixer->SoloBtn(2));
  // Every group starts at 126, so only the group number tells the messages apart. Group 7 below
  // shows that the restore did run.
  EXPECT_EQ(wire().find(Nrpn(0x1A, 8, 126)), std::string::npos);
  EXPECT_NE(wire().find(Nrpn(0x1A, 7, 126)), std::string::npos);
}

TEST_F(DrumMixerTest, ColumnsAndWidthByConfiguration) {
  EXPECT_EQ(mixer->width(), 329);
  EXPECT_EQ(mixer->height(), 333);
  // Configuration 0 shows groups 1 to 9 only.
  for (int g = 1; g <= 15; ++g) EXPECT_EQ(mixer->Column(g).isHidden(), g >= 10) << g;
  EXPECT_EQ(TDrumMixer::WidthFor(2), 452);
  EXPECT_EQ(mixer->ColumnLabel(1)->text(), "Kick");
  EXPECT_TRUE(mixer->findChild<QLabel*>("Label10")->isHidden());
}

TEST_F(DrumMixerConfig2, ExtraGroupsShownInConfiguration2) {
  EXPECT_EQ(mixer->width(), 452);
  // Only group 10 stays hidden here, which leaves 14 columns.
  for (int g = 1; g <= 15; ++g) EXPECT_EQ(mixer->Column(g).isHidden(), g == 10) << g;
  // Groups 11..15 follow group 9 in their own order.
  EXPECT_EQ(mixer->Column(11).x(), mixer->Column(9).x() + TDrumMixer::kColumnWidth);
  EXPECT_EQ(mixer->Column(15).x(), mixer->Column(11).x() + 4 * TDrumMixer::kColumnWidth);
  EXPECT_EQ(mixer->findChild<QLabel*>("Label10")->text(), "Tabla");
  EXPECT_FALSE(mixer->findChild<QLabel*>("Label14")->isHidden());
}

TEST_F(DrumMixerTest, PlacedByThePartEditorAndTheScreen) {
  struct Case {
    bool partEditor;
    int screen;
    QPoint at;
  };
  // The open part editor moves the window down from 0 to 138. On the 1280 screen it also moves it
  // right from 580 to 640, while at 800 the left edge stays at 465.
  for (const Case& c : {Case{false, 1280, {580, 0}}, Case{true, 1280, {640, 138}},
                        Case{true, 800, {465, 138}}, Case{false, 800, {465, 0}}}) {
    // Removes the fixture's own mixer in the first round, since the test builds its windows inside
    // the area.
    mixer.reset();
    if (c.partEditor && !form) form = std::make_unique<TFormPart>();
    if (!c.partEditor) form.reset();
    // Copies the width into the lambda, which stays in the program object after this round's case
    // is gone.
    program.screenWidth = [w = c.screen] { return w; };
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    // The area takes ownership through addSubWindow and destroys the window at the end of each
    // round, before the next one is built.
    auto* window = new TDrumMixer;
    QMdiSubWindow* sub = area.addSubWindow(window);
    // Set away from 10, so the check below proves that an activation took place.
    engine::SelectPart = 3;
    sub->show();
    EXPECT_EQ(sub->pos(), c.at) << c.screen;
    // Becoming the active child window is an activation.
    area.setActiveSubWindow(sub);
    EXPECT_EQ(engine::SelectPart, 10);
  }
}
