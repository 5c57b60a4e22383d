#pragma once
// The Standard MIDI File reader: loads a song, checks its header and track
// headers, and walks the events of all its tracks in merge order (smallest
// tick first; at one tick, tracks in file order). ClearMidifile merges them
// into the current container while the analyser takes the set-up into the
// model. A song file is untrusted: every read stays inside its track, and a
// malformed track is read as far as it is sound.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/ReadReport.h"
#include "engine/SmfEvent.h"

namespace engine {

// The song's header as decoded, with the song's first time signature: the
// one it starts in, at tick 0.
struct TMIDI_MT_HEADER_LE {
  std::uint32_t n_byte = 0;  // header length
  std::uint16_t tipo = 0;    // format (not examined)
  std::uint16_t n_tr = 0;    // number of tracks
  std::uint16_t res = 0;     // division: ticks per quarter note
  std::uint8_t tim_num = 4;  // numerator of the song's first time signature (4 without one at tick 0)
  std::uint8_t tim_den = 2;  // its denominator exponent (2 without one at tick 0)
};

// One tempo change after the song's first tempo.
struct TMTRK_ELEMENT {
  Tick abs_timer = 0;     // tick
  std::uint32_t bpm = 0;  // microseconds per quarter note, as in the file
  friend bool operator==(const TMTRK_ELEMENT&, const TMTRK_ELEMENT&) = default;
};

// One time signature after the song's first: its tick and the event's four
// bytes.
struct TMeterChange {
  Tick abs_timer = 0;
  std::uint8_t num = 4;        // numerator
  std::uint8_t den = 2;        // denominator exponent
  std::uint8_t clocks = 0x18;  // MIDI clocks per metronome click
  std::uint8_t notes32 = 8;    // thirty-second notes per quarter
  friend bool operator==(const TMeterChange&, const TMeterChange&) = default;
};

extern TMIDI_MT_HEADER_LE MIDI_MT_HEADER_LE;
// The tempo changes after the first, in song order: emptied by every open,
// filled by ClearMidifile (or by the save and take copies through TakeTempo).
// The file writer reads it.
extern std::vector<TMTRK_ELEMENT> Master_track;
// The time signatures after the first, in song order, kept as Master_track
// is (through TakeTimeSignature); the file writer reads it.
extern std::vector<TMeterChange> Meter_track;
// A time-signature event was read by the last merge.
extern bool fsTempoMetaPresente;

// A song file read and checked by CheckMidifile, for OpenMidifile: the file
// is read once for both.
class CheckedSongFile {
 public:
  CheckedSongFile();
  ~CheckedSongFile();
  CheckedSongFile(CheckedSongFile&&) noexcept;
  CheckedSongFile& operator=(CheckedSongFile&&) noexcept;

