// The channel mixer: what each control stores and sends, solo and mute,
// refreshes that send nothing, the masters and the equaliser of each program
// configuration, the display-mode buttons, and the calls into other windows.

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <cstdio>

#include "tests/controls/InputSim.h"
#include "tests/editors/MixerFixture.h"

using namespace editors;
using mixertest::Column;
using mixertest::MixerFixture;
using mixertest::Rows;

namespace {

// Builds a single left-button double-click event at the widget's centre and delivers it with
// sendEvent. That call is synchronous and does not take ownership, so the event can live on the
// stack and its effects are there when the function returns.
void DoubleClick(QWidget* w) {
  const QPoint p(w->width() / 2, w->height() / 2);
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

// CC120, 121, 123 with 0 on every part but `solo`, ascending.
std::string SoloWire(int solo) {
  // Fifteen parts with three messages each give 45 messages, joined by '|' the way wire() reports
  // them. The status byte's low digit is the part number less one in hex, so part 1 is B0 and part
  // 16 is BF.
  std::string out;
  for (int q = 1; q <= 16; ++q) {
    if (q == solo) continue;
    char s[64];
    std::snprintf(s, sizeof s, "B%X 78 00|B%X 79 00|B%X 7B 00", q - 1, q - 1, q - 1);
    if (!out.empty()) out += '|';
    out += s;
  }
  return out;
}

using MixerTest = MixerFixture;

}  // namespace

TEST_F(MixerTest, WindowExistsOnceAndClearsItsFlag) {
  EXPECT_EQ(mixer->windowTitle(), "Mixer");
  EXPECT_EQ(mixer->size(), QSize(578, 435));
  EXPECT_EQ(Global_mixer(), mixer.get());
  EXPECT_TRUE(engine::GlobalMixerOn);
  EXPECT_EQ(mixer->findChild<controls::TIcDial*>("pan7"), &mixer->PanDial(7));
  EXPECT_EQ(mixer->findChild<QWidget*>("DisBar16"), &mixer->DisBar(16));
  mixer.reset();
  EXPECT_FALSE(engine::GlobalMixerOn);
  EXPECT_EQ(Global_mixer(), nullptr);
  // Refreshes and display procedures do nothing while the mixer is closed.
  engine::Parte[1].Volume = 3;
  Aggiorna_parte(1, false);
  Disegna_Barre(7, 1, true);
  Disegna_Barra_dinamica(1, 100);
  scrivi_nome_voce_su_display(1);
  Spegni_tutti_i_bottoni();
  // Part 1 had a volume of 3 and the dynamic bar was asked for 100, so zeros here show that the
  // calls left the bar arrays alone.
  EXPECT_EQ(engine::Display_Volume_Bar[1], 0);
  EXPECT_EQ(engine::Display_Dinamic_Bar[1], 0);
  EXPECT_EQ(wire(), "");
}

// Drives dials and sliders alike through their common base class and checks three things per case:
// the channel in the status byte, the controller number, and the value in both the message and the
// model.
TEST_F(MixerTest, StripControlsStoreThenSendOnTheirChannel) {
  // The drum flag is what separates the first two cases: the same pan of 0 leaves as 01 on part 10
  // and as 00 on part 3, while the model holds 0 for both.
  engine::Parte[10].DrumPart = true;
  struct Case {
    int part;
    const char* control;
    int value;
    engine::Byte engine::TParte::*field;
    const char* wire;
  };
  const Case cases[] = {
      {10, "pan", 0, &engine::TParte::Pan, "B9 0A 01"},  // a drum part's pan goes out as 1, stored as 0
      {3, "pan", 0, &engine::TParte::Pan, "B2 0A 00"},
      {1, "cho", 33, &engine::TParte::Chorus, "B0 5D 21"},
      {16, "rev", 127, &engine::TParte::Reverb, "BF 5B 7F"},
      {5, "vol", 90, &engine::TParte::Volume, "B4 07 5A"},
  };
  for (const Case& c : cases) {
    rec.clear();
    // Controls are found by object name, made of a prefix and the part number, such as "pan10".
    // Renaming a strip control therefore breaks this lookup.
    auto* control =
        mixer->findChild<controls::TIcAnalogCControl*>(QString("%1%2").arg(c.control).arg(c.part));
    ASSERT_NE(control, nullptr) << c.control << c.part;
    control->SetDigit(c.value);
    EXPECT_EQ(wire(), c.wire) << c.control << c.part;
    EXPECT_EQ(engine::Parte[c.part].*c.field, c.value) << c.control << c.part;
  }
  EXPECT_EQ(mixer->VolLabel(5).text(), "90");
  EXPECT_EQ(mixer->PanDial(3).SignalSettings.Name2(), "0");  // the value while handled
  // Leaving the dial puts its caption back. Until then it shows the 0 set by the second case.
  mixer->PanDial(3).OnExit(mixer->PanDial(3));
  EXPECT_EQ(mixer->PanDial(3).SignalSettings.Name2(), "Pan");
}

TEST_F(MixerTest, PressingADialBringsItToTheModelAndShowsTheVoice) {
  engine::Present_Channel[4] = 1;
  engine::Parte[4].Nome_Voice = "Strings";
  engine::Parte[4].Bank = 2;
  engine::Parte[4].ProgCh = 48;
  engine::Parte[4].Reverb = 77;  // changed behind the mixer's back
  inputsim::Press(&mixer->RevDial(4), QPoint(15, 15));
  // The program number is stored from 0 and shown from 1, so 48 reads as 49. The bank is shown as
  // stored.
  EXPECT_EQ(mixer->ChannelProgram().text(), "Ch:4  Strings  Bnk: 2  PgCh: 49");
  EXPECT_EQ(mixer->RevDial(4).Digit(), 77);
  // 77 is 4D in hex, and B3 is the controller status for part 4. The press itself moves the dial
  // to the model's value, and that move is what sends.
  EXPECT_EQ(wire(), "B3 5B 4D");  // the dial re-sends the model's value
  EXPECT_EQ(mixer->RevDial(4).SignalSettings.Name2(), "77");
  inputsim::Release(&mixer->RevDial(4), QPoint(15, 15));
}

// Two states are kept apart here. MuteBtn_status in the model says whether a part is silent now,
// for either reason, while the mixer's mute buttons show the mutes the user set. A solo changes
// the first for the other parts and must not press their buttons.
TEST_F(MixerTest, SoloSilencesTheOthersAndUnsoloKeepsOwnMutes) {
  ClickCentre(&mixer->MuteBtn(7));  // part 7 muted by the user
  ClickCentre(&mixer->MuteBtn(3));  // and the part about to be soloed
  ASSERT_TRUE(engine::Parte[7].MuteBtn_status);
  rec.clear();

  ClickCentre(&mixer->SoloBtn(3));
  EXPECT_EQ(wire(), SoloWire(3));
  EXPECT_EQ(rec.messages().size(), 45u);
  for (int q = 1; q <= 16; ++q) EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q != 3) << q;
  // Soloing a part drops its own mute, so part 3 becomes audible although it was muted just
  // before.
  EXPECT_FALSE(mixer->MuteBtn(3).Checked());
  EXPECT_TRUE(mixer->SoloBtn(3).Checked());
  EXPECT_TRUE(mixer->MuteBtn(7).Checked());
  EXPECT_FALSE(mixer->MuteBtn(8).Checked());  // the others' mute buttons are not pressed
  EXPECT_EQ(SoloedPart(), 3);

