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
// them: what a reader reads) may take. Every file the program reads as a
// song, the song opened and its working copy (which the player and a save
// read), is refused beyond it, from its chunk headers. A file holds an event
// every kLeastEventBytes at the densest, and while a song is open each event
// takes up to kHeldBytesPerEvent bytes of memory: a file of N bytes may thus
// come to N x 21.5 bytes, and a file larger than SongMemory() divided by that
// cannot be held. So the bytes alone decide: no file within the bound holds
// more events than memory holds. (A song within it whose working copy grows
// past it, as running status is spelled out and each channel becomes one
// track, is refused by the player.) Never more than kLargestSongFile.
std::uint64_t LargestSong();

}  // namespace engine
