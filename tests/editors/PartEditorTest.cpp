// The part editor: what each control stores and sends on the edited part,
// refreshes that send nothing, the panels by the part's kind, mute and solo
// with the channel mixer's state, and the calls into other windows.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabBar>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "controls/LedLadder.h"
#include "editors/PartEditor.h"
#include "kit/KitLabels.h"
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
using engine::TParte;

namespace {

// Goes through mouse events, so a switch toggles as it does for the user. Tests that click the
// same button twice count on the second click undoing the first.
void ClickCentre(QWidget& w) {
  inputsim::Click(&w, QPoint(w.width() / 2, w.height() / 2));
}

// The user picks an item of a list (selecting from code raises nothing).
void Choose(QComboBox& combo, int index) {
  // The index is set before the signal, so a handler that reads the current item finds the new
  // one. When the index is already current, Qt reports no index change, but activated is still
  // raised, so a test can choose the same item again.
  combo.setCurrentIndex(index);
  emit combo.activated(index);
}

using testsupport::HexByte;

// A control change on part p's channel.
std::string CC(int part, int controller, int value) {
  // Parts count from 1 and channels from 0, so part 10 becomes digit 9: CC(10, 10, 1) gives "B9 0A
  // 01". The digit is looked up by part - 1, so part must lie in 1..16.
  return "B" + std::string(1, "0123456789ABCDEF"[part - 1]) + " " + HexByte(controller) + " " +
         HexByte(value);
}

// Three control changes in the order a parameter write needs: the two number bytes select the
// parameter, then controller 6 carries the value. Nrpn(9, 1, 0x63, 100) gives "B8 63 01|B8 62
// 63|B8 06 64".
std::string Nrpn(int part, int msb, int lsb, int value) {
  return CC(part, 0x63, msb) + "|" + CC(part, 0x62, lsb) + "|" + CC(part, 0x06, value);
}

// Runs each test against a reset model, with a live sender whose output lands in rec. The editor
// is built and activated before rec is cleared, so a test starts with an empty record and whatever
// wire() returns comes from its own actions.
class PartEditorTest : public ::testing::Test {
 protected:
  // Asked in SetUp, not in a constructor, so the derived fixture's answer is the one used.
  virtual bool WithMixer() const { return false; }

  void SetUp() override {
    // The model is reset before any window is built, because the windows are activated on what it
    // holds.
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    mute_solo_off();
    sending.emplace(port);
    if (WithMixer()) {
      mixer = std::make_unique<TGlobal_mixer>();
      mixer->FormActivate();
    } else {
      // With no mixer built, the flag is put down explicitly, so the editor takes its path for a
      // closed mixer.
      engine::GlobalMixerOn = false;
    }
    // Stands in for the drum set lookup and notes which set was asked for. The number in each name
    // is its note: the list starts at note 17, so note 20 is index 3. The hook is set before the
    // form exists, so it also answers calls made during construction and activation.
    program.drumSetInstruments = [this](const std::string& set) {
      drumSetAsked = set;
      return std::vector<std::string>{"Kick 17", "Snare 18", "Hat 19", "Tom 20", "Crash 21"};
    };
    form = std::make_unique<TFormPart>();
    form->FormActivate();
    rec.clear();
  }
  // The windows go first, while the sender still exists, and the mute and solo state is cleared
  // last, so no solo reaches the next test. Resetting an empty pointer does nothing, so a test may
  // have destroyed the form itself.
  void TearDown() override {
    form.reset();
    mixer.reset();
    sending.reset();
    mute_solo_off();
  }

  // Shows part p as the user does, by its tab.
  void ShowPart(int p) {
    // Tabs count from 0, so part p is tab p - 1. The record is cleared after the change, so wire()
    // then covers only what follows. Model values a test wants to see on the controls must be set
    // before this call, and a check on earlier messages must come before it too.
    form->PartSel().setCurrentIndex(p - 1);
    rec.clear();
  }

  std::string wire() const { return mixertest::Wire(rec); }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  // Built from port, so it is declared after it and destroyed before it.
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<TGlobal_mixer> mixer;
  std::unique_ptr<TFormPart> form;
  // The name passed to the latest drumSetInstruments call.
  std::string drumSetAsked;
};

class PartEditorWithMixer : public PartEditorTest {
 protected:
  bool WithMixer() const override { return true; }
};

}  // namespace

// Follows the editor's life: while it exists, FormPart() returns it and PartOn is set; destroying
// it clears both and puts the selected part back to 1. Outside calls made after that must have no
// effect.
TEST_F(PartEditorTest, WindowExistsOnceAndPutsThePartBackWhenClosed) {
  EXPECT_EQ(form->windowTitle(), "GM Parts Editor");
  EXPECT_EQ(form->size(), QSize(684, 450));
  EXPECT_EQ(FormPart(), form.get());
  EXPECT_TRUE(engine::PartOn);
  EXPECT_EQ(form->PartSel().count(), 16);
  EXPECT_EQ(form->PartSel().tabText(15), "Part 16");
  EXPECT_EQ(form->findChild<QWidget*>("TVFResonanceDial"), &form->VoiceDial(8));
  EXPECT_EQ(form->findChild<QSpinBox*>("KeyShift"), &form->KeyShift());
  // The other windows reach the editor while it exists.
  program.SelectPartEditorTab(2);
  // SelectPartEditorTab counts tabs from 0, so 2 selects part 3.
  EXPECT_EQ(form->PartSel().currentIndex(), 2);
  EXPECT_EQ(engine::SelectPart, 3);
  ShowPart(7);
  EXPECT_EQ(engine::SelectPart, 7);
  form.reset();
  EXPECT_FALSE(engine::PartOn);
  EXPECT_EQ(engine::SelectPart, 1);
  EXPECT_EQ(FormPart(), nullptr);
  // ... and not once it has gone.
  program.SelectPartEditorTab(4);
  // With no editor, these calls must return quietly and the solo query must answer false.
  program.ReleasePartEditorSoloMute();
  EXPECT_FALSE(program.PartEditorSoloDown());
  EXPECT_EQ(engine::SelectPart, 1);
  // The live display's calls do nothing while the window does not exist.
  SetPartEditorDinMeter(5);
  RefreshPartEditor(1);
  EXPECT_EQ(PartEditorDinMeter(), 0);
  EXPECT_EQ(PartEditorControllerChoice(), -1);
}

