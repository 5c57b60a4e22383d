#include <gtest/gtest.h>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"

using namespace midi;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes AsBytes(const TEventData& e) {
  return {e.status, e.b2, e.b3};
}

class OutputPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetModel(); }
  void TearDown() override { ResetModel(); }
  static void ResetModel() {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Buffer_Eventi_MIDI().Reset();
  }

  // What the ring holds, as status and data bytes; drains it.
  static std::vector<Bytes> Ring() {
    std::vector<TEventData> entries;
    engine::Buffer_Eventi_MIDI().DrainTo(entries);
    std::vector<Bytes> out;
    for (const auto& e : entries) out.push_back(AsBytes(e));
    return out;
  }
  std::vector<Bytes> Sent() {
    auto m = rec.messages();
    rec.clear();
    return m;
  }

  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(OutputPortTest, ChannelMessagesPassThroughThePartHooks) {
  struct Case {
    const char* name;
    int part;
    std::int8_t shift;
    bool mute;
    std::uint8_t mode;  // velocity processing, 3 = unchanged
    bool silenced;      // FPlay_first
    TEventData event;
    std::vector<Bytes> sent;
    std::vector<Bytes> ring;
    int countedNote;  // note whose count is checked on the event's channel
    int count;
  };
  const Case cases[] = {
      {"velocity processing (mode 0 around 64)",
       1,
       0,
       false,
       0,
       false,
       TEventData::Make(0x90, 60, 100),
       {{0x90, 60, 70}},
       {{0x90, 60, 70}},
       60,
       1},
      {"key shift +12",
       2,
       12,
       false,
       3,
       false,
       TEventData::Make(0x91, 60, 80),
       {{0x91, 72, 80}},
       {{0x91, 72, 80}},
       72,
       1},
      {"key shift -2",
       2,
       -2,
       false,
       3,
       false,
       TEventData::Make(0x91, 60, 80),
       {{0x91, 58, 80}},
       {{0x91, 58, 80}},
       58,
       1},
      {"muted: not sent, in the ring unprocessed, counted",
       3,
       0,
       true,
       0,
       false,
       TEventData::Make(0x92, 60, 100),
       {},
       {{0x92, 60, 100}},
       60,
       1},
      {"muted: a note-on with velocity 0 is sent",
       3,
       0,
       true,
       0,
       false,
       TEventData::Make(0x92, 60, 0),
       {{0x92, 60, 0}},
       {{0x92, 60, 0}},
       60,
       0},
      {"silenced: counted at the unshifted note",
       1,
       12,
       false,
       3,
       true,
       TEventData::Make(0x90, 60, 100),
       {},
       {},
       60,
       1},
      {"shifted beyond 127: dropped",
       1,
       12,
       false,
       3,
       false,
       TEventData::Make(0x90, 122, 100),
       {},
       {},
       122,
       0},
      {"shifted below 0: dropped", 1, -5, false, 3, false, TEventData::Make(0x90, 3, 100), {}, {}, 3, 0},
      {"control change",
       6,
       12,
       true,
       0,
       false,
       TEventData::Make(0xB5, 10, 32),
       {{0xB5, 10, 32}},
       {{0xB5, 10, 32}},
       10,
       0},
      {"channel pressure goes out with two bytes",
       1,
       0,
       false,
       3,
       false,
       TEventData::Make(0xD0, 0x40),
       {{0xD0, 0x40}},
       {{0xD0, 0x40, 0}},
       0,
       0},
      {"a status byte as data is not a message",
       1,
       0,
       false,
       3,
       false,
       TEventData::Make(0x90, 0x90, 1),
       {},
       {},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModel();
    engine::Parte[c.part].KeyShift_value = c.shift;
    engine::Parte[c.part].MuteBtn_status = c.mute;
    engine::Parte[c.part].CompExp_index = c.mode;
    engine::FPlay_first = c.silenced;
    TMidiOutputPort port;
    port.SetActive(true);
    rec.clear();
    const TEventData event = c.event;
    port.OutEvent(event);
    EXPECT_EQ(event, c.event);  // the caller's record is left as it was
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Ring(), c.ring);
    EXPECT_EQ(port.NoteCount(c.event.Channel(), c.countedNote), c.count);
    port.AllNotesOff();  // leave nothing counted for the next case
  }
}

