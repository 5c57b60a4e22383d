#pragma once
// The player: plays the playback song (TMidiData) from the periodic timer.
// TTrackOutputs gives every track its own output and logical port;
// TMidiPlayer owns the clock and the transport state and hands every due event
// to its track's port, chasing controllers and programs on a jump. The timer
// callback never waits for the user-interface thread (see TMidiPlayer).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "midi/MidiData.h"
#include "midi/MidiPosition.h"
#include "midi/OutputPort.h"
#include "platform/Timer.h"

namespace midi {

class TMidiPlayer;
class TTrackOutputs;

// The output of one track: its own logical port and its next event.
class TTrackOutput {
 public:
  TTrackOutput() = default;
  ~TTrackOutput();  // Close
  TTrackOutput(const TTrackOutput&) = delete;
  TTrackOutput& operator=(const TTrackOutput&) = delete;

  // Makes the track's port on device `OutputPortNo` and makes it active
  // (EMidiOutputPort "Unable to open port" when the device is refused).
  void Open(TMidiTrackStream* data, int OutputPortNo);
  // Frees the port (its counted notes are switched off).
  void Close();
  // With FApri_senza_patch set, the track first takes the bank and program of
  // its channel's part; then the port's PatchChange, which sends a program
  // change only when it differs from the device's cached program.
  void SetPatchForPosition();

  TMidiTrackStream* TrackData() const { return fTrackData; }
  TMidiOutputPort* Port() const { return fPort.get(); }
  int EventIndex() const { return fEventIndex; }
  void SetEventIndex(int value) { fEventIndex = value; }

 private:
  TMidiTrackStream* fTrackData = nullptr;
  std::unique_ptr<TMidiOutputPort> fPort;
  int fEventIndex = 0;
};

// One output per track of the song, all on the device DefaultOutputPort.
class TTrackOutputs {
 public:
  TTrackOutputs() = default;
  ~TTrackOutputs();
  TTrackOutputs(const TTrackOutputs&) = delete;
  TTrackOutputs& operator=(const TTrackOutputs&) = delete;

  bool Active() const { return fActive; }
  // True: Open (an exception from a port leaves the outputs inactive and
  // passes on); false: Close.
  void SetActive(bool value);
  TMidiData* MidiData() const { return fMidiData; }
  // Deactivates, takes the song, restores the previous Active.
  void SetMidiData(TMidiData* value);
  int DefaultOutputPort() const { return fDefaultOutputPort; }
  // The device of the outputs opened from now on.
  void SetDefaultOutputPort(int value) { fDefaultOutputPort = value; }

  void Open();
  void Close();

  int NoTracks() const { return static_cast<int>(fOutputs.size()); }
  // The output at `index`, nullptr at or beyond the count.
  TTrackOutput* TrackOutput(int index) const;

  // These wait for a running timer callback of the player.
  void AllNotesOff();
  void ResetAllControllers();  // the controller caches only; sends nothing
  void ResetEventIndexes();
  void SetPatchForPosition();
  // The device of a track output has gone away (see TPhysicalOutputPort::Lost).
  bool DeviceLost() const;
  // Why a device of the track outputs has gone away, the first time it is
  // asked for (see TPhysicalOutputPort::TakeLossToTell).
  std::string TakeLossToTell();
  // What the devices of the track outputs could not deliver since they were
  // opened (each device counted once).
  platform::MidiOutTrouble Trouble() const;

 private:
  friend class TMidiPlayer;
  friend class TMidiIterator;
  // The player's lock, after stopping it when `stop`; an empty lock without
  // a player.
  std::unique_lock<std::mutex> HoldPlayer(bool stop);
  void OpenTrack(TMidiTrackStream* data, int OutputPortNo);
  void CloseLocked();
  void AllNotesOffLocked();
  void ResetAllControllersLocked();
  void ResetEventIndexesLocked();
  void SetPatchForPositionLocked();

  bool fActive = false;
  TMidiData* fMidiData = nullptr;
  int fDefaultOutputPort = 0;
  std::vector<std::unique_ptr<TTrackOutput>> fOutputs;
  TMidiPlayer* fPlayer = nullptr;  // the player that plays these outputs
};

// The player's position object: it sends the due events of every track.
class TMidiIterator : public TMidiPosition {
 public:
  TMidiIterator();

