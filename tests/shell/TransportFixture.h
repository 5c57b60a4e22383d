#pragma once
// The transport bar and the live display around a real player on the manual
// clock and the recording MIDI backend: a song of whole-bar notes on part 1
// and a drum hit on every beat on part 10, 480 ticks per quarter, 4/4 at 120
// beats per minute (one bar = 2 s).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "shell/LiveDisplay.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/SmfBuilder.h"
#include "tests/support/TestSupport.h"

namespace transporttest {

inline constexpr int kPPQN = 480;
inline constexpr int kBar = 4 * kPPQN;
inline constexpr int kBarMs = 2000;

// `bars` bars; with `tempoChangeBar` >= 0 the tempo becomes 100 beats per
// minute at that bar; the last note-off lies `tail` ticks after the last bar line.
inline smf::Bytes Song(int bars, int tempoChangeBar = -1, int tail = 0) {
  smf::Track tempo;
  tempo.Tempo(0, 500000).TimeSig(0, 4, 2);
  if (tempoChangeBar >= 0) tempo.Tempo(static_cast<std::uint32_t>(tempoChangeBar * kBar), 600000);
  tempo.End(0);
  smf::Track melody;
  for (int b = 0; b < bars; ++b) {
    const bool last = b == bars - 1;
    melody.Event(0, {0x90, 60, 100})
        .Event(static_cast<std::uint32_t>(kBar - 10 + (last ? 10 + tail : 0)), {0x80, 60, 0});
    if (!last) melody.Event(10, {0xB0, 1, 0});  // fills the gap up to the next bar line
  }
  melody.End(0);
  smf::Track drums;
  for (int beat = 0; beat < bars * 4; ++beat)
    drums.Event(beat == 0 ? 0 : kPPQN - 20, {0x99, 36, 90}).Event(20, {0x89, 36, 0});
  drums.End(0);
  return smf::File(kPPQN, {tempo, melody, drums});
}

// Every message on the wire as upper-case hex bytes.
inline std::vector<std::string> Hex(const std::vector<std::vector<std::uint8_t>>& messages) {
  std::vector<std::string> out;
  for (const auto& message : messages) out.push_back(testsupport::HexBytes(message));
  return out;
}

class TransportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Inizializzazione_variabili_globali();
    engine::Present_Channel[1] = 1;
    engine::Present_Channel[10] = 1;
    engine::Parte[10].DrumPart = true;
    engine::Header_Parte[10].DrumPart = true;
    engine::Salva_header();
    engine::Buffer_Eventi_MIDI().Reset();

    program.execModal = [this](QDialog& dialog) { return script ? script(dialog) : int(QDialog::Rejected); };
    program.openHelp = [this](const std::string& page) { helpPages.push_back(page); };
    bar = std::make_unique<shell::Tplay_bar>();
    live = std::make_unique<shell::TLiveDisplay>(*bar);
    sending.emplace(port, &bar->State());
    meterProvided.emplace(*bar);
    player.SetUiPoster([this](std::function<void()> job) { posted.push_back(std::move(job)); });
    Load(Song(8), 7);
  }

  void TearDown() override {
    meterProvided.reset();
    sending.reset();
    live.reset();
    bar.reset();
  }

  void Load(const smf::Bytes& bytes, int lastBar) {
    // The player and the outputs let go of the song before it is read again.
    outputs.SetMidiData(nullptr);
    player.Reset();
    song.OpenFromMemory(bytes);
    outputs.SetMidiData(&song);
    outputs.SetActive(true);
    player.SetTrackOutputs(&outputs);
    player.Reset();
    engine::fsMidifileOpen = true;
    bar->SongLoaded(lastBar);
    engine::Buffer_Eventi_MIDI().Reset();
    rec.clear();
  }

  // What the player handed to the user-interface thread.
  void RunPosted() {
    auto jobs = std::exchange(posted, {});
    for (auto& job : jobs) job();
  }

  // The clock moves in 60 ms steps, the update timer ticking after each.
  void PlayFor(std::uint32_t ms, bool updates = true) {
    for (std::uint32_t t = 0; t < ms; t += 60) {
      clock.Advance(60);
      RunPosted();
      if (updates && live->UdateTimer.isActive()) live->UdateTimerTimer();
    }
  }

  int Sounding() const {
    int n = 0;
    for (int t = 0; t < outputs.NoTracks(); ++t)
      for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k) n += outputs.TrackOutput(t)->Port()->NoteCount(c, k);
    return n;
  }

  // A left click on a control, as the window system delivers it.
  static void Click(QWidget* w) { inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2)); }

  std::vector<std::string> Wire() const { return Hex(rec.messages()); }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ManualTimer clock{1000};
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  midi::TMidiData song;
  midi::TTrackOutputs outputs;
  midi::TMidiPlayer player;
  shell::SongPlayer components{song, outputs, player, port};
  editors::Provide<shell::SongPlayer> componentsProvided{components};
  std::function<int(QDialog&)> script;  // the user's part in a modal dialog
  std::vector<std::string> helpPages;
  std::unique_ptr<shell::Tplay_bar> bar;
  std::unique_ptr<shell::TLiveDisplay> live;
  std::vector<std::function<void()>> posted;
  std::optional<testlive::SendThrough> sending;
  std::optional<editors::Provide<editors::IOutputMeter>> meterProvided;
};

}  // namespace transporttest
