// The set-up region of a song: the modulation, wah, portamento and mode
// switches and the drum-note edits are read into the model only from the
// song's set-up (up to the tick of the set-up block's message for each); the
// song's own later moves stay where they are. Nothing read from one song
// reaches the next, and a part mode set by a part-mode message reads back as
// written. Every song is opened and saved as the program does, and the saved
// song is read by midicsv and mido.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string Cc(int tick, int ch, int cc, int value) {
  return std::to_string(tick) + ", Control_c, " + std::to_string(ch) + ", " + std::to_string(cc) + ", " +
         std::to_string(value) + "\n";
}
std::string Note(int tick, int ch, int key, int length = 96) {
  return std::to_string(tick) + ", Note_on_c, " + std::to_string(ch) + ", " + std::to_string(key) +
         ", 100\n" + std::to_string(tick + length) + ", Note_off_c, " + std::to_string(ch) + ", " +
         std::to_string(key) + ", 0\n";
}
// A note at the start of every bar (384 ticks at division 96) for `bars` bars.
std::string Bars(int ch, int bars, int key = 60) {
  std::string out;
  for (int bar = 0; bar < bars; ++bar) out += Note(bar * 384, ch, key);
  return out;
}

// A csvmidi song of one track from lines in any order of ticks (kept in
// their order at one tick).
std::string OneTrack(const std::string& body) {
  std::vector<std::string> lines;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return SongCsv({out});
}

class SetupRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
  }
  void TearDown() override { CloseMidifile(); }

  // Opens the csv song as the program does and saves it with no edit into
  // `saved`.
  void OpenAndSave(const std::string& csv, const fs::path& saved) {
    testsupport::CsvToMidi(csv, dir / "song.mid");
    OpenFileAndSave(dir / "song.mid", saved);
  }
  void OpenFileAndSave(const fs::path& song, const fs::path& saved) {
    ASSERT_TRUE(OpenToWorkingCopy(song, dir / "temp.mid"));
    ASSERT_TRUE(Remaster(dir / "temp.mid", saved));
  }

  // mido's reading of a channel's controllers and program changes (every
  // channel's, and the System Exclusive messages, for -1), "tick:bytes".
  static Strings Mido(const fs::path& file, int channel = -1) {
    std::string out;
    std::vector<std::string> args{file.string()};
    if (channel >= 0) args.push_back(std::to_string(channel));
    EXPECT_EQ(testsupport::RunPythonTool("mido_controls.py", args, &out), 0) << out;
    Strings lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // mido's lines of the given controllers.
  static Strings MidoControllers(const fs::path& file, int channel, std::initializer_list<int> controllers) {
    Strings out;
    for (const std::string& line : Mido(file, channel)) {
      const auto colon = line.find(':');
      if (line.compare(colon + 1, 1, "B") != 0) continue;
      const int cc = std::stoi(line.substr(colon + 4, 2), nullptr, 16);
      for (const int c : controllers)
        if (cc == c) out.push_back(line);
    }
    return out;
  }
  // midicsv's lines of a channel's controller, "tick:value".
  static Strings CsvController(const fs::path& file, int channel, int controller) {
    Strings out;
    std::istringstream in(testsupport::MidiToCsv(file));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string track, tick, type, ch, cc, value;
      std::getline(fields, track, ',');
      std::getline(fields, tick, ',');
      std::getline(fields, type, ',');
      if (type != " Control_c") continue;
      std::getline(fields, ch, ',');
      std::getline(fields, cc, ',');
      std::getline(fields, value, ',');
      if (std::stoi(ch) == channel && std::stoi(cc) == controller)
        out.push_back(std::to_string(std::stoi(tick)) + ":" + std::to_string(std::stoi(value)));
    }
    return out;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// Each case: a one-part song on channel 0 (or the drum channel), the saved
// song's modulation, wah, portamento, mode and reset-all controllers of that
// channel as mido reads them (the set-up block's first), and the model after
// the open.
TEST_F(SetupRegionTest, PerformanceMovesAfterTheSetUpStayAndAreNotRead) {
  const struct {
    const char* name;
    int channel;
    std::string song;
    Strings controllers;
    std::function<void()> model;
  } cases[] = {
      {"modulation and wah from the middle of the song",
       0,
       Bars(0, 20) + Cc(3840, 0, 1, 90) + Cc(3840, 0, 84, 127) + Cc(4224, 0, 1, 0) + Cc(4224, 0, 84, 0),
       {"24:B0 54 00", "24:B0 01 00", "25:B0 41 00", "3840:B0 01 5A", "3840:B0 54 7F", "4224:B0 01 00",
        "4224:B0 54 00"},
       [] {
         EXPECT_EQ(Parte[1].Modulation, 0);
         EXPECT_FALSE(Parte[1].WhaBtn_status);
       }},
      {"a portamento section",
       0,
       Bars(0, 20) + Cc(3840, 0, 65, 127) + Cc(7680, 0, 65, 0),
       {"24:B0 54 00", "24:B0 01 00", "25:B0 41 00", "3840:B0 41 7F", "7680:B0 41 00"},
       [] { EXPECT_FALSE(Parte[1].PortOnoff); }},
      {"mono in the set-up; a poly section with a chord, a reset-all and portamento later",
       0,
       Cc(0, 0, 126, 0) + Bars(0, 20) + Cc(3840, 0, 127, 0) + Note(3840, 0, 64) + Note(3840, 0, 67) +
           Cc(5000, 0, 121, 0) + Cc(6000, 0, 65, 127) + Cc(7680, 0, 126, 0),
       {"24:B0 41 00", "24:B0 7E 00", "24:B0 01 00", "25:B0 54 00", "3840:B0 7F 00", "5000:B0 79 00",
        "6000:B0 41 7F", "7680:B0 7E 00"},
       [] {
         EXPECT_TRUE(Parte[1].Mono);
         EXPECT_FALSE(Parte[1].Legato);
       }},
      {"the set-up's values: the last of each up to the block's message",
       0,
       Cc(0, 0, 1, 20) + Cc(5, 0, 1, 30) + Cc(2, 0, 84, 127) + Cc(3, 0, 65, 127) + Cc(4, 0, 65, 0) +
           Cc(6, 0, 65, 127) + Bars(0, 4),
       {"24:B0 54 7F", "24:B0 01 1E", "25:B0 41 7F"},
       [] {
         EXPECT_EQ(Parte[1].Modulation, 30);
         EXPECT_TRUE(Parte[1].WhaBtn_status);
         EXPECT_TRUE(Parte[1].PortOnoff);
       }},
      {"wah and portamento of a drum part: the block writes neither, they stay",
       9,
       Cc(0, 9, 84, 127) + Cc(0, 9, 65, 127) + Bars(9, 4, 36) + Cc(800, 9, 65, 0),
       {"0:B9 54 7F", "0:B9 41 7F", "24:B9 01 00", "800:B9 41 00"},
       [] {
         EXPECT_FALSE(Parte[10].WhaBtn_status);
         EXPECT_FALSE(Parte[10].PortOnoff);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    const fs::path saved = dir / "saved.mid";
    OpenAndSave(OneTrack(c.song), saved);
    c.model();
    EXPECT_EQ(MidoControllers(saved, c.channel, {1, 65, 84, 121, 126, 127}), c.controllers);
    // midicsv reads the same later moves at the same ticks.
    Strings later;
    for (const int cc : {1, 65, 84, 121, 126, 127})
      for (const std::string& e : CsvController(saved, c.channel, cc))
        if (std::stoi(e) > 100) later.push_back(std::to_string(cc) + "@" + e);
    Strings expected;
    for (const int cc : {1, 65, 84, 121, 126, 127})
      for (const std::string& line : c.controllers) {
        const int tick = std::stoi(line);
        if (tick > 100 && std::stoi(line.substr(line.find(':') + 4, 2), nullptr, 16) == cc)
          expected.push_back(std::to_string(cc) + "@" + std::to_string(tick) + ":" +
                             std::to_string(std::stoi(line.substr(line.find(':') + 7, 2), nullptr, 16)));
      }
    EXPECT_EQ(later, expected);
    // Opened and saved again, the same bytes.
    OpenFileAndSave(saved, dir / "again.mid");
    EXPECT_EQ(testsupport::ReadBytes(dir / "again.mid"), testsupport::ReadBytes(saved));
  }
}

// Real songs that set one value twice on their first ticks: the model takes
// the last, the saved song's block carries it and nothing of the song before
// the block is left to undo it; every note plays, as mido reads the songs,
// with the values the original had (the sound judge).
TEST_F(SetupRegionTest, RealSongsTakeTheLastValueTheirFirstTicksSet) {
  const fs::path folder = "/usr/share/games/openttd/baseset/openmsx";
  if (!fs::exists(folder / "tttheme2.mid")) GTEST_SKIP() << "openttd-openmsx is not installed";
  constexpr int kProgram = -1;
  const struct {
    const char* song;
    int channel;
    int controller;  // kProgram for the program
    Field field;
    int value;
  } cases[] = {
      {"tttheme2.mid", 5, kProgram, Field::ProgCh, 26},
      {"no_work_song_redfarn.mid", 0, 91, Field::Reverb, 48},
      {"say_what_redfarn.mid", 9, 91, Field::Reverb, 3},
      {"relax_song.mid", 0, 7, Field::Volume, 12},
      {"relax_song.mid", 1, 7, Field::Volume, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.song) + " channel " + std::to_string(c.channel));
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    const fs::path saved = dir / "saved.mid";
    OpenFileAndSave(folder / c.song, saved);
    EXPECT_EQ(GetField(c.field, c.channel + 1), c.value);
    // midicsv: the first message for it in the saved song is the block's,
    // with the value; the song's own before the block are gone.
    Strings csv;
    std::istringstream in(testsupport::MidiToCsv(saved));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
      if (c.controller == kProgram && f.size() == 5 && f[2] == " Program_c" && std::stoi(f[3]) == c.channel)
        csv.push_back(std::to_string(std::stoi(f[1])) + ":" + std::to_string(std::stoi(f[4])));
      if (c.controller != kProgram && f.size() == 6 && f[2] == " Control_c" && std::stoi(f[3]) == c.channel &&
          std::stoi(f[4]) == c.controller)
        csv.push_back(std::to_string(std::stoi(f[1])) + ":" + std::to_string(std::stoi(f[5])));
    }
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.front().substr(csv.front().find(':') + 1), std::to_string(c.value)) << csv.front();
    EXPECT_GT(std::stoi(csv.front()), 0);
    for (std::size_t i = 1; i < csv.size(); ++i)
      EXPECT_GT(std::stoi(csv[i]), std::stoi(csv.front())) << csv[i];
    std::string out;
    EXPECT_EQ(
        testsupport::RunPythonTool("sound_judge.py", {(folder / c.song).string(), saved.string()}, &out), 0)
        << out;
  }
}