TEST_F(OutputPortTest, WhileSilencedTheCachesStillFollow) {
  TMidiOutputPort port;
  port.SetActive(true);
  rec.clear();
  engine::FPlay_first = true;
  port.OutEvent(TEventData::Make(0xB2, 7, 80));
  port.OutEvent(TEventData::Make(0xC2, 5));
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Ring().empty());
  EXPECT_EQ(port.PhysicalPort()->Controller(2, 7), 80);
  EXPECT_EQ(port.PhysicalPort()->CurrentPatch(2), 5);
  EXPECT_EQ(port.PhysicalPort()->Controller(3, 7), 90);  // untouched channels keep the defaults
  EXPECT_EQ(port.PhysicalPort()->CurrentBank(2), 127);
}

TEST_F(OutputPortTest, ANoteOffMatchesItsNoteOnWhateverTheShiftIsNow) {
  TMidiOutputPort port;
  port.SetActive(true);
  rec.clear();
  engine::Parte[1].KeyShift_value = 12;
  port.NoteOn(0, 60, 100);  // sent as 72
  port.NoteOn(0, 64, 100);  // sent as 76
  engine::Parte[1].KeyShift_value = -2;
  port.OutEvent(TEventData::Make(0x80, 60, 0));  // still 72
  engine::Parte[1].KeyShift_value = 12;
  port.NoteOn(0, 122, 100);  // dropped
  engine::Parte[1].KeyShift_value = 0;
  port.NoteOn(0, 122, 0);  // its end is dropped too
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x90, 72, 100}, {0x90, 76, 100}, {0x80, 72, 0}}));
  EXPECT_EQ(port.NoteCount(0, 72), 0);
  EXPECT_EQ(port.NoteCount(0, 76), 1);
  // The clean-up sends the counted number, with no second shift.
  engine::Parte[1].KeyShift_value = 12;
  port.AllNotesOff();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x80, 76, 0}}));
  EXPECT_EQ(port.NoteCount(0, 76), 0);
}

TEST_F(OutputPortTest, OverlappingNotesOfOneNumberEachEndWhereTheyWereSent) {
  TMidiOutputPort port;
  port.SetActive(true);
  rec.clear();
  port.NoteOn(0, 60, 100);  // sent as 60
  engine::Parte[1].KeyShift_value = 12;
  port.NoteOn(0, 60, 90);  // sent as 72 while the first still sounds
  engine::Parte[1].KeyShift_value = -3;
  port.NoteOn(0, 60, 80);  // sent as 57
  engine::Parte[1].KeyShift_value = 5;
  for (int i = 0; i < 3; ++i) port.NoteOn(0, 60, 0);
  EXPECT_EQ(
      Sent(),
      (std::vector<Bytes>{
          {0x90, 60, 100}, {0x90, 72, 90}, {0x90, 57, 80}, {0x90, 57, 0}, {0x90, 72, 0}, {0x90, 60, 0}}));
  for (const int note : {57, 60, 72}) EXPECT_EQ(port.NoteCount(0, note), 0) << note;

  // The clean-up switches everything off; a note-off that comes later (its
  // note-on was before a jump) takes the current shift and counts nothing.
  port.NoteOn(0, 61, 100);  // 66
  port.AllNotesOff();
  engine::Parte[1].KeyShift_value = 0;
  port.NoteOn(0, 61, 0);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x90, 66, 100}, {0x80, 66, 0}, {0x90, 61, 0}}));
  EXPECT_EQ(port.NoteCount(0, 61), 0);
}

