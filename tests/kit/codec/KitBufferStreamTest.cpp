// The buffer stream of the kit's memory stores, byte for byte, the stack's
// limits and circle mode, and the refusal of damaged streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/codec/KitBufferStream.h"

using namespace kit;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The length word 23 counts the 22 visible characters and the closing zero byte, so the items
// begin at offset 27.
const Bytes kHeader = {23,  0,   0,   0,   '@', 'K', 'i', 't', 'B', 'u', 'f', 'f', 'e', 'r',
                       'S', 't', 'r', 'e', 'a', 'm', '-', 'V', '0', '.', '1', '@', 0};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Walks from the bottom of the stack to the top, oldest item first, and copies the items without
// removing them; after Put of 1 and then 2 it gives {1}, {2}.
std::vector<Bytes> Contents(const TKitBuffer& b) {
  std::vector<Bytes> out;
  TKitBuffer::Node n = TKitBuffer::kNoNode;
  for (b.FirstNode(n); !b.EOFBuffer(n); b.NextNode(n)) out.push_back(*b.GetItem(n));
  return out;
}

// The buffer asks this handler how many bytes of an item to save. Without it the sizes are written
// as 0 and the contents are left out.
void WholeItems(TKitBuffer& b) {
  b.OnGetItemSize = [](const TKitBuffer&, const Bytes& item, std::int32_t& size) {
    size = static_cast<std::int32_t>(item.size());
  };
}

}  // namespace

TEST(KitBufferStream, SavesBottomToTopByteExact) {
  TKitDynLIFOBuffer b;
  WholeItems(b);
  b.Put({1, 2, 3});
  // An empty item still takes its size word of four zero bytes, so it keeps its place between the
  // others.
  b.Put({});
  b.Put({0xFF});
  KitMemoryStream s;
  b.SaveToStream(s);
  const Bytes expected = Cat(kHeader, {3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF});
  EXPECT_EQ(s.Bytes(), expected);
  ASSERT_EQ(kHeader.size(), 27u);
}

TEST(KitBufferStream, WithoutSizeHandlerOnlyZeroSizesAreWritten) {
  TKitDynLIFOBuffer b;
  b.Put({1, 2, 3});
  b.Put({4});
  KitMemoryStream s;
  b.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), Cat(kHeader, {0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(KitBufferStream, SizeBeyondTheItemIsCutToIt) {
  TKitDynLIFOBuffer b;
  b.OnGetItemSize = [](const TKitBuffer&, const Bytes&, std::int32_t& size) { size = 1000; };
  b.Put({7, 8});
  KitMemoryStream s;
  b.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), Cat(kHeader, {2, 0, 0, 0, 7, 8}));
}

TEST(KitBufferStream, LoadRoundTripsAndReplacesTheStack) {
  TKitDynLIFOBuffer source;
  WholeItems(source);
  source.Put({1});
  source.Put({2, 3});
  KitMemoryStream s;
  source.SaveToStream(s);

  TKitDynLIFOBuffer target;
  target.Put({9, 9, 9});
  s.SetPosition(0);
  target.LoadFromStream(s);
  EXPECT_EQ(Contents(target), (std::vector<Bytes>{{1}, {2, 3}}));
  EXPECT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Get(), (Bytes{2, 3}));  // the last saved is on top
}

// Streams that must leave the stack as it was: other identifiers (silently)
// and damaged item lists (with a stream error).
TEST(KitBufferStream, ForeignOrDamagedStreamsLeaveTheStackUnchanged) {
  Bytes wrongIdent = kHeader;
  // Index 5 is the capital K, behind the length word and the @; a change of case alone makes the
  // identifier a foreign one.
  wrongIdent[5] = 'k';
  Bytes hugeIdentLength = kHeader;
  // Byte 3 is the top byte of the length: 0x7F makes it a huge positive number, while 0x80 below
  // sets the sign bit.
  hugeIdentLength[3] = 0x7F;
  Bytes negativeIdentLength = kHeader;
  negativeIdentLength[3] = 0x80;
  struct Case {
    const char* name;
    Bytes bytes;
    bool raises;
  } cases[] = {
      {"empty", {}, false},
      {"other identifier", Cat(wrongIdent, {1, 0, 0, 0, 5}), false},
      {"identifier length beyond the stream", hugeIdentLength, false},
      {"negative identifier length", negativeIdentLength, false},
      {"item size beyond the stream", Cat(kHeader, {1, 0, 0, 0, 5, 9, 0, 0, 0, 1}), true},
      {"negative item size", Cat(kHeader, {0xFF, 0xFF, 0xFF, 0xFF}), true},
      {"truncated size word", Cat(kHeader, {1, 0, 0, 0, 5, 1, 0}), true},
  };
  // In two of the raising cases a good item {5} comes before the damage. The stack may therefore
  // not be replaced until the whole stream has been read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKitDynLIFOBuffer b;
    b.Put({4, 2});
    KitMemoryStream s(c.bytes);
    if (c.raises)
      EXPECT_THROW(b.LoadFromStream(s), EKitStreamError);
    else
      EXPECT_NO_THROW(b.LoadFromStream(s));
    EXPECT_EQ(Contents(b), (std::vector<Bytes>{{4, 2}}));
  }
}

TEST(KitBufferStream, IdentifierReadsUpToItsZeroByte) {
  // A shorter block without the zero byte still reads as the identifier.
  Bytes s22(kHeader.begin(), kHeader.end() - 1);
  // The length has to shrink with the block, or the first byte of the item size would be read as
  // part of the identifier.
  s22[0] = 22;
  TKitDynLIFOBuffer b;
  KitMemoryStream s(Cat(s22, {1, 0, 0, 0, 6}));
  b.LoadFromStream(s);
  EXPECT_EQ(Contents(b), (std::vector<Bytes>{{6}}));
}

TEST(KitDynLIFOBuffer, LimitsAndCircleMode) {
  int destroyed = 0;
  TKitDynLIFOBuffer b;
  b.OnDestroyItem = [&](TKitBuffer&, Bytes&) { ++destroyed; };
  b.SetMaxEntries(2);
  b.Put({1});
  b.Put({2});
  EXPECT_TRUE(b.isFull());
  b.Put({3});  // the oldest goes
  EXPECT_EQ(Contents(b), (std::vector<Bytes>{{2}, {3}}));
  EXPECT_EQ(destroyed, 1);

  // Circle mode decides what a full stack does: when on, the oldest item makes room; when off, the
  // new item is dropped.
  b.SetCircleMode(false);
  b.Put({4});  // nothing stored
  EXPECT_EQ(Contents(b), (std::vector<Bytes>{{2}, {3}}));

  b.SetCircleMode(true);
  b.SetMaxEntries(1);
  b.Put({5});  // a single-entry stack is cleared first
  EXPECT_EQ(Contents(b), (std::vector<Bytes>{{5}}));
  EXPECT_EQ(b.Count(), 1);

  // A limit of 0 does not remove what is already held: {5} stays and the new item is turned away.
  b.SetMaxEntries(0);
  b.Put({6});  // a store limited to nothing keeps nothing
  EXPECT_EQ(b.Count(), 1);

  EXPECT_EQ(b.Get(), (Bytes{5}));
  // Get on an empty stack gives an optional without value and does not raise.
  EXPECT_FALSE(b.Get().has_value());
  EXPECT_TRUE(b.isEmpty());
  b.SetMaxEntries(-1);
  b.Put({7});
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_TRUE(b.isEmpty());
}
