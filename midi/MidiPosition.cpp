#include "midi/MidiPosition.h"

#include <algorithm>
#include <limits>

namespace midi {
namespace {

// Positions and times beyond this are treated as this (about two years in
// ms), so that every product below stays inside 64 bits (the largest: a time
// in µs times the division).
constexpr std::int64_t kLimit = std::int64_t{1} << 36;

std::int64_t Clamp(std::int64_t v) {
  return std::clamp(v, -kLimit, kLimit);
}

// Ticks of one beat for denominator code `beatDiv` (2 = quarter); 0 when the
// beat is too short to have a tick or the code is out of range.
std::int64_t TicksPerBeatFor(int ppqn, int beatDiv) {
  if (beatDiv < 0) return 0;
  if (beatDiv < 2) return std::int64_t{ppqn} << (2 - beatDiv);
  if (beatDiv - 2 >= 31) return 0;
  return std::int64_t{ppqn} >> (beatDiv - 2);
}

}  // namespace

bool GetTimesig(const TMidiTrackStream& track, const TMidiEventData& p, int& newBeatsPerBar,
                int& newBeatDiv) {
  if (p.data.status != 0xFF) return false;
  const auto b = track.SysexBytes(p);
  if (b.size() < 3 || b[0] != 0x58) return false;
  newBeatsPerBar = b[1];
  newBeatDiv = b[2];
  return true;
}

bool GetTempo(const TMidiTrackStream& track, const TMidiEventData& p, int& newTempo) {
  if (p.data.status != 0xFF) return false;
  const auto b = track.SysexBytes(p);
  if (b.size() < 4 || b[0] != 0x51) return false;
  newTempo = ((b[1] << 16) | (b[2] << 8) | b[3]) / 1000;
  return true;
}

int UnadjustForTimesig(int n, int beatDiv) {
  std::int64_t v = n;
  if (beatDiv > 2)
    v = beatDiv - 2 >= 32 ? (n == 0 ? 0 : std::numeric_limits<int>::max()) : v << (beatDiv - 2);
  else if (beatDiv < 2)
    v = v >> (2 - beatDiv);
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int GetBPM(int tempo, int beatDiv) {
  if (tempo <= 0) return 0;
  return UnadjustForTimesig(60000 / tempo, beatDiv);
}

TMidiPosition::TMidiPosition() {
  TMidiPosition::Reset();
}

void TMidiPosition::Assign(const TMidiPosition& other) {
  fMidiData = other.fMidiData;
  fPosition = other.fPosition;
  fTime = other.fTime;
  fTimeFraction = other.fTimeFraction;
  fPPQN = other.fPPQN;
  fTempo = other.fTempo;
  fTempoPos = other.fTempoPos;
  fTempoTime = other.fTempoTime;
  fBeatDiv = other.fBeatDiv;
  fBeatsPerBar = other.fBeatsPerBar;
  fTimesigPos = other.fTimesigPos;
  fTimesigBar = other.fTimesigBar;
  fTicksPerBar = other.fTicksPerBar;
  fTicksPerBeat = other.fTicksPerBeat;
  fBar = other.fBar;
  fBeat = other.fBeat;
  fTick = other.fTick;
  fInputIndex = other.fInputIndex;
  fTrack0Index = other.fTrack0Index;
}

void TMidiPosition::Reset() {
  fPosition = 0;
  fTime = 0;
  fTimeFraction = 0;
  fPPQN = fMidiData ? fMidiData->PPQN() : TMidiData::kDefaultPPQN;
  if (fPPQN <= 0) fPPQN = TMidiData::kDefaultPPQN;  // a song without a division
  fTempo = 600;
  fTempoPos = 0;
  fTempoTime = 0;
  fBeatDiv = 2;
  fBeatsPerBar = 4;
  fTimesigPos = 0;
  fTimesigBar = 0;
  CalcTickConstants();
  fBar = fBeat = fTick = 0;
  fInputIndex = 0;
  fTrack0Index = 0;
}

void TMidiPosition::SetMidiData(TMidiData* value) {
  if (value == fMidiData) return;
  fMidiData = value;
  const std::int64_t pos = fPosition;
  Reset();
  SetPosition(pos);
}

void TMidiPosition::SetPosition(std::int64_t pos) {
  CalcNewPosition(Clamp(pos));
  SkipToPosition();
}

void TMidiPosition::SetTime(std::int64_t value, int fractionUs) {
  CalcPositionFromTime(std::clamp<std::int64_t>(value, 0, kLimit), std::clamp(fractionUs, 0, 999));
  SkipToPosition();
}

void TMidiPosition::SetLastNotePosition() {
  SetPosition(CalcLastNotePosition());
}

std::int64_t TMidiPosition::CalcLastNotePosition() const {
  std::int64_t last = 0;
  if (!fMidiData) return last;
  for (int t = 0; t < fMidiData->NoTracks(); ++t) {
    const TMidiTrackStream* track = fMidiData->GetTrack(t);
    if (track->EventCount() == 0) continue;
    int i = track->EventCount() - 1;
    while (i > 0 && track->GetEvent(i)->data.status >= 0xF0) --i;
    last = std::max<std::int64_t>(last, track->GetEvent(i)->pos);
  }
  return last;
}

void TMidiPosition::CalcTickConstants() {
  fTicksPerBeat = TicksPerBeatFor(fPPQN, fBeatDiv);
  fTicksPerBar = fTicksPerBeat * fBeatsPerBar;
}

bool TMidiPosition::TakeTrack0Event(std::int64_t limit) {
  const TMidiTrackStream* track = fMidiData ? fMidiData->GetTrack(0) : nullptr;
  if (!track) return false;
  const TMidiEventData* e = track->GetEvent(fTrack0Index);
  if (!e || e->pos > limit) return false;
  ++fTrack0Index;
  const std::int64_t t = e->pos;
  int beatsPerBar = 0;
  int beatDiv = 0;
  int tempo = 0;
  if (GetTimesig(*track, *e, beatsPerBar, beatDiv)) {
    if (beatsPerBar == 0 || TicksPerBeatFor(fPPQN, beatDiv) == 0) return true;  // passed over
    // A signature inside a bar starts a new bar.
    fTimesigBar += (t - fTimesigPos + fTicksPerBar - 1) / fTicksPerBar;
    fTimesigPos = t;
    fBeatsPerBar = beatsPerBar;
    fBeatDiv = beatDiv;
    CalcTickConstants();
  } else if (GetTempo(*track, *e, tempo)) {
    if (tempo <= 0) return true;  // below 1 ms per quarter: passed over
    fTempoTime += (t - fTempoPos) * fTempo / fPPQN;
    fTempoPos = t;
    fTempo = tempo;
  }
  return true;
}

void TMidiPosition::AdjustPositionsForTimesig(std::int64_t delta_pos) {
  fPosition = fTimesigPos + delta_pos;
  const std::int64_t beats = delta_pos / fTicksPerBeat;
  fTick = delta_pos % fTicksPerBeat;
  fBar = beats / fBeatsPerBar + fTimesigBar;
  fBeat = beats % fBeatsPerBar;
}

void TMidiPosition::CalcNewPosition(std::int64_t pos) {
  if (pos < fPosition) Reset();
  if (pos - fTimesigPos < 0) return;
  while (TakeTrack0Event(pos)) {
  }
  AdjustPositionsForTimesig(pos - fTimesigPos);
  CalcTimeFromPosition();
}

void TMidiPosition::CalcTimeFromPosition() {
  fTime = (fPosition - fTempoPos) * fTempo / fPPQN + fTempoTime;
  fTimeFraction = 0;
}

// The position is the last tick whose time has come: with a fraction of a
// millisecond the tick is exact to the microsecond (with none, this is the
// whole-millisecond reckoning).
void TMidiPosition::CalcPositionFromTime(std::int64_t tm, int fractionUs) {
  if (tm < fTime) Reset();
  fTime = tm;
  fTimeFraction = fractionUs;
  auto ticksSinceTempo = [this] {
    return ((fTime - fTempoTime) * 1000 + fTimeFraction) * fPPQN / (std::int64_t{fTempo} * 1000);
  };
  std::int64_t delta_p = ticksSinceTempo();
  while (TakeTrack0Event(fTempoPos + delta_p)) delta_p = ticksSinceTempo();
  if (fMidiData) AdjustPositionsForTimesig(delta_p + fTempoPos - fTimesigPos);
}

void TMidiPosition::SetBarPosition(std::int64_t bar, std::int64_t beat, std::int64_t tick) {
  // Bars and beats are multiplied by the bar and beat lengths below.
  auto clamp32 = [](std::int64_t v) {
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
  };
  bar = clamp32(bar);
  beat = clamp32(beat);
  tick = clamp32(tick);
  if (bar < fBar || (bar == fBar && (beat < fBeat || (beat == fBeat && tick < fTick)))) Reset();
  auto delta = [&] { return (bar - fTimesigBar) * fTicksPerBar + beat * fTicksPerBeat + tick; };
  std::int64_t deltaPos = delta();
  if (deltaPos < 0) return;
  while (TakeTrack0Event(fTimesigPos + deltaPos)) deltaPos = delta();
  // A signature change can start a new bar past the position asked for (the
  // asked bar was cut short): the position is then the start of that bar.
  deltaPos = std::max<std::int64_t>(deltaPos, 0);
  AdjustPositionsForTimesig(deltaPos);
  CalcTimeFromPosition();
  SkipToPosition();
}

}  // namespace midi
