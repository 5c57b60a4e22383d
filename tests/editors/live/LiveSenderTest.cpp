// The live parameter sender on the recording backend: the bytes on the wire,
// the echo guard, recording while Rec is down, the meter, the basic set-up of
// a part, a port that cannot be opened, and the services each operation needs.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "engine/MidiFileIn.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"

using namespace midi;
using namespace editors;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct FakeTransport : ITransportState {
  bool rec = false;
  int position = 0;
  bool RecDown() const override { return rec; }
  int SongPosition() const override { return position; }
};

struct FakeRecorder : ITakeRecorder {
  std::vector<std::pair<int, engine::TEventData>> taken;
  void Add_Element(int Global_time, const engine::TEventData& Event) override {
    taken.emplace_back(Global_time, Event);
  }
};

struct FakeMeter : IOutputMeter {
  bool timerOn = false;
  int position = 0;
  int lit = 0;
  void EnableMeterTimer() override { timerOn = true; }
  void SetOutMeter(int p) override {
    position = p;
    ++lit;
  }
};

// The sender's services on the recording backend, each provided unless it is
// the one left out (by its service name).
struct SenderServices {
  explicit SenderServices(const std::string& missing = {}) {
    if (missing != LivePort::kServiceName) portProvided.emplace(live);
    if (missing != ITransportState::kServiceName) transportProvided.emplace(transport);
    if (missing != ITakeRecorder::kServiceName) recorderProvided.emplace(recorder);
    if (missing != IOutputMeter::kServiceName) meterProvided.emplace(meter);
  }

  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  TMidiOutputPort port;
  FakeTransport transport;
  FakeRecorder recorder;
  FakeMeter meter;
  LivePort live{port};
  std::optional<Provide<LivePort>> portProvided;
  std::optional<Provide<ITransportState>> transportProvided;
  std::optional<Provide<ITakeRecorder>> recorderProvided;
  std::optional<Provide<IOutputMeter>> meterProvided;
};

class LiveSenderTest : public ::testing::Test, protected SenderServices {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Buffer_Eventi_MIDI().Reset();
    // The player stands at bar 2, beat 1, tick 7 of a 4/4 song with 96 per quarter.
    engine::SetSongTickSource([] { return engine::Tick{kTick}; });
  }
  void TearDown() override { engine::SetSongTickSource({}); }

  static constexpr int kTick = (4 * 2 + 1) * 96 + 7;

  TLiveSender sender;
};

Bytes SysEx(std::size_t length) {
  // Zero and line-end bytes inside: the message is a byte string, not text.
  Bytes m(length, 0x0A);
  m.front() = 0xF0;
  m[1] = 0x26;
  m[2] = 0x0D;
  m[3] = 0x00;
  m.back() = 0xF7;
  return m;
}

}  // namespace

TEST_F(LiveSenderTest, EchoGuardSendsRecordsAndLightsNothing) {
  transport.rec = true;
  engine::Update_event_from_midifile = true;
  sender.OUT_DATA_MIDI(1, 7, 100);
  sender.OUT_DATA_MIDI_PC(1, 5);
  sender.OUT_DATA_MIDI_SYS(SysEx(8));
  sender.Invia_DatiMIDI_Parte(1);
  EXPECT_TRUE(rec.messages().empty());
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(rec.opens(0), 0);
  EXPECT_TRUE(recorder.taken.empty());
  EXPECT_TRUE(engine::SysExBuffer.empty());
  EXPECT_EQ(meter.lit, 0);
  EXPECT_FALSE(meter.timerOn);
}