  // Soloing another part releases the first solo button.
  rec.clear();
  // Moving the solo sends the silencing messages for every part but the new one, so part 3,
  // audible until now, is included.
  ClickCentre(&mixer->SoloBtn(5));
  EXPECT_EQ(wire(), SoloWire(5));
  EXPECT_FALSE(mixer->SoloBtn(3).Checked());

  rec.clear();
  // A second click on the pressed button ends the solo without sending. Part 7 gets its own mute
  // back. Part 3 stays audible, because its mute was dropped when it was soloed and is not
  // restored.
  ClickCentre(&mixer->SoloBtn(5));
  EXPECT_EQ(wire(), "");
  for (int q = 1; q <= 16; ++q) {
    EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q == 7) << q;
    EXPECT_FALSE(engine::Parte[q].SoloBtn_status) << q;
  }
  EXPECT_EQ(SoloedPart(), 0);
}

TEST_F(MixerTest, SoloSurvivesAnActivation) {
  ClickCentre(&mixer->MuteBtn(7));
  ClickCentre(&mixer->SoloBtn(3));
  rec.clear();

  // Activation redraws the buttons while 15 parts are flagged silent. If it took those flags for
  // the user's mutes, 15 mute buttons would go down and ending the solo could no longer tell part
  // 7 from the rest.
  mixer->FormActivate();
  EXPECT_EQ(wire(), "");
  EXPECT_TRUE(mixer->SoloBtn(3).Checked());
  for (int q = 1; q <= 16; ++q) {
    EXPECT_EQ(mixer->MuteBtn(q).Checked(), q == 7) << q;  // buttons show the own mutes
    EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q != 3) << q;
  }

  ClickCentre(&mixer->SoloBtn(3));
  for (int q = 1; q <= 16; ++q) EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q == 7) << q;
}

