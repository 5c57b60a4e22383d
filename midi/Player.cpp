#include "midi/Player.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/GlobalVar.h"
#include "platform/Process.h"

namespace midi {

// ---------------------------------------------------------------- one track

TTrackOutput::~TTrackOutput() {
  Close();
}

void TTrackOutput::Open(TMidiTrackStream* data, int OutputPortNo) {
  fPort = std::make_unique<TMidiOutputPort>();
  fTrackData = data;
  fEventIndex = 0;
  fPort->SetPortId(OutputPortNo);
  fPort->SetActive(true);
}

void TTrackOutput::Close() {
  fPort.reset();
}

void TTrackOutput::SetPatchForPosition() {
  if (!fTrackData || !fPort) return;
  if (engine::FApri_senza_patch) {
    const engine::TParte& part = engine::Parte[fTrackData->Channel() + 1];
    fTrackData->SetBank(part.Bank);
    fTrackData->SetPatch(part.ProgCh);
  }
  fPort->PatchChange(fTrackData->Bank(), fTrackData->Patch(), fTrackData->Channel());
}

// ---------------------------------------------------------------- all tracks

TTrackOutputs::~TTrackOutputs() {
  {
    const auto hold = HoldPlayer(true);
    CloseLocked();
    if (fPlayer) {
      fPlayer->fTrackOutputs = nullptr;
      fPlayer->fIterator.SetTrackOutputs(nullptr);
    }
  }
  fPlayer = nullptr;
}

std::unique_lock<std::mutex> TTrackOutputs::HoldPlayer(bool stop) {
  if (!fPlayer) return {};
  if (stop) fPlayer->Stop();
  return std::unique_lock(fPlayer->fLock);
}

void TTrackOutputs::SetActive(bool value) {
  if (value == fActive) return;
  fActive = value;
  if (value)
    Open();
  else
    Close();
}

void TTrackOutputs::SetMidiData(TMidiData* value) {
  if (value == fMidiData) return;
  const bool wasActive = fActive;
  SetActive(false);
  fMidiData = value;
  SetActive(wasActive);
}

void TTrackOutputs::Open() {
  const auto hold = HoldPlayer(true);
  CloseLocked();
  if (!fMidiData) return;
  try {
    for (int t = 0; t < fMidiData->NoTracks(); ++t) OpenTrack(fMidiData->GetTrack(t), fDefaultOutputPort);
  } catch (...) {
    CloseLocked();
    fActive = false;
    throw;
  }
}

void TTrackOutputs::OpenTrack(TMidiTrackStream* data, int OutputPortNo) {
  fOutputs.push_back(std::make_unique<TTrackOutput>());
  fOutputs.back()->Open(data, OutputPortNo);
}

void TTrackOutputs::Close() {
  const auto hold = HoldPlayer(true);
  CloseLocked();
}

void TTrackOutputs::CloseLocked() {
  // One by one, in track order: each port switches off its counted notes and
  // lets go of the device.
  for (auto& output : fOutputs) output.reset();
  fOutputs.clear();
}

TTrackOutput* TTrackOutputs::TrackOutput(int index) const {
  if (index < 0 || index >= NoTracks()) return nullptr;
  return fOutputs[static_cast<std::size_t>(index)].get();
}

void TTrackOutputs::AllNotesOff() {
  const auto hold = HoldPlayer(false);
  AllNotesOffLocked();
}

void TTrackOutputs::ResetAllControllers() {
  const auto hold = HoldPlayer(false);
  ResetAllControllersLocked();
}

void TTrackOutputs::ResetEventIndexes() {
  const auto hold = HoldPlayer(false);
  ResetEventIndexesLocked();
}

void TTrackOutputs::SetPatchForPosition() {
  const auto hold = HoldPlayer(false);
  SetPatchForPositionLocked();
}

void TTrackOutputs::AllNotesOffLocked() {
  for (const auto& output : fOutputs)
    if (output->Port()) output->Port()->AllNotesOff();
}

bool TTrackOutputs::DeviceLost() const {
  return std::any_of(fOutputs.begin(), fOutputs.end(),
                     [](const auto& output) { return output->Port() && output->Port()->DeviceLost(); });
}

std::string TTrackOutputs::TakeLossToTell() {
  for (const auto& output : fOutputs)
    if (output->Port())
      if (std::string why = output->Port()->TakeLossToTell(); !why.empty()) return why;
  return {};
}

platform::MidiOutTrouble TTrackOutputs::Trouble() const {
  platform::MidiOutTrouble sum;
  std::vector<const TPhysicalOutputPort*> counted;
  for (const auto& output : fOutputs) {
    const TPhysicalOutputPort* device = output->Port() ? output->Port()->PhysicalPort() : nullptr;
    if (!device || std::find(counted.begin(), counted.end(), device) != counted.end()) continue;
    counted.push_back(device);
    const platform::MidiOutTrouble t = device->Trouble();
    sum.missedCycles += t.missedCycles;
    sum.dropped += t.dropped;
  }
  return sum;
}

void TTrackOutputs::ResetAllControllersLocked() {
  for (const auto& output : fOutputs)
    if (output->Port()) output->Port()->ResetControllers();
}

void TTrackOutputs::ResetEventIndexesLocked() {
  for (const auto& output : fOutputs) output->SetEventIndex(0);
}

void TTrackOutputs::SetPatchForPositionLocked() {
  for (const auto& output : fOutputs) output->SetPatchForPosition();
}

// ---------------------------------------------------------------- the iterator

TMidiIterator::TMidiIterator() = default;

void TMidiIterator::Reset() {
  TMidiPosition::Reset();
  fEndOfSong = true;
  if (!fTrackOutputs) return;
  fTrackOutputs->ResetEventIndexesLocked();
  fTrackOutputs->SetPatchForPositionLocked();
  for (const auto& output : fTrackOutputs->fOutputs)
    if (output->TrackData() && output->TrackData()->EventCount() > 0) fEndOfSong = false;
}

void TMidiIterator::SetTrackOutputs(TTrackOutputs* value) {
  fTrackOutputs = value;
  if (!fTrackOutputs) return;
  fTrackOutputs->ResetEventIndexesLocked();
  fTrackOutputs->SetPatchForPositionLocked();
}

void TMidiIterator::SkipToPosition() {
  fEndOfSong = true;
  if (!fTrackOutputs) return;
  const std::int64_t pos = Position();
  // While playing, the due events of all tracks go out in the order of their
  // ticks (a tie keeps the tracks' order): each carries its due time, and a
  // device keeps its messages in the order it is given them, so an event
  // handed over after a later one of another track would wait for it. The
  // chase sends what it sends at once, track by track.
  const auto due = [&](const TMidiEventData& record) {
    return fPlayNotes ? record.pos <= pos : record.pos < pos;
  };
  const auto isNote = [](const TMidiEventData& record) {
    return record.data.status >= 0x80 && record.data.status <= 0x9F;
  };
  const auto send = [&](const TMidiTrackStream& track, TMidiOutputPort& port, const TMidiEventData& record) {
    const platform::MidiDue at = fPlayNotes ? DueTime(record.pos) : platform::kSendNow;
    if (record.data.status == 0xF0)
      port.OutEvent(record.data, track.SysexBytes(record), at);
    else
      port.OutEvent(record.data, {}, at);
  };
  if (fPlayNotes) {
    for (;;) {
      TTrackOutput* next = nullptr;
      std::int64_t nextPos = 0;
      for (const auto& output : fTrackOutputs->fOutputs) {
        const TMidiTrackStream* track = output->TrackData();
        if (!track || !output->Port()) continue;
        const int idx = std::max(output->EventIndex(), 0);
        if (idx >= track->EventCount()) continue;
        const TMidiEventData& record = *track->GetEvent(idx);
        if (!due(record)) continue;
        if (!next || record.pos < nextPos) {
          next = output.get();
          nextPos = record.pos;
        }
      }
      if (!next) break;
      const int idx = std::max(next->EventIndex(), 0);
      send(*next->TrackData(), *next->Port(), *next->TrackData()->GetEvent(idx));
      next->SetEventIndex(idx + 1);
    }
  }
  for (const auto& output : fTrackOutputs->fOutputs) {
    const TMidiTrackStream* track = output->TrackData();
    TMidiOutputPort* port = output->Port();
    if (!track || !port) continue;
    const int count = track->EventCount();
    int idx = std::max(output->EventIndex(), 0);
    for (; idx < count; ++idx) {
      const TMidiEventData& record = *track->GetEvent(idx);
      if (!due(record)) break;
      if (!isNote(record)) send(*track, *port, record);
    }
    output->SetEventIndex(idx);
    if (idx < count) fEndOfSong = false;
  }
}

void TMidiIterator::IterateByTime(std::chrono::microseconds delta_time, std::int64_t now,
                                  std::int64_t speed) {
  const std::int64_t us = TimeUs() + std::max<std::int64_t>(delta_time.count(), 0);
  fPlayNotes = true;
  fNow = now;
  fSpeed = speed;
  SetTime(us / 1000, static_cast<int>(us % 1000));
  fPlayNotes = false;
}

platform::MidiDue TMidiIterator::DueTime(std::int64_t pos) const {
  if (fSpeed <= 0) return platform::kSendNow;
  // The tick's song time (the first µs at which it has come) at the tempo in
  // force now; an event before a tempo change that this advance passed is
  // reckoned at the new tempo, and never later than now.
  const std::int64_t perQuarter = std::int64_t{fTempo} * 1000;
  const std::int64_t ticks = pos - fTempoPos;
  const std::int64_t sinceTempo =
      ticks >= 0 ? (ticks * perQuarter + fPPQN - 1) / fPPQN : -((-ticks * perQuarter) / fPPQN);
  const std::int64_t songUs = fTempoTime * 1000 + sinceTempo;
  const std::int64_t behind = std::max<std::int64_t>(TimeUs() - songUs, 0);
  return fNow - behind * 100 / fSpeed;
}

// ---------------------------------------------------------------- the player

struct TMidiPlayer::Token {
  std::atomic<TMidiPlayer*> player{nullptr};
};

TMidiPlayer::TMidiPlayer() : fToken(std::make_shared<Token>()) {
  fToken->player = this;
  normalPriority = platform::GetPriorityClass();
  platform::TIMECAPS caps;
  if (platform::timeGetDevCaps(caps) == platform::TIMERR_NOERROR)
    MinTimerPeriod = static_cast<int>(caps.wPeriodMin);
  fTimerPeriod = MinTimerPeriod;
  std::lock_guard lock(fLock);
  Publish();
}

TMidiPlayer::~TMidiPlayer() {
  fToken->player = nullptr;  // no notification from here on
  StopRunning();
  KillTimer();
  std::lock_guard lock(fLock);
  if (fTrackOutputs && fTrackOutputs->fPlayer == this) fTrackOutputs->fPlayer = nullptr;
}

void TMidiPlayer::SetPlay(bool value) {
  SetRunning(value, 1);
}

void TMidiPlayer::SetFastForward(bool value) {
  SetRunning(value, 4);
}

// Play (`mult` 1) or FastForward (`mult` 4) written.
void TMidiPlayer::SetRunning(bool value, int mult) {
  const TMidiPlayerState target = mult == 1 ? stPlaying : stFastForward;
  int state = fState.load();
  if (state == stStopping) return;
  if (state == stStopped) {
    if (value) PlayIt(mult);
    return;
  }
  if (!value) {
    Stop();
    return;
  }
  // Running: the other speed, on the same timer. Left alone when the end of
  // the song stopped the player meanwhile (its notification is on its way).
  fMult = mult;
  if (state != target && fState.compare_exchange_strong(state, target)) RaiseNotification(target);
}

void TMidiPlayer::SetState(TMidiPlayerState value) {
  if (fState.exchange(value) != value) RaiseNotification(value);
}

void TMidiPlayer::RaiseNotification(TMidiPlayerState state) {
  if (!fToken->player.load()) return;  // being destroyed
  switch (state) {
    case stStopped:
      if (OnStop) OnStop(false);
      break;
    case stPaused:
      if (OnPause) OnPause();
      break;
    case stPlaying:
      if (OnPlay) OnPlay();
      break;
    case stFastForward:
      if (OnFastForward) OnFastForward();
      break;
    case stStopping:
      break;
  }
}

void TMidiPlayer::KillTimer() {
  if (const platform::UINT id = timerID.exchange(0)) platform::timeKillEvent(id);
}

bool TMidiPlayer::StopRunning() {
  {
    std::lock_guard lock(fLock);
    if (fState.load() < stPaused) return false;
    fState = stStopped;  // a callback that starts from now on does nothing
  }
  KillTimer();  // waits for a callback that is running
  std::lock_guard lock(fLock);
  platform::timeEndPeriod(static_cast<platform::UINT>(fTimerPeriod.load()));
  if (fTrackOutputs) fTrackOutputs->AllNotesOffLocked();
  platform::SetPriorityClass(normalPriority);
  stopPosition = fIterator.Position();
  fStoppedAtEnd = false;
  Publish();
  return true;
}

void TMidiPlayer::Stop() {
  const bool wasRunning = StopRunning();
  KillTimer();  // the idle timer left by the end of the song
  if (wasRunning)
    RaiseNotification(stStopped);
  else
    SetState(stStopped);
}

void TMidiPlayer::PlayIt(int mult) {
  if (!fTrackOutputs || !fTrackOutputs->Active()) {
    fState = stPlaying;
    SetState(stStopped);
    return;
  }
  KillTimer();  // the idle timer left by the end of the song
  {
    std::lock_guard lock(fLock);
    // The chase runs again from the last stop to the current position.
    fIterator.SetMidiData(fTrackOutputs->MidiData());
    const std::int64_t pos = fIterator.Position();
    fIterator.SetPosition(stopPosition);
    fState = stPaused;
    fIterator.SetPosition(pos);
    fMult = mult;
    fStoppedAtEnd = false;
    Publish();
  }
  if (platform::timeBeginPeriod(static_cast<platform::UINT>(fTimerPeriod.load())) !=
      platform::TIMERR_NOERROR) {
    SetState(stStopped);
    return;
  }
  {
    std::lock_guard lock(fLock);
    if (fBoostPriority) {
      normalPriority = platform::GetPriorityClass();
      platform::SetPriorityClass(platform::REALTIME_PRIORITY_CLASS);
    }
    fTickCount = platform::timeGetTimeUs();
    fCarry = 0;
    ++fRun;
  }
  // A timed message is handed to the device up to one timer interval after its
  // due time, and later by as much as the system wakes the timer late.
  platform::midiOutSetSenderSlack(std::chrono::milliseconds(std::max(fTimerResolution, 1)) + kLateWake);
  const platform::UINT id = platform::timeSetEvent(
      static_cast<platform::UINT>(std::max(fTimerResolution, 1)), 0, &TMidiPlayer::TimerProc,
      reinterpret_cast<platform::DWORD_PTR>(this), platform::TIME_PERIODIC);
  timerID = id;
  if (id == 0) {
    platform::timeEndPeriod(static_cast<platform::UINT>(fTimerPeriod.load()));
    SetState(stStopped);
    return;
  }
  SetState(mult == 1 ? stPlaying : stFastForward);
}

void TMidiPlayer::TimerProc(platform::UINT /*id*/, platform::UINT /*msg*/, platform::DWORD_PTR user,
                            platform::DWORD_PTR, platform::DWORD_PTR) {
  reinterpret_cast<TMidiPlayer*>(user)->OnTimer();
}

void TMidiPlayer::OnTimer() {
  std::unique_lock lock(fLock, std::try_to_lock);
  if (!lock.owns_lock()) return;  // a jump or a stop is under way: the next tick catches up
  // Paused inside a jump: the time is caught up by the next tick.
  if (fState.load() < stPlaying) return;
  const std::uint64_t now = platform::timeGetTimeUs();
  const auto deltaTime = static_cast<std::int64_t>(now - fTickCount);
  fTickCount = now;
  // The output is silenced (the start of playing, before the set-up has gone
  // out): the song waits and starts from here when the output opens.
  if (engine::FPlay_first) return;
  // Elapsed time scaled by the tempo percentage and the multiplier, in
  // hundredths of a µs; the fraction carries over to the next tick.
  const std::int64_t scaled = deltaTime * fTempoPercent.load() * fMult.load() + fCarry;
  fCarry = scaled % 100;
  fIterator.IterateByTime(std::chrono::microseconds(scaled / 100), static_cast<std::int64_t>(now),
                          std::int64_t{fTempoPercent.load()} * fMult.load());
  const bool end = fIterator.EndOfSong() && fAutoStop.load();
  // A device that has gone away ends the playing like the end of the song.
  const bool lost = !end && fTrackOutputs && fTrackOutputs->DeviceLost();
  if (end || lost) {
    fState = stStopped;
    platform::timeEndPeriod(static_cast<platform::UINT>(fTimerPeriod.load()));
    if (fTrackOutputs) fTrackOutputs->AllNotesOffLocked();
    platform::SetPriorityClass(normalPriority);
    stopPosition = fIterator.Position();
    fStoppedAtEnd = end;
  }
  Publish();
  if (!end && !lost) return;
  const std::uint64_t run = fRun.load();
  lock.unlock();
  if (!fPoster) {
    // No user-interface thread to hand over to: the notification runs here, and
    // the idle timer ends at the next transport call (which waits for this
    // callback, so the player outlives it).
    if (lost) {
      if (OnDeviceLost) OnDeviceLost();
    } else if (OnStop) {
      OnStop(true);
    }
    return;
  }
  auto token = fToken;
  fPoster([token, run, lost] {
    if (TMidiPlayer* player = token->player.load()) player->EndReached(run, lost);
  });
}

void TMidiPlayer::EndReached(std::uint64_t run, bool deviceLost) {
  if (run != fRun.load()) return;  // played again meanwhile
  KillTimer();                     // on the user-interface thread: waits for the callback to return
  if (deviceLost) {
    if (OnDeviceLost) OnDeviceLost();
  } else if (OnStop) {
    OnStop(true);
  }
}

template <typename Move>
void TMidiPlayer::Jump(Move&& move) {
  std::lock_guard lock(fLock);
  const int remembered = fState.load();
  if (remembered == stPlaying || remembered == stFastForward) fState = stPaused;
  move();
  if (fState.load() == stPaused) fState = remembered;
  Publish();
}

void TMidiPlayer::SetPosition(std::int64_t tick) {
  Jump([&] {
    if (fTrackOutputs) {
      fTrackOutputs->AllNotesOffLocked();
      if (tick < fIterator.Position()) fTrackOutputs->ResetAllControllersLocked();
    }
    fIterator.SetPosition(tick);
  });
}

void TMidiPlayer::SetBarPos(std::int64_t bar, std::int64_t beat, std::int64_t tick) {
  Jump([&] {
    if (fTrackOutputs) {
      fIterator.SetMidiData(fTrackOutputs->MidiData());
      fTrackOutputs->AllNotesOffLocked();
    }
    fIterator.SetBarPosition(bar, beat, tick);
  });
}

void TMidiPlayer::SetEndPosition() {
  Jump([&] {
    if (fTrackOutputs) {
      fIterator.SetMidiData(fTrackOutputs->MidiData());
      fTrackOutputs->AllNotesOffLocked();
    }
    fIterator.SetLastNotePosition();
  });
}

void TMidiPlayer::Rewind() {
  Stop();
  std::lock_guard lock(fLock);
  fIterator.SetBarPosition(0, 0, 0);
  Publish();
}

void TMidiPlayer::Reset() {
  Stop();
  std::lock_guard lock(fLock);
  fIterator.SetMidiData(fTrackOutputs && fTrackOutputs->Active() ? fTrackOutputs->MidiData() : nullptr);
  Publish();
}

void TMidiPlayer::Publish() {
  TPlayerPosition p;
  p.position = fIterator.Position();
  p.time = fIterator.Time();
  p.bar = fIterator.Bar();
  p.beat = fIterator.Beat();
  p.tick = fIterator.Tick();
  p.tempo = fIterator.Tempo();
  p.beatDiv = fIterator.BeatDiv();
  p.endOfSong = fIterator.EndOfSong();
  std::lock_guard lock(fSnapLock);
  fSnap = p;
}

std::int64_t TMidiPlayer::EndPosition() const {
  std::lock_guard lock(fLock);
  return fIterator.CalcLastNotePosition();
}

TPlayerPosition TMidiPlayer::Snapshot() const {
  std::lock_guard lock(fSnapLock);
  return fSnap;
}

void TMidiPlayer::GetBarPos(int& bar, int& beat, int& tick) const {
  const TPlayerPosition p = Snapshot();
  auto narrow = [](std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  bar = narrow(p.bar);
  beat = narrow(p.beat);
  tick = narrow(p.tick);
}

void TMidiPlayer::GetCurrentTempo(int& tempo, int& beatDiv) const {
  const TPlayerPosition p = Snapshot();
  tempo = p.tempo;
  beatDiv = p.beatDiv;
}

void TMidiPlayer::AllNotesOff() {
  std::lock_guard lock(fLock);
  if (fTrackOutputs) fTrackOutputs->AllNotesOffLocked();
}

void TMidiPlayer::ResetAllControllers() {
  std::lock_guard lock(fLock);
  if (fTrackOutputs) fTrackOutputs->ResetAllControllersLocked();
}

void TMidiPlayer::SetTrackOutputs(TTrackOutputs* value) {
  if (value == fTrackOutputs) return;
  Rewind();
  {
    std::lock_guard lock(fLock);
    if (fTrackOutputs && fTrackOutputs->fPlayer == this) fTrackOutputs->fPlayer = nullptr;
    fTrackOutputs = value;
    if (value) value->fPlayer = this;
    fIterator.SetTrackOutputs(value);
    Publish();
  }
  Reset();
}

void TMidiPlayer::SetTimerPeriod(int value) {
  if (value != fTimerPeriod.load()) fTimerPeriod = std::max(value, MinTimerPeriod);
}

void TMidiPlayer::SetTempoPercent(int value) {
  fTempoPercent = std::max(value, 0);
}

}  // namespace midi
