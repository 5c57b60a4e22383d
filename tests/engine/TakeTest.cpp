#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Take.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string Line(const std::string& hex) {
  const Bytes b = FromHex(hex);
  return std::string(b.begin(), b.end());
}

// What the live sender does for a System Exclusive message it records.
void RecordSysEx(int tick, const std::string& hex) {
  SysExBuffer.push_back(Line(hex));
  Add_Element(tick, TEventData::Make(0xF0, static_cast<std::uint8_t>(FromHex(hex).size())));
}

int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class TakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalVar();
    ClearTake();
  }
  void TearDown() override {
    CloseMidifile();
    ClearTake();
  }

  // A song with a time signature and a text on part 1's track: two notes of
  // key 60 meeting at tick 96 (off, then on), and a second volume at 480 (the
  // first is taken into the set-up). Opened and written as the working copy.
  void OpenSong() {
    testsupport::CsvToMidi(SongCsv({"0, Tempo, 500000\n"
                                    "0, Time_signature, 3, 2, 24, 8\n"
                                    "240, Tempo, 400000",
                                    "0, Text_t, \"verse\"\n"
                                    "0, Control_c, 0, 7, 100\n"
                                    "0, Note_on_c, 0, 60, 90\n"
                                    "96, Note_off_c, 0, 60, 0\n"
                                    "96, Note_on_c, 0, 60, 80\n"
                                    "192, Note_off_c, 0, 60, 0\n"
                                    "480, Control_c, 0, 7, 90"}),
                           dir / "source.mid");
    ASSERT_TRUE(OpenToWorkingCopy(dir / "source.mid", workingCopy()));
  }

  // The merge steps of the song workflow: the working copy read again, merged
  // with the take and written back.
  void Merge() {
    ASSERT_TRUE(OpenMidifile(workingCopy(), false));
    NewMidiContainer();
    MergeMidifile();
    WriteCurrentContainer(workingCopy());
    CloseMidifile();
  }

  fs::path workingCopy() const { return dir / "temp.mid"; }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// Two controller edits of part 3 and one System Exclusive edit: the System
// Exclusive message counts under channel 0.
TEST_F(TakeTest, CountsPerChannel) {
  EXPECT_FALSE(TakeRecorded());
  Add_Element(10, TEventData::Make(0xB2, 7, 100));
  RecordSysEx(20, "F0 26 7B 02 00 05 F7");
  Add_Element(30, TEventData::Make(0xB2, 10, 64));
  const auto& counts = RecordEvent().Channel_overdub_data;
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 15);
  ASSERT_TRUE(RecordEvent().MyList);
  EXPECT_EQ(RecordEvent().MyList->size(), 3u);
  EXPECT_EQ((*RecordEvent().MyList)[1].SysEx, Line("F0 26 7B 02 00 05 F7"));
  EXPECT_TRUE(TakeRecorded());

  reset_channel_overdub();
  EXPECT_FALSE(TakeRecorded());  // the list alone is not a take to show

  ClearTake();
  EXPECT_FALSE(RecordEvent().MyList);
  EXPECT_TRUE(SysExBuffer.empty());
}

// The song's own events come first at a tick they share with the take, in the
// song's order (note-off before the note-on of the same key); the take follows
// in send order (bank select before its program change); nothing is shifted or
// processed.
TEST_F(TakeTest, MergeKeepsTheSongFirstAndTheTakeInSendOrder) {
  OpenSong();
  Parte[1].KeyShift_value = 5;
  Parte[1].CompExp_index = 6;
  RecordSysEx(0, "F0 26 7B 02 00 05 F7");
  Add_Element(96, TEventData::Make(0xB0, 1, 40));
  Add_Element(240, TEventData::Make(0xB1, 0, 8));
  Add_Element(240, TEventData::Make(0xC1, 16));
  Add_Element(240, TEventData::Make(0xD1, 50));
  Add_Element(480, TEventData::Make(0xB0, 7, 80));

  ASSERT_TRUE(OpenMidifile(workingCopy(), false));
  NewMidiContainer();
  MergeMidifile();
  EXPECT_EQ(Dump(*MIDI_Container),
            (Strings{"0:FF 01 05 76 65 72 73 65", "0:90 3C 5A", "0:F0 06 26 7B 02 00 05 F7", "96:90 3C 00",
                     "96:90 3C 50", "96:B0 01 28", "192:90 3C 00", "240:B1 00 08", "240:C1 10", "240:D1 32",
                     "480:B0 07 5A", "480:B0 07 50"}));
  // Tempo and time signature went where the writer takes them from.
  EXPECT_EQ(MIDI_Container->get_tempo(), 500000u);
  EXPECT_EQ(Master_track, (std::vector<TMTRK_ELEMENT>{{240, 400000}}));
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_num, 3);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_den, 2);
  // The merge leaves the take to its caller.
  EXPECT_TRUE(TakeRecorded());
}

