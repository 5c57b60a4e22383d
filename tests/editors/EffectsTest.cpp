// The effects editor: the exact message and record field of every knob and
// level slider, the shared delay messages, the type lists with the defaults
// they load, the refresh that opening sends and the guarded one that does
// not, clamping of record values, help and closing.

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/IcAnalog.h"
#include "editors/Effects.h"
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

namespace {

class EffectsTest : public editortest::SongWideEditorFixture<TFinestra_Effect> {
 protected:
  controls::TIcAnalogCControl& C(const char* name) const {
    controls::TIcAnalogCControl* c = window->Control(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  QComboBox& List(const char* name) const {
    QComboBox* l = window->TypeList(name);
    EXPECT_NE(l, nullptr) << name;
    return *l;
  }
  // The user picks item `index` of a type list.
  static void Choose(QComboBox& list, int index) {
    list.setCurrentIndex(index);
    emit list.activated(index);
  }
};

}  // namespace

TEST_F(EffectsTest, WindowPagesAndFlag) {
  EXPECT_FALSE(engine::EffectOn);
  Open();
  EXPECT_TRUE(engine::EffectOn);
  EXPECT_EQ(Finestra_Effect(), window.get());
  EXPECT_EQ(window->windowTitle(), "Effect");
  EXPECT_EQ(window->size(), QSize(646, 315));
  QTabWidget& tabs = window->effects_type();
  ASSERT_EQ(tabs.count(), 4);
  EXPECT_EQ(tabs.tabText(0), "Reverb");
  EXPECT_EQ(tabs.tabText(1), "Chorus");
  EXPECT_EQ(tabs.tabText(2), "Delay");
  EXPECT_EQ(tabs.tabText(3), "Distorsor");
  EXPECT_EQ(window->Button1().text(), "Close");
  EXPECT_EQ(window->Button3().text(), "Help");

  // Reverb 1 is there but hidden; reverb 2 is what the page shows.
  for (const char* name : {"rev1_lev", "rev1_filter", "rev1_predelay", "rev1_decay", "rev1_delay"})
    EXPECT_FALSE(C(name).isVisibleTo(window.get())) << name;
  EXPECT_FALSE(List("Rev1_type").isVisibleTo(window.get()));
  for (const char* name : {"Rev2_lev", "Rev2_filter", "Rev2_delay"})
    EXPECT_TRUE(C(name).isVisibleTo(window.get()));
  EXPECT_TRUE(List("Rev2_type").isVisibleTo(window.get()));
  EXPECT_EQ(Caption(C("Rev2_lev").parentWidget()), "Reverb Level");
  EXPECT_EQ(Caption(C("cho_rate").parentWidget()), "Chorus Depth");

  EXPECT_EQ(List("Rev2_type").itemText(6), "Arena");
  EXPECT_EQ(List("Cho_type").count(), 8);
  EXPECT_EQ(List("Cho_type").itemText(6), "Short Delay");
  EXPECT_EQ(List("Delay_type").itemText(7), "Delay8");
  EXPECT_EQ(List("Dist1_type").itemText(0), "Distorsor1");
  EXPECT_FALSE(List("Rev2_type").isEditable());

  window.reset();
  EXPECT_FALSE(engine::EffectOn);
  EXPECT_EQ(Finestra_Effect(), nullptr);
  // The live display's refresh does nothing while the window is closed.
  engine::Cho1.Rate = 99;
  Aggiorna_parametri_visualizzazione_effetti();
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(engine::Cho1.Rate, 99);
}

// The controls start at the model's defaults, which are also what a type
// change loads: opening on a default set-up sends nothing.
TEST_F(EffectsTest, OpeningOnDefaultsSendsNothing) {
  Open();
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(C("Rev2_delay").Digit(), 108);
  EXPECT_EQ(C("Delay_volL").Digit(), 100);
  EXPECT_EQ(C("Dist_resonance").Digit(), 127);
  EXPECT_EQ(List("Rev2_type").currentIndex(), 5);  // "Stage"
}

TEST_F(EffectsTest, EveryKnobAndSliderSendsItsParameterAndStores) {
  Open();
  struct Case {
    const char* name;
    int value;
    const char* wire;
    Byte* field;
  };
  const Case cases[] = {
      {"rev1_lev", 3, "F0 26 7B 02 00 03 F7", &engine::Rev1.Level},
      {"rev1_filter", 40, "F0 26 7B 68 00 28 F7", &engine::Rev1.Filter},
      {"rev1_predelay", 1, "F0 26 7B 69 00 01 F7", &engine::Rev1.Predelay},
      {"rev1_decay", 64, "F0 26 7B 6A 00 40 F7", &engine::Rev1.Decay},
      {"rev1_delay", 0, "F0 26 7B 5F 00 00 F7", &engine::Rev1.Delay},
      {"Rev2_lev", 16, "F0 26 7B 02 00 10 F7", &engine::Rev2.Level},
      {"Rev2_filter", 127, "F0 26 7B 67 00 7F F7", &engine::Rev2.Filter},
      {"Rev2_delay", 7, "F0 26 7B 66 00 07 F7", &engine::Rev2.Delay},
      {"Cho_lev", 100, "F0 26 7B 3B 00 64 F7", &engine::Cho1.Level},
      {"Cho_del", 1, "F0 26 7B 74 00 01 F7", &engine::Cho1.Delay},
      {"cho_fed", 2, "F0 26 7B 75 00 02 F7", &engine::Cho1.Feedback},
      {"cho_rate", 40, "F0 26 7B 76 00 28 F7", &engine::Cho1.Rate},
      {"cho_dep", 4, "F0 26 7B 77 00 04 F7", &engine::Cho1.Depth},
      {"Delay_fed", 5, "F0 26 7B 2B 00 05 F7", &engine::Del1.Feedback},
      {"Delay_fi", 6, "F0 26 7B 2C 00 06 F7", &engine::Del1.Filter},
      {"dist_level", 127, "F0 26 7B 22 00 7F F7", &engine::Dist1.Level},
      {"dist_tone", 16, "F0 26 7B 25 00 10 F7", &engine::Dist1.Tone},
      {"Dist_resonance", 24, "F0 26 7B 26 00 18 F7", &engine::Dist1.Resonance},
  };
  for (const Case& c : cases) {
    rec.clear();
    C(c.name).SetDigit(c.value);
    EXPECT_EQ(wire(), c.wire) << c.name;
    EXPECT_EQ(*c.field, c.value) << c.name;
  }
}

// Delay levels and delay times: one message with centre, left and right as
// the knobs stand; each knob stores only its own field.
TEST_F(EffectsTest, DelayKnobsShareOneMessageAndStoreTheirOwnField) {
  Open();
  engine::Del1.DelayC = 50;  // differs from the knob's 24
  engine::Del1.DelayR = 51;
  C("Delay_L").SetDigit(40);
  EXPECT_EQ(wire(), "F0 26 7B 29 00 18 28 18 F7");
  EXPECT_EQ(engine::Del1.DelayL, 40);
  EXPECT_EQ(engine::Del1.DelayC, 50);
  EXPECT_EQ(engine::Del1.DelayR, 51);

  struct Case {
    const char* name;
    const char* wire;
    Byte* field;
  };
  const Case cases[] = {
      {"Delay_C", "F0 26 7B 29 00 01 28 18 F7", &engine::Del1.DelayC},
      {"Delay_R", "F0 26 7B 29 00 01 28 01 F7", &engine::Del1.DelayR},
      {"Delay_VolC", "F0 26 7B 2A 00 01 64 32 F7", &engine::Del1.VolC},
      {"Delay_volL", "F0 26 7B 2A 00 01 01 32 F7", &engine::Del1.VolL},
      {"delay_volR", "F0 26 7B 2A 00 01 01 01 F7", &engine::Del1.VolR},
  };
  for (const Case& c : cases) {
    rec.clear();
    C(c.name).SetDigit(1);
    EXPECT_EQ(wire(), c.wire) << c.name;
    EXPECT_EQ(*c.field, 1) << c.name;
  }
}

TEST_F(EffectsTest, ArenaStoresItsIndexSendsItsRemappedByteAndLoadsTheDefaults) {
  engine::Rev2.Level = 3;
  engine::Rev2.Delay = 20;  // the filter stays at its default 64
  Open();
  rec.clear();
  Choose(List("Rev2_type"), 6);
  EXPECT_EQ(wire(), "F0 26 7B 00 00 0D F7|F0 26 7B 02 00 0A F7|F0 26 7B 66 00 6C F7");
  EXPECT_EQ(engine::Rev2.Rev2Type, 6);
  EXPECT_EQ(engine::Rev2.Level, 10);
  EXPECT_EQ(engine::Rev2.Filter, 64);
  EXPECT_EQ(engine::Rev2.Delay, 108);
  EXPECT_EQ(C("Rev2_lev").Digit(), 10);
  EXPECT_EQ(C("Rev2_delay").Digit(), 108);
}

TEST_F(EffectsTest, EachTypeListSendsItsIndexAndLoadsItsBlocksDefaults) {
  struct Case {
    const char* list;
    int index;
    const char* wire;
    Byte* type;
    std::vector<std::pair<Byte*, engine::Field>> block;
  };
  using F = engine::Field;
  const std::vector<Case> cases = {
      {"Rev1_type",
       3,
       "F0 26 7B 00 00 03 F7",
       &engine::Rev1.Rev1Type,
       {{&engine::Rev1.Level, F::Rev1_Level},
        {&engine::Rev1.Filter, F::Rev1_Filter},
        {&engine::Rev1.Predelay, F::Rev1_Predelay},
        {&engine::Rev1.Decay, F::Rev1_Decay},
        {&engine::Rev1.Delay, F::Rev1_Delay}}},
      {"Rev2_type",
       0,
       "F0 26 7B 00 00 00 F7",
       &engine::Rev2.Rev2Type,
       {{&engine::Rev2.Level, F::Rev2_Level},
        {&engine::Rev2.Filter, F::Rev2_Filter},
        {&engine::Rev2.Delay, F::Rev2_Delay}}},
      {"Cho_type",
       5,
       "F0 26 7B 01 00 05 F7",
       &engine::Cho1.Cho1Type,
       {{&engine::Cho1.Level, F::Cho1_Level},
        {&engine::Cho1.Delay, F::Cho1_Delay},
        {&engine::Cho1.Feedback, F::Cho1_Feedback},
        {&engine::Cho1.Rate, F::Cho1_Rate},
        {&engine::Cho1.Depth, F::Cho1_Depth}}},
      {"Delay_type",
       7,
       "F0 26 7B 06 00 07 F7",
       &engine::Del1.Del1Type,
       {{&engine::Del1.VolC, F::Del1_VolC},
        {&engine::Del1.VolL, F::Del1_VolL},
        {&engine::Del1.VolR, F::Del1_VolR},
        {&engine::Del1.DelayC, F::Del1_DelayC},
        {&engine::Del1.DelayL, F::Del1_DelayL},
        {&engine::Del1.DelayR, F::Del1_DelayR},
        {&engine::Del1.Feedback, F::Del1_Feedback},
        {&engine::Del1.Filter, F::Del1_Filter}}},
      {"Dist1_type",
       2,
       "F0 26 7B 11 00 02 F7",
       &engine::Dist1.Dist1Type,
       {{&engine::Dist1.Level, F::Dist1_Level},
        {&engine::Dist1.Tone, F::Dist1_Tone},
        {&engine::Dist1.Resonance, F::Dist1_Resonance}}},
  };
  Open();
  for (const Case& c : cases) {
    // The controls stand at the defaults: only the type is sent.
    rec.clear();
    Choose(List(c.list), c.index);
    EXPECT_EQ(wire(), c.wire) << c.list;
    EXPECT_EQ(*c.type, c.index) << c.list;
    // The record holds the defaults even where it held other values.
    for (const auto& [field, name] : c.block) *field = 1;
    rec.clear();
    Choose(List(c.list), c.index);
    EXPECT_EQ(wire(), c.wire) << c.list;
    for (const auto& [field, name] : c.block) EXPECT_EQ(*field, engine::DefaultOf(name)) << c.list;
  }
}

// The editor's defaults, written out: every control starts at its value, and
// choosing its block's type puts it into the record and onto the control,
// whatever both held before.
TEST_F(EffectsTest, EveryControlStartsAtAndReloadsItsDefault) {
  struct Case {
    const char* control;
    const char* list;
    Byte* field;
    int def;
  };
  const Case cases[] = {
      {"rev1_lev", "Rev1_type", &engine::Rev1.Level, 10},
      {"rev1_filter", "Rev1_type", &engine::Rev1.Filter, 32},
      {"rev1_predelay", "Rev1_type", &engine::Rev1.Predelay, 32},
      {"rev1_decay", "Rev1_type", &engine::Rev1.Decay, 32},
      {"rev1_delay", "Rev1_type", &engine::Rev1.Delay, 32},
      {"Rev2_lev", "Rev2_type", &engine::Rev2.Level, 10},
      {"Rev2_filter", "Rev2_type", &engine::Rev2.Filter, 64},
      {"Rev2_delay", "Rev2_type", &engine::Rev2.Delay, 108},
      {"Cho_lev", "Cho_type", &engine::Cho1.Level, 90},
      {"Cho_del", "Cho_type", &engine::Cho1.Delay, 90},
      {"cho_fed", "Cho_type", &engine::Cho1.Feedback, 20},
      {"cho_rate", "Cho_type", &engine::Cho1.Rate, 3},
      {"cho_dep", "Cho_type", &engine::Cho1.Depth, 70},
      {"Delay_VolC", "Delay_type", &engine::Del1.VolC, 0},
      {"Delay_volL", "Delay_type", &engine::Del1.VolL, 100},
      {"delay_volR", "Delay_type", &engine::Del1.VolR, 50},
      {"Delay_C", "Delay_type", &engine::Del1.DelayC, 24},
      {"Delay_L", "Delay_type", &engine::Del1.DelayL, 12},
      {"Delay_R", "Delay_type", &engine::Del1.DelayR, 24},
      {"Delay_fed", "Delay_type", &engine::Del1.Feedback, 35},
      {"Delay_fi", "Delay_type", &engine::Del1.Filter, 64},
      {"dist_level", "Dist1_type", &engine::Dist1.Level, 40},
      {"dist_tone", "Dist1_type", &engine::Dist1.Tone, 90},
      {"Dist_resonance", "Dist1_type", &engine::Dist1.Resonance, 127},
  };
  // Each control's record five steps away from its default (in the
  // control's range). Opening moves every control from its starting position
  // to the record: one message each.
  const auto away = [](const Case& c) { return c.def > 50 ? c.def - 5 : c.def + 5; };
  for (const Case& c : cases) *c.field = static_cast<Byte>(away(c));
  Open();
  EXPECT_EQ(rec.messages().size(), std::size(cases));
  for (const Case& c : cases) EXPECT_EQ(C(c.control).Digit(), away(c)) << c.control;

  for (const char* list : {"Rev1_type", "Rev2_type", "Cho_type", "Delay_type", "Dist1_type"})
    Choose(List(list), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(*c.field, c.def) << c.control;
    EXPECT_EQ(C(c.control).Digit(), c.def) << c.control;
  }
}

// The defaults go to the record first and then to the controls in order; a
// delay-level knob that moves sends the three knobs as they stand then.
TEST_F(EffectsTest, DelayTypeReloadsTheKnobsInOrder) {
  engine::Del1.VolC = 5;
  engine::Del1.VolL = 6;
  Open();
  EXPECT_EQ(wire(), "F0 26 7B 2A 00 05 64 32 F7|F0 26 7B 2A 00 05 06 32 F7");
  rec.clear();
  Choose(List("Delay_type"), 1);
  EXPECT_EQ(wire(), "F0 26 7B 06 00 01 F7|F0 26 7B 2A 00 00 06 32 F7|F0 26 7B 2A 00 00 64 32 F7");
  EXPECT_EQ(engine::Del1.VolC, 0);
  EXPECT_EQ(engine::Del1.VolL, 100);
}

// Opening refreshes without the echo guard: each control that moves sends
// the record's value, block by block; values outside a control's range are
// clamped, sent and stored clamped. Lists are set silently.
TEST_F(EffectsTest, OpeningSendsTheRecordsThatDifferAndStoresClampedValues) {
  engine::Rev1.Level = 200;
  engine::Rev2.Level = 12;
  engine::Cho1.Rate = 40;
  engine::Cho1.Cho1Type = 3;
  engine::Del1.DelayL = 30;
  engine::Dist1.Tone = 10;
  engine::Dist1.Resonance = 127;  // the knob's starting position: nothing sent
  Open();
  EXPECT_EQ(wire(),
            "F0 26 7B 02 00 10 F7|"
            "F0 26 7B 02 00 0C F7|"
            "F0 26 7B 76 00 28 F7|"
            "F0 26 7B 29 00 18 1E 18 F7|"
            "F0 26 7B 25 00 10 F7");
  EXPECT_EQ(engine::Rev1.Level, 16);
  EXPECT_EQ(engine::Dist1.Tone, 16);
  EXPECT_EQ(C("dist_tone").Digit(), 16);
  EXPECT_EQ(List("Cho_type").currentIndex(), 3);
}

TEST_F(EffectsTest, GuardedRefreshSendsNothingButStores) {
  Open();
  engine::Cho1.Depth = 9;
  engine::Dist1.Tone = 5;
  engine::Del1.VolR = 77;
  engine::Dist1.Dist1Type = 4;
  {
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    Aggiorna_parametri_visualizzazione_effetti();
  }
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(C("cho_dep").Digit(), 9);
  EXPECT_EQ(C("delay_volR").Digit(), 77);
  EXPECT_EQ(C("dist_tone").Digit(), 16);
  EXPECT_EQ(engine::Dist1.Tone, 16);
  EXPECT_EQ(List("Dist1_type").currentIndex(), 4);
}

// A type byte that is no item of its list (the reverb-1 default 10, a
// reverb-2 type read from a song as its remapped byte) shows no item.
TEST_F(EffectsTest, TypeOffTheListShowsNoItem) {
  engine::Rev2.Rev2Type = 13;
  Open();
  EXPECT_EQ(List("Rev1_type").currentIndex(), -1);
  EXPECT_EQ(List("Rev2_type").currentIndex(), -1);
  EXPECT_EQ(wire(), "");
  // A change with no item chosen stores and sends nothing.
  emit List("Rev2_type").activated(-1);
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(engine::Rev2.Rev2Type, 13);
}

TEST_F(EffectsTest, WheelOnAKnobSends) {
  Open();
  inputsim::Wheel(&C("cho_fed"), 120);
  EXPECT_EQ(wire(), "F0 26 7B 75 00 15 F7");
  EXPECT_EQ(engine::Cho1.Feedback, 21);
}

TEST_F(EffectsTest, HelpOpensTheEffectsPage) {
  Open();
  window->Button3().click();  // no page hook yet: nothing happens
  std::vector<std::string> pages;
  program.openHelp = [&pages](const std::string& page) { pages.push_back(page); };
  window->Button3().click();
  EXPECT_EQ(pages, std::vector<std::string>{"help/effects.html"});
}

TEST_F(EffectsTest, CloseFreesTheWindowAndClearsTheFlag) {
  QPointer<TFinestra_Effect> w = new TFinestra_Effect;
  w->Button1().click();
  EXPECT_FALSE(engine::EffectOn);
  EXPECT_EQ(Finestra_Effect(), nullptr);
  ProcessDeferredDeletes();
  EXPECT_TRUE(w.isNull());
}

TEST_F(EffectsTest, CloseInsideTheMdiAreaClosesItsChildWindow) {
  QMdiArea area;
  auto* w = new TFinestra_Effect;
  QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TFinestra_Effect> guard = w;
  sub->show();
  w->Button1().click();
  EXPECT_FALSE(engine::EffectOn);
  ProcessDeferredDeletes();
  EXPECT_TRUE(sub.isNull());
  EXPECT_TRUE(guard.isNull());
  // A new window can be opened at once.
  Open();
  EXPECT_TRUE(engine::EffectOn);
}
