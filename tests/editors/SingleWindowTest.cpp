// The one-window-of-a-kind rule every tool window keeps: the accessor shows
// the window last made, the flag says that it exists, a window that has
// been replaced leaves both alone when it goes, and Close frees the window
// with its frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/DrumMixer.h"
#include "editors/DrumRemix.h"
#include "editors/Effects.h"
#include "editors/GlobalMixer.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
#include "editors/SingleWindow.h"
#include "editors/Vocalizer.h"
#include "editors/VoiceBrowser.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"

namespace {

void ProcessDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

struct Kind {
  std::string name;
  std::function<std::unique_ptr<QWidget>()> make;
  std::function<QWidget*()> current;
  bool* exists;  // null: the window has no flag
};

template <class Window>
std::function<std::unique_ptr<QWidget>()> Maker() {
  return [] { return std::make_unique<Window>(); };
}

std::vector<Kind> Kinds() {
  return {
      {"channel mixer", Maker<editors::TGlobal_mixer>(), [] { return editors::Global_mixer(); },
       &engine::GlobalMixerOn},
      {"part editor", Maker<editors::TFormPart>(), [] { return editors::FormPart(); }, &engine::PartOn},
      {"drum mixer", Maker<editors::TDrumMixer>(), [] { return editors::DrumMixer(); }, &engine::DrumMixerOn},
      {"effects editor", Maker<editors::TFinestra_Effect>(), [] { return editors::Finestra_Effect(); },
       &engine::EffectOn},
      {"vocalizer", Maker<editors::TFormVocalizer>(), [] { return editors::FormVocalizer(); },
       &engine::VocalizerOn},
      {"keyboard", Maker<editors::TKeyboardForm>(), [] { return editors::KeyboardForm(); },
       &engine::KeyboardOn},
      {"scale editor", Maker<editors::TFormArabicScale>(), [] { return editors::FormArabicScale(); },
       &engine::ArKeyboardOn},
      {"drum remix", Maker<editors::TDrumRemixForm>(), [] { return editors::DrumRemixForm(); },
       &engine::RemixOn},
      {"voice browser", Maker<editors::TVoice_form>(), [] { return editors::Voice_form(); }, nullptr},
  };
}

class SingleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    sending.emplace(port);
  }
  void TearDown() override { sending.reset(); }

  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  testprogram::ScriptedProgram program;
};

TEST_F(SingleWindowTest, TheLastWindowMadeHoldsThePlaceUntilItGoes) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const auto exists = [&] { return kind.exists ? *kind.exists : kind.current() != nullptr; };
    // The model starts with some flags set (the main window clears them).
    if (kind.exists) *kind.exists = false;
    ASSERT_EQ(kind.current(), nullptr);

    std::unique_ptr<QWidget> first = kind.make();
    EXPECT_EQ(kind.current(), first.get());
    EXPECT_TRUE(exists());

    std::unique_ptr<QWidget> second = kind.make();
    EXPECT_EQ(kind.current(), second.get());
    // The replaced window goes without touching the place or the flag.
    first.reset();
    EXPECT_EQ(kind.current(), second.get());
    EXPECT_TRUE(exists());

    second.reset();
    EXPECT_EQ(kind.current(), nullptr);
    EXPECT_FALSE(exists());
  }
}

TEST_F(SingleWindowTest, CloseFreesTheWindowInItsFrameOrAlone) {
  for (const bool framed : {true, false}) {
    SCOPED_TRACE(framed ? "in an MDI frame" : "alone");
    QMdiArea area;
    bool exists = false;
    editors::SingleWindow<QWidget> place(&exists);
    auto* window = new QWidget;
    QPointer<QMdiSubWindow> frame;
    if (framed) frame = area.addSubWindow(window);
    window->show();
    place.Claim(*window);
    ASSERT_TRUE(exists);
    QPointer<QWidget> watch = window;

    place.Close();
    ProcessDeferredDeletes();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(place.Get(), nullptr);
    // A window freed without giving up its place leaves the flag to its
    // owner; the place forgets it.
    EXPECT_TRUE(exists);
  }
}

TEST_F(SingleWindowTest, ExistingAnswersOnlyWhileTheFlagIsSet) {
  bool exists = false;
  editors::SingleWindow<QWidget> place(&exists);
  QWidget window;
  EXPECT_EQ(place.Existing(), nullptr);
  place.Claim(window);
  EXPECT_EQ(place.Existing(), &window);
  exists = false;  // a window that said it is closing
  EXPECT_EQ(place.Existing(), nullptr);
  EXPECT_EQ(place.Get(), &window);
  QWidget other;
  EXPECT_FALSE(place.Release(other));
  EXPECT_EQ(place.Get(), &window);
  EXPECT_TRUE(place.Release(window));
  EXPECT_EQ(place.Get(), nullptr);
  EXPECT_FALSE(exists);
}

}  // namespace