TEST_F(LiveSenderTest, MessagesLeaveAsTheInstrumentExpectsThem) {
  engine::Parte[10].DrumPart = true;
  struct Case {
    int part;
    std::uint8_t controller, value;
    Bytes wire;
  };
  const Case cases[] = {
      {10, 10, 0, {0xB9, 10, 1}},  // a drum part's pan never goes out as 0
      {3, 10, 0, {0xB2, 10, 0}},
      {10, 10, 5, {0xB9, 10, 5}},
      {10, 7, 0, {0xB9, 7, 0}},
  };
  for (const Case& c : cases) {
    rec.clear();
    sender.OUT_DATA_MIDI(c.part, c.controller, c.value);
    EXPECT_EQ(rec.messages(), std::vector<Bytes>{c.wire}) << c.part << " " << int(c.controller);
  }
  EXPECT_EQ(rec.opens(0), 1);  // the first send opened the port

  rec.clear();
  sender.OUT_DATA_MIDI_PC(3, 5);
  EXPECT_EQ(rec.messages(), std::vector<Bytes>{(Bytes{0xC2, 5})});

  // Silenced channel messages; a System Exclusive message still goes, whole.
  rec.clear();
  engine::FPlay_first = true;
  sender.OUT_DATA_MIDI(1, 7, 64);
  sender.OUT_DATA_MIDI_SYS(SysEx(12));
  const auto sent = rec.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].isLong);
  EXPECT_EQ(sent[0].bytes, SysEx(12));
  engine::FPlay_first = false;

  // Every send lights the meter, from above or below.
  meter.position = 9;
  sender.OUT_DATA_MIDI(1, 7, 64);
  EXPECT_EQ(meter.position, TLiveSender::kMeterLit);
  meter.position = 2;
  sender.OUT_DATA_MIDI_PC(1, 1);
  EXPECT_EQ(meter.position, TLiveSender::kMeterLit);
  EXPECT_TRUE(meter.timerOn);
}

TEST_F(LiveSenderTest, RecordsWhatItSendsWhileRecIsDown) {
  sender.OUT_DATA_MIDI(2, 7, 90);
  sender.OUT_DATA_MIDI_SYS(SysEx(300));
  EXPECT_TRUE(recorder.taken.empty());
  EXPECT_TRUE(engine::SysExBuffer.empty());

  transport.rec = true;
  sender.OUT_DATA_MIDI(2, 7, 91);
  sender.OUT_DATA_MIDI_SYS(SysEx(300));
  ASSERT_EQ(recorder.taken.size(), 2u);
  EXPECT_EQ(recorder.taken[0].first, kTick);
  EXPECT_EQ(recorder.taken[0].second, engine::TEventData::Make(0xB1, 7, 91));
  EXPECT_EQ(recorder.taken[1].first, kTick);
  EXPECT_EQ(recorder.taken[1].second, engine::TEventData::Make(0xF0, 300 & 0xFF));  // 2C
  ASSERT_EQ(engine::SysExBuffer.size(), 1u);
  const Bytes stored(engine::SysExBuffer[0].begin(), engine::SysExBuffer[0].end());
  EXPECT_EQ(stored, SysEx(300));
}

TEST_F(LiveSenderTest, BasicSetUpComesFromTheHeldHeaderInTheFirstBar) {
  engine::Parte[10].DrumPart = true;
  engine::TParte held;
  held.Volume = 100;
  held.Pan = 0;
  held.Reverb = 40;
  held.Chorus = 3;
  held.Bank = 4;
  held.ProgCh = 25;
  engine::Header_Parte[10] = held;
  engine::Parte[10].Volume = 50;
  engine::Parte[10].Pan = 20;
  engine::Parte[10].Reverb = 30;
  engine::Parte[10].Chorus = 10;
  engine::Parte[10].Bank = 0;
  engine::Parte[10].ProgCh = 8;

  struct Case {
    int songPosition;
    std::vector<Bytes> wire;
  };
  const Case cases[] = {
      {0, {{0xB9, 7, 100}, {0xB9, 10, 1}, {0xB9, 91, 40}, {0xB9, 93, 3}, {0xB9, 0, 4}, {0xC9, 25}}},
      {3, {{0xB9, 7, 50}, {0xB9, 10, 20}, {0xB9, 91, 30}, {0xB9, 93, 10}, {0xB9, 0, 0}, {0xC9, 8}}},
  };
  for (const Case& c : cases) {
    rec.clear();
    transport.position = c.songPosition;
    sender.Invia_DatiMIDI_Parte(10);
    EXPECT_EQ(rec.messages(), c.wire) << "bar " << c.songPosition;
  }
  EXPECT_EQ(engine::Header_Parte[10].Pan, 0);  // the model keeps its value
}