  struct Image;
  std::unique_ptr<Image> image;  // null: nothing read
};

// Loads and checks the file and prepares the track states; clears
// Present_Channel when Reset_Ch. A file that is not a Standard MIDI File, or
// cannot be read, or whose song is larger than the program can hold
// (engine/SongLimits.h: refused from its chunk headers), fails with the
// report's ReadFailure, and nothing of the model is touched. Only a plain file is read: its header and chunk
// headers first, then only the song's header and tracks (chunks of other kinds are skipped). The caller tells
// the user what the report holds.
ReadReport OpenMidifile(const std::filesystem::path& FileName, bool Reset_Ch);
// The same with a file CheckMidifile has read.
ReadReport OpenMidifile(CheckedSongFile file, bool Reset_Ch);
// Reads and checks the file as OpenMidifile does, with the same report,
// without opening it: the song the reader holds, the header fields and the
// model stay as they are. With `keep`, what was read is kept there for
// OpenMidifile.
ReadReport CheckMidifile(const std::filesystem::path& FileName, CheckedSongFile* keep = nullptr);

// Merges all tracks of the open song into the current container (open mode
// or cut mode, as Keep_event and CutEventOn say), applying the set-up
// analyser's rules. Each run starts afresh (Master_track emptied, first tempo
// and time signature not yet taken). Does nothing without an open song. The
// report says how many events the song holds and what of the file was left
// out.
ReadReport ClearMidifile();

// Lets go of the open song's bytes once they have been read: the reader then
// walks nothing, while fsMidifileOpen stays as it is.
void ReleaseMidifileBytes();
// Releases the song; fsMidifileOpen := false.
void CloseMidifile();

// Walks every event of the open song in merge order (from the start each
// time it is called). `onEvent` gets every channel message, System
// Exclusive and meta event except end-of-track; `onTickEnd`, when given, is
// called after the last event of each tick. Does nothing without an open song.
using SmfEventHandler = std::function<void(const SmfEvent&)>;
using SmfTickHandler = std::function<void(Tick)>;
void ForEachMidiEvent(const SmfEventHandler& onEvent, const SmfTickHandler& onTickEnd = {});
// The most events the open song can hold (0 when none is open): a container
// reserved for as many never grows while the song is read.
std::size_t SongEventBound();

// The event object a read message becomes: a note-off becomes a note-on with
// velocity 0; note-on, key pressure, controller, pitch bend a TNote_On;
// program change and channel pressure a TPatch; System Exclusive and an
// escape packet a TSys_Event (of type F0 or F7) on channel 1; a meta event a
// TMeta_Text_Event on `metaChannel`.
std::unique_ptr<TMIDI_Event> MakeEvent(const SmfEvent& e, TMIDI_Range metaChannel = 1);
// The record of the event that `e` becomes (as MakeEvent makes it); its
// bytes are e.bytes.
[[gnu::always_inline]] inline EventRecord RecordOf(const SmfEvent& e, TMIDI_Range metaChannel = 1) {
  if (e.status == 0xF0 || e.status == 0xF7)
    return EventRecord::Make(EventKind::Sys, e.tick, 1, e.status, 0, 0, true);
  if (e.status == 0xFF) return EventRecord::Make(EventKind::Meta, e.tick, metaChannel, e.data1, 0, 0, true);
  return ChannelRecord(e.tick, e.status, e.data1, e.data2);
}
// The record of a song's event as every reader of a song keeps it: as
// RecordOf, but an effect routing message goes on the channel of the part it
// routes (see RoutedPart, engine/Analyser.h).
EventRecord SongRecordOf(const SmfEvent& e);
// Adds the event that `e` becomes (as MakeEvent makes it) to `container`.
// (Inlined, as RecordOf is: the readers of a song call it for every event.)
[[gnu::always_inline]] inline void AppendEvent(const SmfEvent& e, TMIDI_Container& container,
                                               TMIDI_Range metaChannel = 1) {
  container.append_record(RecordOf(e, metaChannel), e.bytes);
}

// Tempo and time-signature bookkeeping shared by every reader of a song: the
// song's tempo map and meter are kept whole, each event at its tick.
// StartTempoMap: no tempo or time signature taken yet (Master_track and
// Meter_track emptied, tim_num/tim_den 4/4).
// TakeTempo: for a tempo event, the first of the file, when it stands at tick
// 0 (fmidi_tempo_inserito clear), sets the container's tempo; every other is
// added to Master_track, so that a song whose first tempo comes later keeps
// the default tempo up to it. A tempo of 0 or one shorter than three bytes is
// ignored. Returns true for any tempo event.
// TakeTimeSignature: for a time-signature event, sets fsTempoMetaPresente; the
// first of the file, when it stands at tick 0, sets tim_num, tim_den and the
// container's measure; every other is added to Meter_track (a song starts in
// 4/4 up to its first time signature). One shorter than two bytes is ignored.
// Returns true for any time-signature event.
void StartTempoMap();
bool TakeTempo(const SmfEvent& e, TMIDI_Container& container);
bool TakeTimeSignature(const SmfEvent& e, TMIDI_Container& container);

// The player's position as an absolute tick of the song: its own count, which
// follows the song's time signatures as the player reads them.
using SongTickSource = std::function<Tick()>;
// Installs the source Get_Global_midi_Counter asks (the player's position).
void SetSongTickSource(SongTickSource source);
// The player's position as an absolute tick of the song. 0 without a source.
Tick Get_Global_midi_Counter();

}  // namespace engine
