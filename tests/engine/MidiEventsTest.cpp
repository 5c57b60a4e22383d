/*
 * Tests the MIDI event classes and the container that keeps them sorted by time. The order tests
 * build a container with append_event, insert_event and remove_events, flatten it to tick and
 * value pairs, and compare that with a fixed list or with a plain vector kept by the same rules.
 * At one tick an append goes behind the events already there and an insert goes in front of them.
 * The rest checks the bytes an event writes, the text it gives an event list, and the container's
 * channel, tempo and time signature values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/MidiEvents.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Events told apart by their first data byte.
std::unique_ptr<TMIDI_Event> Ev(Tick t, std::uint8_t id) {
  return std::make_unique<TNote_On>(t, 1, 0x90, id, 1);
}

std::vector<std::pair<Tick, int>> Order(const TMIDI_Container& c) {
  std::vector<std::pair<Tick, int>> out;
  for (const auto& e : c) out.emplace_back(e->get_time(), e->get_value());
  return out;
}

Bytes Written(const TMIDI_Event& e) {
  Bytes out;
  // Both the returned count and the bytes really added must equal size(), so a caller can rely on
  // size() before writing.
  EXPECT_EQ(e.write_event(out), e.size());
  EXPECT_EQ(out.size(), e.size());
  return out;
}

TEST(ContainerOrder, AppendKeepsArrivalOrderAmongEqualTimes) {
  TMIDI_Container c;
  c.append_event(Ev(0, 1));
  c.append_event(Ev(5, 2));
  c.append_event(Ev(5, 3));
  // Tick 3 arrives last but has to move back past both events of tick 5.
  c.append_event(Ev(3, 4));
  EXPECT_EQ(Order(c), (std::vector<std::pair<Tick, int>>{{0, 1}, {3, 4}, {5, 2}, {5, 3}}));
}

TEST(ContainerOrder, InsertReversesAndAppendKeepsOrderAtOneTick) {
  TMIDI_Container ins, app;
  for (std::uint8_t id = 1; id <= 3; ++id) {
    ins.insert_event(Ev(7, id));
    app.append_event(Ev(7, id));
  }
  EXPECT_EQ(Order(ins), (std::vector<std::pair<Tick, int>>{{7, 3}, {7, 2}, {7, 1}}));
  EXPECT_EQ(Order(app), (std::vector<std::pair<Tick, int>>{{7, 1}, {7, 2}, {7, 3}}));
}

// Removing events, near the start (the list lets its first records go) or
// further on, against erasing them from a plain list; indices out of order or
// past the end are none. The container then takes appends and inserts, one
// by one and in a group, as any other.
TEST(ContainerOrder, RemovingEventsMatchesErasingThem) {
  std::mt19937 random(21);
  using Row = std::tuple<Tick, int, int>;
  const auto rows = [](const TMIDI_Container& c) {
    std::vector<Row> out;
    for (const auto& e : c) out.emplace_back(e->get_time(), e->get_channel(), e->get_value());
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    const auto size = static_cast<int>(random() % 60);
    TMIDI_Container c;
    std::vector<Row> expected;
    for (int i = 0; i < size; ++i) {
      // Three events share each tick, as i / 3 gives 0, 0, 0, 1, 1, 1, while the value i stays
      // unique (at most 59), so a wrong removal inside a tick shows.
      const TNote_On e(i / 3, static_cast<TMIDI_Range>(1 + random() % 4), 0x90, static_cast<std::uint8_t>(i),
                       1);
      c.append_event(e);
      expected.emplace_back(e.get_time(), e.get_channel(), e.get_value());
    }
    // Drops within the first `reach` events: a few at the start, or anywhere.
    const int reach = size == 0 ? 1 : (round % 2 == 0 ? 1 + size / 4 : size);
    std::vector<std::size_t> drop;
    for (int i = 0; i < reach; ++i)
      if (random() % 3 == 0) drop.push_back(static_cast<std::size_t>(i));
    if (round % 5 == 0) drop.push_back(static_cast<std::size_t>(size + 3));  // past the end
    if (round % 7 == 0 && !drop.empty()) drop.push_back(drop.front());       // out of order
    std::vector<bool> leaves(static_cast<std::size_t>(size), false);
    // The rule for a valid index: it lies inside the list and is greater than the index just
    // before it. With drops 2, 5, 2 the last 2 is skipped because it is not above 5, and event 2
    // leaves once, through the first.
    for (std::size_t k = 0; k < drop.size(); ++k)
      if (drop[k] < leaves.size() && (k == 0 || drop[k] > drop[k - 1])) leaves[drop[k]] = true;
    std::vector<Row> kept;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!leaves[i]) kept.push_back(expected[i]);
    c.remove_events(drop);
    ASSERT_EQ(rows(c), kept) << "round " << round;
    // The count per channel is kept apart from the list order, so it is compared for all 16
    // channels after each removal.
    for (int channel = 1; channel <= 16; ++channel) {
      const auto n =
          std::count_if(kept.begin(), kept.end(), [&](const Row& r) { return std::get<1>(r) == channel; });
      ASSERT_EQ(c.events_on(channel), static_cast<std::size_t>(n)) << "round " << round;
    }
    ASSERT_EQ(c.get_size(), kept.size());
    if (!kept.empty()) {
      ASSERT_EQ(c.get_event(0)->get_value(), std::get<2>(kept.front()));
    }

    // Life goes on after it.
    c.insert_event(TNote_On(0, 5, 0x90, 100, 1));
    c.append_event(TNote_On(1, 5, 0x90, 101, 1));
    c.append_event(TNote_On(100, 5, 0x90, 102, 1));
    kept.insert(kept.begin(), Row{0, 5, 100});
    // The place behind the last event of tick 1, or where tick 1 would stand if all its events
    // were removed.
    const auto at = std::upper_bound(kept.begin(), kept.end(), Tick{1},
                                     [](Tick t, const Row& r) { return t < std::get<0>(r); });
    kept.insert(at, Row{1, 5, 101});
    // Ticks from the loop end at 59 / 3 = 19, so an event at tick 100 is last.
    kept.emplace_back(100, 5, 102);
    std::vector<TMIDI_Container::EventPtr> group;
    group.push_back(std::make_unique<TNote_On>(100, 6, 0x90, 103, 1));
    c.insert_events(100, group);
    // The group goes in front of the one event already at tick 100, so one place before the end.
    kept.insert(kept.end() - 1, Row{100, 6, 103});
    ASSERT_EQ(rows(c), kept) << "round " << round;
  }
}

TEST(ContainerOrder, AppendBehindTheLastInsertionPoint) {
  TMIDI_Container c;
  c.append_event(Ev(1, 1));
  c.append_event(Ev(3, 2));
  c.append_event(Ev(2, 3));
  EXPECT_EQ(Order(c), (std::vector<std::pair<Tick, int>>{{1, 1}, {2, 3}, {3, 2}}));
}

// An append right after an insert at the same tick still goes after every
// event of that tick: a note-off/note-on pair read as A, B around an inserted
// S stays A before B.
TEST(ContainerOrder, AppendAfterInsertIsATrueUpperBound) {
  TMIDI_Container c;
  c.append_event(Ev(0, 9));
  c.append_event(Ev(10, 1));
  c.insert_event(Ev(10, 2));
  c.append_event(Ev(10, 3));
  c.insert_event(Ev(10, 4));
  c.append_event(Ev(20, 5));
  c.insert_event(Ev(10, 6));
  c.append_event(Ev(10, 7));
  // At tick 10 the inserts 2, 4 and 6 each go to the front, giving 6, 4, 2, and the appends 3 and
  // 7 each go to the back behind 1.
  EXPECT_EQ(Order(c), (std::vector<std::pair<Tick, int>>{
                          {0, 9}, {10, 6}, {10, 4}, {10, 2}, {10, 1}, {10, 3}, {10, 7}, {20, 5}}));

  // A group inserted at once keeps its own order, before the tick's events.
  std::vector<TMIDI_Container::EventPtr> group;
  group.push_back(Ev(20, 11));
  group.push_back(Ev(20, 12));
  c.insert_events(20, std::move(group));
  c.append_event(Ev(20, 13));
  const auto order = Order(c);
  // Of tick 20, the group 11, 12 stands before the older 5, and the later append 13 behind it.
  EXPECT_EQ((std::vector<std::pair<Tick, int>>(order.end() - 4, order.end())),
            (std::vector<std::pair<Tick, int>>{{20, 11}, {20, 12}, {20, 5}, {20, 13}}));
}

// Random appends and inserts against a plain linear reference of the two
// rules, so that the search from the last insertion point never misplaces.
TEST(ContainerOrder, RandomOperationsMatchTheBoundsRule) {
  // A fixed seed makes a failure repeat.
  std::mt19937 rng(12345);
  TMIDI_Container c;
  std::vector<std::pair<Tick, int>> ref;
  for (int i = 0; i < 3000; ++i) {
    // Only 41 ticks for 3000 events, so nearly all operations meet events of the same time, where
    // the two rules differ.
    const Tick t = std::uniform_int_distribution<int>(0, 40)(rng);
    const bool append = rng() % 2;
    const auto id = static_cast<std::uint8_t>(i % 128);
    std::size_t at = 0;
    // An append passes the events at or before t; an insert stops at the first event that is not
    // before t.
    if (append)
      while (at < ref.size() && ref[at].first <= t) ++at;
    else
      while (at < ref.size() && ref[at].first < t) ++at;
    ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(at), {t, id});
    if (append)
      c.append_event(Ev(t, id));
    else
      c.insert_event(Ev(t, id));
  }
  EXPECT_EQ(Order(c), ref);
}

TEST(EventBytes, ChannelMessages) {
  // Channels count from 1 here and from 0 in the status byte: channel 3 on 0xC0 gives C2, and
  // channel 16 on 0x90 gives 9F.
  EXPECT_EQ(Written(TPatch(0, 3, 0xC0, 5)), (Bytes{0xC2, 0x05}));
  EXPECT_EQ(Written(TNote_On(0, 16, 0x90, 60, 100)), (Bytes{0x9F, 60, 100}));
  EXPECT_EQ(Written(TNote_On(0, 1, 0xE0, 0, 64)), (Bytes{0xE0, 0, 64}));
  const TPatch pressure(0, 2, 0xD0, 33);
  EXPECT_EQ(pressure.get_duration(), -1);
  EXPECT_EQ(pressure.get_speed(), 0);
}

TEST(EventBytes, SysExAndMetaOfAnyLengthAreWrittenWhole) {
  const std::string sys20(19, '\x11');
  const TSys_Event sys(0, sys20 + "\xF7");
  // The length byte counts the closing F7 but not the leading F0: 19 + 1 = 20, and with F0 and the
  // length byte itself the event takes 22 bytes.
  Bytes expect{0xF0, 20};
  expect.insert(expect.end(), 19, 0x11);
  expect.push_back(0xF7);
  EXPECT_EQ(sys.size(), 22u);
  EXPECT_EQ(Written(sys), expect);
  EXPECT_EQ(sys.get_channel(), 1);

  // 300 bytes: length 82 2C, nothing cut.
  const std::string long300(300, 'a');
  const TMeta_Text_Event text(0, 1, 0x05, long300);
  const Bytes w = Written(text);
  ASSERT_EQ(w.size(), 2u + 2u + 300u);
  EXPECT_EQ((Bytes(w.begin(), w.begin() + 4)), (Bytes{0xFF, 0x05, 0x82, 0x2C}));
  EXPECT_EQ(std::string(w.begin() + 4, w.end()), long300);
  EXPECT_EQ(text.get_text_text(), long300);
  EXPECT_EQ(text.get_data_byte2(), 300u);

  const TSys_Event bigSys(0, std::string(20000, '\x01') + "\xF7");
  // 20001 is above 16383, the most two length bytes can hold, so the length takes three.
  EXPECT_EQ(bigSys.size(), 1u + 3u + 20001u);
  EXPECT_EQ(Written(bigSys).size(), bigSys.size());

  // An empty text still writes its zero length, while a plain TMeta_Event writes no bytes at all.
  EXPECT_EQ(Written(TMeta_Text_Event(0, 1, 0x03, "")), (Bytes{0xFF, 0x03, 0x00}));
  EXPECT_EQ(Written(TMeta_Event(0, 0x03, 1)), Bytes{});
}

TEST(EventBytes, VariableLengthQuantities) {
  // Seven bits go in a byte, the highest first, and every byte but the last has its top bit set:
  // 300 = 2 * 128 + 44 gives 82 2C. The values sit on both sides of the points where a byte is
  // added, up to the largest four-byte value.
  const std::vector<std::pair<std::uint32_t, Bytes>> cases = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {300, {0x82, 0x2C}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& [value, bytes] : cases) {
    Bytes out;
    WriteVarLen(out, value);
    EXPECT_EQ(out, bytes) << value;
    EXPECT_EQ(VarLenSize(value), bytes.size()) << value;
  }
}

TEST(EventList, ColumnsOfTheEventList) {
  const TNote_On cc(960, 3, 0xB0, 7, 100);
  EXPECT_EQ(cc.get_text_time(), "960");
  EXPECT_EQ(cc.get_text_channel(), "3");
  EXPECT_EQ(cc.get_text_event(), "178");  // B2
  EXPECT_EQ(cc.get_text_data_byte1(), "7");
  EXPECT_EQ(cc.get_text_data_byte2(), "100");
  EXPECT_EQ(cc.get_text_text(), "");

  // The event column shows 255 for a System Exclusive message; its F0 status moves to the first
  // data column as 240, and the second holds the data length, 3 with the F7.
  const TSys_Event sys(0, std::string("\x26\x7B\xF7", 3));
  EXPECT_EQ(sys.get_text_event(), "255");
  EXPECT_EQ(sys.get_text_data_byte1(), "240");
  EXPECT_EQ(sys.get_text_data_byte2(), "3");
}

TEST(Container, ChannelsTempoMeasureAndClear) {
  TMIDI_Container c;
  std::uint8_t beats = 0, denom = 0;
  c.get_measure(beats, denom);
  EXPECT_EQ(beats, 4);
  EXPECT_EQ(denom, 2);
  // A new container has a tempo but a beats-per-minute value of 0 until a tempo is set.
  EXPECT_EQ(c.get_bpm(), 0);
  EXPECT_EQ(c.get_tempo(), 500000u);

  c.append_event(std::make_unique<TNote_On>(0, 1, 0x90, 60, 1));
  c.append_event(std::make_unique<TPatch>(0, 10, 0xC0, 1));
  c.insert_event(std::make_unique<TSys_Event>(0, "\xF7"));
  // Channels 1 and 10 hold events; the System Exclusive message reports channel 1, so it adds no
  // third.
  EXPECT_EQ(c.n_tracks(), 2);
  EXPECT_TRUE(c.event_ful(10));
  EXPECT_FALSE(c.event_ful(2));
  EXPECT_FALSE(c.event_ful(0));
  EXPECT_FALSE(c.event_ful(17));
  EXPECT_EQ(c.get_size(), 3u);
  ASSERT_NE(c.get_event(2), nullptr);
  EXPECT_EQ(c.get_event(3), nullptr);

  c.set_tempo(416667);  // not a whole number of beats per minute
  EXPECT_EQ(c.get_tempo(), 416667u);
  // 60000000 / 416667 is 143.9998, and the fraction is cut off, not rounded.
  EXPECT_EQ(c.get_bpm(), 143);
  // A tempo of 0 would mean a division by zero, so it is ignored and the old value stays.
  c.set_tempo(0);
  EXPECT_EQ(c.get_tempo(), 416667u);
  c.set_tempo(1);  // would overflow a 16-bit beats-per-minute value
  EXPECT_EQ(c.get_bpm(), 60000000);

  c.clear();
  EXPECT_EQ(c.get_size(), 0u);
  EXPECT_EQ(c.n_tracks(), 0);
}

}  // namespace
}  // namespace engine
