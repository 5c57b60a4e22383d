#include "shell/LiveDisplay.h"

#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <string>

#include "editors/Services.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/MidiPosition.h"
#include "platform/MessageBox.h"
#include "shell/TransportBar.h"

namespace shell {

using namespace engine;

namespace {

// The controllers a played song writes into the part model.
enum class When { Always, PartEditorOpen, Choice0, Choice1, Choice2 };
struct ModelController {
  std::uint8_t controller;
  Byte TParte::*field;
  When when;
};
constexpr ModelController kModelControllers[] = {
    {7, &TParte::Volume, When::Always},       {10, &TParte::Pan, When::Always},
    {91, &TParte::Reverb, When::Always},      {93, &TParte::Chorus, When::Always},
    {11, &TParte::Expression, When::Choice0}, {1, &TParte::Modulation, When::Choice1},
    {5, &TParte::PortTime, When::Choice2},    {85, &TParte::Amount, When::PartEditorOpen},
};

// n / 10 rounded, halves to the even neighbour.
int TenthRounded(int n) {
  int q = n / 10;
  const int r = n % 10;
  if (r > 5 || (r == 5 && (q % 2) != 0)) ++q;
  return q;
}

}  // namespace

TLiveDisplay::TLiveDisplay(Tplay_bar& bar, QObject* parent) : QObject(parent), bar_(bar) {
  UdateTimer.setInterval(60);
  Timer1.setInterval(100);
  connect(&UdateTimer, &QTimer::timeout, this, &TLiveDisplay::UdateTimerTimer);
  connect(&Timer1, &QTimer::timeout, this, &TLiveDisplay::Timer1Timer);
  drained_.reserve(kLiveRingEntries);
  player_.MidiPlayer1.OnPlay = [this] { MidiPlayer1Play(); };
  player_.MidiPlayer1.OnStop = [this](bool endOfSong) { MidiPlayer1Stop(endOfSong); };
  player_.MidiPlayer1.OnDeviceLost = [this] { MidiPlayer1DeviceLost(); };
}

TLiveDisplay::~TLiveDisplay() {
  player_.MidiPlayer1.OnPlay = nullptr;
  player_.MidiPlayer1.OnStop = nullptr;
  player_.MidiPlayer1.OnDeviceLost = nullptr;
}

void TLiveDisplay::UdateTimerTimer() {
  drained_.clear();
  Buffer_Eventi_MIDI().DrainTo(drained_);
  // A part's windows are refreshed once per tick, after its last controller.
  PartSet refresh;
  for (const TEventData& entry : drained_) {
    HandleEvent(entry, refresh);
    bar_.OutMeter->SetPosition(editors::TLiveSender::kMeterLit);
  }
  for (int part = 1; part <= kParts; ++part)
    if (refresh.test(static_cast<std::size_t>(part))) Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
  DisplayCurrentPosition();
  if (!fsUserBarPositionControl) bar_.SongPosition->setValue(static_cast<int>(bar_.PosDisplay->Bar()));
}

void TLiveDisplay::MidiFileMidiEvent(const TEventData& entry) {
  PartSet refresh;
  HandleEvent(entry, refresh);
  for (int part = 1; part <= kParts; ++part)
    if (refresh.test(static_cast<std::size_t>(part))) Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
}

void TLiveDisplay::HandleEvent(const TEventData& entry, PartSet& refresh) {
  if (!entry.IsChannelMessage()) return;
  const int part = entry.Channel() + 1;
  const bool shownPart = SelectPart == part;
  const bool noteOn = entry.Kind() == 0x90 && entry.b3 > 0;
  const bool noteOff = entry.Kind() == 0x80 || (entry.Kind() == 0x90 && entry.b3 == 0);
  if (noteOn) {
    if (PartOn && shownPart) Need<editors::ILiveViews>().SetPartEditorDinMeter(TenthRounded(entry.b3));
    if (GlobalMixerOn) Need<editors::ILiveViews>().Disegna_Barra_dinamica(part, static_cast<int>(entry.b3));
    if (KeyboardOn && shownPart) Need<editors::ILiveViews>().KeyboardPressNote(static_cast<int>(entry.b2));
  } else if (noteOff) {
    if (KeyboardOn && shownPart) Need<editors::ILiveViews>().KeyboardReleaseNote(static_cast<int>(entry.b2));
  } else if (entry.Kind() == 0xB0) {
    const int choice = PartOn ? Need<editors::ILiveViews>().PartEditorControllerChoice() : -1;
    for (const ModelController& c : kModelControllers) {
      if (c.controller != entry.b2) continue;
      bool store = false;
      switch (c.when) {
        case When::Always:
          store = true;
          break;
        case When::PartEditorOpen:
          store = PartOn;
          break;
        case When::Choice0:
          store = PartOn && choice == 0;
          break;
        case When::Choice1:
          store = PartOn && choice == 1;
          break;
        case When::Choice2:
          store = PartOn && choice == 2;
          break;
      }
      if (store) Parte[part].*c.field = entry.b3;
    }
    refresh.set(static_cast<std::size_t>(part));
  }
}

void TLiveDisplay::Aggiorna_visualizzazione_GlobalMixer_FormPart(int part) {
  ScopedFlag quiet(Update_event_from_midifile, true);
  if (PartOn && SelectPart == part) Need<editors::ILiveViews>().RefreshPartEditor(part);
  if (GlobalMixerOn) Need<editors::ILiveViews>().Aggiorna_parte(part);
  if (part == 1) {
    if (VocalizerOn) Need<editors::ILiveViews>().RefreshVocalizer();
    if (EffectOn) Need<editors::ILiveViews>().RefreshEffects();
    if (DrumMixerOn) Need<editors::ILiveViews>().RefreshDrumMixer();
    if (ArKeyboardOn) Need<editors::ILiveViews>().RefreshScale();
  }
}

void TLiveDisplay::DisplayCurrentPosition() {
  midi::TPlayerPosition p = player_.MidiPlayer1.Snapshot();
  bar_.PosDisplay->SetPosition(p.bar, p.beat, p.tick);
  bar_.TimeDisplay->SetTime(p.time);
  // OLD_MIDIFILE_BPM follows the song's own tempo only; the label may show
  // the tempo scaled by the playback tempo window, which then stays until the
  // song's tempo changes.
  const std::string tempo = std::to_string(midi::GetBPM(p.tempo, p.beatDiv));
  if (tempo != OLD_MIDIFILE_BPM) {
    if (tempo != bar_.BPM->text().toStdString()) {
      bar_.BPM->setText(QString::fromStdString(tempo));
      player_.MidiPlayer1.SetTempoPercent(100);
    }
    OLD_MIDIFILE_BPM = tempo;
  }
  // The loop jump: once the bar after the loop's end bar has begun.
  if (bar_.Riloop->Checked() && Apply && p.bar == edBarRiloop) {
    {
      ScopedFlag silent(FPlay_first, true);
      player_.MidiPlayer1.SetBarPos(inBarRiloop - 1, inBeatRiloop - 1, inTickRiloop);
    }
    p = player_.MidiPlayer1.Snapshot();
    bar_.PosDisplay->SetPosition(p.bar, p.beat, p.tick);
    bar_.TimeDisplay->SetTime(p.time);
  }
  if (!fsUserBarPositionControl) bar_.SongPosition->setValue(static_cast<int>(p.bar));
}

void TLiveDisplay::Timer1Timer() {
  editors::ILiveViews& program = Need<editors::ILiveViews>();
  const bool partEditor = PartOn;
  if (partEditor && program.PartEditorDinMeter() > 0)
    program.SetPartEditorDinMeter(program.PartEditorDinMeter() - 1);
  bool barsMoving = false;
  if (GlobalMixerOn) {
    for (int part = 1; part <= kParts; ++part) {
      const Byte state = Display_Dinamic_Bar[part];
      if (state == 1 || state == 2) {
        program.Disegna_Barre(part, 128);
        Display_Dinamic_Bar[part] = 3;
      } else if (state >= 8) {
        program.Disegna_Barra_dinamica(part, state - 5);
      }
      // A bar at 8 or more is still falling; 3 to 7 is at rest. Only the
      // mixer's display lets a bar fall: without it nothing moves.
      barsMoving = barsMoving || Display_Dinamic_Bar[part] >= 8;
    }
  }
  if (bar_.OutMeter->Position() > 0) bar_.OutMeter->SetPosition(bar_.OutMeter->Position() - 1);
  const bool dinMeterDown = !partEditor || program.PartEditorDinMeter() == 0;
  if (!bar_.PlayBtn->Checked() && !barsMoving && bar_.OutMeter->Position() == 0 && dinMeterDown)
    Timer1.stop();
}

void TLiveDisplay::EnableMeterTimer() {
  if (!Timer1.isActive()) Timer1.start();
}

void TLiveDisplay::MidiPlayer1Play() {
  UdateTimer.start();
  const platform::MidiOutTrouble t = player_.TrackOutputs1.Trouble();
  missedAtPlay_ = t.missedCycles;
  droppedAtPlay_ = t.dropped;
}

void TLiveDisplay::MidiPlayer1Stop(bool endOfSong) {
  UdateTimer.stop();
  const platform::MidiOutTrouble t = player_.TrackOutputs1.Trouble();
  const std::uint64_t missed = t.missedCycles - std::min(t.missedCycles, missedAtPlay_);
  const std::uint64_t dropped = t.dropped - std::min(t.dropped, droppedAtPlay_);
  missedAtPlay_ = t.missedCycles;
  droppedAtPlay_ = t.dropped;
  // A note-off the server lost in a missed cycle would sound on.
  if (missed > 0) SwitchOffSongChannels();
  std::string text;
  // A busy machine misses cycles at every play: that is said once.
  if (missed > 0 && !missedTold_) {
    missedTold_ = true;
    text = "While the song played, the MIDI server reported " + std::to_string(missed) +
           (missed == 1 ? " cycle" : " cycles") +
           " it could not complete in time: messages sent then may have arrived late or not at all.";
  }
  if (dropped > 0)
    text += std::string(text.empty() ? "" : "\n") + std::to_string(dropped) +
            (dropped == 1 ? " message could not be handed to the MIDI device and was not sent."
                          : " messages could not be handed to the MIDI device and were not sent.");
  // Told once whatever stopped the song has done its work (a Panic's
  // messages go out first).
  if (!text.empty()) QTimer::singleShot(0, this, [text] { platform::MessageBox(text); });
  // The player tells an end of the song from a stop by the user; the
  // song-position bar may still show an earlier bar.
  if (!endOfSong) return;
  Stop_Midifile();
  Tplay_bar::Release(bar_.PlayBtn);
  // Nothing plays past the end: a recording ends with the song, so that no
  // edit lands after its last event.
  Tplay_bar::Release(bar_.RecBtn);
  bar_.PlayBtn->repaint();
}

void TLiveDisplay::MidiPlayer1DeviceLost() {
  UdateTimer.stop();
  Stop_Midifile();
  bar_.ReleaseButtons();
  bar_.PlayBtn->repaint();
  Need<editors::IOutput>().OutputLost();
}

void TLiveDisplay::SwitchOffSongChannels() {
  if (!player_.TrackOutputs1.Active()) return;
  const midi::TTrackOutput* output = player_.TrackOutputs1.TrackOutput(0);
  midi::TMidiOutputPort* port = output ? output->Port() : nullptr;
  if (!port || !port->Active()) return;
  for (int part = 1; part <= kParts; ++part) {
    if (!Present_Channel[part]) continue;
    const auto channel = static_cast<std::uint8_t>(0xB0 | (part - 1));
    port->OutEvent(TEventData::Make(channel, 64, 0));   // sustain off
    port->OutEvent(TEventData::Make(channel, 123, 0));  // all notes off
  }
}

void TLiveDisplay::SentAllNotesOff() {
  player_.TrackOutputs1.AllNotesOff();
}

void TLiveDisplay::Stop_Midifile() {
  player_.MidiPlayer1.Stop();
  SentAllNotesOff();
}

void TLiveDisplay::Play_Midifile() {
  player_.MidiPlayer1.SetPlay(true);
}

void TLiveDisplay::ForgetSong(bool newSong) {
  drained_.clear();
  if (PartOn) Need<editors::ILiveViews>().SetPartEditorDinMeter(0);
  if (KeyboardOn) Need<editors::IToolWindows>().KeyboardAllNotesOff();
  bar_.OutMeter->SetPosition(0);
  if (!newSong) return;
  // A loop's bars belong to the song they were chosen in.
  Apply = false;
  Tplay_bar::Release(bar_.Riloop);
}

void TLiveDisplay::StopTimers() {
  UdateTimer.stop();
  Timer1.stop();
}

}  // namespace shell
