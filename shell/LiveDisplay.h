#pragma once
// The live display: while a song plays, what the output port sends moves the
// meters, the mixer's activity bars and the keyboard window's keys, the song's
// own controllers are written into the part model, and the transport bar shows
// position, time and tempo; the loop jump is made here. When playing stops,
// the user is told of messages the MIDI server or the device could not
// deliver. User-interface thread only; the ring of played events is the one
// thing shared with the player's timer thread.

#include <QObject>
#include <QTimer>
#include <bitset>
#include <cstdint>
#include <vector>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "engine/EventData.h"
#include "shell/LiveDisplayControl.h"
#include "shell/song/SongServices.h"

namespace shell {

class Tplay_bar;

// Two timers carry it: UdateTimer (60 ms, from the player's start
// notification to its stop notification) drains the ring of played events,
// and Timer1 (100 ms, switched on by Play, Rec and every live send) lets the
// meters fall back and switches itself off when all is quiet.
//
// When playing stops, the user is told (once the stop has done its work) if
// the MIDI server missed cycles while the song played, the first time only,
// and if the device could not take some of the messages. After missed cycles
// the stop also switches off every note and the sustain on the song's
// channels, since a note-off sent then may not have arrived.
class TLiveDisplay
    : public QObject,
      public TLiveDisplayControl,
      private editors::Uses<editors::ILiveViews, editors::IOutput, editors::IToolWindows, SongPlayer> {
  Q_OBJECT
 public:
  // Takes the player's start and stop notifications and provides itself to
  // `bar` as its live display while it lives.
  explicit TLiveDisplay(Tplay_bar& bar, QObject* parent = nullptr);
  ~TLiveDisplay() override;

  QTimer UdateTimer;  // 60 ms
  QTimer Timer1;      // 100 ms

  // The update timer's tick: drains the ring, shows the position.
  void UdateTimerTimer();
  // One played event to the displays and the part model.
  void MidiFileMidiEvent(const engine::TEventData& entry);
  // Shows part `part` in the open windows, sending nothing to the instrument.
  void Aggiorna_visualizzazione_GlobalMixer_FormPart(int part);
  // Position, time and tempo on the transport bar; the loop jump.
  void DisplayCurrentPosition() override;
  // The meter timer's tick.
  void Timer1Timer();
  // The meter timer on (when it is off).
  void EnableMeterTimer() override;

  // The player's notifications.
  void MidiPlayer1Play();
  void MidiPlayer1Stop(bool endOfSong);
  // The output device went away while playing: the transport's buttons go up
  // and the main window is told.
  void MidiPlayer1DeviceLost();

  void SentAllNotesOff();
  // The player stopped, then its counted notes switched off.
  void Stop_Midifile() override;
  void Play_Midifile() override;
  // Both timers off (shut-down).
  void StopTimers();
  // An open ended: the meters and the keyboard's keys let go of what was
  // sent before; a new song (`newSong`) also has no loop yet.
  void ForgetSong(bool newSong);

 private:
  using PartSet = std::bitset<17>;  // parts 1..16
  // Sustain off and all notes off on every channel the song uses.
  void SwitchOffSongChannels();
  void HandleEvent(const engine::TEventData& entry, PartSet& refresh);

  SongPlayer& player_ = Need<SongPlayer>();
  Tplay_bar& bar_;
  std::vector<engine::TEventData> drained_;
  // The track outputs' trouble counts when playing last started.
  std::uint64_t missedAtPlay_ = 0;
  std::uint64_t droppedAtPlay_ = 0;
  // The missed cycles have been told.
  bool missedTold_ = false;
  editors::Provide<TLiveDisplayControl> provided_{*this};
};

}  // namespace shell
