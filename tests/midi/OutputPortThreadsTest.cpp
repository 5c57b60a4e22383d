// The player's timer thread and the user-interface thread send through ports
// of one device at once while the user-interface thread changes part settings
// and drains the ring of live events. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/engine/ProgramStart.h"

using namespace midi;

TEST(OutputPortThreads, TrackPortsAndLiveEditsShareADeviceSafely) {
  engine::ResetGlobalVar();
  engine::Inizializza_Valori_Parti(0);
  engine::Buffer_Eventi_MIDI().Reset();
  platform::RecordingMidiOut rec;

  constexpr int kRounds = 3000;
  TMidiOutputPort track1, track2, live;
  track1.SetActive(true);
  track2.SetActive(true);
  live.SetActive(true);
  rec.clear();

  std::atomic<bool> playing{true};
  std::thread timer([&] {
    for (int i = 0; i < kRounds; ++i) {
      const auto note = static_cast<std::uint8_t>(i % 64);
      track1.OutEvent(TEventData::Make(0x90, note, static_cast<std::uint8_t>(note + 1)));
      track1.OutEvent(TEventData::Make(0xB0, 20, static_cast<std::uint8_t>(i % 128)));
      track1.OutEvent(TEventData::Make(0x80, note, 0));
      track2.OutEvent(TEventData::Make(0x92, note, 100));  // part 3: its key shift changes meanwhile
      track2.OutEvent(TEventData::Make(0x82, note, 0));
    }
    playing = false;
  });

  std::vector<TEventData> drained;
  int liveSent = 0;
  for (int i = 0; playing || i < kRounds; ++i) {
    engine::Parte[3].KeyShift_value = static_cast<std::int8_t>(i % 3);
    engine::Parte[6].MuteBtn_status = (i % 2) == 0;
    live.OutEvent(TEventData::Make(0xB5, 10, static_cast<std::uint8_t>(i % 128)));
    live.OutEvent(TEventData::Make(0xC5, static_cast<std::uint8_t>(i % 128)));
    liveSent += 2;
    if (i % 4 == 0) engine::Buffer_Eventi_MIDI().DrainTo(drained);
  }
  timer.join();
  engine::Buffer_Eventi_MIDI().DrainTo(drained);

  // Nothing lost on the wire, nothing torn, each sender's order kept.
  const auto sent = rec.messages();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(5 * kRounds + liveSent));
  int track1Index = 0;
  for (const auto& m : sent) {
    ASSERT_GE(m.size(), 2u);
    if ((m[0] & 0x0F) != 0) continue;
    const int round = track1Index / 3;
    const auto note = static_cast<std::uint8_t>(round % 64);
    const std::vector<std::vector<std::uint8_t>> expected = {
        {0x90, note, static_cast<std::uint8_t>(note + 1)},
        {0xB0, 20, static_cast<std::uint8_t>(round % 128)},
        {0x80, note, 0}};
    ASSERT_EQ(m, expected[static_cast<std::size_t>(track1Index % 3)]) << "message " << track1Index;
    ++track1Index;
  }
  EXPECT_EQ(track1Index, 3 * kRounds);

  // Every note that went on went off again, whatever the shift did meanwhile.
  for (int note = 0; note < 128; ++note) {
    EXPECT_EQ(track1.NoteCount(0, note), 0);
    EXPECT_EQ(track2.NoteCount(2, note), 0) << note;
  }

  // The ring: every entry accounted for, none torn.
  EXPECT_EQ(drained.size() + engine::Buffer_Eventi_MIDI().Dropped(), sent.size());
  for (const auto& e : drained) {
    if (e.status == 0x90) {
      EXPECT_EQ(e.b3, e.b2 + 1);
    }
    if (e.status == 0xC5) {
      EXPECT_EQ(e.b3, 0);
    }
    EXPECT_TRUE(e.status == 0x90 || e.status == 0x80 || e.status == 0xB0 || e.status == 0x92 ||
                e.status == 0x82 || e.status == 0xB5 || e.status == 0xC5);
  }
  EXPECT_EQ(live.PhysicalPort()->Controller(0, 20), (kRounds - 1) % 128);
  engine::ResetGlobalVar();
}