TEST_F(OutputPortTest, AllNotesOffIsNeverSilencedAndResetsOnlyAHeldSustain) {
  TMidiOutputPort port;
  port.SetActive(true);
  engine::Parte[2].MuteBtn_status = true;
  port.NoteOn(0, 60, 100);
  port.NoteOn(0, 60, 90);
  port.NoteOn(1, 62, 100);  // muted: not sent, but counted
  port.OutEvent(TEventData::Make(0xB3, 64, 127));
  port.OutEvent(TEventData::Make(0xB4, 64, 0));
  rec.clear();
  Ring();
  engine::FPlay_first = true;  // e.g. a jump of the position
  port.AllNotesOff();
  const std::vector<Bytes> expected = {{0x80, 60, 0}, {0x80, 60, 0}, {0x81, 62, 0}, {0xB3, 64, 0}};
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(Ring(), expected);
  EXPECT_EQ(port.PhysicalPort()->Controller(3, 64), 0);
  port.AllNotesOff();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(OutputPortTest, PortsShareADeviceAndTheLastUserClosesIt) {
  {
    TMidiOutputPort a, b, c;
    a.SetActive(true);
    b.SetActive(true);
    EXPECT_EQ(rec.opens(0), 1);
    ASSERT_EQ(a.PhysicalPort(), b.PhysicalPort());
    EXPECT_EQ(a.PhysicalPort()->UserList(), (std::vector<TMidiOutputPort*>{&a, &b}));
    EXPECT_EQ(a.Handle(), b.Handle());

    a.SetActive(false);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(rec.openNow(0), 1);
    c.SetActive(true);  // takes the free slot
    EXPECT_EQ(b.PhysicalPort()->UserList(), (std::vector<TMidiOutputPort*>{&c, &b}));

    TMidiOutputPort other;
    other.SetPortId(1);
    other.SetActive(true);
    EXPECT_EQ(other.PhysicalPort()->PortNo(), 1);
    other.SetPortId(0);  // an active port moves to the new device
    EXPECT_EQ(rec.openNow(1), 0);
    EXPECT_EQ(other.PhysicalPort(), b.PhysicalPort());
    EXPECT_EQ(PortListEntry(1), nullptr);
    EXPECT_EQ(PortListCount(), 2);  // a closed device leaves its entry empty

    b.NoteOn(4, 50, 100);
    rec.clear();
  }  // destroying the ports switches off their notes and closes the device
  const auto m = rec.messages();
  ASSERT_EQ(m.size(), 1u + 32u);
  EXPECT_EQ(m[0], (Bytes{0x84, 50, 0}));
  EXPECT_EQ(m[1], (Bytes{0xB0, 64, 0}));  // the device reset
  EXPECT_EQ(m[32], (Bytes{0xBF, 123, 0}));
  EXPECT_EQ(rec.openNow(0), 0);
  EXPECT_FALSE(PortListExists());
}

TEST_F(OutputPortTest, ARefusedDeviceLeavesNothingBehind) {
  rec.RefuseOpen(0);
  TMidiOutputPort port;
  try {
    port.SetActive(true);
    ADD_FAILURE() << "no exception";
  } catch (const EMidiOutputPort& e) {
    EXPECT_STREQ(e.what(), "Unable to open port");
  }
  EXPECT_FALSE(port.Active());
  EXPECT_FALSE(PortListExists());
  port.OutEvent(TEventData::Make(0x90, 60, 100));  // inactive: nothing at all
  EXPECT_TRUE(Ring().empty());
  EXPECT_EQ(port.NoteCount(0, 60), 0);
}

TEST_F(OutputPortTest, ProgramChangesAreSentOnlyWhenTheCacheDiffers) {
  TMidiOutputPort port;
  port.SetActive(true);
  rec.clear();
  engine::FPlay_first = true;  // does not silence this road
  port.PatchChange(3, 0, 0);   // program 0 is cached at open
  port.PatchChange(3, 5, 0);
  port.PatchChange(3, 5, 0);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xC0, 5}}));
  EXPECT_TRUE(Ring().empty());
  EXPECT_EQ(port.PhysicalPort()->CurrentBank(0), 127);
}

