// The byte layouts of shaped regions: region data blocks (checked, since
// they come from stored descriptions) and packed points.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/codec/KitRegionCodec.h"
#include "kit/codec/KitStream.h"

using namespace kit;

namespace {

// Reads four bytes as a little-endian value; at + 3 must lie inside the vector, since nothing here
// checks it. The top byte is widened before the shift so that 0x80 or more does not land in the
// sign bit of an int.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(KitRegionCodec, EncodesHeaderBoundAndRectangles) {
  const std::vector<KitRgnRect> rects = {{0, 0, 10, 5}, {2, 5, 8, 9}, {3, 3, 3, 7}};  // the last is empty
  const std::vector<std::uint8_t> bytes = KitRegionDataEncode(rects);
  // The third rectangle has left equal to right, so it is not written: 32 + 2 * 16 = 64 bytes.
  ASSERT_EQ(bytes.size(), 32u + 2 * 16u);
  EXPECT_EQ(U32At(bytes, 0), 32u);   // header size
  EXPECT_EQ(U32At(bytes, 4), 1u);    // rectangles
  EXPECT_EQ(U32At(bytes, 8), 2u);    // count
  EXPECT_EQ(U32At(bytes, 12), 32u);  // rectangle bytes
  EXPECT_EQ(U32At(bytes, 16), 0u);
  // The bound is the union of the two kept rectangles: max(10, 8) and max(5, 9).
  EXPECT_EQ(U32At(bytes, 24), 10u);  // bound right
  EXPECT_EQ(U32At(bytes, 28), 9u);   // bound bottom
  const std::vector<KitRgnRect> back = KitRegionDataDecode(bytes);
  EXPECT_EQ(back, (std::vector<KitRgnRect>{{0, 0, 10, 5}, {2, 5, 8, 9}}));
}

TEST(KitRegionCodec, RejectsBadBlocks) {
  const std::vector<std::uint8_t> good = KitRegionDataEncode(std::vector<KitRgnRect>{{0, 0, 4, 4}});
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t truncate;
  };
  // The good block is 48 bytes with a count of 1. Offset 11 is the top byte of the count, giving
  // 0xFF000001. The truncating cases rewrite the 32 already at offset 0, so only the cut matters.
  const Case cases[] = {
      {"header size", 0, 40, 0},   {"type", 4, 2, 0},           {"count beyond the bytes", 8, 2, 0},
      {"huge count", 11, 0xFF, 0}, {"short header", 0, 32, 20}, {"rectangle cut", 0, 32, 40},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = good;
    b[c.at] = c.value;
    if (c.truncate) b.resize(c.truncate);
    EXPECT_FALSE(KitRegionDataValid(b)) << c.what;
    EXPECT_THROW(KitRegionDataDecode(b), EKitStreamError) << c.what;
  }
  EXPECT_TRUE(KitRegionDataValid(good));
}

TEST(KitRegionCodec, PackedPointsKeepTheirSigns) {
  const struct { int x, y; } points[] = {{5, -1}, {-3, 7}, {-32768, 32767}, {0, 0}, {1000, -1000}};
  for (const auto& p : points) {
    // No point uses 99, so a coordinate left unwritten shows up.
    int x = 99, y = 99;
    KitUnpackPoint(KitPackPoint(p.x, p.y), x, y);
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
  }
  EXPECT_EQ(KitPackPoint(5, -1), 0x0005FFFFu);               // x high, y low
  const std::vector<std::int32_t> ints = {1, 2, -3, -4, 9};  // a trailing odd value is ignored
  const std::vector<std::uint32_t> packed = KitPointListFromInts(ints);
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(KitPointListInts(packed), (std::vector<std::int32_t>{1, 2, -3, -4}));
}

}  // namespace