// The user's mute and the solo's silence are tracked separately. Part 9 loses its own mute but
// remains silent because part 2 is soloed. All_part_play then ends the solo and leaves just the
// user's mute on part 11.
TEST_F(MixerTest, MuteDuringASoloKeepsThePartSilentUntilTheSoloEnds) {
  ClickCentre(&mixer->SoloBtn(2));
  ClickCentre(&mixer->MuteBtn(9));  // own mute on
  ClickCentre(&mixer->MuteBtn(9));  // and off again: still silenced by the solo
  EXPECT_TRUE(engine::Parte[9].MuteBtn_status);
  ClickCentre(&mixer->MuteBtn(11));
  All_part_play();
  EXPECT_FALSE(engine::Parte[9].MuteBtn_status);
  EXPECT_TRUE(engine::Parte[11].MuteBtn_status);
}

TEST_F(MixerTest, MuteButtonSetsOnlyItsOwnPart) {
  ClickCentre(&mixer->MuteBtn(14));
  for (int q = 1; q <= 16; ++q) EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q == 14) << q;
  ClickCentre(&mixer->MuteBtn(14));
  EXPECT_FALSE(engine::Parte[14].MuteBtn_status);
  // Muting and unmuting change the model's flag and send nothing, unlike a solo, which sends its
  // silencing messages at once.
  EXPECT_EQ(wire(), "");
}

// The solo state must outlive the window. Solo_part works with no mixer open, and a mixer created
// later takes the state over on activation, without repeating the messages and without showing the
// silenced parts as muted by the user.
TEST_F(MixerTest, SoloWithTheMixerClosedIsShownWhenItOpensAgain) {
  mixer.reset();
  Solo_part(6);  // from the part editor
  EXPECT_EQ(wire(), SoloWire(6));
  for (int q = 1; q <= 16; ++q) EXPECT_EQ(bool(engine::Parte[q].MuteBtn_status), q != 6) << q;
  rec.clear();
  mixer = std::make_unique<TGlobal_mixer>();
  mixer->FormActivate();
  EXPECT_EQ(wire(), "");
  EXPECT_TRUE(mixer->SoloBtn(6).Checked());
  EXPECT_FALSE(mixer->MuteBtn(1).Checked());
  // The new window's button can end a solo that it did not start. No mute was set by the user, so
  // all sixteen flags end up clear.
  ClickCentre(&mixer->SoloBtn(6));
  for (int q = 1; q <= 16; ++q) EXPECT_FALSE(engine::Parte[q].MuteBtn_status) << q;
}