// Loads part 5 with values on all kinds of controls, then switches to its tab. Setting a control
// can trigger its change handler, so the test checks that filling the window neither sends nor
// writes anything back.
TEST_F(PartEditorTest, TabChangeShowsThePartAndSendsNothing) {
  TParte& r = engine::Parte[5];
  r.Volume = 90;
  r.Pan = 20;
  r.Reverb = 70;
  r.Chorus = 11;
  r.Nome_Voice = "Strings";
  r.ProgCh = 48;
  r.Bank = 2;
  r.Rotor = 33;
  r.DelayBtn_status = true;
  r.KeyShift_value = -5;
  r.VelOffset_value = 80;
  r.CompExp_index = 1;
  r.TVAAttack = 12;
  r.TVFResonance = 99;
  r.Mono = true;
  r.Amount = 44;
  r.WhaBtn_status = true;
  r.Modulation = 77;
  // Choice 1 puts the modulation on the time slider, which is why 77 is expected there further
  // down.
  engine::Control_index[5] = 1;
  // A full copy of the part, compared after the tab change to catch a write to any field, not only
  // those with a control checked here.
  const TParte before = r;

  // Set directly and not through ShowPart, which would clear the record and hide a message sent by
  // the tab change.
  form->PartSel().setCurrentIndex(4);

  EXPECT_EQ(wire(), "");
  EXPECT_EQ(r, before);
  EXPECT_EQ(engine::SelectPart, 5);
  EXPECT_EQ(form->Part_label().text(), "5");
  EXPECT_EQ(form->VolSlider().Digit(), 90);
  EXPECT_EQ(form->PanDial().Digit(), 20);
  EXPECT_EQ(form->RevDial().Digit(), 70);
  EXPECT_EQ(form->ChDial().Digit(), 11);
  EXPECT_EQ(form->ValueLabel(0).text(), "90");
  // The program number is stored from 0 and shown from 1: 48 appears as 49. The bank is shown as
  // stored.
  EXPECT_EQ(form->VoceEdit().text(), "Strings  PCh: 49 Bnk: 2");
  EXPECT_EQ(form->InsertDial(0).Digit(), 33);
  EXPECT_TRUE(form->InsertBtn(2).Checked());
  EXPECT_FALSE(form->InsertBtn(0).Checked());
  EXPECT_EQ(form->KeyShift().value(), -5);
  EXPECT_EQ(form->VelOffset().value(), 80);
  EXPECT_EQ(form->CompExp().currentIndex(), 1);
  EXPECT_EQ(form->VoiceDial(0).Digit(), 12);
  EXPECT_EQ(form->VoiceDial(8).Digit(), 99);
  EXPECT_TRUE(form->IcMono().Checked());
  EXPECT_EQ(form->AmountSlider().Digit(), 44);
  EXPECT_TRUE(form->WhaBtn().Checked());
  EXPECT_EQ(form->ComboBox2().currentIndex(), 1);
  EXPECT_EQ(form->TimeSlider().Digit(), 77);
  EXPECT_EQ(form->Label41().text(), "77");
  EXPECT_EQ(form->ShownPanel(), PartPanel::Voice);

  // Activation likewise, and it gives every dial its name back.
  form->InsertDial(0).SignalSettings.SetName2("33");
  form->FormActivate();
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(form->InsertDial(0).SignalSettings.Name2(), "Rotor");
  EXPECT_EQ(form->DrumDial(1).SignalSettings.Name2(), "Pan");
}

// An open drum mixer overrides the selection: activation moves from part 3 to part 10, tab index
// 9, and brings up the drum panel without sending.
TEST_F(PartEditorTest, ActivationWithTheDrumMixerOpenShowsPart10) {
  ShowPart(3);
  engine::DrumMixerOn = true;
  form->FormActivate();
  EXPECT_EQ(engine::SelectPart, 10);
  EXPECT_EQ(form->PartSel().currentIndex(), 9);
  EXPECT_EQ(form->ShownPanel(), PartPanel::Drum);
  EXPECT_EQ(wire(), "");
}

