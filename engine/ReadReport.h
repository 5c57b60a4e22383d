#pragma once
// What reading a song file gave, as kinds and figures: whether it could be
// read and, when not, why; what was read; what the reader had to leave out.
// The reader tells the user nothing: the shell words the report
// (shell/song/ReadNotice.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Why a song could not be read.
enum class ReadFailure {
  None,
  NotASong,        // not a Standard MIDI File
  BadTrackHeader,  // the header of track `badTrack` is not valid
  NotFound,        // no file of that name
  Folder,          // a folder, not a file
  NoPermission,    // the user may not read it
  NotPlainFile,    // a pipe, a device, ...
  CannotRead,      // any other error of the system
  TooLarge,        // its tracks come to more than the program can hold
  NoMemory,        // not enough memory to read it
};

struct [[nodiscard]] ReadReport {
  ReadFailure failure = ReadFailure::None;
  std::string file;  // the file a failure names, as given
  int badTrack = 0;  // BadTrackHeader: the track, from 1
  // TooLarge: the bytes of the song's header and tracks, and the most the
  // program can hold.
  std::uint64_t songBytes = 0;
  std::uint64_t largestSong = 0;

  // What was read: the tracks of the file, and the events the song holds
  // after a merge (0 before one).
  int tracks = 0;
  std::size_t events = 0;

  // What was left out of the song, each track once, in file order.
  std::vector<int> missingTracks;         // the file ends before the header's last track
  std::vector<int> pastFileTracks;        // the file ends inside them
  std::vector<int> cutTracks;             // could not be read to their end
  std::vector<int> noEndTracks;           // read whole but without an end-of-track event
  std::vector<int> afterEndTracks;        // data after their end-of-track event
  int damagedSysEx = 0;                   // damaged System Exclusive messages
  int systemMessages = 0;                 // system messages a song file cannot carry
  int unreadTracks = 0;                   // track chunks past the number the header gives
  std::size_t skippedChunks = 0;          // chunks of other kinds, skipped
  std::vector<std::string> skippedNames;  // the first few of them, by their names

  bool ok() const { return failure == ReadFailure::None; }
  explicit operator bool() const { return ok(); }
  // Whether anything was left out.
  bool LeftSomethingOut() const {
    return !missingTracks.empty() || !pastFileTracks.empty() || !cutTracks.empty() || !noEndTracks.empty() ||
           !afterEndTracks.empty() || damagedSysEx > 0 || systemMessages > 0 || unreadTracks > 0 ||
           skippedChunks > 0;
  }
};

}  // namespace engine
