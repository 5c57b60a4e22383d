#pragma once
// The fixture of the song-wide editors' tests (effects, vocal harmonizer): a
// fresh model in configuration 0, the live sender on a port whose wire is
// recorded, scripted message boxes, and the window under test made on demand.
// The program's services are a scripted double, installed while the test
// runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "kit/KitLabels.h"
#include "midi/OutputPort.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

namespace editortest {

template <class Window>
class SongWideEditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::PROGRAM_CONFIG = 0;
    sending.emplace(port);
  }
  void TearDown() override {
    window.reset();
    sending.reset();
  }

  Window& Open() {
    window = std::make_unique<Window>();
    return *window;
  }
  std::string wire() const { return testsupport::HexMessages(rec.messages()); }

  static void ClickCentre(QWidget& w) { inputsim::Click(&w, QPoint(w.width() / 2, w.height() / 2)); }
  // The caption of the kit group box `w` ("" when it is none).
  static std::string Caption(const QWidget* w) {
    const auto* box = qobject_cast<const kit::TKitGroupBox*>(w);
    return box ? box->text() : std::string();
  }
  static void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<Window> window;
};

}  // namespace editortest