TEST_F(MixerTest, MuteSoloOffClearsModelButtonsAndThePartEditor) {
  int released = 0;
  program.releasePartEditorSoloMute = [&] { ++released; };
  engine::PartOn = true;
  ClickCentre(&mixer->MuteBtn(4));
  ClickCentre(&mixer->SoloBtn(8));
  // Set directly in the model, with no button pressed and with part 8 as the soloed part.
  // mute_solo_off has to clear the flags of every part, not just those of the current solo.
  engine::Parte[2].SoloBtn_status = true;
  rec.clear();
  mute_solo_off();
  EXPECT_EQ(wire(), "");
  // The part editor is told once for the whole reset, not once per part.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(SoloedPart(), 0);
  for (int q = 1; q <= 16; ++q) {
    EXPECT_FALSE(engine::Parte[q].MuteBtn_status) << q;
    EXPECT_FALSE(engine::Parte[q].SoloBtn_status) << q;
    EXPECT_FALSE(mixer->MuteBtn(q).Checked()) << q;
    EXPECT_FALSE(mixer->SoloBtn(q).Checked()) << q;
  }
}

TEST_F(MixerTest, ActivationShowsTheModelAndSendsNothing) {
  // The values differ from part to part and stay within 0 to 127: volume reaches 112, pan 80, and
  // reverb goes down to 111. A strip wired to the wrong part would therefore show a wrong number.
  for (int p = 1; p <= 16; ++p) {
    engine::Parte[p].Volume = static_cast<engine::Byte>(p * 7);
    engine::Parte[p].Pan = static_cast<engine::Byte>(p * 5);
    engine::Parte[p].Reverb = static_cast<engine::Byte>(127 - p);
    engine::Parte[p].Chorus = static_cast<engine::Byte>(p);
  }
  engine::Present_Channel[2] = 1;
  engine::SongBalance = 99;
  engine::ChoLevel = 12;
  engine::Rev1Level = 5;
  engine::Rev2Level = 40;  // beyond the dial's range: shown at the end, kept in the model
  engine::Gain = 6;
  engine::Frequency = 0;
  // Copied before the activation so that the comparison below catches any part field that a moving
  // control writes back.
  const engine::TGlobalVar before = engine::GV;

  mixer->FormActivate();
  EXPECT_EQ(wire(), "");
  for (int p = 1; p <= 16; ++p) {
    EXPECT_EQ(mixer->VolSlider(p).Digit(), p * 7) << p;
    EXPECT_EQ(mixer->VolLabel(p).text(), QString::number(p * 7)) << p;
    EXPECT_EQ(mixer->PanDial(p).Digit(), p * 5) << p;
    EXPECT_EQ(mixer->RevDial(p).Digit(), 127 - p) << p;
    EXPECT_EQ(mixer->ChoDial(p).Digit(), p) << p;
    EXPECT_EQ(mixer->PanDial(p).SignalSettings.Name2(), "Pan");
    EXPECT_EQ(engine::Display_Dinamic_Bar[p], p == 2 ? 2 : 0) << p;
  }
  EXPECT_EQ(mixer->VolMaster().Digit(), 99);
  EXPECT_EQ(mixer->PanVal().text(), "99");
  EXPECT_EQ(mixer->choMaster().Digit(), 12);
  EXPECT_EQ(mixer->revMaster().Digit(), 5);
  // The dial ends at 16, so a level of 40 is shown there. The model must still hold 40 afterwards,
  // or merely opening the mixer would alter the song.
  EXPECT_EQ(mixer->rev2Master().Digit(), 16);
  EXPECT_EQ(mixer->rev2Master().SignalSettings.Name2(), "Rev");
  EXPECT_EQ(mixer->GainSlider().Digit(), 6);
  EXPECT_EQ(mixer->FreqSlider().Digit(), 0);
  EXPECT_EQ(engine::Rev2Level, 40);
  EXPECT_TRUE(engine::Parte == before.Parte);
  EXPECT_FALSE(engine::Update_event_from_midifile);
}