// For each case the value must arrive in three places: the model field, the wire and the number
// beside the control. The model keeps what the user set even where the wire differs: part 10's pan
// stores 0 but sends 1.
TEST_F(PartEditorTest, LevelsStoreAndSendOnTheEditedPart) {
  engine::Parte[10].DrumPart = true;
  struct Case {
    int part;
    int control;  // 0 volume slider, 1 pan, 2 reverb, 3 chorus
    int value;
    // A pointer to member, so one loop can check a different model field per row.
    Byte TParte::*field;
    std::string wire;
  };
  const Case cases[] = {
      {3, 0, 100, &TParte::Volume, CC(3, 7, 100)},    {3, 1, 5, &TParte::Pan, CC(3, 10, 5)},
      {10, 1, 0, &TParte::Pan, "B9 0A 01"},  // a drum part's pan 0 goes out as 1
      {16, 2, 127, &TParte::Reverb, CC(16, 91, 127)}, {1, 3, 33, &TParte::Chorus, CC(1, 93, 33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part * 100 + c.control);
    ShowPart(c.part);
    // The slider and the dials are different types; the casts give the conditional expression one
    // common type.
    controls::TIcAnalogCControl& control =
        c.control == 0   ? static_cast<controls::TIcAnalogCControl&>(form->VolSlider())
        : c.control == 1 ? static_cast<controls::TIcAnalogCControl&>(form->PanDial())
        : c.control == 2 ? static_cast<controls::TIcAnalogCControl&>(form->RevDial())
                         : static_cast<controls::TIcAnalogCControl&>(form->ChDial());
    // Moves the control away first, so that setting the value is a real change: a control already
    // at the value would have nothing to report. The message from this move is then dropped.
    control.SetDigit(c.value == 64 ? 63 : 64);
    rec.clear();
    control.SetDigit(c.value);
    EXPECT_EQ(engine::Parte[c.part].*c.field, c.value);
    EXPECT_EQ(wire(), c.wire);
    EXPECT_EQ(form->ValueLabel(c.control).text(), QString::number(c.value));
  }
}

// A key press moves a dial one step and sends at once. Releasing it makes the chorus dial send its
// value again, while the reverb dial stays silent: 10 to 11 gives two chorus messages, 20 to 21
// one reverb message.
TEST_F(PartEditorTest, ChorusReleaseSendsTheChorusAgainAndLabelsLightWhileHandled) {
  engine::Parte[2].Chorus = 10;
  engine::Parte[2].Reverb = 20;
  ShowPart(2);
  inputsim::KeyPress(&form->ChDial(), Qt::Key_Up);
  EXPECT_EQ(wire(), CC(2, 93, 11));
  inputsim::KeyRelease(&form->ChDial(), Qt::Key_Up);
  EXPECT_EQ(wire(), CC(2, 93, 11) + "|" + CC(2, 93, 11));
  EXPECT_EQ(engine::Parte[2].Chorus, 11);

  rec.clear();
  inputsim::KeyPress(&form->RevDial(), Qt::Key_Up);
  inputsim::KeyRelease(&form->RevDial(), Qt::Key_Up);
  EXPECT_EQ(wire(), CC(2, 91, 21));

  // Press and release are split, because the label is yellow only while the dial is held.
  inputsim::Press(&form->PanDial(), QPoint(5, 5));
  EXPECT_EQ(form->ValueLabel(1).palette().color(QPalette::Window), QColor(Qt::yellow));
  inputsim::Release(&form->PanDial(), QPoint(5, 5));
}

// A level changed in the editor must reach the mixer's slider and its display column. At volume 64
// the 53-row column is background in rows 0 to 31 and black from row 32 down.
TEST_F(PartEditorWithMixer, LevelChangeRefreshesTheMixerStripAndItsBar) {
  ShowPart(4);
  // The bar shows the volume only in this display mode. ShowPart has already cleared the record,
  // so it is cleared again after the mode change.
  mixer->ModeButton(DisplayMode::Vol).SetChecked(true);
  rec.clear();
  form->VolSlider().SetDigit(64);
  EXPECT_EQ(wire(), CC(4, 7, 64));  // once: the mixer's refresh sends nothing
  EXPECT_EQ(mixer->VolSlider(4).Digit(), 64);
  EXPECT_EQ(mixertest::Rows(mixer->DisBar(4)), mixertest::Column(32));
}

// The last data byte of the message depends on all three switches. Rotor on gives 01 and rotor off
// 03, whatever the others are. Otherwise distortion with delay gives 07, distortion alone 02,
// delay alone 04 and neither 03. Turning distortion off while delay is on therefore gives 04.
TEST_F(PartEditorTest, EffectRoutingFollowsTheSwitches) {
  struct Case {
    int button;  // 0 rotor, 1 distortion, 2 delay
    bool on;
    // The entry for the clicked button itself is ignored, since that button starts at the opposite
    // of the state wanted.
    bool distorsor, delay;  // the other switches before the change
    const char* rr;
  };
  const Case cases[] = {
      {0, true, true, true, "01"},   {0, false, true, true, "03"},  {0, false, false, false, "03"},
      {1, true, false, true, "07"},  {1, true, false, false, "02"}, {1, false, true, true, "04"},
      {1, false, true, false, "03"}, {2, true, true, false, "07"},  {2, true, false, false, "04"},
      {2, false, true, true, "02"},  {2, false, false, true, "03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + (c.on ? " on" : " off"));
    ShowPart(3);
    {
      // The inner braces limit the flag to the preparation, so the click below is handled as a
      // user's action and does send.
      engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
      form->InsertBtn(0).SetChecked(c.button == 0 && !c.on);
      form->InsertBtn(1).SetChecked(c.button == 1 ? !c.on : c.distorsor);
      form->InsertBtn(2).SetChecked(c.button == 2 ? !c.on : c.delay);
    }
    rec.clear();
    ClickCentre(form->InsertBtn(c.button));
    // Part 3 appears as 12 in this message, while part 5 appears as 15 in the velocity filter
    // messages, so the two part bytes are not built alike.
    EXPECT_EQ(wire(), std::string("F0 26 7B 0B 00 12 ") + c.rr + " F7");
    EXPECT_EQ(form->InsertBtn(c.button).Checked(), c.on);
    // The model must agree with all three buttons, not just the clicked one.
    EXPECT_EQ(engine::Parte[3].RotorBtn_status, form->InsertBtn(0).Checked());
    EXPECT_EQ(engine::Parte[3].DistorsorBtn_status, form->InsertBtn(1).Checked());
    EXPECT_EQ(engine::Parte[3].DelayBtn_status, form->InsertBtn(2).Checked());
    // Switching the rotor leaves the other two as they were.
    if (c.button == 0) {
      EXPECT_EQ(form->InsertBtn(1).Checked(), c.distorsor);
    }
  }
}

// These dials work in two steps: a press only changes the readout, and the release stores the
// value. Sending depends on the matching switch too: with distortion off the level is stored but
// nothing goes out.
TEST_F(PartEditorTest, InsertLevelsAreStoredOnReleaseAndSentWhenRouted) {
  ShowPart(6);
  inputsim::KeyPress(&form->InsertDial(1), Qt::Key_Up);
  EXPECT_EQ(form->InsertDial(1).SignalSettings.Name2(), "1");
  EXPECT_EQ(engine::Parte[6].Distorsor, 0);
  inputsim::KeyRelease(&form->InsertDial(1), Qt::Key_Up);
  EXPECT_EQ(engine::Parte[6].Distorsor, 1);
  EXPECT_EQ(wire(), "");  // not routed to the distortion

  // The click routes the part to the delay and sends the routing message, which is dropped so only
  // the level remains. The delay level then goes out on controller 93, the number the chorus level
  // uses as well.
  ClickCentre(form->InsertBtn(2));
  rec.clear();
  inputsim::Key(&form->InsertDial(2), Qt::Key_Up);
  EXPECT_EQ(engine::Parte[6].Delay, 1);
  EXPECT_EQ(wire(), CC(6, 93, 1));
}

// Ties each dial index to its parameter number and model field. A change to the order of the dials
// has to be matched in this table.
TEST_F(PartEditorTest, VoiceDialsSendTheirNrpnAndRedrawTheirCurve) {
  struct Case {
    int dial;
    int lsb;
    Byte TParte::*field;
  };
  const Case cases[] = {
      {0, 0x63, &TParte::TVAAttack},   {1, 0x64, &TParte::TVADecay},  {2, 0x6B, &TParte::TVASustain},
      {3, 0x66, &TParte::TVARelease},  {4, 0x0A, &TParte::LFODelay},  {5, 0x08, &TParte::LFOVibRate},
      {6, 0x09, &TParte::LFOVibDepth}, {7, 0x20, &TParte::TVFCufOff}, {8, 0x21, &TParte::TVFResonance},
  };
  ShowPart(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial);
    rec.clear();
    // A different value per dial, 100 to 108, so a dial that wrote to another dial's field would
    // be noticed.
    const int v = 100 + c.dial;
    form->VoiceDial(c.dial).SetDigit(v);
    EXPECT_EQ(wire(), Nrpn(9, 1, c.lsb, v));
    EXPECT_EQ(engine::Parte[9].*c.field, v);
    EXPECT_EQ(form->VoiceDial(c.dial).SignalSettings.Name2(), std::to_string(v));
  }
  // The envelope curve passes through its attack peak.
  const TDisplayColumn& box = form->TVA_Paint();
  // Dials 0 to 3 were left at 100 to 103 by the loop, so the expected curve is computed from those
  // values and the size of the box. Point 1 is the attack peak; the top right corner stays
  // background.
  const auto points = ADSRPoints(100, 101, 102, 103, box.width(), box.height());
  EXPECT_EQ(box.Buffer().width(), 141);
  EXPECT_EQ(box.Buffer().pixel(points[1].x, points[1].y), platform::colors::Black);
  EXPECT_EQ(box.Buffer().pixel(140, 0), engine::ColorDisplayBG);
}

// A time above 0 means portamento is on. Going from 0 to 5 sends the switch before the time, 5 to
// 9 sends the time alone, and back to 0 sends the switch off followed by time 0.
TEST_F(PartEditorTest, PortamentoTimeSwitchesPortamentoOnAndOff) {
  ShowPart(4);
  Choose(form->ComboBox2(), 2);
  EXPECT_EQ(engine::Control_index[4], 2);
  rec.clear();
  form->TimeSlider().SetDigit(5);
  EXPECT_EQ(wire(), CC(4, 65, 127) + "|" + CC(4, 5, 5));
  EXPECT_TRUE(engine::Parte[4].PortOnoff);
  EXPECT_EQ(engine::Parte[4].PortTime, 5);
  rec.clear();
  form->TimeSlider().SetDigit(9);
  EXPECT_EQ(wire(), CC(4, 5, 9));
  rec.clear();
  form->TimeSlider().SetDigit(0);
  EXPECT_EQ(wire(), CC(4, 65, 0) + "|" + CC(4, 5, 0));
  EXPECT_FALSE(engine::Parte[4].PortOnoff);
  EXPECT_EQ(form->Label41().text(), "0");
}

// The slider is shared by several controllers, and choosing one moves it to that controller's
// stored value. A message follows only if the slider moves: 40 to 40 is silent, 40 to 90 sends 90.
TEST_F(PartEditorTest, ChoosingAControllerSendsItsStoredValueWhenItDiffers) {
  ShowPart(2);
  engine::Parte[2].Modulation = 40;
  engine::Parte[2].Expression = 40;
  form->TimeSlider().SetDigit(40);  // expression shown
  rec.clear();
  Choose(form->ComboBox2(), 1);
  EXPECT_EQ(wire(), "");  // the same position: nothing to send
  engine::Parte[2].Modulation = 90;
  // Item 1 is already selected; choosing it again makes the editor reread the model, which was
  // changed behind it.
  Choose(form->ComboBox2(), 1);
  EXPECT_EQ(wire(), CC(2, 1, 90));
  rec.clear();
  form->TimeSlider().SetDigit(91);
  EXPECT_EQ(wire(), CC(2, 1, 91));
  EXPECT_EQ(engine::Parte[2].Modulation, 91);
  // Later slider moves write to the chosen controller only, so the expression keeps its 40.
  EXPECT_EQ(engine::Parte[2].Expression, 40);
  EXPECT_EQ(form->ControllerChoice(), 1);
  EXPECT_EQ(PartEditorControllerChoice(), 1);
}

// The switch sends 127 or 0 on controller 84, and the amount has controller 85 to itself, so the
// amount can change while the switch is off, as it does here.
TEST_F(PartEditorTest, WahAndAmount) {
  ShowPart(8);
  ClickCentre(form->WhaBtn());
  EXPECT_EQ(wire(), CC(8, 84, 127));
  EXPECT_TRUE(engine::Parte[8].WhaBtn_status);
  rec.clear();
  ClickCentre(form->WhaBtn());
  EXPECT_EQ(wire(), CC(8, 84, 0));
  EXPECT_FALSE(engine::Parte[8].WhaBtn_status);
  rec.clear();
  form->AmountSlider().SetDigit(70);
  EXPECT_EQ(wire(), CC(8, 85, 70));
  EXPECT_EQ(engine::Parte[8].Amount, 70);
  EXPECT_EQ(form->WhaValue().text(), "70");
}

// The shift itself is not sent. The only message is controller 123, All Notes Off, on the edited
// part.
TEST_F(PartEditorTest, KeyShiftStoresTheShownValueAndSilencesThePart) {
  ShowPart(5);
  form->KeyShift().setValue(7);
  EXPECT_EQ(engine::Parte[5].KeyShift_value, 7);
  EXPECT_EQ(wire(), CC(5, 123, 0));
  // The spin box clamps before it reports, so the model receives -24 and never sees -30.
  form->KeyShift().setValue(-30);  // the field holds -24..24
  EXPECT_EQ(form->KeyShift().value(), -24);
  EXPECT_EQ(engine::Parte[5].KeyShift_value, -24);
  // Keys that are no digits leave the model as the field shows it.
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Left), int(Qt::Key_Return), int(Qt::Key_A)}) {
    // Qt's spin box handles keys such as Tab, Return and the arrows in its own way; after each one
    // the stored shift must still equal the shown one.
    inputsim::Key(&form->KeyShift(), key);
    EXPECT_EQ(engine::Parte[5].KeyShift_value, form->KeyShift().value()) << key;
  }
  EXPECT_EQ(engine::Parte[5].KeyShift_value, -24);
}

