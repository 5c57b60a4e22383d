// The one codec of the song's events: a channel message read from a track
// becomes a record, and a record the bytes of a track, the same way wherever
// the engine does either (the reader's two paths through a track, the event
// kinds, the file writer's one-word path). The expected bytes come from a
// table of the format, not from the codec. Includes the engine's own header
// of the record's layout.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/EventRecord.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "tests/engine/SongReading.h"

namespace engine {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::OpenMidifileBytes;

// The data bytes each kind of channel message carries on the wire, by the
// high nibble of its status.
std::size_t DataBytesOfKind(std::uint8_t status) {
  static constexpr std::array<std::size_t, 7> kDataBytes = {2, 2, 2, 2, 1, 1, 2};  // 8x .. Ex
  return kDataBytes[(status >> 4) - 8];
}

// The bytes a channel message is held and written again with: a note-off
// comes back as a note-on of velocity 0 on its channel.
Bytes HeldAs(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if ((status & 0xF0) == 0x80) return {static_cast<std::uint8_t>(0x90 | (status & 0x0F)), data1, 0};
  if (DataBytesOfKind(status) == 1) return {status, data1};
  return {status, data1, data2};
}

// The bytes PutEvent gives for `record`.
Bytes Put(const EventRecord& record, std::string_view bytes = {}) {
  Bytes out(EncodedSize(record, bytes.size()) + 5);
  out.resize(static_cast<std::size_t>(PutEvent(out.data(), record, bytes) - out.data()));
  return out;
}

constexpr std::array<std::array<std::uint8_t, 2>, 5> kDataPairs = {
    {{0, 0}, {60, 100}, {127, 127}, {1, 0}, {0, 64}}};

TEST(EventCodec, EveryChannelMessageBecomesTheRecordThatWritesItAsASongHoldsIt) {
  for (int s = 0x80; s <= 0xEF; ++s) {
    const auto status = static_cast<std::uint8_t>(s);
    for (const auto& [data1, data2] : kDataPairs) {
      const std::string what = Hex({status, data1, data2});
      const Bytes expected = HeldAs(status, data1, data2);
      const EventRecord r = ChannelRecord(960, status, data1, data2);
      EXPECT_EQ(r.time, 960) << what;
      EXPECT_EQ(r.channel(), (status & 0x0F) + 1) << what;
      EXPECT_FALSE(r.CarriesBytes()) << what;
      EXPECT_EQ(EncodedSize(r, 0), expected.size()) << what;
      EXPECT_EQ(Hex(Put(r)), Hex(expected)) << what;

      // The event kinds write what the record does.
      SmfEvent e;
      e.tick = 960;
      e.status = status;
      e.data1 = data1;
      e.data2 = DataBytesOfKind(status) == 1 ? 0 : data2;
      Bytes written;
      EXPECT_EQ(MakeEvent(e)->write_event(written), expected.size()) << what;
      EXPECT_EQ(Hex(written), Hex(expected)) << what;

      // The writer's one-word path for a three-byte message gives the same
      // bytes behind its delta; a two-byte message never takes it.
      const std::uint64_t low = r.LowWord();
      EXPECT_EQ(IsThreeByteRecord(low), expected.size() == 3) << what;
      if (IsThreeByteRecord(low)) {
        const std::uint32_t word = ThreeByteEventWord(0x45, low);
        const Bytes asWord{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                           static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        Bytes viaPut{0x45};
        viaPut.insert(viaPut.end(), expected.begin(), expected.end());
        EXPECT_EQ(Hex(asWord), Hex(viaPut)) << what;
      }
    }
  }
}

TEST(EventCodec, ChannelDataBytesAreTakenAsTheKindCarriesThem) {
  struct Case {
    Bytes message;  // status, then what stands after it
    bool sound;
    std::uint8_t data1, data2;
  };
  const std::vector<Case> cases = {
      {{0xC0, 0x05, 0x90}, true, 0x05, 0},     // the byte after a program change is not its
      {{0xD3, 0x7F, 0xFF}, true, 0x7F, 0},     // nor after channel pressure
      {{0xB0, 0x07, 0x64}, true, 0x07, 0x64},  //
      {{0x90, 0x3C, 0x80}, false, 0, 0},       // a status byte where the velocity belongs
      {{0xE5, 0x80, 0x10}, false, 0, 0},       // where the first data byte belongs
      {{0xC2, 0xF0, 0x00}, false, 0, 0},       //
      {{0x8F, 0x00, 0x00}, true, 0x00, 0x00},  //
  };
  for (const Case& c : cases) {
    std::uint8_t data1 = 0xAA, data2 = 0xAA;
    const bool sound = ReadChannelData(c.message[0], c.message.data() + 1, data1, data2);
    EXPECT_EQ(sound, c.sound) << Hex(c.message);
    if (sound && c.sound) {
      EXPECT_EQ(data1, c.data1) << Hex(c.message);
      EXPECT_EQ(data2, c.data2) << Hex(c.message);
    }
  }
}

TEST(EventCodec, BytesOfMetaAndSystemExclusiveRecordsAtEveryLengthOfTheirLength) {
  for (const std::size_t n : {0, 1, 127, 128, 300, 16383, 16384}) {
    const std::string data(n, '\x21');
    Bytes length;
    WriteVarLen(length, static_cast<std::uint32_t>(n));
    const auto expect = [&](Bytes head) {
      head.insert(head.end(), length.begin(), length.end());
      head.insert(head.end(), data.begin(), data.end());
      return head;
    };
    const EventRecord meta = EventRecord::Make(EventKind::Meta, 0, 1, 0x05, 0, 0, true);
    const EventRecord sys = EventRecord::Make(EventKind::Sys, 0, 1, 0xF0, 0, 0, true);
    const EventRecord escape = EventRecord::Make(EventKind::Sys, 0, 1, 0xF7, 0, 0, true);
    EXPECT_EQ(Put(meta, data), expect({0xFF, 0x05})) << n;
    EXPECT_EQ(Put(sys, data), expect({0xF0})) << n;
    EXPECT_EQ(Put(escape, data), expect({0xF7})) << n;
    EXPECT_EQ(EncodedSize(meta, n), expect({0xFF, 0x05}).size()) << n;
    EXPECT_EQ(EncodedSize(sys, n), expect({0xF0}).size()) << n;
  }
  // A meta event without data occupies nothing.
  const EventRecord bare = EventRecord::Make(EventKind::Meta, 0, 1, 0x03);
  EXPECT_EQ(EncodedSize(bare, 0), 0u);
  EXPECT_EQ(Put(bare), Bytes{});
}

// Every channel message read from a track, where the track reader takes it
// with all its bytes at hand and where it stands at the track's very end (the
// reader's careful path), with its status and on running status: the reader
// hands out the message as it stands, and a status byte in place of a data
// byte ends the track there.
TEST(EventCodec, TheTrackReaderTakesEveryChannelMessageAlikeOnBothItsRoads) {
  for (int s = 0x80; s <= 0xEF; ++s) {
    const auto status = static_cast<std::uint8_t>(s);
    const std::size_t n = DataBytesOfKind(status);
    const auto message = [&](std::uint8_t d1, std::uint8_t d2) {
      Bytes m{d1};
      if (n == 2) m.push_back(d2);
      return m;
    };
    // Delta 0, the message with its status, delta 0, the same on running
    // status, delta 0, a third one on running status: the track ends there,
    // without an end-of-track, so that the last is read at the end.
    for (const bool damaged : {false, true}) {
      Bytes track{0x00, status};
      const Bytes first = message(0x11, 0x22);
      track.insert(track.end(), first.begin(), first.end());
      track.push_back(0x00);
      const Bytes second = message(0x33, 0x44);
      track.insert(track.end(), second.begin(), second.end());
      track.push_back(0x00);
      const Bytes last = message(0x55, damaged ? 0x99 : 0x66);
      track.insert(track.end(), last.begin(), last.end());
      if (damaged && n == 1) track.back() = 0x99;  // the one data byte is a status byte

      ASSERT_TRUE(OpenMidifileBytes(testing::Smf({track}), false)) << Hex(track);
      std::vector<std::string> read;
      ForEachMidiEvent([&](const SmfEvent& e) { read.push_back(Hex({e.status, e.data1, e.data2})); });
      CloseMidifile();
      std::vector<std::string> expected = {
          Hex({status, 0x11, n == 2 ? std::uint8_t{0x22} : std::uint8_t{0}}),
          Hex({status, 0x33, n == 2 ? std::uint8_t{0x44} : std::uint8_t{0}})};
      if (!damaged) expected.push_back(Hex({status, 0x55, n == 2 ? std::uint8_t{0x66} : std::uint8_t{0}}));
      EXPECT_EQ(read, expected) << Hex(track);
    }
  }
}

}  // namespace
}  // namespace engine