TEST_F(MixerTest, RefreshFromThePartEditorOrTheLiveDisplaySendsNothing) {
  // The part editor refreshes after it stored and sent an edit itself.
  engine::Parte[6].Volume = 12;
  engine::Parte[6].Pan = 100;
  engine::Parte[1].Chorus = 90;
  engine::SongBalance = 70;
  // Refreshing one part also brings the master volume into line with SongBalance, as the check of
  // VolMaster below shows.
  Aggiorna_parte(6, false);
  Aggiorna_parte(1, false);
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(mixer->VolSlider(6).Digit(), 12);
  EXPECT_EQ(mixer->PanDial(6).Digit(), 100);
  EXPECT_EQ(mixer->ChoDial(1).Digit(), 90);
  EXPECT_EQ(mixer->VolMaster().Digit(), 70);
  EXPECT_FALSE(engine::Update_event_from_midifile);

  // The live display raises the guard itself (the guard nests).
  mixer->RevDial(9).SetDigit(10);
  mixer->RevDial(9).OnExit(mixer->RevDial(9));
  rec.clear();
  ClickCentre(&mixer->ModeButton(DisplayMode::Rev));
  engine::Parte[9].Reverb = 100;
  engine::Update_event_from_midifile = true;
  Aggiorna_parte(9, true);
  // The refresh has to put the guard back to the value it found. Simply clearing it would let the
  // caller's later updates send messages.
  EXPECT_TRUE(engine::Update_event_from_midifile);
  engine::Update_event_from_midifile = false;
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(mixer->RevDial(9).Digit(), 100);
  EXPECT_EQ(mixer->RevDial(9).SignalSettings.Name2(), "Rev");
  EXPECT_EQ(engine::Display_Reverb_Bar[9], 100);
  // The bar's height fits a third of the value, rounded down: 100 gives 33 here, and 64 gives 21
  // in the display-mode test. Column(53) stands for an empty bar.
  EXPECT_EQ(Rows(mixer->DisBar(9)), Column(53 - 33));
}

TEST_F(MixerTest, GuardedRefreshDoesNotWriteTheModel) {
  // A reverb dial moved by a guarded refresh leaves the model to the caller.
  engine::Parte[4].Reverb = 50;
  {
    engine::Update_event_from_midifile = true;
    // With the guard up, the dial moves to 80 but its handler neither sends nor stores, so the
    // model keeps 50. The effects editor differs: its guarded refresh does store a clamped value.
    mixer->RevDial(4).SetDigit(80);
    engine::Update_event_from_midifile = false;
  }
  EXPECT_EQ(engine::Parte[4].Reverb, 50);
  EXPECT_EQ(wire(), "");
}

// Storing an edit must not depend on whether it can be sent. Both edits reach the model, nothing
// goes out, and the refused port is reported in one message box, not one per edit.
TEST_F(MixerTest, PortThatCannotOpenStillKeepsTheEdit) {
  port.SetActive(false);
  rec.RefuseOpen(0);
  mixer->ChoDial(2).SetDigit(64);
  mixer->rev2Master().SetDigit(9);
  EXPECT_EQ(engine::Parte[2].Chorus, 64);
  EXPECT_EQ(engine::Rev2Level, 9);
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unable to open port"});
}