// Through the file, checked with midicsv: the recorded System Exclusive bytes
// are written whole; two takes in a row leave one time signature, and the
// text stays in part 1's track.
TEST_F(TakeTest, MergedWorkingCopyAfterTwoTakes) {
  OpenSong();
  RecordSysEx(48, "F0 26 7B 03 00 40 F7");
  Add_Element(100, TEventData::Make(0xB0, 91, 30));
  Merge();
  ClearTake();
  Add_Element(200, TEventData::Make(0xB0, 93, 20));
  Merge();

  const std::string csv = testsupport::MidiToCsv(workingCopy());
  EXPECT_NE(csv.find("2, 48, System_exclusive, 6, 38, 123, 3, 0, 64, 247"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2, 100, Control_c, 0, 91, 30"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2, 200, Control_c, 0, 93, 20"), std::string::npos) << csv;
  EXPECT_EQ(Occurrences(csv, "Time_signature"), 1) << csv;
  EXPECT_EQ(Occurrences(csv, "Tempo"), 2) << csv;
  EXPECT_EQ(Occurrences(csv, "Text_t"), 1) << csv;
  EXPECT_NE(csv.find("2, 0, Text_t, \"verse\""), std::string::npos) << csv;
  // The second take merged only its own message.
  EXPECT_EQ(Occurrences(csv, "System_exclusive"), 1) << csv;
  EXPECT_EQ(Occurrences(csv, "Control_c, 0, 91, 30"), 1) << csv;
}

// Each recorded System Exclusive message keeps its own bytes, also when a
// take was discarded before it.
TEST_F(TakeTest, SystemExclusiveBytesStayWithTheirMessages) {
  RecordSysEx(0, "F0 26 7B 01 00 11 F7");
  ClearTake();  // discarded
  RecordSysEx(10, "F0 26 7B 02 00 22 F7");
  Add_Element(15, TEventData::Make(0xB0, 7, 1));
  RecordSysEx(20, "F0 26 7B 03 00 33 F7");
  NewMidiContainer();
  MergeMidifile();  // no song open: the take alone
  EXPECT_EQ(Dump(*MIDI_Container),
            (Strings{"10:F0 06 26 7B 02 00 22 F7", "15:B0 07 01", "20:F0 06 26 7B 03 00 33 F7"}));
}

// What a recorded message becomes; messages no song can carry are left out.
TEST_F(TakeTest, RecordedEvents) {
  struct Case {
    TEventData event;
    std::string sysex;
    std::string expected;  // "" = left out
  } cases[] = {
      {TEventData::Make(0xB3, 7, 127), "", "B3 07 7F"},
      {TEventData::Make(0xC3, 12), "", "C3 0C"},
      {TEventData::Make(0xD3, 12), "", "D3 0C"},
      {TEventData::Make(0xE3, 0, 64), "", "E3 00 40"},
      {TEventData::Make(0x93, 60, 100), "", "93 3C 64"},
      {TEventData::Make(0xF0, 7), "F0 26 7B 02 00 05 F7", "F0 06 26 7B 02 00 05 F7"},
      {TEventData::Make(0xF0, 7), "", ""},                   // no stored bytes
      {TEventData::Make(0xF0, 7), "F0 26 7B 02 00 05", ""},  // no F7
      {TEventData::Make(0xF0, 7), "F0 26 90 02 F7", ""},     // a status byte inside
      {TEventData::Make(0xB3, 7, 0x80), "", ""},
      {TEventData::Make(0xF8, 0), "", ""},
      {TEventData::Make(0x40, 0), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto event = RecordedEvent({c.event, 5, Line(c.sysex)});
    if (c.expected.empty()) {
      EXPECT_EQ(event, nullptr);
      continue;
    }
    ASSERT_NE(event, nullptr);
    Bytes b;
    event->write_event(b);
    EXPECT_EQ(Hex(b), c.expected);
    EXPECT_EQ(event->get_time(), 5);
  }
}

}  // namespace
}  // namespace engine
