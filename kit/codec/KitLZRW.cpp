/*
 * Packs byte blocks with back references and byte runs, and wraps longer content in a stream of
 * separately packed chunks. The stream writer compresses one chunk at a time and puts its length
 * before it; the reader decodes and writes out one chunk before taking the next. Within a block,
 * the compressor tries a run first, then a match from the hash table, then a literal. The table is
 * made anew per call, so a block never refers to another one.
 */
#include "kit/codec/KitLZRW.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kit {

namespace {

// Marks a hash slot without a position. A source has at most 65,535 bytes, so the highest real
// position is 65,534 and cannot be mistaken for it.
constexpr std::uint16_t kEmpty = 0xFFFF;
constexpr std::uint8_t kStored = 0x80;
constexpr std::uint8_t kPacked = 0x40;

[[noreturn]] void Corrupt() {
  throw EKitStreamError(SReadError);
}

// The byte at i, or 0 beyond the source (the last two positions hash bytes
// that never change the result).
std::uint8_t At(std::span<const std::uint8_t> s, std::size_t i) {
  return i < s.size() ? s[i] : 0;
}

void PutWord(std::span<std::uint8_t> d, std::size_t at, std::uint32_t w) {
  d[at] = static_cast<std::uint8_t>((w >> 8) & 0xFF);
  d[at + 1] = static_cast<std::uint8_t>(w & 0xFF);
}

std::int32_t ReadInt32(KitStream& s) {
  std::uint8_t b[4];
  s.ReadBuffer(b, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 |
                                   static_cast<std::uint32_t>(b[3]) << 24);
}

void WriteInt32(KitStream& s, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  s.Write(b, 4);
}

}  // namespace

bool LZRWGetMatch(std::span<const std::uint8_t> Source, std::size_t X, std::span<std::uint16_t, 4096> Hash,
                  std::size_t& Size, std::size_t& Pos) {
  // Mixes three bytes into a slot number from 0 to 4,095. Different triples can share a slot, so
  // the bytes themselves are compared below.
  const std::uint32_t key =
      ((static_cast<std::uint32_t>(At(Source, X)) << 4 ^ At(Source, X + 1)) << 4) ^ At(Source, X + 2);
  const std::size_t h = ((40543u * key) >> 4) & 0x0FFF;
  // Read as signed, the empty mark is -1 and would pass the distance test for a small X, so it is
  // excluded separately. A distance below 4,096 fits the 12 bits of a copy item.
  const std::uint16_t p = Hash[h];
  bool found = false;
  // A stored position is read as a signed 16-bit number, so one at 32,768
  // or above never qualifies.
  if (p != kEmpty && static_cast<std::int64_t>(X) - static_cast<std::int16_t>(p) < 4096) {
    Pos = p;
    // The match may run on past X, which the decoder reproduces by copying forward. It stops at 18
    // because the length is stored as 0 to 15, plus 3.
    Size = 0;
    while (Size < 18 && X + Size < Source.size() && Source[X + Size] == Source[p + Size]) ++Size;
    found = Size >= 3;
  }
  Hash[h] = static_cast<std::uint16_t>(X);
  return found;
}

std::size_t KitLZRWCompress(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Dest) {
  const std::size_t n = Source.size();
  if (n > 0xFFFF || Dest.size() < n + KIT_LZRW_SLACK) throw EKitStreamError(SWriteError);
  std::array<std::uint16_t, 4096> hash;
  hash.fill(kEmpty);
  Dest[0] = kPacked;
  std::size_t X = 0, Y = 3, Z = 1;
  int bits = 0;
  std::uint32_t control = 0;
  // Y is at most n here, and one pass adds at most a control word (2) and a run (4), so writes
  // stay within n + 6. Once Y passes n, packing gains nothing and the loop gives up.
  while (X < n && Y <= n) {
    if (bits > 15) {
      PutWord(Dest, Z, control);
      Z = Y;
      bits = 0;
      control = 0;
      Y += 2;
    }
    std::size_t size = 1;
    while (size < 4095 && X + size < n && Source[X + size] == Source[X]) ++size;
    std::size_t pos = 0;
    // The cap of 4,095 keeps the top 12 bits of a run 0, where a copy has its distance. A run of
    // 300 stores 284 as 00 01 1C, then the byte.
    if (size >= 16) {
      Dest[Y] = 0;
      PutWord(Dest, Y + 1, static_cast<std::uint32_t>(size - 16));
      Dest[Y + 3] = Source[X];
      Y += 4;
      X += size;
      control = (control << 1) | 1;
    } else if (LZRWGetMatch(Source, X, hash, size, pos)) {
      PutWord(Dest, Y, static_cast<std::uint32_t>(((X - pos) << 4) + (size - 3)));
      Y += 2;
      X += size;
      control = (control << 1) | 1;
    } else {
      Dest[Y] = Source[X];
      Y += 1;
      X += 1;
      control <<= 1;
    }
    ++bits;
  }
  // Moves a partial group to the top bits, where the decoder starts: 5 items are shifted by 11.
  PutWord(Dest, Z, (control << (16 - bits)) & 0xFFFF);
  // This also covers an empty source: Y is still 3, and the block becomes the flag byte alone.
  if (Y > n) {
    if (n > 0) std::memmove(Dest.data() + 1, Source.data(), n);
    Dest[0] = kStored;
    Y = n + 1;
  }
  return Y;
}

