/*
 * Tests a ring of live MIDI events that two threads may write while a third reads, and beside it a
 * ring of System Exclusive strings kept for display. Index wrap, the loss of old entries when the
 * ring is full, and order under threads are checked in turn. Stamp packs a writer, a sequence
 * number and a check byte into one entry, and Seq and Intact read them back, so a test can tell
 * which entry was lost, swapped or mixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/LiveRing.h"

using engine::LiveEventRing;
using engine::TEventData;

namespace {

// An entry that carries who wrote it, its sequence number and a check byte,
// so that a torn entry shows.
TEventData Stamp(std::uint8_t writer, std::uint32_t seq) {
  TEventData e;
  e.status = writer;
  e.set_sysex(seq);
  e.b5 = static_cast<std::uint8_t>(writer ^ seq ^ (seq >> 8) ^ (seq >> 16));
  return e;
}

std::uint32_t Seq(const TEventData& e) {
  return e.sysex() & 0xFFFFFF;
}

bool Intact(const TEventData& e) {
  const std::uint32_t seq = Seq(e);
  return e.b5 == static_cast<std::uint8_t>(e.status ^ seq ^ (seq >> 8) ^ (seq >> 16));
}

}  // namespace

TEST(LiveRing, IndexesRunFromOneTo1024AndWrapToOne) {
  LiveEventRing ring;
  EXPECT_EQ(ring.w_index(), 1);
  EXPECT_EQ(ring.r_index(), 1);
  TEventData out;
  for (int i = 1; i <= 1024; ++i) {
    EXPECT_EQ(ring.w_index(), i);
    ring.Push(TEventData::Make(0x90, static_cast<std::uint8_t>(i % 128), 100));
    EXPECT_EQ(ring.Entry(i).b2, i % 128);
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_EQ(out.b2, i % 128);
  }
  EXPECT_EQ(ring.w_index(), 1);
  EXPECT_EQ(ring.r_index(), 1);
  EXPECT_FALSE(ring.Pop(out));
  EXPECT_EQ(ring.Dropped(), 0u);

  engine::SysExDisplayRing sysex;
  std::string message = "\xF0\x41\xF7";
  sysex.Push(message);
  // Clearing the caller's string before the drain shows that the ring does not depend on it after
  // the push.
  message.clear();
  std::vector<std::string> shown;
  sysex.DrainTo(shown);
  EXPECT_EQ(shown, std::vector<std::string>{"\xF0\x41\xF7"});
}

TEST(LiveRing, AFullRingDropsTheOldestAndCountsIt) {
  LiveEventRing ring;
  for (std::uint32_t i = 1; i <= 1030; ++i) ring.Push(Stamp(1, i));
  // The 1024 positions hold 1023 waiting entries, so 1030 pushes drop 1030 - 1023 = 7, and number
  // 8 is the oldest left.
  EXPECT_EQ(ring.Pending(), 1023u);
  EXPECT_EQ(ring.Dropped(), 7u);
  std::vector<TEventData> got;
  EXPECT_EQ(ring.DrainTo(got), 1023u);
  EXPECT_EQ(Seq(got.front()), 8u);
  EXPECT_EQ(Seq(got.back()), 1030u);
  EXPECT_TRUE(ring.Empty());
  ring.Reset();
  EXPECT_EQ(ring.Dropped(), 0u);
  EXPECT_EQ(ring.w_index(), 1);
}

TEST(LiveRing, TwoWritersAndAReaderLoseAndTearNothing) {
  LiveEventRing ring;
  constexpr std::uint32_t kEach = 20000;
  std::atomic<int> writing{2};
  auto writer = [&](std::uint8_t id) {
    for (std::uint32_t i = 0; i < kEach; ++i) ring.Push(Stamp(id, i));
    --writing;
  };
  std::vector<TEventData> got;
  std::thread a(writer, 1), b(writer, 2);
  while (writing > 0) ring.DrainTo(got);
  a.join();
  b.join();
  // Entries pushed after the loop's last drain are still waiting, so the count is right only after
  // one more drain behind both joins.
  ring.DrainTo(got);

  EXPECT_EQ(got.size() + ring.Dropped(), 2 * kEach);
  // Indexed by writer, 1 or 2; starting at -1 lets sequence number 0 pass as greater.
  std::int64_t last[3] = {-1, -1, -1};
  for (const auto& e : got) {
    ASSERT_TRUE(e.status == 1 || e.status == 2);
    ASSERT_TRUE(Intact(e));
    const std::int64_t seq = Seq(e);
    EXPECT_GT(seq, last[e.status]);  // each writer's entries in order
    last[e.status] = seq;
  }
}
