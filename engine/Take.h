#pragma once
// Takes: while Rec is down, every message the live sender sends is recorded
// with the song tick at which it went out; MergeMidifile builds the current
// container from the open working copy and the take, which the song workflow
// then writes back as the working copy. A take is emptied as one whole
// (ClearTake), so that a discarded take never reaches a later merge.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/EventData.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"

namespace engine {

// One recorded message.
struct ElementList {
  TEventData Event;   // status and two data bytes; for F0 only the status counts
  int abs_timer = 0;  // the absolute tick at which it was sent
  // For a System Exclusive message: its bytes F0 .. F7, taken from SysExBuffer
  // when it was recorded.
  std::string SysEx;
};

// The recorder's state.
struct TRecordEvent {
  // The recorded messages in send order; made by the first recorded message.
  std::optional<std::vector<ElementList>> MyList;
  // Entry c counts the recorded messages whose status carries channel c
  // (0..15; a System Exclusive message counts under 0). Entry 16 is unused.
  std::array<int, 17> Channel_overdub_data{};
};

// The one recorder (user-interface thread only).
TRecordEvent& RecordEvent();

// Records one sent message at tick `Global_time`. A System Exclusive message
// (status F0) takes the next line of SysExBuffer, which the sender has just
// stored.
void Add_Element(int Global_time, const TEventData& Event);
// Clears the per-channel counts.
void reset_channel_overdub();
// Something was recorded: a count is not 0 and the recorded list exists.
bool TakeRecorded();
// Empties the take: the recorded list freed, the counts cleared, SysExBuffer
// emptied.
void ClearTake();

// Builds the current container (MIDI_Container, new and empty) from the open
// working copy and the recorded list: the working copy's events at their
// ticks, in its order, then each recorded message at its tick in send order
// (after the song's own events of that tick). Fills the container's tempo and
// measure, Master_track and Meter_track from the working copy. Does not empty
// the take.
void MergeMidifile();

// Copies one event of the working copy into `container` after what the
// container holds at its tick: a note-off becomes a note-on with velocity 0,
// other channel messages and System Exclusive are copied unchanged (no key
// shift, no velocity processing); tempos and time signatures go to the song's
// tempo map and meter (TakeTempo, TakeTimeSignature: the writer puts them into
// the tempo track); other meta events stay in channel 1's track.
void Merge_midi_data(const SmfEvent& e, TMIDI_Container& container);

// The event a recorded message becomes in the song, or nullptr for one that
// no song can carry (a status that is not a channel message or F0, a data
// byte above 7F, System Exclusive bytes that are not F0 .. F7).
std::unique_ptr<TMIDI_Event> RecordedEvent(const ElementList& element);

}  // namespace engine