TEST_F(MixerTest, MasterControls) {
  struct Case {
    controls::TIcAnalogCControl* control;
    int value;
    engine::Byte* model;
    const char* wire;
  };
  // The two reverb dials send to the same address, 02 00, but store into separate fields, so the
  // wire text alone cannot tell them apart.
  const Case cases[] = {
      {&mixer->rev2Master(), 16, &engine::Rev2Level, "F0 26 7B 02 00 10 F7"},
      {&mixer->revMaster(), 3, &engine::Rev1Level, "F0 26 7B 02 00 03 F7"},
      {&mixer->choMaster(), 100, &engine::ChoLevel, "F0 26 7B 3B 00 64 F7"},
      {&mixer->VolMaster(), 127, &engine::SongBalance, "F0 26 7B 1D 00 7F F7"},
  };
  for (const Case& c : cases) {
    rec.clear();
    c.control->SetDigit(c.value);
    EXPECT_EQ(wire(), c.wire);
    EXPECT_EQ(*c.model, c.value);
  }
  EXPECT_FALSE(mixer->revMaster().isVisible());
  EXPECT_EQ(mixer->rev2Master().SignalSettings.Name2(), "16");
  // PanVal shows the master volume's value, here the 127 from the last case.
  EXPECT_EQ(mixer->PanVal().text(), "127");
  mixer->rev2Master().OnExit(mixer->rev2Master());
  EXPECT_EQ(mixer->rev2Master().SignalSettings.Name2(), "Rev");
}

TEST_F(MixerTest, BassBoostSendsGainAndFrequencyTogether) {
  EXPECT_FALSE(mixer->BassBoostQk9Panel().isHidden());
  EXPECT_TRUE(mixer->EqualizerJamletPanel().isHidden());
  EXPECT_TRUE(mixer->X1Equalizer().isHidden());
  // Written to the model without moving the gain slider. The 03 in the message shows that the
  // other half of the pair is read from the model, whereas the effects editor's delay knobs send
  // the positions of their neighbours.
  engine::Gain = 3;
  mixer->FreqSlider().SetDigit(7);
  EXPECT_EQ(wire(), "F0 26 7B 7D 00 03 07 F7");
  EXPECT_EQ(engine::Frequency, 7);
  EXPECT_EQ(mixer->FreqLabel().text(), "     200");
  rec.clear();
  mixer->GainSlider().SetDigit(5);
  EXPECT_EQ(wire(), "F0 26 7B 7D 00 05 07 F7");
  EXPECT_EQ(mixer->GainLabel().text(), "  5");
  mixer->GainSlider().OnExit(mixer->GainSlider());
  EXPECT_EQ(mixer->GainLabel().text(), "Gain");
}

namespace {

class DspMixerTest : public MixerFixture {
 protected:
  int Config() const override { return 3; }
};

class BandMixerTest : public MixerFixture {
 protected:
  int Config() const override { return 4; }
};

}  // namespace

// Each slider step is worth 2 around a centre of 0x40, so position p goes out as 0x40 + 2 * (p -
// 6). Position 9 gives 0x46 and the label 6; position 0 gives 0x34 and the label -12.
TEST_F(DspMixerTest, DspSlidersSendAndKeepTheInstrumentByte) {
  EXPECT_FALSE(mixer->EqualizerJamletPanel().isHidden());
  EXPECT_TRUE(mixer->BassBoostQk9Panel().isHidden());
  struct Case {
    int position;
    const char* wire;
    engine::Byte stored;
    const char* label;
  };
  const Case cases[] = {
      {0, "F0 26 7B 78 00 34 F7", 0x34, " -12"},
      {6, "F0 26 7B 78 00 40 F7", 0x40, "  0"},
      {12, "F0 26 7B 78 00 4C F7", 0x4C, "  12"},
  };
  for (const Case& c : cases) {
    rec.clear();
    // Moves the slider off the position under test first, since setting a control to where it
    // already stands sends nothing. The second clear drops the message from this move.
    mixer->DspEqLow().SetDigit(c.position == 6 ? 5 : 6);
    rec.clear();
    mixer->DspEqLow().SetDigit(c.position);
    EXPECT_EQ(wire(), c.wire);
    EXPECT_EQ(engine::EquLow, c.stored);
    EXPECT_EQ(mixer->DspLowLabel().text(), c.label);
  }
  rec.clear();
  mixer->DspEqHi().SetDigit(9);
  EXPECT_EQ(wire(), "F0 26 7B 7A 00 46 F7");
  EXPECT_EQ(engine::EquHigh, 0x46);
  EXPECT_EQ(mixer->DspHiLabel().text(), "  6");
}