// Both settings stay in the model and send nothing. They belong to the part: part 12 still shows
// its default compression after part 11 was changed, and part 11 shows its own on return.
TEST_F(PartEditorTest, VelocityOffsetAndCompression) {
  ShowPart(11);
  EXPECT_EQ(form->VelOffset().minimum(), 1);
  form->VelOffset().setValue(100);
  EXPECT_EQ(engine::Parte[11].VelOffset_value, 100);
  // Below the minimum of 1, so the field clamps it and 1 is stored.
  form->VelOffset().setValue(0);
  EXPECT_EQ(engine::Parte[11].VelOffset_value, 1);  // 0 is never a centre
  Choose(form->CompExp(), 5);
  EXPECT_EQ(engine::Parte[11].CompExp_index, 5);
  EXPECT_EQ(form->CompExp().itemText(5), "1:4");
  EXPECT_EQ(form->CompExp().count(), 8);
  // Checked before the next ShowPart, which clears the record.
  EXPECT_EQ(wire(), "");
  ShowPart(12);
  EXPECT_EQ(form->CompExp().currentIndex(), 3);  // "None"
  ShowPart(11);
  EXPECT_EQ(form->CompExp().currentIndex(), 5);
}

// One spin box serves several parameters, and the chosen item decides which field it edits and
// which parameter is sent. The item itself is remembered per part.
TEST_F(PartEditorTest, VelocityFilterItemsSendTheirParameter) {
  ShowPart(5);
  form->VF_Spin().setValue(70);
  // 46 is 70 in hexadecimal, and 41 is the parameter of the item selected at the start; item 2
  // uses 3F instead.
  EXPECT_EQ(wire(), "F0 26 7B 41 00 15 46 F7");
  EXPECT_EQ(engine::Parte[5].VFilterOffset_value, 70);
  engine::Parte[5].VOffset_value = 20;
  rec.clear();
  Choose(form->VFilterOffset(), 2);
  EXPECT_EQ(form->VF_Spin().value(), 20);
  EXPECT_EQ(engine::Parte[5].VFilterOffset_Index, 2);
  // One choice is expected to give the same message twice, with the spin box moving from 70 to 20
  // on the way. A plain change of the spin box, as below, gives one.
  EXPECT_EQ(wire(), "F0 26 7B 3F 00 15 14 F7|F0 26 7B 3F 00 15 14 F7");
  rec.clear();
  form->VF_Spin().setValue(21);
  EXPECT_EQ(wire(), "F0 26 7B 3F 00 15 15 F7");
  EXPECT_EQ(engine::Parte[5].VOffset_value, 21);
  // The first item's value is untouched by edits made under item 2.
  EXPECT_EQ(engine::Parte[5].VFilterOffset_value, 70);
  // The item chosen stays with the part.
  ShowPart(6);
  EXPECT_EQ(form->VFilterOffset().currentIndex(), 0);
  ShowPart(5);
  EXPECT_EQ(form->VFilterOffset().currentIndex(), 2);
  EXPECT_EQ(form->VF_Spin().value(), 21);
  EXPECT_EQ(wire(), "");
}