std::size_t KitLZRWDecompress(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Dest) {
  const std::size_t n = Source.size();
  if (n == 0) return 0;
  if (Source[0] == kStored) {
    if (n - 1 > Dest.size()) Corrupt();
    if (n > 1) std::memcpy(Dest.data(), Source.data() + 1, n - 1);
    return n - 1;
  }
  if (n <= 3) return 0;
  std::size_t X = 3, Y = 0;
  std::uint32_t control = static_cast<std::uint32_t>(Source[1]) << 8 | Source[2];
  int bits = 16;
  while (X < n) {
    if (bits == 0) {
      if (X + 2 > n) Corrupt();
      control = static_cast<std::uint32_t>(Source[X]) << 8 | Source[X + 1];
      X += 2;
      bits = 16;
      if (X >= n) break;
    }
    const bool item = control & 0x8000;
    control = (control << 1) & 0xFFFF;
    --bits;
    if (!item) {
      if (Y >= Dest.size()) Corrupt();
      Dest[Y++] = Source[X++];
      continue;
    }
    if (X + 2 > n) Corrupt();
    // The bytes 06 42 give distance 96 + 4 = 100 and, further down, length 2 + 3 = 5.
    const std::size_t distance = (static_cast<std::size_t>(Source[X]) << 4) | (Source[X + 1] >> 4);
    if (distance == 0) {
      if (X + 4 > n) Corrupt();
      const std::size_t count = ((static_cast<std::size_t>(Source[X + 1]) << 8) | Source[X + 2]) + 16;
      if (count > Dest.size() - Y) Corrupt();
      std::memset(Dest.data() + Y, Source[X + 3], count);
      Y += count;
      X += 4;
    } else {
      const std::size_t length = (Source[X + 1] & 0x0F) + 3;
      // Y never exceeds Dest.size(), so the subtraction cannot wrap.
      if (distance > Y || length > Dest.size() - Y) Corrupt();
      // One byte at a time: the range may overlap what it writes.
      for (std::size_t i = 0; i < length; ++i, ++Y) Dest[Y] = Dest[Y - distance];
      X += 2;
    }
  }
  return Y;
}

void SaveCompressedStream(KitStream& Source, KitStream& Dest, std::int64_t Count) {
  if (Count < 0 || Count > Source.Remaining()) throw EKitStreamError(SReadError);
  const std::int64_t start = Dest.Position();
  // Holds the place of the total, which is known only after the last chunk; Dest must therefore
  // allow seeking back.
  WriteInt32(Dest, 0);
  std::vector<std::uint8_t> input(KIT_LZRW_CHUNK);
  std::vector<std::uint8_t> output(KIT_LZRW_CHUNK + KIT_LZRW_SLACK);
  std::int64_t total = 0;
  while (Count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(Count, KIT_LZRW_CHUNK));
    Source.ReadBuffer(input.data(), n);
    const std::size_t length = KitLZRWCompress(std::span(input.data(), n), output);
    WriteInt32(Dest, static_cast<std::int32_t>(length));
    Dest.Write(output.data(), length);
    // The total counts each chunk's 4-byte length but not itself: a single block of 100 bytes
    // gives 104.
    total += 4 + static_cast<std::int64_t>(length);
    if (total > INT32_MAX) throw EKitStreamError(SWriteError);
    Count -= static_cast<std::int64_t>(n);
  }
  const std::int64_t end = Dest.Position();
  Dest.SetPosition(start);
  WriteInt32(Dest, static_cast<std::int32_t>(total));
  // Returns to the end, so that the next item written does not overwrite the chunks.
  Dest.SetPosition(end);
}

void LoadCompressedStream(KitStream& Source, KitStream& Dest, std::int64_t MaxSize) {
  std::int64_t total = ReadInt32(Source);
  if (total < 0 || total > Source.Remaining()) Corrupt();
  std::vector<std::uint8_t> block(KIT_LZRW_MAX_BLOCK);
  std::vector<std::uint8_t> output(KIT_LZRW_CHUNK);
  std::int64_t produced = 0;
  while (total > 0) {
    const std::int64_t length = ReadInt32(Source);
    // The last test keeps total from going negative, so the loop ends exactly at the announced
    // end.
    if (length < 1 || length > static_cast<std::int64_t>(KIT_LZRW_MAX_BLOCK) || 4 + length > total) Corrupt();
    const auto l = static_cast<std::size_t>(length);
    Source.ReadBuffer(block.data(), l);
    const std::size_t n = KitLZRWDecompress(std::span(block.data(), l), output);
    produced += static_cast<std::int64_t>(n);
    // Tested before the write, so Dest never receives more than MaxSize bytes.
    if (produced > MaxSize) Corrupt();
    Dest.Write(output.data(), n);
    total -= 4 + length;
  }
}

}  // namespace kit
