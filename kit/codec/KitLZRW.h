#pragma once
// The kit's block compressor (LZRW1-KH) and the chunked stream built on it.
// Block: a flag byte, 80h stored or 40h packed (groups of a big-endian 16-bit
// control word and up to 16 items: a literal, a copy distance shl 4 +
// length - 3, or a run 00, count - 16, byte). Stream: u32 total, then chunks
// of u32 L and an L-byte block of up to 32,781 source bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/codec/KitStream.h"

namespace kit {

// Source bytes per chunk of a compressed stream.
inline constexpr std::size_t KIT_LZRW_CHUNK = 32781;
// The longest block of a chunk (stored: chunk + flag).
inline constexpr std::size_t KIT_LZRW_MAX_BLOCK = KIT_LZRW_CHUNK + 1;
// What a block buffer must hold beyond the source size while compressing.
inline constexpr std::size_t KIT_LZRW_SLACK = 6;

// The compressor's match finder at position X: true for a match of at least
// 3 bytes (length in Size, position in Pos). Hash holds 4,096 positions.
bool LZRWGetMatch(std::span<const std::uint8_t> Source, std::size_t X, std::span<std::uint16_t, 4096> Hash,
                  std::size_t& Size, std::size_t& Pos);

// Compresses Source (at most 65,535 bytes) into Dest, which must hold
// Source.size() + KIT_LZRW_SLACK bytes; returns the block length, at most
// Source.size() + 1.
std::size_t KitLZRWCompress(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Dest);

// Decodes one block into Dest and returns the number of bytes produced. A
// block that would write past Dest, copy from before the start of its
// output, or ends inside a control word or an item raises EKitStreamError.
std::size_t KitLZRWDecompress(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Dest);

// Reads Count bytes from Source's position and writes them to Dest as a
// compressed stream.
void SaveCompressedStream(KitStream& Source, KitStream& Dest, std::int64_t Count);

// Reads one compressed stream from Source's position and writes its content
// to Dest. A total or chunk length that the stream cannot hold, a chunk
// length outside 1 .. 32,782 or a corrupt block raises EKitStreamError, as
// does content beyond MaxSize bytes.
void LoadCompressedStream(KitStream& Source, KitStream& Dest, std::int64_t MaxSize = INT64_MAX);

}  // namespace kit