// The FM controls are enabled by the part's FMSounds flag. It is set before the part is shown,
// because the enabled state is worked out then.
TEST_F(PartEditorTest, FmAmplitudesOnFmVoicesOnly) {
  engine::Parte[7].FMSounds = true;
  engine::Parte[7].FMAmplitude2 = 30;
  ShowPart(6);
  EXPECT_FALSE(form->FMControl().isEnabled());
  ShowPart(7);
  EXPECT_TRUE(form->FMControl().isEnabled());
  EXPECT_TRUE(form->FMControl_Spin().isEnabled());
  Choose(form->FMControl(), 1);
  EXPECT_EQ(engine::Parte[7].FMControl_Index, 1);
  EXPECT_EQ(form->FMControl_Spin().value(), 30);
  // As with the velocity filter, choosing an item gives its message twice and turning the spin box
  // gives it once.
  EXPECT_EQ(wire(), Nrpn(7, 1, 0x31, 30) + "|" + Nrpn(7, 1, 0x31, 30));
  rec.clear();
  form->FMControl_Spin().setValue(31);
  EXPECT_EQ(wire(), Nrpn(7, 1, 0x31, 31));
  EXPECT_EQ(engine::Parte[7].FMAmplitude2, 31);
  // The amplitude that was not chosen keeps its initial 64.
  EXPECT_EQ(engine::Parte[7].FMAmplitude1, 64);
}