// A reset-all after the block's modulation but on the block's ticks is read
// where it stands: it stays in the song and turns the modulation off there,
// as it did in the original; one before every controller it resets is read
// into the block and leaves. The other part's NRPNs only make the block
// longer. Read back with midicsv and mido.
TEST_F(SetupRegionTest, AResetAllIsReadWhereverItLeaves) {
  const struct {
    const char* name;
    int resetTick;
    Strings controllers;  // channel 0's CC1, CC11 and CC121, as mido reads them
  } cases[] = {
      {"after the block's modulation", 25, {"23:B0 0B 7F", "24:B0 01 64", "25:B0 79 00"}},
      {"before the block's controllers", 3, {"23:B0 0B 7F", "24:B0 01 00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    const std::string first = Cc(0, 0, 1, 100) + Cc(c.resetTick, 0, 121, 0) + Note(96, 0, 60);
    const std::string second = Cc(0, 1, 99, 1) + Cc(0, 1, 98, 0x63) + Cc(0, 1, 6, 0x20) + Cc(0, 1, 99, 1) +
                               Cc(0, 1, 98, 0x64) + Cc(0, 1, 6, 0x20) + Cc(0, 1, 99, 1) + Cc(0, 1, 98, 0x66) +
                               Cc(0, 1, 6, 0x20) + Note(0, 1, 64);
    const std::string csv = SongCsv({first, second});
    testsupport::CsvToMidi(csv, dir / "song.mid");
    OpenFileAndSave(dir / "song.mid", dir / "saved.mid");
    EXPECT_EQ(MidoControllers(dir / "saved.mid", 0, {1, 11, 121}), c.controllers);
    const Strings resets = CsvController(dir / "saved.mid", 0, 121);
    EXPECT_EQ(resets.size(), c.controllers.size() == 3 ? 1U : 0U);
    std::string out;
    EXPECT_EQ(testsupport::RunPythonTool("sound_judge.py",
                                         {(dir / "song.mid").string(), (dir / "saved.mid").string()}, &out),
              0)
        << out;
  }
}

// Drum-note edits are read from the set-up of a drum part's channel alone.
TEST_F(SetupRegionTest, DrumNotesAreReadFromTheDrumPartsSetUpOnly) {
  const fs::path saved = dir / "saved.mid";
  // Note 36 edited in the set-up, note 40 only in the middle of the song.
  OpenAndSave(OneTrack(Cc(0, 9, 99, 0x1A) + Cc(0, 9, 98, 36) + Cc(0, 9, 6, 90) + Bars(9, 4, 36) +
                       Cc(900, 9, 99, 0x1C) + Cc(900, 9, 98, 40) + Cc(900, 9, 6, 10)),
              saved);
  EXPECT_TRUE(DrumNotePar[36].Modificata);
  EXPECT_EQ(DrumNotePar[36].Volume, 90);
  EXPECT_FALSE(DrumNotePar[40].Modificata);
  EXPECT_EQ(DrumNotePar[40].Pan, 64);
  Strings late;
  for (const std::string& line : MidoControllers(saved, 9, {6, 98, 99}))
    if (std::stoi(line) > 100) late.push_back(line);
  EXPECT_EQ(late, (Strings{"900:B9 63 1C", "900:B9 62 28", "900:B9 06 0A"}));
}

// Songs opened one after the other: what the first read (a drum-note edit,
// a scale tuning's part) is not in the second, which saves as it does when
// opened first.
TEST_F(SetupRegionTest, NothingReadFromOneSongReachesTheNext) {
  const std::string plain = OneTrack(Bars(9, 4, 36) + Bars(0, 4));
  testsupport::CsvToMidi(plain, dir / "plain.mid");
  OpenFileAndSave(dir / "plain.mid", dir / "fresh.mid");

  ResetGlobalVar();
  Inizializza_Valori_Parti(0);
  PROGRAM_CONFIG = 1;
  OpenAndSave(OneTrack(Cc(0, 9, 99, 0x1A) + Cc(0, 9, 98, 36) + Cc(0, 9, 6, 90) + Bars(9, 4, 36) +
                       "0, SysEx, 26 7B 0A 02 40 40 40 40 40 40 40 40 40 40 40 40 F7\n"),
              dir / "first.mid");
  EXPECT_EQ(ArabScalePart, 3);
  PROGRAM_CONFIG = 0;
  OpenFileAndSave(dir / "plain.mid", dir / "second.mid");
  EXPECT_EQ(MidoControllers(dir / "second.mid", 9, {6, 98, 99}), Strings{});
  EXPECT_EQ(testsupport::ReadBytes(dir / "second.mid"), testsupport::ReadBytes(dir / "fresh.mid"));
  EXPECT_FALSE(DrumNotePar[36].Modificata);
  EXPECT_EQ(ArabScalePart, 0);
}

// A part on the live drum bank made a voice part by a part-mode message
// reads back as a voice part, whichever comes first; the saved song carries
// the part-mode message and saves again to the same bytes.
TEST_F(SetupRegionTest, APartModeMessageReadsBackAsWrittenWhateverTheBank) {
  const std::string partMode = "SysEx, 26 7B 0F 00 02 00 F7\n";
  for (const bool modeFirst : {false, true}) {
    SCOPED_TRACE(modeFirst ? "part mode first" : "bank first");
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    const std::string bank = Cc(0, 2, 0, 4) + "0, Program_c, 2, 5\n";
    const std::string song = (modeFirst ? "0, " + partMode + bank : bank + "1, " + partMode) + Bars(2, 4);
    OpenAndSave(OneTrack(song), dir / "saved.mid");
    EXPECT_FALSE(Parte[3].DrumPart);
    EXPECT_EQ(Parte[3].Bank, 4);
    Strings modes;
    for (const std::string& line : Mido(dir / "saved.mid"))
      if (line.find(":F0 26 7B 0F") != std::string::npos) modes.push_back(line.substr(line.find(':')));
    EXPECT_EQ(modes, Strings{":F0 26 7B 0F 00 02 00"});

    OpenFileAndSave(dir / "saved.mid", dir / "again.mid");
    EXPECT_FALSE(Parte[3].DrumPart);
    EXPECT_EQ(testsupport::ReadBytes(dir / "again.mid"), testsupport::ReadBytes(dir / "saved.mid"));
  }
}

}  // namespace
}  // namespace engine
