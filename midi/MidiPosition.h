#pragma once
// A song position as a tick count and, derived from it, as bar:beat:tick
// (from 0) and as milliseconds, following the tempo and time-signature events
// of the song's track 0 (without a song: 180 ticks and 600 ms a quarter, 4/4).
// Tempos are whole milliseconds per quarter; a tempo below 1 ms or a time
// signature with no ticks a beat is passed over.

#include <cstdint>

#include "midi/MidiData.h"

namespace midi {

class TMidiPosition {
 public:
  TMidiPosition();
  virtual ~TMidiPosition() = default;
  TMidiPosition(const TMidiPosition&) = delete;
  TMidiPosition& operator=(const TMidiPosition&) = delete;

  // Copies every field of `other`.
  virtual void Assign(const TMidiPosition& other);
  // Called after every move; the player's iterator sends the due events here.
  virtual void SkipToPosition() {}
  // Back to the start of the song.
  virtual void Reset();

  TMidiData* MidiData() const { return fMidiData; }
  // Takes the song and moves to the same tick in it.
  void SetMidiData(TMidiData* value);

  std::int64_t Position() const { return fPosition; }
  void SetPosition(std::int64_t pos);
  std::int64_t Time() const { return fTime; }
  // The song time in microseconds: Time() and the fraction of a millisecond
  // beyond it (0 unless the position was last moved by a time given finer
  // than a millisecond).
  std::int64_t TimeUs() const { return fTime * 1000 + fTimeFraction; }
  // Moves to song time `value` ms plus `fractionUs` (0..999) microseconds.
  void SetTime(std::int64_t value, int fractionUs = 0);
  // Moves to bar:beat:tick, counted from 0.
  void SetBarPosition(std::int64_t bar, std::int64_t beat, std::int64_t tick);
  void SetLastNotePosition();
  // The largest tick of a channel message that ends a track (trailing meta
  // and System Exclusive events passed over); 0 without a song.
  std::int64_t CalcLastNotePosition() const;

  int Tempo() const { return fTempo; }
  int BeatDiv() const { return fBeatDiv; }
  int BeatsPerBar() const { return fBeatsPerBar; }
  std::int64_t TicksPerBar() const { return fTicksPerBar; }
  int PPQN() const { return fPPQN; }
  std::int64_t Bar() const { return fBar; }
  std::int64_t Beat() const { return fBeat; }
  std::int64_t Tick() const { return fTick; }

 protected:
  void CalcNewPosition(std::int64_t pos);
  void CalcPositionFromTime(std::int64_t tm, int fractionUs = 0);
  // fTime for fPosition (a move by ticks): whole ms, truncated.
  void CalcTimeFromPosition();
  void CalcTickConstants();
  void AdjustPositionsForTimesig(std::int64_t delta_pos);
  // Takes the next event of track 0 into account when its tick is not beyond
  // `limit`; false when there is none.
  bool TakeTrack0Event(std::int64_t limit);

  TMidiData* fMidiData = nullptr;
  std::int64_t fPosition = 0;
  std::int64_t fTime = 0;
  int fTimeFraction = 0;  // µs of song time beyond fTime, 0..999
  int fPPQN = TMidiData::kDefaultPPQN;
  int fTempo = 600;
  std::int64_t fTempoPos = 0;
  std::int64_t fTempoTime = 0;
  int fBeatDiv = 2;
  int fBeatsPerBar = 4;
  std::int64_t fTimesigPos = 0;
  std::int64_t fTimesigBar = 0;
  std::int64_t fTicksPerBar = 0;
  std::int64_t fTicksPerBeat = 0;
  std::int64_t fBar = 0;
  std::int64_t fBeat = 0;
  std::int64_t fTick = 0;
  int fInputIndex = 0;
  int fTrack0Index = 0;
};

// A time signature (FF 58 with at least 2 data bytes): numerator and
// denominator code.
bool GetTimesig(const TMidiTrackStream& track, const TMidiEventData& p, int& newBeatsPerBar, int& newBeatDiv);
// A tempo (FF 51 with at least 3 data bytes) in whole milliseconds per quarter.
bool GetTempo(const TMidiTrackStream& track, const TMidiEventData& p, int& newTempo);
// Beats per minute of the time signature's beat; 0 for a tempo below 1 ms.
int GetBPM(int tempo, int beatDiv);
// `n` scaled from quarters to the beat of denominator code `beatDiv`.
int UnadjustForTimesig(int n, int beatDiv);

}  // namespace midi