// Controller 126 puts the channel in mono mode and 127 back in poly mode. Mono turns portamento
// off first in both directions; legato sends the mode first, then portamento on or off.
TEST_F(PartEditorTest, MonoAndLegato) {
  ShowPart(2);
  struct Case {
    bool mono;
    bool on;
    std::string wire;
  };
  const Case cases[] = {
      {true, true, CC(2, 65, 0) + "|" + CC(2, 126, 0)},
      {true, false, CC(2, 65, 0) + "|" + CC(2, 127, 0)},
      {false, true, CC(2, 126, 0) + "|" + CC(2, 65, 127)},
      {false, false, CC(2, 127, 0) + "|" + CC(2, 65, 0)},
  };
  // The rows depend on their order: each click toggles, so an on row must come before its off row,
  // and mono is off again before legato is tried.
  for (const Case& c : cases) {
    rec.clear();
    ClickCentre(c.mono ? form->IcMono() : form->IcLegato());
    EXPECT_EQ(wire(), c.wire);
    EXPECT_EQ(c.mono ? engine::Parte[2].Mono : engine::Parte[2].Legato, c.on);
  }
}

TEST_F(PartEditorTest, ConfigurationThreeHidesMonoLegatoAndTheVelocityFilter) {
  // Qt reports a child as visible only when its window is shown, so without this the checks for
  // configuration 0 would fail.
  form->show();
  // Configuration 3 comes first, so the second pass proves that the controls come back and are not
  // hidden for good.
  for (int config : {3, 0}) {
    engine::PROGRAM_CONFIG = static_cast<Byte>(config);
    form->FormShow();
    EXPECT_EQ(form->IcMono().isVisible(), config != 3);
    EXPECT_EQ(form->IcLegato().isVisible(), config != 3);
    EXPECT_EQ(form->VFilterOffset().isEnabled(), config != 3);
    EXPECT_EQ(form->VF_Spin().isEnabled(), config != 3);
  }
}

TEST_F(PartEditorTest, PartCaptionAndImagesAreKitControls) {
  kit::TKitGlyphLabel& label = form->Part_label();
  EXPECT_EQ(label.Font3D().Style(), kit::TKitThreeDStyle::tdSunkenShadow);
  EXPECT_EQ(label.Font3D().LightDepth(), 4);
  EXPECT_EQ(label.Font3D().ShadowDepth(), 2);
  EXPECT_EQ(label.Font3D().Tracing(), 5);
  EXPECT_TRUE(label.textFont().bold());
  // The label sizes itself to the part number from its top-left corner.
  ShowPart(12);
  EXPECT_EQ(label.text(), "12");
  const QRect wide = label.geometry();
  // QRect::bottom() is the last row inside the rectangle, hence the height minus one.
  EXPECT_LE(wide.bottom(), form->SoundPannel().height() - 1) << "the whole caption shows";
  ShowPart(3);
  EXPECT_EQ(label.geometry().topLeft(), wide.topLeft());
  // One digit needs less width than two, while the corner stays in place.
  EXPECT_LT(label.width(), wide.width());

  // Each image shows its own picture inside a two-pixel frame.
  for (kit::TKitNImage* image : {&form->BattImm(), &form->PercImm(), &form->VocalizerImm()}) {
    EXPECT_FALSE(image->Bitmap().empty()) << image->objectName().toStdString();
    EXPECT_EQ(image->Bevel().BevelExtend(), 2);
    // Two pixels of frame on each side add 4 to the width, and likewise to the height.
    EXPECT_EQ(image->width(), image->Bitmap().width() + 4);
    EXPECT_EQ(image->height(), image->Bitmap().height() + 4);
  }
  EXPECT_EQ(form->BattImm().Bevel().BorderColor(), platform::colors::GrayText);
  EXPECT_EQ(form->PercImm().Bevel().BorderColor(), platform::colors::GrayText);
}