TEST_F(LiveSenderTest, UnopenablePortIsReportedOnceAndTheCallerGoesOn) {
  rec.RefuseOpen(0);
  transport.rec = true;
  sender.Invia_DatiMIDI_Parte(1);  // six sends
  sender.OUT_DATA_MIDI_SYS(SysEx(8));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unable to open port"});
  EXPECT_TRUE(rec.messages().empty());
  EXPECT_TRUE(recorder.taken.empty());
  EXPECT_TRUE(engine::SysExBuffer.empty());
  EXPECT_EQ(meter.lit, 0);

  // The device comes back: the next send opens it and is delivered.
  rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
  sender.OUT_DATA_MIDI(1, 7, 64);
  EXPECT_EQ(rec.messages(), std::vector<Bytes>{(Bytes{0xB0, 7, 64})});

  // A later failure is a new run of failures: reported again, once.
  port.SetActive(false);
  rec.RefuseOpen(0);
  sender.OUT_DATA_MIDI(1, 7, 1);
  sender.OUT_DATA_MIDI(1, 7, 2);
  EXPECT_EQ(boxes.texts().size(), 2u);
}

// What each operation asks for: the port and the transport state always, the
// take recorder while Rec is down, the output meter never (it is lit when
// there is one). A service asked for that nobody provides stops the program
// with its name; one not asked for may be missing. The echo guard asks for
// nothing.
TEST(LiveSenderServicesDeathTest, AnOperationStopsOnlyForAServiceItNeeds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    std::function<void(TLiveSender&)> send;
  } operations[] = {
      {"control change", [](TLiveSender& s) { s.OUT_DATA_MIDI(2, 7, 90); }},
      {"program change", [](TLiveSender& s) { s.OUT_DATA_MIDI_PC(2, 5); }},
      {"system exclusive", [](TLiveSender& s) { s.OUT_DATA_MIDI_SYS(SysEx(8)); }},
      {"basic set-up", [](TLiveSender& s) { s.Invia_DatiMIDI_Parte(2); }},
  };
  const struct {
    const char* missing;
    bool recDown;
    bool stops;
  } cases[] = {
      {"live port", false, true},     {"live port", true, true},       {"transport state", false, true},
      {"take recorder", true, true},  {"take recorder", false, false}, {"output meter", true, false},
      {"output meter", false, false},
  };
  for (const auto& c : cases)
    for (const auto& op : operations) {
      SCOPED_TRACE(::testing::Message()
                   << c.missing << (c.recDown ? ", Rec down, " : ", Rec up, ") << op.name);
      engine::ResetGlobalVar();
      engine::Inizializza_Valori_Parti(0);
      SenderServices services(c.missing);
      services.transport.rec = c.recDown;
      TLiveSender sender;
      if (c.stops) {
        EXPECT_DEATH(op.send(sender), std::string("No ") + c.missing + " service is provided");
        continue;
      }
      op.send(sender);
      EXPECT_FALSE(services.rec.messages().empty());
      EXPECT_EQ(services.recorder.taken.empty(), !c.recDown || std::string(c.missing) == "take recorder");
      EXPECT_EQ(services.meter.lit > 0, std::string(c.missing) != "output meter");
      EXPECT_TRUE(services.boxes.texts().empty());
      engine::SysExBuffer.clear();
    }

  // Nothing provided at all: the echo guard still turns every operation away.
  SenderServices none(LivePort::kServiceName);
  none.transportProvided.reset();
  none.recorderProvided.reset();
  none.meterProvided.reset();
  engine::Update_event_from_midifile = true;
  TLiveSender sender;
  for (const auto& op : operations) op.send(sender);
  EXPECT_TRUE(none.rec.messages().empty());
  engine::Update_event_from_midifile = false;
}
