#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/LargeMemory.h"

namespace {

using Bytes = std::vector<std::uint8_t, platform::LargeAllocator<std::uint8_t>>;

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::uint8_t Mark(std::size_t buffer, std::size_t at) {
  return static_cast<std::uint8_t>(at / kPage * 7 + buffer);
}

// Buffers small and large, some grown past the large size and some let go
// among the others, three rounds so that later ones reuse memory let go:
// each keeps its bytes, none overlaps another that lives, and the large ones
// start on a huge page.
TEST(LargeMemoryTest, BuffersKeepTheirBytesAndNeverShareMemory) {
  const std::vector<std::size_t> sizes = {100,
                                          platform::kLargeFrom - 1,
                                          platform::kLargeFrom,
                                          3'181'529,
                                          (2u << 20) + 1,
                                          (3u << 20) + kPage,
                                          25'000'000,
                                          512 * 1024,
                                          5u << 20};
  for (std::size_t round = 0; round < 3; ++round) {
    std::vector<std::pair<std::size_t, Bytes>> live;  // each with its number
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      Bytes b;
      if (i % 2 == 0) {
        b.resize(sizes[(i + round) % sizes.size()]);
      } else {  // grown element by element, moving as it grows
        for (std::size_t k = 0; k < sizes[(i + round) % sizes.size()]; ++k) b.push_back(0);
      }
      for (std::size_t k = 0; k < b.size(); k += kPage) b[k] = Mark(i, k);
      live.emplace_back(i, std::move(b));
      if (i % 3 == 2) live.erase(live.begin());
    }
    for (std::size_t x = 0; x < live.size(); ++x) {
      const auto& [i, b] = live[x];
      for (std::size_t k = 0; k < b.size(); k += kPage) ASSERT_EQ(b[k], Mark(i, k)) << b.size() << " " << k;
      if (b.capacity() >= platform::kLargeFrom) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % kHugePage, 0u) << b.size();
      }
      for (std::size_t y = x + 1; y < live.size(); ++y) {
        const Bytes& o = live[y].second;
        EXPECT_FALSE(b.data() < o.data() + o.capacity() && o.data() < b.data() + b.capacity());
      }
    }
  }
}

// Memory let go is handed out again to the next buffer that fits in it (no
// fault and clearing again); one that fits in none kept gets new memory.
// (The sizes are larger than any buffer of the test above.)
TEST(LargeMemoryTest, MemoryLetGoIsReusedForTheNextBufferThatFits) {
  void* first = platform::AllocateLarge(40u << 20);
  platform::FreeLarge(first, 40u << 20);
  void* again = platform::AllocateLarge(39u << 20);
  EXPECT_EQ(again, first);
  void* larger = platform::AllocateLarge(41u << 20);
  EXPECT_NE(larger, again);
  platform::FreeLarge(again, 39u << 20);
  platform::FreeLarge(larger, 41u << 20);
}

}  // namespace