// The panel is chosen from the part's flags when it is shown, so each block sets the flags first
// and then changes the tab.
TEST_F(PartEditorTest, PanelsFollowThePartKind) {
  // Part 10 plays a drum kit: the drum panel with its set's instruments.
  engine::Parte[10].Nome_Voice = "Power Set";
  engine::NotaDrum = 20;
  ShowPart(10);
  EXPECT_EQ(form->ShownPanel(), PartPanel::Drum);
  EXPECT_EQ(drumSetAsked, "Power Set");
  EXPECT_EQ(form->DrumSetInst().count(), 5);
  // The list starts at note 17, so note 20 selects index 3.
  EXPECT_EQ(form->DrumSetInst().currentIndex(), 3);
  EXPECT_EQ(form->Label8().text(), "10");
  EXPECT_FALSE(form->BattImm().isHidden());
  EXPECT_TRUE(form->PercImm().isHidden());
  EXPECT_EQ(form->DrumDial(0).SignalSettings.Name2(), "Volume");
  // A note outside the list leaves the selection.
  form->Visualizza_stato_DrumInst(40);
  EXPECT_EQ(form->DrumSetInst().currentIndex(), 3);
  form->Visualizza_stato_DrumInst(17);
  EXPECT_EQ(form->DrumSetInst().currentIndex(), 0);

  engine::Parte[11].DrumPart = true;
  // A drum part with this flag shows the percussion picture in place of the drum kit one.
  engine::Parte[11].LiveDrum = true;
  engine::NotaDrum = 0;
  ShowPart(11);
  EXPECT_TRUE(form->BattImm().isHidden());
  EXPECT_FALSE(form->PercImm().isHidden());
  EXPECT_EQ(form->DrumSetInst().currentIndex(), -1);  // no note chosen yet

  // The harmonizer's part: the harmonizer panel beside the common group,
  // which shows this part.
  engine::Parte[4].VocalizerPart = true;
  engine::Parte[4].Volume = 55;
  ShowPart(4);
  EXPECT_EQ(form->ShownPanel(), PartPanel::Vocalizer);
  EXPECT_EQ(form->LabelPart_Vocalizer().text(), "4");
  EXPECT_EQ(form->VolSlider().Digit(), 55);

  ShowPart(5);
  EXPECT_EQ(form->ShownPanel(), PartPanel::Voice);
  EXPECT_EQ(wire(), "");
}

// The drum panel has its own sliders, list and switch, but they edit the same part fields and send
// the same controllers as the voice panel, here on channel 10.
TEST_F(PartEditorTest, DrumPanelControllersEditTheDrumPart) {
  engine::Parte[10].Expression = 100;
  engine::Parte[10].Modulation = 3;
  ShowPart(10);
  EXPECT_EQ(form->IcHSlider1().Digit(), 100);
  form->IcHSlider1().SetDigit(90);
  EXPECT_EQ(wire(), CC(10, 11, 90));
  EXPECT_EQ(engine::Parte[10].Expression, 90);
  EXPECT_EQ(form->Label3().text(), "90");
  rec.clear();
  Choose(form->ComboBox1(), 1);
  // The choice brings the slider from 90 to the stored modulation of 3, and that move is sent.
  EXPECT_EQ(wire(), CC(10, 1, 3));
  rec.clear();
  form->IcHSlider2().SetDigit(12);
  EXPECT_EQ(wire(), CC(10, 85, 12));
  EXPECT_EQ(engine::Parte[10].Amount, 12);
  rec.clear();
  ClickCentre(form->IcColBitBtn1());
  EXPECT_EQ(wire(), CC(10, 84, 127));
  EXPECT_TRUE(engine::Parte[10].WhaBtn_status);
}

// Keeps a part's own mute apart from the mute a solo imposes on the others. Both set
// MuteBtn_status in the model, but the editor's button shows only the part's own, and ending the
// solo clears only the imposed ones.
TEST_F(PartEditorTest, SoloAndMuteWithTheMixerClosed) {
  ShowPart(3);
  ClickCentre(form->MuteBtn());
  EXPECT_TRUE(engine::Parte[3].MuteBtn_status);
  EXPECT_EQ(wire(), "");
  ClickCentre(form->MuteBtn());
  EXPECT_FALSE(engine::Parte[3].MuteBtn_status);

  engine::Parte[7].MuteBtn_status = true;  // muted by its own switch
  ClickCentre(form->SoloBtn());
  std::string solo;
  // Each of the 15 other parts gets All Sound Off, Reset All Controllers and All Notes Off, in
  // channel order: 45 messages. Part 7 gets them too, although it was already muted.
  for (int q = 1; q <= 16; ++q)
    if (q != 3) solo += (solo.empty() ? "" : "|") + CC(q, 120, 0) + "|" + CC(q, 121, 0) + "|" + CC(q, 123, 0);
  EXPECT_EQ(wire(), solo);
  EXPECT_EQ(SoloedPart(), 3);
  EXPECT_TRUE(engine::Parte[3].SoloBtn_status);
  EXPECT_FALSE(engine::Parte[3].MuteBtn_status);
  EXPECT_TRUE(engine::Parte[5].MuteBtn_status);
  // Another part shows its own mute, and the solo survives a tab change.
  ShowPart(7);
  EXPECT_TRUE(form->MuteBtn().Checked());
  EXPECT_FALSE(form->SoloBtn().Checked());
  ShowPart(5);
  // Part 5 is muted in the model by the solo, yet its button is up because the user never muted
  // it.
  EXPECT_FALSE(form->MuteBtn().Checked());
  ShowPart(3);
  EXPECT_TRUE(form->SoloBtn().Checked());
  EXPECT_TRUE(program.PartEditorSoloDown());

  // Ending the solo sends nothing: part 5 is heard again and part 7 stays muted by its own switch.
  ClickCentre(form->SoloBtn());
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(SoloedPart(), 0);
  EXPECT_FALSE(engine::Parte[3].SoloBtn_status);
  EXPECT_FALSE(engine::Parte[5].MuteBtn_status);
  EXPECT_TRUE(engine::Parte[7].MuteBtn_status);
}

TEST_F(PartEditorWithMixer, SoloFromTheEditorShowsOnTheMixer) {
  ShowPart(6);
  ClickCentre(form->SoloBtn());
  EXPECT_TRUE(mixer->SoloBtn(6).Checked());
  EXPECT_FALSE(mixer->SoloBtn(5).Checked());
  // The mixer's clearing releases the editor's buttons too.
  ClickCentre(form->MuteBtn());
  mute_solo_off();
  EXPECT_FALSE(form->SoloBtn().Checked());
  EXPECT_FALSE(form->MuteBtn().Checked());
  EXPECT_EQ(SoloedPart(), 0);
}