  // The position's Reset; with track outputs: event indexes back to 0 and each
  // track's program sent for the position.
  void Reset() override;
  // Sends the due events of every track from its index on. A move of the
  // position (a jump and its chase) sends the events before the new tick, and
  // no notes. While the timer advances the song every event whose time has
  // come goes out, notes included: those up to and at the new tick, which is
  // the last tick whose time has come to the microsecond.
  void SkipToPosition() override;

  TTrackOutputs* TrackOutputs() const { return fTrackOutputs; }
  void SetTrackOutputs(TTrackOutputs* value);
  // Moves the song time forward by `delta_time`, playing the notes on the way.
  // Each event goes out with the time it was due: `now` (µs of the player's
  // clock) is when the song reached its new time, and `speed` the song's pace
  // in percent of real time (0: the events have no due time).
  void IterateByTime(std::chrono::microseconds delta_time, std::int64_t now = 0, std::int64_t speed = 0);
  // No track has an event left.
  bool EndOfSong() const { return fEndOfSong; }

 private:
  // When an event at tick `pos`, reached by this advance, was due.
  platform::MidiDue DueTime(std::int64_t pos) const;

  bool fPlayNotes = false;
  std::int64_t fNow = 0;    // the advance's `now`
  std::int64_t fSpeed = 0;  // and its `speed`
  TTrackOutputs* fTrackOutputs = nullptr;
  bool fEndOfSong = true;
};

enum TMidiPlayerState { stStopped, stStopping, stPaused, stPlaying, stFastForward };

// Position, time and tempo as one consistent reading.
struct TPlayerPosition {
  std::int64_t position = 0;                 // tick
  std::int64_t time = 0;                     // song time in ms
  std::int64_t bar = 0, beat = 0, tick = 0;  // from 0
  int tempo = 600;                           // ms per quarter note
  int beatDiv = 2;                           // denominator code of the time signature
  bool endOfSong = true;
};

// Threads. The timer callback runs on the timer's own thread; everything else
// (transport calls, jumps, the track outputs' changes) comes from the
// user-interface thread. One lock guards the iterator, the track outputs and
// their ports: every operation of the user-interface thread takes it, and the
// callback only tries it, so the callback never waits for the user-interface
// thread (a tick that finds it taken, or finds the player paused inside a jump,
// does nothing and the next one catches the time up; while FPlay_first
// silences the output the song waits). Stopping ends the timer and waits for a running callback before
// any port is touched; the track outputs stop their player before they free or
// re-point a port. The user-interface thread reads position, time and tempo
// from a snapshot that each advance and each jump publish whole.
//
// At the end of the song the callback stops the player itself; the stop
// notification, which touches windows, is handed to the user-interface thread
// through the poster given with SetUiPoster.
class TMidiPlayer {
 public:
  using Notify = std::function<void()>;
  // The stop notification; `endOfSong` tells a stop at the end of the song
  // (by the player itself) from any other.
  using StopNotify = std::function<void(bool endOfSong)>;
  // Runs a function on the user-interface thread (queued, not waited for).
  using UiPoster = std::function<void(std::function<void()>)>;

  TMidiPlayer();
  ~TMidiPlayer();  // Stop, without notification
  TMidiPlayer(const TMidiPlayer&) = delete;
  TMidiPlayer& operator=(const TMidiPlayer&) = delete;

  // Stopped and true: starts playing. Paused or fast forward and true: normal
  // speed. False: stops from any running state.
  bool Play() const { return State() == stPlaying; }
  void SetPlay(bool value);
  // Stopped and true: starts at 4 times the speed. Playing or paused and true:
  // 4 times the speed. False: stops from any running state.
  bool FastForward() const { return State() == stFastForward; }
  void SetFastForward(bool value);
  bool Paused() const { return State() == stPaused; }
  TMidiPlayerState State() const { return static_cast<TMidiPlayerState>(fState.load()); }

  // Ends the timer (waiting for a running callback), switches off the counted
  // notes and remembers the position; the state becomes stStopped.
  void Stop();
  // Stop, then the start of the song.
  void Rewind();
  // Stop, then the iterator takes the track outputs' song (nothing without
  // active track outputs).
  void Reset();

  // Jumps; a running player keeps running.
  void SetPosition(std::int64_t tick);
  void SetBarPos(std::int64_t bar, std::int64_t beat, std::int64_t tick);
  void SetEndPosition();