TEST_F(OutputPortTest, SystemExclusiveGoesOutAsOneClosedMessage) {
  TMidiOutputPort port;
  port.SetActive(true);
  Bytes longData(1000, 0x11);
  Bytes longSent{0xF0};
  longSent.insert(longSent.end(), longData.begin(), longData.end());
  longSent.push_back(0xF7);
  struct Case {
    Bytes stored;
    Bytes sent;
  };
  const Case cases[] = {
      {{0x41, 0x10, 0xF7}, {0xF0, 0x41, 0x10, 0xF7}},
      {{0x41, 0x10}, {0xF0, 0x41, 0x10, 0xF7}},
      {{0x41, 0xF7, 0x99}, {0xF0, 0x41, 0xF7}},
      {longData, longSent},
  };
  TEventData sysex;
  sysex.status = 0xF0;
  for (const auto& c : cases) {
    rec.clear();
    port.OutEvent(sysex, c.stored);
    const auto sent = rec.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].isLong);
    EXPECT_EQ(sent[0].bytes, c.sent);
  }
  rec.clear();
  TEventData meta;
  meta.status = 0xFF;
  port.OutEvent(meta, cases[0].stored);
  engine::FPlay_first = true;
  port.OutEvent(sysex, cases[0].stored);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Ring().empty());
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(OutputPortTest, LongMessageFailuresAreShownAndSendingGoesOn) {
  const Bytes sysex{0xF0, 0x41, 0xF7};
  TMidiOutputPort port;
  port.PutLong(sysex);  // inactive: no device handle
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{"ERRORE: 5 MMSYSERR_INVALHANDLE", "ERRORE: 5 MMSYSERR_INVALHANDLE"}));

  port.SetActive(true);
  struct Case {
    platform::MMRESULT prepare, send;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // the send is tried after a failed preparation, and fails for it
      {platform::MMSYSERR_INVALPARAM, 0, {"ERRORE: 11 MMSYSERR_INVALPARAM", "ERRORE: 64 MIDIERR_UNPREPARED"}},
      // a message the device cannot take: said in words, once per device
      {0,
       platform::MIDIERR_NOTREADY,
       {"A System Exclusive message of 3 bytes could not be sent: the MIDI device cannot take a message "
        "that long. Further such messages are skipped without a word."}},
      {0, platform::MIDIERR_NOTREADY, {}},
      {0, platform::MMSYSERR_NOMEM, {"ERRORE: 7 "}},
  };
  for (const auto& c : cases) {
    boxes.clear();
    rec.FailPrepare(c.prepare);
    rec.FailLongMsg(c.send);
    port.PutLong(sysex);
    EXPECT_EQ(boxes.texts(), c.shown);
  }
  boxes.clear();
  rec.FailPrepare(0);
  rec.FailLongMsg(0);
  rec.clear();
  port.PutLong(sysex);
  EXPECT_EQ(Sent(), std::vector<Bytes>{sysex});
  EXPECT_TRUE(boxes.texts().empty());
}

namespace {
class ListeningPort : public TMidiOutputPort {
 public:
  void midiOutCallback(unsigned uMsg, std::uintptr_t, std::uintptr_t) override { heard.push_back(uMsg); }
  std::vector<unsigned> heard;
};
}  // namespace

TEST_F(OutputPortTest, DeviceNotificationsReachThePortThatOpenedTheDevice) {
  ListeningPort second;
  {
    ListeningPort first;
    first.SetActive(true);
    second.SetActive(true);
    second.PutLong(Bytes{0xF0, 0xF7});
    EXPECT_EQ(first.heard, (std::vector<unsigned>{platform::MOM_OPEN, platform::MOM_DONE}));
    EXPECT_TRUE(second.heard.empty());
  }
  second.SetActive(false);
  EXPECT_TRUE(second.heard.empty());
}

