/*
 * Checks live MIDI input: the port that echoes it, the channel override, the recording of takes
 * and their names, and the stored form of an instrument's bank change. The fixture's recording
 * output stands in for the devices and logs opens and messages, so the tests judge the echo by
 * what reaches a device. Recording runs between two SetRecording calls: the buffer exists only in
 * between and then becomes a take.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/MidiInput.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"

using namespace midi;
using Bytes = std::vector<std::uint8_t>;

namespace {

class MidiInputTest : public ::testing::Test {
 protected:
  // The engine's state is global and outlives a test, so it is reset on both sides: nothing leaks
  // in from earlier tests or out to later ones.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Buffer_Eventi_MIDI().Reset();
  }

  // Records a take and names it `name`.
  static void AddTake(TMidiInput& input, const std::string& name) {
    // The name has to be set between the two calls, because RecordBuffer is null once recording
    // stops.
    input.SetRecording(true, nullptr);
    input.RecordBuffer()->SetTrackName(name);
    input.SetRecording(false, nullptr);
  }

  // As a member it outlives a TMidiInput local to a test body, so ports closed by that object's
  // destructor are still counted.
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
};

// A meta record's type and data.
Bytes Meta(const TMidiTrackStream& track, int index) {
  const TMidiEventData* e = track.GetEvent(index);
  // A missing or non-meta record gives an empty result, so a wrong index fails the comparison
  // instead of crashing.
  if (!e || e->data.status != 0xFF) return {};
  const auto b = track.SysexBytes(*e);
  return Bytes(b.begin(), b.end());
}

}  // namespace

TEST_F(MidiInputTest, StartsWithoutEchoPortOverrideTakesOrOpenPorts) {
  TMidiInput input;
  // -2 stands for no echo port and -1 for no override, since 0 is a real device and a real
  // channel.
  EXPECT_EQ(input.EchoPort(), -2);
  EXPECT_EQ(input.ChannelOverride(), -1);
  EXPECT_EQ(input.TakeCount(), 0);
  EXPECT_FALSE(input.Recording());
  EXPECT_EQ(input.Take(0), nullptr);
  for (int i : {-1, 0, 7, 8}) {
    EXPECT_FALSE(input.PortOpen(i));
    input.ClosePort(i);  // nothing open: nothing happens
  }
  EXPECT_EQ(rec.opens(0) + rec.opens(1), 0);
}

TEST_F(MidiInputTest, EchoPortOpensAndLetsGoOfDevices) {
  TMidiInput input;
  input.SetEchoPort(1);
  EXPECT_EQ(input.EchoPort(), 1);
  EXPECT_EQ(rec.openNow(1), 1);

  input.SetEchoPort(1);  // the same device: the port stays
  // opens counts every opening so far, openNow those not yet closed. Closing and reopening the
  // same device would give 2 here.
  EXPECT_EQ(rec.opens(1), 1);

  input.SetEchoPort(0);
  EXPECT_EQ(input.EchoPort(), 0);
  EXPECT_EQ(rec.openNow(1), 0);
  EXPECT_EQ(rec.openNow(0), 1);

  input.SetEchoPort(TMidiInput::kNoEchoPort);
  EXPECT_EQ(input.EchoPort(), -2);
  EXPECT_EQ(input.EchoOutputPort(), nullptr);
  EXPECT_EQ(rec.openNow(0), 0);
}

TEST_F(MidiInputTest, EchoPortOnARefusedDeviceLeavesNone) {
  TMidiInput input;
  input.SetEchoPort(0);
  rec.RefuseOpen(1);
  EXPECT_THROW(input.SetEchoPort(1), EMidiOutputPort);
  // The old device is let go even though the new one refuses, so the input ends with no port
  // rather than falling back to device 0.
  EXPECT_EQ(input.EchoPort(), -2);
  EXPECT_EQ(rec.openNow(0), 0);
}

TEST_F(MidiInputTest, ChangingTheChannelOverrideSwitchesOffTheEchoedNotes) {
  TMidiInput input;
  input.SetEchoPort(0);
  input.EchoOutputPort()->NoteOn(2, 60, 100);
  // Cleared so that only what the override change sends is compared.
  rec.clear();

  input.SetChannelOverride(5);
  EXPECT_EQ(input.ChannelOverride(), 5);
  // The note-off goes to channel 2, where the note was started, not to the new channel 5;
  // otherwise the note would hang.
  EXPECT_EQ(rec.messages(), (std::vector<Bytes>{{0x82, 60, 0}}));
  EXPECT_EQ(input.EchoOutputPort()->NoteCount(2, 60), 0);

  input.EchoOutputPort()->NoteOn(2, 61, 100);
  rec.clear();
  input.SetChannelOverride(5);   // no change
  input.SetChannelOverride(16);  // not a channel
  input.SetChannelOverride(-2);
  EXPECT_EQ(input.ChannelOverride(), 5);
  // Neither a repeated value nor one outside 0 to 15 touches the sounding note 61.
  EXPECT_TRUE(rec.messages().empty());

  input.SetChannelOverride(TMidiInput::kNoOverride);
  // Removing the override is a change too, so note 61 is switched off now.
  EXPECT_EQ(rec.messages(), (std::vector<Bytes>{{0x82, 61, 0}}));
}

TEST_F(MidiInputTest, ChannelOverrideWithoutEchoPortIsKept) {
  TMidiInput input;
  input.SetChannelOverride(0);
  EXPECT_EQ(input.ChannelOverride(), 0);
}

TEST_F(MidiInputTest, RecordingStartsANamedTakeAndStoppingKeepsIt) {
  TMidiData song;
  song.New();
  TMidiInput input;
  input.SetEchoPort(1);

  input.SetRecording(true, &song);
  ASSERT_TRUE(input.Recording());
  ASSERT_NE(input.RecordBuffer(), nullptr);
  ASSERT_NE(input.SyncPosition(), nullptr);
  EXPECT_EQ(input.SyncPosition()->MidiData(), &song);
  EXPECT_EQ(input.RecordEventNo(), 0);

  const TMidiTrackStream& take = *input.RecordBuffer();
  // A new take already holds a port meta event, its name and an end of track, all at tick 0.
  ASSERT_EQ(take.EventCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(take.GetEvent(i)->pos, 0);
  EXPECT_EQ(Meta(take, 0), (Bytes{0x21, 0x00}));
  EXPECT_EQ(Meta(take, 1), (Bytes{0x03, 'T', 'a', 'k', 'e', ' ', '1'}));
  EXPECT_EQ(Meta(take, 2), (Bytes{0x2F}));
  EXPECT_EQ(take.TrackName(), "Take 1");

  input.SetRecording(true, &song);  // already recording: the take goes on
  EXPECT_EQ(input.RecordBuffer(), &take);

  input.SetRecording(false, &song);
  EXPECT_FALSE(input.Recording());
  EXPECT_EQ(input.SyncPosition(), nullptr);
  EXPECT_EQ(input.RecordBuffer(), nullptr);
  ASSERT_EQ(input.TakeCount(), 1);
  // The take is the very buffer that was recorded into, not a copy, so the reference taken earlier
  // stays valid.
  EXPECT_EQ(input.Take(0), &take);
  // Each take remembers the echo port in use when it was made; switching the port off afterwards
  // affects only the next take.
  EXPECT_EQ(input.TakeEchoPort(0), 1);

  input.SetEchoPort(TMidiInput::kNoEchoPort);
  input.SetRecording(true, nullptr);
  EXPECT_EQ(input.RecordBuffer()->TrackName(), "Take 2");
  input.SetRecording(false, nullptr);
  EXPECT_EQ(input.TakeCount(), 2);
  EXPECT_EQ(input.TakeEchoPort(1), -2);
  // An index past the last take also gives -2, so the result alone does not tell it from a take
  // without a port.
  EXPECT_EQ(input.TakeEchoPort(2), -2);
}

TEST_F(MidiInputTest, StoppingWhenNotRecordingAddsNoTake) {
  TMidiInput input;
  input.SetRecording(false, nullptr);
  EXPECT_EQ(input.TakeCount(), 0);
}

TEST_F(MidiInputTest, DestroyingWhileRecordingFreesEverything) {
  // Held by pointer so that the destructor runs before the port count is checked.
  auto input = std::make_unique<TMidiInput>();
  input->SetEchoPort(0);
  input->SetRecording(true, nullptr);
  input.reset();
  EXPECT_EQ(rec.openNow(0), 0);
}

TEST_F(MidiInputTest, TakeNameFollowsTheHighestNumberedTake) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  // The result is the highest number found plus one: takes 3 and 1 give 4, not the free 2. The
  // match is case-sensitive, so "take 9" does not count. 2147483647 is passed over because adding
  // one would overflow an int.
  const Case cases[] = {
      {{}, "Take 1"},
      {{"Take 1"}, "Take 2"},
      {{"Take 3", "Take 1"}, "Take 4"},
      {{"Drums", "take 9", "Take", "Take "}, "Take 1"},
      // Not "Take n": a sign, trailing text, a number that does not fit.
      {{"Take 2", "Take -5", "Take +7", "Take 10b", "Take 99999999999", "Take 2147483647"}, "Take 3"},
      {{"Take 007"}, "Take 8"},
  };
  for (const Case& c : cases) {
    TMidiInput input;
    for (const std::string& n : c.names) AddTake(input, n);
    EXPECT_EQ(input.CalcTakeName(), c.expected) << ::testing::PrintToString(c.names);
  }
}

TEST(Instrument, BankChangeRecIsStoredAsNineBytes) {
  TInstrument instrument;
  instrument.SetInstrumentName("Module");
  EXPECT_EQ(instrument.InstrumentName(), "Module");
  EXPECT_EQ(instrument.WriteBankChangeRec(), (std::array<std::uint8_t, 9>{}));

  TBankChangeRec control;
  control.bcType = bcControl;
  control.SetControl(32);
  instrument.SetBankChangeRec(control);
  // The first byte is the type, the second the control number; unused bytes stay 0.
  EXPECT_EQ(instrument.WriteBankChangeRec(), (std::array<std::uint8_t, 9>{1, 32, 0, 0, 0, 0, 0, 0, 0}));

  const std::array<std::uint8_t, 9> programs{2, 0, 10, 20, 30, 40, 50, 60, 70};
  TInstrument other;
  other.ReadBankChangeRec(programs);
  EXPECT_EQ(other.BankChangeRec().bcType, bcProgramChange);
  // The eight offsets follow the type byte directly, so offset 7 is the last of the nine bytes.
  EXPECT_EQ(other.BankChangeRec().programOffsets()[7], 70);
  EXPECT_EQ(other.WriteBankChangeRec(), programs);
}

TEST(Instrument, MalformedBankChangeRecIsRefusedAndChangesNothing) {
  TInstrument instrument;
  const std::array<std::uint8_t, 9> stored{1, 7, 0, 0, 0, 0, 0, 0, 0};
  // A valid record is loaded first, so that after each refusal the old contents can be seen to
  // remain.
  instrument.ReadBankChangeRec(stored);
  const std::vector<Bytes> bad = {
      {},
      {1, 7, 0, 0, 0, 0, 0, 0},        // 8 bytes
      {1, 7, 0, 0, 0, 0, 0, 0, 0, 0},  // 10 bytes
      {3, 7, 0, 0, 0, 0, 0, 0, 0},     // no such type
      {0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Bytes& b : bad) {
    EXPECT_THROW(instrument.ReadBankChangeRec(b), EBankChangeRec);
    EXPECT_EQ(instrument.WriteBankChangeRec(), stored);
  }
}
