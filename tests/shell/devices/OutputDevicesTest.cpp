// The output devices' list on its own: devices that come, go and change
// places between two listings leave the device in use, the selected entry and
// the stored choice with their device; a device gone keeps its number; no
// device, or one that cannot be opened, is said once before Play.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/GlobalVar.h"
#include "shell/devices/OutputDevices.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

class OutputDevicesUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    outputs.SetMidiData(&data);
    player.SetTrackOutputs(&outputs);
    devices.SetListedHook([this] { ++listed; });
  }
  void TearDown() override {
    outputs.SetActive(false);
    port.SetActive(false);
  }

  // The device the live port's messages reach, by name.
  std::string Reached() {
    rec.clear();
    port.NoteOn(0, 60, 100);
    port.NoteOn(0, 60, 0);
    const auto sent = rec.sent();
    if (sent.empty()) return "(nothing)";
    return names.at(sent.front().device);
  }

  Names names = {"Out A", "Out B", "Out C"};
  platform::RecordingMidiOut rec{names};
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  midi::TMidiData data;
  midi::TTrackOutputs outputs;
  midi::TMidiPlayer player;
  shell::OutputDevices devices{outputs, player, port};
  int listed = 0;
};

TEST_F(OutputDevicesUnit, StartUpTakesTheFirstDevice) {
  devices.FormCreate_Procedure();
  EXPECT_EQ(devices.DeviceNames(), names);
  EXPECT_EQ(devices.SelectedDevice(), 0);
  EXPECT_EQ(port.PortId(), 0);
  EXPECT_EQ(outputs.DefaultOutputPort(), 0);
  EXPECT_EQ(listed, 1);
  EXPECT_TRUE(boxes.texts().empty());
}

// Lists drawn at random from a pool of names: each device keeps its choice
// wherever the new list puts it, and one that went keeps its number.
TEST_F(OutputDevicesUnit, EveryNewListingKeepsTheChoicesWithTheirDevices) {
  const Names pool = {"Out A", "Out B", "Out C", "Out D", "Out E", "Out F"};
  std::mt19937 rng(42);
  const auto draw = [&] {
    Names list = pool;
    std::shuffle(list.begin(), list.end(), rng);
    list.resize(std::uniform_int_distribution<std::size_t>(1, pool.size())(rng));
    return list;
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Names before = draw();
    const Names after = draw();
    names = before;
    rec.SetDeviceNames(before);
    devices.FormCreate_Procedure();
    ASSERT_EQ(devices.DeviceNames(), before);
    const int last = static_cast<int>(before.size()) - 1;
    const auto pick = [&] { return std::uniform_int_distribution<int>(0, last)(rng); };
    // The selected entry, the stored choice and the device in use may differ.
    const int selected = pick(), stored = pick(), inUse = pick();
    devices.SetSelectedDevice(selected);
    engine::MIDI_OUT_PORT = stored;
    ASSERT_TRUE(devices.MidiOpen(inUse));
    port.SetActive(true);
    ASSERT_EQ(Reached(), before[static_cast<std::size_t>(inUse)]);

    names = after;
    rec.SetDeviceNames(after);
    const int listings = listed;
    devices.RefreshDevices();
    EXPECT_EQ(listed, listings + 1);
    EXPECT_EQ(devices.DeviceNames(), after);
    // Where `number` of the list before is now.
    const auto now = [&](int number) {
      const auto found = std::find(after.begin(), after.end(), before[static_cast<std::size_t>(number)]);
      return found == after.end() ? number : static_cast<int>(found - after.begin());
    };
    EXPECT_EQ(devices.SelectedDevice(), now(selected));
    EXPECT_EQ(engine::MIDI_OUT_PORT, now(stored));
    EXPECT_EQ(outputs.DefaultOutputPort(), now(inUse));
    EXPECT_EQ(port.PortId(), now(inUse));
    const bool stillThere =
        std::find(after.begin(), after.end(), before[static_cast<std::size_t>(inUse)]) != after.end();
    if (stillThere) {
      EXPECT_EQ(Reached(), before[static_cast<std::size_t>(inUse)]);
    }
    port.SetActive(false);
    EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
    boxes.clear();
  }
}

TEST_F(OutputDevicesUnit, ANumberTheListDoesNotHoldKeepsTheDevice) {
  devices.FormCreate_Procedure();
  ASSERT_TRUE(devices.MidiOpen(1));
  for (const int number : {3, 4, -2, -5, 100}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(devices.MidiOpen(number));
    EXPECT_EQ(outputs.DefaultOutputPort(), 1);
    EXPECT_EQ(port.PortId(), 1);
  }
  // -1 is the selected entry.
  devices.SetSelectedDevice(2);
  EXPECT_TRUE(devices.MidiOpen(-1));
  EXPECT_EQ(port.PortId(), 2);
  devices.SetSelectedDevice(-1);
  EXPECT_FALSE(devices.MidiOpen(-1));
  EXPECT_EQ(port.PortId(), 2);
}

TEST_F(OutputDevicesUnit, BeforePlayADeviceMissingOrRefusedIsSaidOnce) {
  const struct {
    const char* name;
    Names atStart;     // listed at start-up
    Names beforePlay;  // listed when Play is pressed
    bool refused;      // the device will not open
    bool ready;
    std::vector<std::string> said;
  } cases[] = {
      {"a device", {"Out A"}, {"Out A"}, false, true, {}},
      {"none at start-up, one since", {}, {"Out A"}, false, true, {}},
      {"none at all", {}, {}, false, false, {"Error. Midi Device not found."}},
      {"refused", {"Out A"}, {"Out A"}, true, false, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port.SetActive(false);
    names = c.atStart;
    rec.SetDeviceNames(c.atStart);
    rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
    devices.FormCreate_Procedure();
    names = c.beforePlay;
    rec.SetDeviceNames(c.beforePlay);
    if (c.refused) rec.RefuseOpen(0);
    boxes.clear();
    EXPECT_EQ(devices.PortReady(), c.ready);
    EXPECT_EQ(port.Active(), c.ready);
    ASSERT_EQ(boxes.texts().size(), c.said.size()) << ::testing::PrintToString(boxes.texts());
    for (std::size_t i = 0; i < c.said.size(); ++i) {
      if (!c.said[i].empty()) {
        EXPECT_EQ(boxes.texts()[i], c.said[i]);
      }
    }
    if (c.ready) {
      EXPECT_EQ(Reached(), c.beforePlay.front());
    }
  }
}

TEST_F(OutputDevicesUnit, ALostDeviceIsSaidOnceAndLetGoOf) {
  devices.FormCreate_Procedure();
  // Without open track outputs there is nothing to tell.
  devices.OutputLost();
  EXPECT_TRUE(boxes.texts().empty());

  // A song of one note on the track outputs.
  testsupport::TempDir dir;
  const std::filesystem::path song = dir / "song.mid";
  testsupport::WriteBytes(
      song, {'M', 'T', 'h', 'd', 0,  0, 0,    6,    0,    0,    0,    1,    0,    0x60, 'M',  'T',  'r',
             'k', 0,   0,   0,   12, 0, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0});
  data.SetFileName(song);
  data.SetActive(true);
  outputs.SetActive(true);
  port.SetActive(true);
  ASSERT_TRUE(outputs.Active());
  for (int loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE(loss);
    devices.OutputLost();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Error. Midi Device not found."});
    EXPECT_FALSE(outputs.Active());
    // The live port keeps a device that did not go.
    EXPECT_TRUE(port.Active());
  }
  data.SetActive(false);
}

}  // namespace