TEST_F(OutputPortTest, ClosingAllDevicesLeavesThePortsInactive) {
  TMidiOutputPort a, b;
  b.SetPortId(1);
  a.SetActive(true);
  b.SetActive(true);
  CloseAllPhysicalPorts();
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(b.Active());
  EXPECT_EQ(rec.openNow(0) + rec.openNow(1), 0);
  EXPECT_FALSE(PortListExists());
  a.SetActive(true);  // and they can open again
  EXPECT_EQ(rec.opens(0), 2);
}

namespace {

// How many whole resets (sustain off and all notes off on every channel)
// `sent` holds.
int Resets(const std::vector<Bytes>& sent) {
  int allOff = 0;
  for (const Bytes& m : sent)
    if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 123) ++allOff;
  return allOff / 16;
}

}  // namespace

// A device lost with notes sounding (its server froze, then runs again) could
// not switch them off: the instrument gets the reset as soon as it can be
// reached: when the device is let go, else at the next opening (before
// anything else), else when the program quits. Once, and not while another
// device still reaches it and resets it itself.
TEST_F(OutputPortTest, AnInstrumentLostWithNotesSoundingGetsItsResetOnceItCanBeReached) {
  auto loseWithANote = [&](TMidiOutputPort& port) {
    port.SetActive(true);
    port.NoteOn(0, 60, 100);
    rec.LoseOpenDevices(0);
    rec.clear();
  };
  {
    SCOPED_TRACE("reachable when the port lets go");
    TMidiOutputPort a;
    loseWithANote(a);
    a.SetActive(false);
    EXPECT_EQ(Resets(Sent()), 1);
    EXPECT_EQ(rec.openNow(0), 0);
    CloseAllPhysicalPorts();
    EXPECT_EQ(Resets(Sent()), 0);
  }
  {
    SCOPED_TRACE("unreachable then, opened again later");
    TMidiOutputPort a, b;
    loseWithANote(a);
    rec.RefuseOpen(0, platform::MMSYSERR_NODRIVER);
    a.SetActive(false);
    EXPECT_TRUE(Sent().empty());
    rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
    b.SetActive(true);
    b.NoteOn(0, 62, 100);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 33u);
    EXPECT_EQ(Resets({sent.begin(), sent.end() - 1}), 1);  // the reset first
    EXPECT_EQ(sent.back(), (Bytes{0x90, 62, 100}));
    b.SetActive(false);
    b.SetActive(true);             // owed no more
    EXPECT_EQ(Resets(Sent()), 1);  // b's own close
    CloseAllPhysicalPorts();
    EXPECT_EQ(Resets(Sent()), 1);
  }
  {
    SCOPED_TRACE("unreachable then, never opened again: at quit");
    TMidiOutputPort a;
    loseWithANote(a);
    rec.RefuseOpen(0, platform::MMSYSERR_NODRIVER);
    a.SetActive(false);
    EXPECT_TRUE(Sent().empty());
    rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
    CloseAllPhysicalPorts();
    EXPECT_EQ(Resets(Sent()), 1);
    CloseAllPhysicalPorts();
    EXPECT_TRUE(Sent().empty());
  }
  {
    SCOPED_TRACE("replaced while the lost device is still held");
    TMidiOutputPort a, b;
    loseWithANote(a);
    b.SetActive(true);  // a device of its own: the lost one reaches nothing
    EXPECT_NE(a.PhysicalPort(), b.PhysicalPort());
    EXPECT_EQ(Resets(Sent()), 1);
    a.SetActive(false);  // b's device reaches the instrument and resets it at its close
    EXPECT_EQ(Resets(Sent()), 0);
    b.SetActive(false);
    EXPECT_EQ(Resets(Sent()), 1);
  }
  EXPECT_FALSE(PortListExists());
}
