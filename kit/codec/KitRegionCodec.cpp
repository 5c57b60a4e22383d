/*
 * Converts rectangle lists and points to and from their stored forms. Encoding filters the
 * rectangles and gathers their bounds in one pass, because the header that precedes them needs the
 * final count and bounds. Decoding runs the validity check first and relies on it for all later
 * offsets. The point functions are independent of this: the list conversions apply the
 * single-point packing to pairs of integers.
 */
#include "kit/codec/KitRegionCodec.h"

#include <algorithm>
#include <limits>

#include "kit/codec/KitStream.h"

namespace kit {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  PutU32(out, static_cast<std::uint32_t>(v));
}
std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return v;
}
std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(GetU32(b, at));
}
// Reversed edges count as empty too, not just a width or height of 0.
bool Empty(const KitRgnRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

std::vector<std::uint8_t> KitRegionDataEncode(std::span<const KitRgnRect> Rects) {
  std::vector<KitRgnRect> kept;
  KitRgnRect bound;
  for (const KitRgnRect& r : Rects) {
    if (Empty(r)) continue;
    if (kept.empty()) {
      // The first kept rectangle replaces the zero default. Otherwise a lone (10, 10, 20, 20)
      // would get bounds starting at 0. With nothing kept, the bounds are written as zeros.
      bound = r;
    } else {
      bound.left = std::min(bound.left, r.left);
      bound.top = std::min(bound.top, r.top);
      bound.right = std::max(bound.right, r.right);
      bound.bottom = std::max(bound.bottom, r.bottom);
    }
    kept.push_back(r);
  }
  std::vector<std::uint8_t> out;
  out.reserve(KIT_RGNDATA_HEADER + kept.size() * KIT_RGNDATA_RECT);
  PutU32(out, KIT_RGNDATA_HEADER);
  PutU32(out, KIT_RDH_RECTANGLES);
  PutU32(out, static_cast<std::uint32_t>(kept.size()));
  // Two rectangles give a count of 2 and a byte size of 32, in a block of 64 bytes.
  PutU32(out, static_cast<std::uint32_t>(kept.size() * KIT_RGNDATA_RECT));
  for (std::int32_t v : {bound.left, bound.top, bound.right, bound.bottom}) PutI32(out, v);
  for (const KitRgnRect& r : kept)
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) PutI32(out, v);
  return out;
}

bool KitRegionDataValid(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() < KIT_RGNDATA_HEADER) return false;
  if (GetU32(Bytes, 0) != KIT_RGNDATA_HEADER || GetU32(Bytes, 4) != KIT_RDH_RECTANGLES) return false;
  // Computed in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass. Bytes
  // beyond the needed size are accepted.
  const std::uint64_t need = KIT_RGNDATA_HEADER + std::uint64_t{GetU32(Bytes, 8)} * KIT_RGNDATA_RECT;
  return need <= Bytes.size();
}

std::vector<KitRgnRect> KitRegionDataDecode(std::span<const std::uint8_t> Bytes) {
  // Must come before the count is used, since it bounds both the reservation and the offsets read
  // in the loop.
  if (!KitRegionDataValid(Bytes)) throw EKitStreamError("Invalid region data");
  const std::uint32_t count = GetU32(Bytes, 8);
  std::vector<KitRgnRect> rects;
  rects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = KIT_RGNDATA_HEADER + std::size_t{i} * KIT_RGNDATA_RECT;
    const KitRgnRect r{GetI32(Bytes, at), GetI32(Bytes, at + 4), GetI32(Bytes, at + 8),
                       GetI32(Bytes, at + 12)};
    if (!Empty(r)) rects.push_back(r);
  }
  return rects;
}

std::uint32_t KitPackPoint(int X, int Y) {
  // The unsigned 16-bit casts stop a negative y from spreading its sign bits over x: (-2, 3) packs
  // to 0xFFFE0003. Only the low 16 bits of each value survive.
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(X)) << 16) |
         static_cast<std::uint16_t>(static_cast<std::int16_t>(Y));
}

void KitUnpackPoint(std::uint32_t Packed, int& X, int& Y) {
  X = static_cast<std::int16_t>(static_cast<std::uint16_t>(Packed >> 16));
  Y = static_cast<std::int16_t>(static_cast<std::uint16_t>(Packed & 0xFFFF));
}

std::vector<std::int32_t> KitPointListInts(std::span<const std::uint32_t> Packed) {
  std::vector<std::int32_t> out;
  out.reserve(Packed.size() * 2);
  for (std::uint32_t p : Packed) {
    int x = 0, y = 0;
    KitUnpackPoint(p, x, y);
    out.push_back(x);
    out.push_back(y);
  }
  return out;
}

std::vector<std::uint32_t> KitPointListFromInts(std::span<const std::int32_t> Values) {
  std::vector<std::uint32_t> out;
  out.reserve(Values.size() / 2);
  // Comparing i + 1, instead of subtracting 1 from the size, keeps an empty list from wrapping
  // around.
  for (std::size_t i = 0; i + 1 < Values.size(); i += 2)
    out.push_back(KitPackPoint(Values[i], Values[i + 1]));
  return out;
}

}  // namespace kit
