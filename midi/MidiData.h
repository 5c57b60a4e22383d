#pragma once
// The playback song: the player's own copy of a song, read from a Standard
// MIDI File (or one wrapped in a RIFF "RMID" form) into tracks of fixed-size
// event records that the player walks by index.
//
// System Exclusive and meta records keep their bytes in their track's byte
// store: the record's TEventData holds the offset, the record the length.
// A song file is untrusted: every length is checked against its chunk, and a
// malformed file ends in one of the exceptions below, never in a bad read.

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EventData.h"

namespace midi {

using engine::TEventData;

class EVirtualMemory : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class EMidiTrackStream : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class EMidiData : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The file cannot be opened ("Unable to open <name>").
class EFOpenError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The file ends before its header or a chunk does ("Stream read error").
class EReadError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One event of a playback track.
struct TMidiEventData {
  std::int32_t pos = 0;          // absolute tick in the track
  std::uint32_t sysexSize = 0;   // F0/F7: data length; FF: data length + 1; else 0
  TEventData data;               // the message (for F0, F7, FF: offset into the byte store)
  std::int32_t OnOffEvent = -1;  // index of the partner note record, -1 none
};

enum class TFindEventType { feFirst, feLast, feAny };

// One track: event records sorted by tick, the end of track normally last.
//
// A track read from a file holds as many events as its chunk can carry: every
// event takes at least two bytes (its delta time and one more), so a chunk of
// N bytes gives at most N / 2 records, counted before any is stored. The
// records of a song thus take memory in proportion to the file's size, and
// the record indexes stay within kMaxEvents.
class TMidiTrackStream {
 public:
  // The most records a track ever holds: indexes and partner links are int.
  static constexpr int kMaxEvents = std::numeric_limits<std::int32_t>::max() - 1;

  explicit TMidiTrackStream(int maxEvents = kMaxEvents);

  // Reads one track chunk of `file` starting at `offset`, and moves `offset`
  // past it.
  void LoadFromSMFStream(std::span<const std::uint8_t> file, std::size_t& offset);

  int EventCount() const { return static_cast<int>(events_.size()); }
  // The record at `idx`, nullptr outside 0..EventCount-1. A pointer stays
  // valid until the next insertion.
  const TMidiEventData* GetEvent(int idx) const;
  TMidiEventData* GetEvent(int idx);
  // The bytes of an F0, F7 or FF record (for FF: the type byte, then the
  // data); empty for other records.
  std::span<const std::uint8_t> SysexBytes(const TMidiEventData& record) const;

  // Index of an event at tick `pos`; with none, the first with a larger tick;
  // -1 when there is none either.
  int FindEventNo(std::int32_t pos, TFindEventType tp) const;
  // Inserts a record (see the .cpp for where it goes); returns its index.
  int InsertEvent(std::int32_t pos, const TEventData& data, std::uint32_t sysexSize);
  // Inserts an FF event of type `metaEvent` with `data`.
  int InsertMetaEvent(std::int32_t pos, std::uint8_t metaEvent, std::span<const std::uint8_t> data);
  // Adds bytes to the byte store; returns their offset (for InsertEvent).
  std::uint32_t StoreBytes(std::span<const std::uint8_t> bytes);
  // Links each note-off (or note-on with velocity 0) with the latest pending
  // note-on of the same note number, at most 5 pending per note.
  void CalcOnOffPointers();

  std::string TrackName() const;
  void SetTrackName(const std::string& name);
  std::uint8_t Patch() const { return fPatch; }
  void SetPatch(std::uint8_t patch) { fPatch = patch; }
  std::uint8_t Bank() const { return fBank; }
  void SetBank(std::uint8_t bank) { fBank = bank; }
  std::uint8_t Channel() const { return fChannel; }
  bool Changes() const { return fChanges; }
  void ClearChanges() { fChanges = false; }
  // While updating, insertions do not re-link the notes.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() {
    if (fUpdateCount > 0) --fUpdateCount;
  }

 private:
  struct PassResult {
    std::size_t events = 0;
    std::size_t bytes = 0;
    bool sawEnd = false;
  };
  PassResult DoPass(std::span<const std::uint8_t> chunk, bool pass2);
  bool IsEndOfTrack(const TMidiEventData& record) const;

  int maxEvents_;
  std::vector<TMidiEventData> events_;
  std::vector<std::uint8_t> bytes_;  // the bytes of F0, F7 and FF records
  int fTrackName = -1;               // index of the name record, -1 none
  std::uint8_t fPatch = 0;
  std::uint8_t fBank = 0;
  std::uint8_t fChannel = 0;
  bool fChanges = false;
  int fUpdateCount = 0;
};

// The song.
class TMidiData {
 public:
  static constexpr int kDefaultPPQN = 180;

  TMidiData();

  const std::filesystem::path& FileName() const { return fFileName; }
  void SetFileName(std::filesystem::path name) { fFileName = std::move(name); }

  bool Active() const { return fActive; }
  // True: Open when FileName is set, else New. False: Close.
  void SetActive(bool value);

  // Reads FileName (a ".RMI" or ".RIFF" name is read as a RIFF file and its
  // extension then becomes ".MID"): only the song's header and tracks, once.
  // A song larger than the program can hold (engine::LargestSong) is refused
  // from its chunk headers, before it is read: EVirtualMemory "Size exceeds
  // capacity". On failure the song is left closed and the exception passes
  // on.
  void Open();
  // Reads a song held in memory, as Open reads a file.
  void OpenFromMemory(std::span<const std::uint8_t> bytes, bool riff = false);
  void New();
  void Close();

  int PPQN() const { return (fHeader[4] << 8) | fHeader[5]; }
  void SetPPQN(int value);
  int NoTracks() const { return static_cast<int>(fTrackList.size()); }
  int FileType() const { return (fHeader[0] << 8) | fHeader[1]; }
  // The track at `index`, nullptr outside 0..NoTracks-1.
  TMidiTrackStream* GetTrack(int index);
  const TMidiTrackStream* GetTrack(int index) const;

  bool Changes() const;
  void ClearChanges();

  // The 6 header bytes as read (format, track count, division; big-endian),
  // and those beyond the first 6.
  const std::array<std::uint8_t, 6>& Header() const { return fHeader; }
  const std::vector<std::uint8_t>& HeaderExtra() const { return fHeaderExtra; }
  bool RiffFlag() const { return fRiffFlag; }

 private:
  void Load(std::span<const std::uint8_t> bytes, bool riff);
  void ReadHeader(std::span<const std::uint8_t> file, std::size_t& offset);
  void ReadTracks(std::span<const std::uint8_t> file, std::size_t& offset);

  std::vector<std::unique_ptr<TMidiTrackStream>> fTrackList;
  std::filesystem::path fFileName;
  std::vector<std::uint8_t> fHeaderExtra;
  bool fChanges = false;
  bool fActive = false;
  std::array<std::uint8_t, 6> fHeader{};
  bool fRiffFlag = false;
};

}  // namespace midi
