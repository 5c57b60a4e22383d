#pragma once
// The byte layouts of shaped regions: a region's data block (a 32-byte
// header, then its rectangles) and the packed points of a point list. The
// region data comes from form descriptions and is checked before use.

#include <cstdint>
#include <span>
#include <vector>

namespace kit {

// One rectangle of a region (right and bottom edges outside it).
struct KitRgnRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const KitRgnRect&, const KitRgnRect&) = default;
};

inline constexpr std::uint32_t KIT_RGNDATA_HEADER = 32;  // header size (dwSize)
inline constexpr std::uint32_t KIT_RDH_RECTANGLES = 1;   // the only region type (iType)
inline constexpr std::uint32_t KIT_RGNDATA_RECT = 16;    // bytes per rectangle

// The data block of a region made of Rects (little-endian): header size 32,
// type 1, the count, the rectangles' byte size, the bounding rectangle, then
// the rectangles. Empty rectangles are left out.
std::vector<std::uint8_t> KitRegionDataEncode(std::span<const KitRgnRect> Rects);
// The rectangles of a data block. Raises EKitStreamError ("Invalid region
// data") unless the header size is 32, the type 1 and the rectangles the
// count names fit in the bytes; empty rectangles are skipped.
std::vector<KitRgnRect> KitRegionDataDecode(std::span<const std::uint8_t> Bytes);
// The same check without raising.
bool KitRegionDataValid(std::span<const std::uint8_t> Bytes);

// A point of a point list as one 32-bit entry: x in the high 16 bits, y in
// the low 16 bits, both two's complement.
std::uint32_t KitPackPoint(int X, int Y);
// Both halves sign-extended, so that a point with a negative x or y reads
// back as it was stored.
void KitUnpackPoint(std::uint32_t Packed, int& X, int& Y);

// The stored "PointList": x then y of every point. A trailing odd value is
// ignored.
std::vector<std::int32_t> KitPointListInts(std::span<const std::uint32_t> Packed);
std::vector<std::uint32_t> KitPointListFromInts(std::span<const std::int32_t> Values);

}  // namespace kit
