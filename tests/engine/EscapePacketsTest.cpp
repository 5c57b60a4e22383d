// Escape packets (F7, length, bytes) of a song stay in it: the working copy
// and the saved song carry each one, at its tick, with its bytes, as midicsv
// and mido read them; the open says nothing of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MidiFileIn.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;

// "tick, bytes" of each escape packet midicsv finds, in file order.
Strings CsvPackets(const std::filesystem::path& file) {
  Strings packets;
  std::istringstream lines(testsupport::MidiToCsv(file));
  std::string line;
  while (std::getline(lines, line)) {
    const auto at = line.find(", System_exclusive_packet, ");
    if (at == std::string::npos) continue;
    const auto tick = line.substr(line.find(", ") + 2, at - line.find(", ") - 2);
    packets.push_back(tick + ":" + line.substr(at + 27));
  }
  std::sort(packets.begin(), packets.end());
  return packets;
}

// "tick:data" of each System Exclusive message mido reads.
std::string MidoSysEx(const std::filesystem::path& file) {
  std::string out;
  testsupport::RunPythonTool("mido_sysex.py", {file.string()}, &out);
  return out;
}

class EscapePacketsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

TEST_F(EscapePacketsTest, EscapePacketsReachTheWorkingCopyAndTheSavedSong) {
  const struct {
    const char* name;
    std::vector<Bytes> tracks;
  } cases[] = {
      {"a whole message in an escape",
       {FromHex("00 F7 06 F0 43 10 4C 00 F7 00 90 3C 40 60 80 3C 00 00 FF 2F 00")}},
      {"escapes on several tracks and ticks",
       {FromHex("00 FF 51 03 07 A1 20 83 00 F7 02 F3 01 00 FF 2F 00"),
        FromHex("00 C1 05 00 91 40 50 60 F7 03 F0 7E 7F 10 81 40 00 20 F7 01 F7 00 FF 2F 00")}},
      {"an escape after a whole System Exclusive message",
       {FromHex("00 F0 04 43 10 4C F7 00 F7 04 F0 43 10 4C 00 92 30 40 60 92 30 00 00 FF 2F 00")}},
      {"an empty escape and one of realtime bytes",
       {FromHex("00 93 3C 40 10 F7 00 10 F7 02 F8 FA 40 83 3C 00 00 FF 2F 00")}},
  };
  for (const auto& c : cases) {
    ResetGlobalVar();
    boxes.clear();
    const auto song = dir / "song.mid";
    testsupport::WriteBytes(song, Smf(c.tracks));
    const Strings packets = CsvPackets(song);
    ASSERT_FALSE(packets.empty()) << c.name;

    const ReadReport report = OpenToWorkingCopy(song, dir / "temp.mid");
    ASSERT_TRUE(report) << c.name;
    EXPECT_EQ(shell::ReadMessages(report), Strings{}) << c.name;
    EXPECT_EQ(CsvPackets(dir / "temp.mid"), packets) << c.name;

    ASSERT_TRUE(Remaster(dir / "temp.mid", dir / "saved.mid")) << c.name;
    EXPECT_EQ(CsvPackets(dir / "saved.mid"), packets) << c.name;
    // mido reads each as System Exclusive: the saved song gives it the same
    // messages as the original, apart from the set-up block's own.
    const std::string saved = MidoSysEx(dir / "saved.mid");
    std::istringstream original(MidoSysEx(song));
    for (std::string line; std::getline(original, line);)
      EXPECT_NE(saved.find(line + "\n"), std::string::npos) << c.name << ": " << line;
  }
}

// The cut pass keeps escape packets unless the System Exclusive filter of
// their track is set.
TEST_F(EscapePacketsTest, TheCutPassCutsEscapesWithSystemExclusive) {
  const Bytes song = Smf({FromHex("00 F7 03 F0 7D F7 00 90 3C 40 60 80 3C 00 00 FF 2F 00")});
  for (const bool cut : {false, true}) {
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    CutEventOn = true;
    Cut_filter[1].SysEx = cut;
    ASSERT_TRUE(OpenMidifileBytes(song, true));
    NewMidiContainer();
    Keep_event = false;
    EXPECT_TRUE(shell::ReadMessages(ClearMidifile()).empty());
    const Strings dump = Dump(*MIDI_Container);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), "0:F7 03 F0 7D F7"), cut ? 0 : 1);
    CutEventOn = false;
  }
}

}  // namespace
}  // namespace engine