// The model holds instrument bytes while the sliders hold positions from 0 to 12, so a refresh
// must convert and must not write a position back. Otherwise a flat 0x40 would turn into 6.
TEST_F(DspMixerTest, ASongsFlatEqualiserStaysFlat) {
  engine::EquLow = 0x40;
  engine::EquHigh = 0x4C;
  mixer->FormActivate();
  Aggiorna_parte(1, false);  // the part editor's refresh of part 1
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(mixer->DspEqLow().Digit(), 6);
  EXPECT_EQ(mixer->DspEqHi().Digit(), 12);
  EXPECT_EQ(engine::EquLow, 0x40);
  EXPECT_EQ(engine::EquHigh, 0x4C);
  EXPECT_EQ(mixer->DspHiLabel().text(), "  12");
  // The hidden three-band sliders are not moved.
  EXPECT_EQ(mixer->EqBand(0).Digit(), 6);
}

TEST(DspConversion, PositionsAndBytes) {
  EXPECT_EQ(DspPosition(0x40), 6);
  EXPECT_EQ(DspPosition(0x34), 0);
  EXPECT_EQ(DspPosition(0x4C), 12);
  // Bytes beyond the scale are clamped to its ends. 0 would come out as 6 - 32 = -26 and becomes
  // 0; 127 would land above 37 and becomes 12.
  EXPECT_EQ(DspPosition(0), 0);
  EXPECT_EQ(DspPosition(127), 12);
  EXPECT_EQ(DspPosition(0x41), 6);  // halfway between steps: to the even step count
  for (int v = 0; v <= 12; ++v) EXPECT_EQ(DspPosition(DspByte(v)), v);
  EXPECT_EQ(DspPosition(engine::DefaultOf(engine::Field::EquLow)), 6);  // a song without equaliser: flat
}

// In this configuration the slider position itself is sent and stored: 9 goes out as 09, where the
// two-band equaliser would send 46. The outer bands use the same addresses as that equaliser's low
// and high sliders, 78 and 7A.
TEST_F(BandMixerTest, ThreeBandSlidersSendTheirPosition) {
  EXPECT_FALSE(mixer->X1Equalizer().isHidden());
  EXPECT_TRUE(mixer->BassBoostQk9Panel().isHidden());
  mixer->EqBand(1).SetDigit(9);
  EXPECT_EQ(engine::EquMid, 9);
  EXPECT_EQ(wire(), "F0 26 7B 79 00 09 F7");
  rec.clear();
  mixer->EqBand(0).SetDigit(0);
  mixer->EqBand(2).SetDigit(12);
  EXPECT_EQ(wire(), "F0 26 7B 78 00 00 F7|F0 26 7B 7A 00 0C F7");
}

TEST_F(MixerTest, ConfigurationChangeShowsItsPanelWithoutSending) {
  engine::PROGRAM_CONFIG = 4;
  engine::EquMid = 2;
  mixer->ShowEqualizerPanel(4);
  EXPECT_FALSE(mixer->X1Equalizer().isHidden());
  EXPECT_TRUE(mixer->BassBoostQk9Panel().isHidden());
  EXPECT_EQ(mixer->EqBand(1).Digit(), 2);
  // A configuration number without an equaliser of its own hides all three panels.
  mixer->ShowEqualizerPanel(9);
  EXPECT_TRUE(mixer->X1Equalizer().isHidden());
  EXPECT_TRUE(mixer->BassBoostQk9Panel().isHidden());
  EXPECT_TRUE(mixer->EqualizerJamletPanel().isHidden());
  EXPECT_EQ(wire(), "");
}