  // The published position (safe from any thread).
  TPlayerPosition Snapshot() const;
  std::int64_t Position() const { return Snapshot().position; }
  std::int64_t Time() const { return Snapshot().time; }
  bool EndOfSong() const { return Snapshot().endOfSong; }
  void GetBarPos(int& bar, int& beat, int& tick) const;
  void GetCurrentTempo(int& tempo, int& beatDiv) const;
  // The last stop was the end of the song, reached by the player itself.
  bool StoppedAtEnd() const { return fStoppedAtEnd.load(); }
  // The position SetEndPosition goes to: the tick of the song's last channel
  // message (0 without a song). From there on nothing is left to play.
  std::int64_t EndPosition() const;

  void AllNotesOff();
  void ResetAllControllers();

  TTrackOutputs* TrackOutputs() const { return fTrackOutputs; }
  // When different: Rewind, take them, Reset.
  void SetTrackOutputs(TTrackOutputs* value);

  void SetTimerPeriod(int value);
  // How late an ordinary scheduler may wake the timer, beyond its interval,
  // without a message coming late: part of the constant latency the device
  // adds to the player's timed messages.
  static constexpr std::chrono::milliseconds kLateWake{10};
  int TimerResolution() const { return fTimerResolution; }
  void SetTimerResolution(int value) { fTimerResolution = value; }
  int TempoPercent() const { return fTempoPercent.load(); }
  void SetTempoPercent(int value);
  void SetAutoStop(bool value) { fAutoStop = value; }
  // Raise the process's priority class while playing (a no-op here, see
  // platform/Process.h).
  void SetBoostPriority(bool value) { fBoostPriority = value; }

  // Notifications, called on the user-interface thread.
  StopNotify OnStop;
  Notify OnPause, OnPlay, OnFastForward;
  // The output device went away while playing: the player has stopped (no
  // OnStop then), handed over like the end of the song.
  Notify OnDeviceLost;
  // How the end-of-song stop notification reaches the user-interface thread;
  // set it before playing. Without a poster the notification runs at once, on
  // the timer's thread (for use without windows).
  void SetUiPoster(UiPoster poster) { fPoster = std::move(poster); }

 private:
  friend class TTrackOutputs;
  struct Token;

  static void TimerProc(platform::UINT id, platform::UINT msg, platform::DWORD_PTR user, platform::DWORD_PTR,
                        platform::DWORD_PTR);
  void OnTimer();
  void PlayIt(int mult);
  void SetRunning(bool value, int mult);
  // Stores the state and, when it changed, raises its notification.
  void SetState(TMidiPlayerState value);
  void RaiseNotification(TMidiPlayerState state);
  // Ends the timer event (waiting for a running callback unless called from
  // it); nothing when there is none.
  void KillTimer();
  // Stops a running player: the caller holds no lock. True when it was running.
  bool StopRunning();
  void Publish();  // with the lock held
  void EndReached(std::uint64_t run, bool deviceLost);
  // A jump: pauses a running player around `move`.
  template <typename Move>
  void Jump(Move&& move);

  mutable std::mutex fLock;  // the iterator, the track outputs and their ports
  TMidiIterator fIterator;
  TTrackOutputs* fTrackOutputs = nullptr;
  std::atomic<int> fState{stStopped};
  std::atomic<int> fMult{1};
  std::atomic<int> fTempoPercent{100};
  std::atomic<bool> fAutoStop{true};
  std::atomic<bool> fStoppedAtEnd{false};
  bool fBoostPriority = false;
  std::atomic<int> fTimerPeriod{1};
  int fTimerResolution = 4;
  int MinTimerPeriod = 1;
  std::int64_t stopPosition = 0;
  unsigned normalPriority = 0;   // the process's priority class before playing
  std::uint64_t fTickCount = 0;  // system time (µs) of the last advancing callback
  std::int64_t fCarry = 0;       // hundredths of a µs left by the tempo scaling
  std::atomic<platform::UINT> timerID{0};
  std::atomic<std::uint64_t> fRun{0};  // counts the starts

  mutable std::mutex fSnapLock;
  TPlayerPosition fSnap;

  UiPoster fPoster;
  std::shared_ptr<Token> fToken;
};

}  // namespace midi
