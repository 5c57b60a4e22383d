#pragma once
// How large a song the program can hold. Every reader of a song file (the
// song reader, the playback song) refuses a file whose song is larger, from
// its chunk headers alone, before anything else of it is read.

#include <cstddef>
#include <cstdint>

#include "engine/EventRecord.h"

namespace engine {

// The bytes an event of an open song takes at the most, all held at once
// while the player loads the song: its record in the event container, its
// record in the playback song (midi::TMidiEventData, which asserts that it
// fits), and its bytes in the working copy, which the player reads whole (a
// delta of up to four bytes and a three-byte message: the working copy has no
// running status).
inline constexpr std::size_t kPlaybackRecordBytes = 20;
inline constexpr std::size_t kWorkingCopyEventBytes = 4 + 3;
inline constexpr std::size_t kHeldBytesPerEvent =
    sizeof(EventRecord) + kPlaybackRecordBytes + kWorkingCopyEventBytes;
// Every event takes at least two bytes of a track: its delta time and a data
// byte (a program change under running status).
inline constexpr std::size_t kLeastEventBytes = 2;
// Track lengths, and the container's offsets to the bytes its events carry,
// are 32-bit: no song file's header and tracks take more.
inline constexpr std::uint64_t kLargestSongFile = 0xFFFFFFFFu;

// The memory a song may take: what the process may take
// (platform::UsableMemory), unless set otherwise; 0 sets it back.
std::uint64_t SongMemory();
void SetSongMemory(std::uint64_t bytes);

// The most bytes a song file's header and tracks (with the chunks between
// them: what a reader reads) may take for the program to hold the song,
// whatever it holds. The densest song has an event every kLeastEventBytes,
// and each byte of its tracks then takes kHeldBytesPerEvent /
// kLeastEventBytes (21.5) bytes of memory while it is open; a song larger
// than SongMemory() divided by that cannot be held. Bytes that carry no
// events of their own (System Exclusive, text) take far less: each is held
// in the file image, the container, the working copy and the playback song.
// So the bytes alone decide: no song within the bound has more events than
// memory holds, and a song beyond it is refused before it is read.
// Never more than kLargestSongFile.
std::uint64_t LargestSong();

}  // namespace engine