TEST_F(MixerTest, DisplayModeButtonsAreExclusive) {
  for (int p = 1; p <= 16; ++p) {
    engine::Parte[p].Volume = 100;
    engine::Parte[p].Reverb = 64;
  }
  ClickCentre(&mixer->ModeButton(DisplayMode::Rev));
  EXPECT_TRUE(mixer->ModeButton(DisplayMode::Rev).Checked());
  EXPECT_EQ(Rows(mixer->DisBar(4)), Column(53 - 21));

  ClickCentre(&mixer->ModeButton(DisplayMode::Vol));
  EXPECT_TRUE(mixer->ModeButton(DisplayMode::Vol).Checked());
  EXPECT_FALSE(mixer->ModeButton(DisplayMode::Rev).Checked());
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(Rows(mixer->DisBar(p)), Column(53 - 33)) << p;
  EXPECT_EQ(engine::Display_Volume_Bar[16], 100);

  // A volume change while the volume display is on redraws that bar.
  mixer->VolSlider(2).SetDigit(64);
  EXPECT_EQ(Rows(mixer->DisBar(2)), Column(53 - 21));

  // Clicking the pressed mode button releases it, which leaves no mode on and empties all the
  // bars.
  ClickCentre(&mixer->ModeButton(DisplayMode::Vol));
  EXPECT_FALSE(mixer->AnyDisplayModeDown());
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(Rows(mixer->DisBar(p)), Column(53)) << p;

  // Discards the message sent by the volume slider above, so the final check covers the pan mode
  // and the release of the buttons.
  rec.clear();
  engine::Parte[1].Pan = 0;
  ClickCentre(&mixer->ModeButton(DisplayMode::Pan));
  EXPECT_EQ(Rows(mixer->DisBar(1)), Column(26));  // pan 0: from the middle down
  Spegni_tutti_i_bottoni();
  EXPECT_FALSE(mixer->AnyDisplayModeDown());
  EXPECT_EQ(wire(), "");
}

TEST_F(MixerTest, DoubleClickOnAPartLabelOpensThePartEditor) {
  std::vector<std::string> calls;
  program.showPartEditor = [&] { calls.push_back("show"); };
  program.selectPartEditorTab = [&](int tab) {
    // Records the selected part at the moment of the call, which proves that SelectPart is set
    // before the tab is chosen. Tabs count from 0, so part 12 is tab 11.
    calls.push_back("tab " + std::to_string(tab) + " part " + std::to_string(engine::SelectPart));
  };
  DoubleClick(&mixer->PartLabel(12));
  EXPECT_EQ(engine::SelectPart, 12);
  EXPECT_EQ(calls, (std::vector<std::string>{"show", "tab 11 part 12"}));
  DoubleClick(&mixer->VolLabel(3));
  EXPECT_EQ(engine::SelectPart, 3);
  // Without a part editor to open only the selection changes.
  program.showPartEditor = nullptr;
  program.selectPartEditorTab = nullptr;
  Apri_parte_su_form_part(5);
  EXPECT_EQ(engine::SelectPart, 5);
  // Parts run from 1 to 16, so 17 is ignored and the earlier selection stays.
  Apri_parte_su_form_part(17);
  EXPECT_EQ(engine::SelectPart, 5);
  EXPECT_EQ(wire(), "");
}

// While the part editor is open with its solo button down, a refresh leaves the mixer's mute
// buttons as they are. Once that button is up, the refresh follows the model again, where part 5
// is not muted, and releases the button.
TEST_F(MixerTest, PartEditorSoloKeepsTheMixersMuteButtons) {
  engine::PartOn = true;
  program.partEditorSoloDown = [] { return true; };
  mixer->MuteBtn(5).SetChecked(true);  // shown, but not the model's
  Aggiorna_parte(5, false);
  EXPECT_TRUE(mixer->MuteBtn(5).Checked());
  program.partEditorSoloDown = [] { return false; };
  Aggiorna_parte(5, false);
  EXPECT_FALSE(mixer->MuteBtn(5).Checked());
  EXPECT_EQ(wire(), "");
}