// The request must both bring the window up, counted through the hook, and select the part. Part
// 12 is tab index 11, and its stored volume appears without being sent.
TEST_F(PartEditorWithMixer, MixerOpensTheEditorOnAPart) {
  int shown = 0;
  program.showPartEditor = [&shown] { ++shown; };
  engine::Parte[12].Volume = 17;
  Apri_parte_su_form_part(12);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(engine::SelectPart, 12);
  EXPECT_EQ(form->PartSel().currentIndex(), 11);
  EXPECT_EQ(form->VolSlider().Digit(), 17);
  EXPECT_EQ(wire(), "");
}

// The editor reaches its neighbours through hooks, each of which adds a word to one list, so both
// the calls and their order are checked at the end.
TEST_F(PartEditorTest, WindowButtonsGoThroughTheirWindows) {
  std::vector<std::string> calls;
  testprogram::ScriptedProgram& links = program;
  links.openDrumMixer = [&] { calls.push_back("open drum mixer"); };
  links.closeDrumMixer = [&] { calls.push_back("close drum mixer"); };
  links.openKeyboard = [&] { calls.push_back("open keyboard"); };
  links.closeKeyboard = [&] { calls.push_back("close keyboard"); };
  links.keyboardAllNotesOff = [&] { calls.push_back("keys off"); };
  links.showVocalizer = [&] { calls.push_back("vocalizer"); };
  links.showVoiceBrowser = [&] { calls.push_back("voices"); };

  ClickCentre(form->DrumMixerBtn());
  // The hooks do not change the flags, so the test does it; the flag decides whether the same
  // button opens or closes.
  engine::DrumMixerOn = true;
  ClickCentre(form->DrumMixerBtn());
  engine::DrumMixerOn = false;
  // The keyboard counts as open only for the second button, which gives open, close, open.
  for (int i = 0; i < 3; ++i) {
    engine::KeyboardOn = i == 1;
    ClickCentre(form->KeyboardBtn(i));
  }
  ClickCentre(form->VocalizerBtn());
  const QPoint centre(form->VoceEdit().width() / 2, form->VoceEdit().height() / 2);
  inputsim::Mouse(&form->VoceEdit(), QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, centre);
  // A tab change silences the keyboard only while it is open, so the two changes add a single
  // "keys off".
  engine::KeyboardOn = true;
  ShowPart(2);
  engine::KeyboardOn = false;
  ShowPart(3);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"open drum mixer", "close drum mixer", "open keyboard",
                                      "close keyboard", "open keyboard", "vocalizer", "voices", "keys off"}));
  EXPECT_EQ(wire(), "");
}

// A refresh for a part that is not shown is ignored. The model is changed after part 2 is
// displayed, so the slider is out of date until its own refresh arrives.
TEST_F(PartEditorTest, LiveDisplayRefreshesTheShownPartOnly) {
  ShowPart(2);
  engine::Parte[2].Volume = 101;
  engine::Parte[3].Volume = 33;
  const int shown = form->VolSlider().Digit();
  RefreshPartEditor(3);
  EXPECT_EQ(form->VolSlider().Digit(), shown);
  // Guards against the stale slider position being written back over the new volume.
  EXPECT_EQ(engine::Parte[2].Volume, 101);
  RefreshPartEditor(2);
  EXPECT_EQ(form->VolSlider().Digit(), 101);
  EXPECT_EQ(wire(), "");
  SetPartEditorDinMeter(9);
  EXPECT_EQ(form->DinMeter().Position(), 9);
  EXPECT_EQ(PartEditorDinMeter(), 9);
}

TEST_F(PartEditorTest, ShownInTheMdiAreaOnceAndFreedWhenClosed) {
  // Only one editor exists at a time, so the fixture's own is destroyed before the area creates
  // another.
  form.reset();
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  TFormPart* first = ShowPartEditor(area);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ShowPartEditor(area), first);
  EXPECT_EQ(area.subWindowList().size(), 1);
  // The area wraps the editor in a subwindow, which becomes its parent; position and closing are
  // tested on that wrapper.
  auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->pos(), QPoint(150, 96));
  EXPECT_TRUE(engine::PartOn);
  first->SelectTab(6);
  EXPECT_EQ(engine::SelectPart, 7);
  sub->close();
  // Closing only schedules the deletion, and no event loop runs here, so the pending deletes are
  // delivered by hand. After this line first and sub must not be used.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FormPart(), nullptr);
  EXPECT_FALSE(engine::PartOn);
  EXPECT_EQ(engine::SelectPart, 1);
  EXPECT_EQ(wire(), "");
}

TEST_F(PartEditorTest, ShowingVoiceAndDrumPartsSendsNothing) {
  TParte& r = engine::Parte[1];
  r.Nome_Voice = "Grand Piano";
  r.Volume = 100;
  r.Pan = 40;
  r.Reverb = 64;
  r.Chorus = 20;
  r.TVAAttack = 30;
  r.TVADecay = 70;
  r.TVASustain = 90;
  r.TVARelease = 50;
  r.TVFCufOff = 80;
  r.TVFResonance = 90;
  r.LFOVibRate = 90;
  r.LFOVibDepth = 60;
  r.LFODelay = 40;
  r.RotorBtn_status = true;
  r.KeyShift_value = 2;
  form->show();
  ShowPart(1);
  form->SetDinMeter(8);
  for (int p : {1, 10}) ShowPart(p);
  EXPECT_EQ(wire(), "");
}
