// The playback song's reader on untrusted bytes. The first byte chooses a
// plain Standard MIDI File (even) or a RIFF "RMID" one (odd); the rest is the
// file. A song that reads is then walked by the position arithmetic and edited
// a little, as the player and the song properties dialog would.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "midi/MidiData.h"
#include "midi/MidiPosition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool riff = data[0] & 1;
  midi::TMidiData song;
  try {
    song.OpenFromMemory(std::span(data + 1, size - 1), riff);
  } catch (const std::runtime_error&) {
    return 0;
  }

  for (int t = 0; t < song.NoTracks(); ++t) {
    const midi::TMidiTrackStream& track = *song.GetTrack(t);
    for (int i = 0; i < track.EventCount(); ++i) {
      const midi::TMidiEventData& e = *track.GetEvent(i);
      (void)track.SysexBytes(e);
      if (e.OnOffEvent >= track.EventCount()) __builtin_trap();
      if (i > 0 && track.GetEvent(i - 1)->pos > e.pos) __builtin_trap();
    }
    (void)track.TrackName();
  }

  midi::TMidiPosition position;
  position.SetMidiData(&song);
  const std::int64_t last = position.CalcLastNotePosition();
  position.SetPosition(last / 2);
  position.SetPosition(last);
  const std::int64_t time = position.Time();
  position.SetTime(time / 3);
  position.SetTime(time + 1000, 999);
  position.SetBarPosition(position.Bar() + 1, 1, 5);
  position.SetBarPosition(0, 0, 0);
  (void)midi::GetBPM(position.Tempo(), position.BeatDiv());

  if (midi::TMidiTrackStream* track = song.GetTrack(0)) {
    try {
      track->SetTrackName("fuzz");
      track->InsertEvent(static_cast<std::int32_t>(last), engine::TEventData::Make(0xB0, 7, 100), 0);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
