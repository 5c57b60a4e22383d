// Sending channel messages allocates nothing: the player sends from its timer
// thread, where an allocation could stall the music. This executable counts
// every allocation through a replaced global operator new.

#include <gtest/gtest.h>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/AllocationCounter.h"

using namespace midi;

TEST(OutEventAllocation, ABurstOfChannelMessagesAllocatesNothing) {
  engine::ResetGlobalVar();
  engine::Inizializza_Valori_Parti(0);
  engine::Parte[1].KeyShift_value = 5;
  engine::Parte[1].CompExp_index = 1;
  engine::Parte[2].MuteBtn_status = true;
  platform::RecordingMidiOut rec;
  rec.SetKeepMessages(false);
  TMidiOutputPort port;
  port.SetActive(true);
  auto burst = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      const auto note = static_cast<std::uint8_t>(i % 128);
      port.OutEvent(TEventData::Make(0x90, note, 100));
      port.OutEvent(TEventData::Make(0x91, note, 100));
      port.OutEvent(TEventData::Make(0xB0, 7, note));
      port.OutEvent(TEventData::Make(0xC0, note));
      port.OutEvent(TEventData::Make(0xE0, 0, note));
      port.OutEvent(TEventData::Make(0x80, note, 0));
      port.OutEvent(TEventData::Make(0x91, note, 0));
      port.OutEvent(TEventData::Make(0xB0, 64, 127));
      port.PatchChange(0, note, 3);
      if (i % 100 == 0) port.AllNotesOff();
    }
  };
  burst(1);  // first use of the ring and the device
  const std::size_t sentBefore = rec.count();
  std::size_t before = alloc_count::allocations.load();
  ::operator delete(::operator new(8));  // the counter counts
  ASSERT_EQ(alloc_count::allocations.load() - before, 1u);
  before = alloc_count::allocations.load();
  burst(2000);
  EXPECT_EQ(alloc_count::allocations.load() - before, 0u);
  EXPECT_GT(rec.count() - sentBefore, 2000u * 7);  // they were sent
  engine::ResetGlobalVar();
  engine::Buffer_Eventi_MIDI().Reset();
}
