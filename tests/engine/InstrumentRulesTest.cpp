// The instrument's rules on the smallest songs that show them: a bank select
// waits for the next program change, a part's flags are those of the voice in
// effect, a value the song sets on its first ticks and changes later stays
// put over saves, a data entry reaches the parameter selected at its place
// (a reset-all selects none), the block agrees with its reading, a routing
// stays where it stands. Each song (csvmidi text) is opened and saved, the
// save opened and saved again, both with no edit: both saves must sound as
// the song (tests/tools/sound_judge.py), the second must be the first's
// bytes, and where a rule names an event, the saved songs read by midicsv
// must show it. The judge itself is held to pairs whose verdict is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/SongRounds.h"

namespace engine {
namespace {

using namespace engine::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// ---- a saved song as midicsv reads it ------------------------------------------------

struct CsvEvent {
  long tick;
  int track, order;
  std::string type;
  std::vector<long> args;
};

// The song's events in merge order: by tick, then track, then file order.
std::vector<CsvEvent> Merged(const fs::path& song) {
  std::vector<CsvEvent> out;
  std::istringstream lines(testsupport::MidiToCsv(song));
  int order = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    std::vector<std::string> f;
    while (std::getline(fields, field, ',')) {
      field.erase(0, field.find_first_not_of(' '));
      f.push_back(field);
    }
    if (f.size() < 3) continue;
    CsvEvent e{std::stol(f[1]), std::stoi(f[0]), order++, f[2], {}};
    for (std::size_t i = 3; i < f.size(); ++i) {
      if (f[i].empty() || f[i].find_first_not_of("0123456789") != std::string::npos) break;
      e.args.push_back(std::stol(f[i]));
    }
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const CsvEvent& a, const CsvEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
  });
  return out;
}

bool Cc(const CsvEvent& e, int channel) {
  return e.type == "Control_c" && e.args.size() == 3 && e.args[0] == channel;
}

// The voice a channel plays at `tick`: the bank the last program change
// took, and its program.
std::string VoiceAt(const std::vector<CsvEvent>& song, int channel, long tick) {
  long msb = 0, lsb = 0;
  std::string voice = "none";
  for (const CsvEvent& e : song) {
    if (e.tick > tick) break;
    if (Cc(e, channel) && (e.args[1] == 0 || e.args[1] == 32)) (e.args[1] == 0 ? msb : lsb) = e.args[2];
    if (e.type == "Program_c" && e.args[0] == channel)
      voice =
          "bank " + std::to_string(msb) + "/" + std::to_string(lsb) + " program " + std::to_string(e.args[1]);
  }
  return voice;
}

// The parameter the first `controller` (a data entry) of the channel at
// `tick` reaches: "NRPN msb/lsb", "RPN msb/lsb" or "nothing".
std::string ReachedAt(const std::vector<CsvEvent>& song, int channel, long tick, int controller) {
  std::map<int, std::optional<long>> half;  // 99, 98, 101, 100
  std::string kind;
  for (const CsvEvent& e : song) {
    if (!Cc(e, channel)) continue;
    const long c = e.args[1];
    if (e.tick == tick && c == controller) {
      const auto msb = half[kind == "NRPN" ? 99 : 101], lsb = half[kind == "NRPN" ? 98 : 100];
      if (kind.empty() || !msb || !lsb || (*msb == 127 && *lsb == 127)) return "nothing";
      return kind + " " + std::to_string(*msb) + "/" + std::to_string(*lsb);
    }
    if (c == 121 && e.args[2] == 0) {
      half.clear();
      kind.clear();
    } else if (c == 99 || c == 98 || c == 101 || c == 100) {
      const bool nrpn = c == 99 || c == 98;
      if (nrpn != (kind == "NRPN")) half.clear();
      kind = nrpn ? "NRPN" : "RPN";
      half[int(c)] = e.args[2];
    }
  }
  return "no data entry";
}

// The data bytes after the part byte of the last parameter message `p` at or
// before `tick` (for a part's message, the one whose d1 is `d1`).
std::string ParamAt(const std::vector<CsvEvent>& song, int p, long tick, int d1 = -1) {
  std::string value = "none";
  for (const CsvEvent& e : song) {
    if (e.tick > tick) break;
    // System_exclusive, length, 38, 123, p, x, d...
    if (e.type != "System_exclusive" || e.args.size() < 6 || e.args[1] != 0x26 || e.args[2] != 0x7B ||
        e.args[3] != p || (d1 >= 0 && e.args[5] != d1))
      continue;
    value.clear();
    for (std::size_t i = 5; i + 1 < e.args.size(); ++i)
      value += (value.empty() ? "" : " ") + std::to_string(e.args[i]);
  }
  return value;
}

// ---- the rounds ---------------------------------------------------------------------------

class InstrumentRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
  }
  void TearDown() override { CloseMidifile(); }

  // Opens and saves `song` with no edit, then the save the same way (after a
  // fresh start); the saves. Each save is judged against the song and the
  // second must be the first's bytes.
  std::pair<fs::path, fs::path> TwoSaves(const fs::path& song) {
    const fs::path first = dir / (song.stem().string() + "_save1.mid");
    const fs::path second = dir / (song.stem().string() + "_save2.mid");
    EXPECT_EQ(OpenAsTheWorkflowDoes(song, dir / "temp.mid"), "");
    EXPECT_TRUE(Remaster(dir / "temp.mid", first));
    FreshStart();
    EXPECT_EQ(OpenAsTheWorkflowDoes(first, dir / "temp.mid"), "");
    EXPECT_TRUE(Remaster(dir / "temp.mid", second));
    EXPECT_EQ(ToolLines("sound_judge.py",
                        {ScaleOption(), song.string(), first.string(), song.string(), second.string()}),
              Strings{});
    EXPECT_TRUE(testsupport::ReadBytes(second) == testsupport::ReadBytes(first))
        << "the second save with no edit differs from the first";
    return {first, second};
  }
  fs::path Song(const std::string& name, const std::string& csv) {
    const fs::path file = dir / (name + ".mid");
    testsupport::CsvToMidi(csv, file);
    return file;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// A song of one channel (0) with its notes at 0, 200, 400, 500 and 1100.
std::string OneChannel(const std::string& events, int division = 96) {
  return SongCsv({"0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8\n", events,
                  "0, Note_on_c, 0, 60, 100\n50, Note_off_c, 0, 60, 0\n"
                  "200, Note_on_c, 0, 62, 100\n250, Note_off_c, 0, 62, 0\n"
                  "400, Note_on_c, 0, 64, 100\n450, Note_off_c, 0, 64, 0\n"
                  "500, Note_on_c, 0, 65, 100\n550, Note_off_c, 0, 65, 0\n"
                  "1100, Note_on_c, 0, 67, 100\n1150, Note_off_c, 0, 67, 0\n"},
                 division);
}

struct RuleCase {
  const char* name;
  std::string csv;
  // What the saved songs read by midicsv must show: (what, expected) pairs.
  std::function<Strings(const std::vector<CsvEvent>&)> shows;
  Strings expected;
};

TEST_F(InstrumentRulesTest, SmallestSongsOfEachRuleSoundAsTheyDidOverTwoSaves) {
  if (!MidiToolsPresent()) GTEST_SKIP() << "mido or midicsv is not installed";
  const RuleCase cases[] = {
      {"bank_select_after_the_program_change",
       OneChannel("0, Control_c, 0, 0, 0\n0, Program_c, 0, 5\n0, Control_c, 0, 0, 8\n"),
       [](const auto& s) { return Strings{VoiceAt(s, 0, 400)}; },
       {"bank 0/0 program 5"}},
      {"bank_lsb_after_the_program_change",
       OneChannel(
           "0, Control_c, 0, 0, 1\n0, Control_c, 0, 32, 5\n0, Program_c, 0, 6\n0, Control_c, 0, 32, 9\n"),
       [](const auto& s) { return Strings{VoiceAt(s, 0, 400)}; },
       {"bank 1/5 program 6"}},
      {"nrpn_default_first_changed_later",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 64\n"
                  "384, Control_c, 0, 6, 30\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"NRPN 1/32"}},
      {"parameter_default_first_changed_later",
       OneChannel("0, SysEx, 26 7B 22 00 28 F7\n384, SysEx, 26 7B 22 00 25 F7\n"),
       [](const auto& s) {
         return Strings{ParamAt(s, 0x22, 300), ParamAt(s, 0x22, 400)};
       },
       {"40", "37"}},
      {"passing_fm_program_on_one_tick",
       OneChannel("0, Control_c, 0, 0, 1\n0, Program_c, 0, 6\n0, Program_c, 0, 86\n"
                  "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 48\n0, Control_c, 0, 6, 100\n"),
       [](const auto& s) { return Strings{VoiceAt(s, 0, 400)}; },
       {"bank 1/0 program 86"}},
      {"fm_amplitude_before_a_move_to_an_fm_voice",
       OneChannel("0, Control_c, 0, 0, 0\n0, Program_c, 0, 5\n"
                  "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 48\n0, Control_c, 0, 6, 100\n"
                  "384, Control_c, 0, 0, 1\n384, Program_c, 0, 6\n"),
       [](const auto& s) { return Strings{VoiceAt(s, 0, 400)}; },
       {"bank 1/0 program 6"}},
      {"data_entry_after_a_reset_all",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 121, 0\n384, Control_c, 0, 6, 2\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"data_entry_lsb_after_an_rpn",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "384, Control_c, 0, 38, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 38)}; },
       {"RPN 0/0"}},
      {"data_entry_after_an_rpn",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"RPN 0/0"}},
      // What a data entry reaches after the block's NRPN selections stands
      // as the song had it: an RPN half set alone after an NRPN or a reset-all
      // selects nothing, and the null NRPN or nothing selected since a
      // reset-all leave a later NRPN LSB alone as they were.
      {"rpn_msb_alone_after_an_nrpn",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 99, 2\n0, Control_c, 0, 98, 2\n"
                  "0, Control_c, 0, 101, 0\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"rpn_lsb_alone_after_a_reset_all",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "0, Control_c, 0, 121, 0\n0, Control_c, 0, 100, 0\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"nrpn_lsb_alone_after_a_staying_reset_all",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "0, Pitch_bend_c, 0, 9000\n0, Control_c, 0, 121, 0\n384, Control_c, 0, 6, 5\n"
                  "390, Control_c, 0, 98, 8\n390, Control_c, 0, 6, 9\n"),
       [](const auto& s) {
         return Strings{ReachedAt(s, 0, 384, 6), ReachedAt(s, 0, 390, 6)};
       },
       {"nothing", "nothing"}},
      {"increment_moved_past_a_null_nrpn",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "1, Control_c, 0, 96, 0\n2, Control_c, 0, 99, 127\n2, Control_c, 0, 98, 127\n"
                  "390, Control_c, 0, 98, 8\n390, Control_c, 0, 6, 9\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 390, 6)}; },
       {"NRPN 127/8"}},
      {"increment_moved_past_an_rpn_msb_alone",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "1, Control_c, 0, 96, 0\n2, Control_c, 0, 101, 0\n390, Control_c, 0, 6, 9\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 390, 6)}; },
       {"nothing"}},
      // A selection half set alone after one the song's set-up takes out
      // reaches what it reached in the song: the taken-out NRPN dropped the
      // RPN halves, a taken-out reset-all dropped them all.
      {"rpn_msb_alone_after_a_taken_out_nrpn",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 8\n0, Control_c, 0, 6, 30\n"
                  "384, Control_c, 0, 101, 0\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"rpn_lsb_alone_after_a_taken_out_nrpn",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 8\n0, Control_c, 0, 6, 30\n"
                  "384, Control_c, 0, 100, 0\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"increment_after_an_rpn_msb_alone_after_a_taken_out_nrpn",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 98, 8\n0, Control_c, 0, 99, 1\n0, Control_c, 0, 6, 30\n"
                  "384, Control_c, 0, 101, 0\n384, Control_c, 0, 96, 0\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 96)}; },
       {"nothing"}},
      {"decrement_after_an_rpn_lsb_alone_after_a_taken_out_nrpn",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 8\n0, Control_c, 0, 6, 30\n"
                  "384, Control_c, 0, 100, 0\n400, Control_c, 0, 97, 0\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 400, 97)}; },
       {"nothing"}},
      {"rpn_msb_alone_after_a_taken_out_reset_all",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 121, 0\n384, Control_c, 0, 101, 0\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"nrpn_lsb_alone_after_a_taken_out_reset_all",
       OneChannel("0, Control_c, 0, 99, 2\n0, Control_c, 0, 98, 2\n0, Control_c, 0, 6, 7\n"
                  "0, Control_c, 0, 121, 0\n384, Control_c, 0, 98, 8\n384, Control_c, 0, 6, 5\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 384, 6)}; },
       {"nothing"}},
      {"rpn_msb_alone_after_a_data_entry_after_a_taken_out_reset_all",
       OneChannel("0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n0, Control_c, 0, 6, 12\n"
                  "0, Control_c, 0, 121, 0\n300, Control_c, 0, 6, 3\n384, Control_c, 0, 101, 0\n"
                  "384, Control_c, 0, 6, 5\n"),
       [](const auto& s) {
         return Strings{ReachedAt(s, 0, 300, 6), ReachedAt(s, 0, 384, 6)};
       },
       {"nothing", "nothing"}},
      {"rpn_msb_alone_after_an_increment_moved_past_a_reset_all",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "1, Control_c, 0, 96, 0\n2, Pitch_bend_c, 0, 9000\n2, Control_c, 0, 121, 0\n"
                  "384, Control_c, 0, 101, 0\n390, Control_c, 0, 6, 9\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 390, 6)}; },
       {"nothing"}},
      {"nrpn_lsb_alone_after_an_rpn_before_a_moved_increment",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n"
                  "1, Control_c, 0, 96, 0\n2, Control_c, 0, 101, 0\n2, Control_c, 0, 98, 8\n"
                  "390, Control_c, 0, 6, 9\n"),
       [](const auto& s) { return Strings{ReachedAt(s, 0, 390, 6)}; },
       {"nothing"}},
      {"rpn_msb_alone_after_a_data_entry_given_nothing_again",
       OneChannel("0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 8\n0, Control_c, 0, 6, 30\n"
                  "10, Pitch_bend_c, 0, 9000\n10, Control_c, 0, 121, 0\n20, Control_c, 0, 6, 3\n"
                  "25, Control_c, 0, 6, 4\n384, Control_c, 0, 101, 0\n390, Control_c, 0, 6, 9\n"),
       [](const auto& s) {
         return Strings{ReachedAt(s, 0, 20, 6), ReachedAt(s, 0, 25, 6), ReachedAt(s, 0, 390, 6)};
       },
       {"nothing", "nothing", "nothing"}},
      {"lone_halves_on_two_channels",
       SongCsv({"0, Tempo, 500000\n",
                "0, Control_c, 0, 101, 0\n0, Control_c, 1, 101, 0\n0, Control_c, 0, 100, 0\n"
                "0, Control_c, 1, 100, 0\n0, Control_c, 0, 6, 12\n0, Control_c, 1, 6, 2\n"
                "0, Control_c, 1, 99, 1\n0, Control_c, 0, 99, 1\n0, Control_c, 1, 98, 9\n"
                "0, Control_c, 0, 98, 8\n0, Control_c, 1, 6, 40\n0, Control_c, 0, 6, 30\n"
                "384, Control_c, 1, 100, 0\n384, Control_c, 0, 101, 0\n384, Control_c, 1, 96, 0\n"
                "384, Control_c, 0, 6, 5\n",
                "0, Note_on_c, 0, 60, 100\n0, Note_on_c, 1, 60, 100\n50, Note_off_c, 0, 60, 0\n"
                "50, Note_off_c, 1, 60, 0\n500, Note_on_c, 0, 62, 100\n500, Note_on_c, 1, 62, 100\n"
                "550, Note_off_c, 0, 62, 0\n550, Note_off_c, 1, 62, 0\n"},
               96),
       [](const auto& s) {
         return Strings{ReachedAt(s, 0, 384, 6), ReachedAt(s, 1, 384, 96)};
       },
       {"nothing", "nothing"}},
      {"three_delay_volumes",
       OneChannel("0, SysEx, 26 7B 2A 00 0A 0A 32 F7\n20, SysEx, 26 7B 2A 00 0A 64 32 F7\n"
                  "1000, SysEx, 26 7B 2A 00 0A 0A 32 F7\n"),
       [](const auto& s) {
         return Strings{ParamAt(s, 0x2A, 500), ParamAt(s, 0x2A, 1100)};
       },
       {"10 100 50", "10 10 50"}},
      {"routing_changed_in_bar_two",
       OneChannel("0, SysEx, 26 7B 0B 00 10 02 F7\n0, Control_c, 0, 93, 70\n"
                  "384, SysEx, 26 7B 0B 00 10 04 F7\n384, Control_c, 0, 93, 50\n"),
       [](const auto& s) {
         return Strings{ParamAt(s, 0x0B, 300, 16), ParamAt(s, 0x0B, 400, 16)};
       },
       {"16 2", "16 4"}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const auto [first, second] = TwoSaves(Song(c.name, c.csv));
    EXPECT_EQ(c.shows(Merged(first)), c.expected) << "the first save";
    EXPECT_EQ(c.shows(Merged(second)), c.expected) << "the second save";
  }
}

// Chains of song-wide and part parameters where each one's message stands
// just around the tick of the block's message for the next one, so that
// whether one is read moves the block's ticks of all after it: read and
// saved sound, and a second save changes nothing.
TEST_F(InstrumentRulesTest, ChainsOfParametersMovingEachOthersBlockTicksAreReadAndSavedSound) {
  if (!MidiToolsPresent()) GTEST_SKIP() << "mido or midicsv is not installed";
  // The parameters: song-wide ones of one entry each, then the voice NRPNs
  // and velocity values of parts 1..4; each at a value off its start-up value.
  struct Param {
    SetupKey key;
    Field field;
    int index;
    std::string csv(Tick tick, Byte value) const {
      const std::string t = std::to_string(tick) + ", ";
      if (key.kind == SetupKey::Kind::Nrpn) {
        const std::string ch = std::to_string(key.channel);
        return t + "Control_c, " + ch + ", 99, " + std::to_string(key.number) + "\n" + t + "Control_c, " +
               ch + ", 98, " + std::to_string(key.sub) + "\n" + t + "Control_c, " + ch + ", 6, " +
               std::to_string(value) + "\n";
      }
      const SysExMessage m =
          key.sub != 0 ? BuildVelocity(key.number, key.sub, value) : BuildParam(key.number, {value});
      std::string hex;
      for (const Byte b : m.AfterF0()) hex += (hex.empty() ? "" : " ") + testsupport::HexByte(b);
      return t + "SysEx, " + hex + "\n";
    }
  };
  std::vector<Param> params;
  std::set<Byte> seen;
  for (const BlockEntry& e : EffectBlock()) {
    const bool oneValue = e.values[1] == Field::None;
    if (!oneValue || e.number == param::ReverbType || e.number == param::Reverb2Level ||
        e.values[0] == Field::Rev2_Level || e.write.when == When::Never || !seen.insert(e.number).second)
      continue;
    params.push_back({SetupKey{SetupKey::Kind::Param, 0, e.number, 0}, e.values[0], 0});
  }
  for (int part = 1; part <= 4; ++part) {
    for (const BlockEntry& e : VoiceNrpns())
      params.push_back({SetupKey{SetupKey::Kind::Nrpn, Byte(part - 1), e.number, e.lsb}, e.values[0], part});
    for (const BlockEntry& e : VelocityParams())
      params.push_back({SetupKey{SetupKey::Kind::Param, 0, e.number, Byte(part)}, e.values[0], part});
  }
  ASSERT_GE(params.size(), 64U);

  std::mt19937 rng(39);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (const std::size_t length : {9U, 12U, 16U, 24U, 32U, 48U, 64U}) {
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE("chain of " + std::to_string(length) + ", variant " + std::to_string(variant));
      // The block's ticks with every parameter of the chain written.
      std::vector<Param> chain(params.begin(), params.begin() + std::ptrdiff_t(length));
      if (variant > 0) std::shuffle(chain.begin(), chain.end(), rng);
      SetUp();
      for (int part = 1; part <= 4; ++part) Present_Channel[part] = 1;
      std::vector<Byte> values;
      for (const Param& p : chain) {
        values.push_back(Byte((DefaultOf(p.field) + pick(1, 100)) % 128));
        SetField(p.field, p.index, values.back());
      }
      TSetupBlock block;
      BuildSetupBlock(block);
      const SetupTicks ticks = LayoutOf(block).written;
      std::vector<std::pair<Tick, std::size_t>> order;
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto it = ticks.find(chain[i].key);
        ASSERT_NE(it, ticks.end());
        order.emplace_back(it->second, i);
      }
      std::sort(order.begin(), order.end());
      // Each message at the tick of the next one's, give or take; some
      // parameters at their start-up value on tick 0 first.
      std::vector<std::pair<Tick, std::string>> messages;  // in tick order for csvmidi
      for (std::size_t k = 0; k < order.size(); ++k) {
        const Param& p = chain[order[k].second];
        const Tick next = k + 1 < order.size() ? order[k + 1].first : order[k].first + 8;
        if (pick(0, 2) > 0) messages.emplace_back(0, p.csv(0, DefaultOf(p.field)));
        const Tick at = std::max<Tick>(0, next + pick(-2, 1));
        messages.emplace_back(at, p.csv(at, values[order[k].second]));
      }
      std::stable_sort(messages.begin(), messages.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string events;
      for (const auto& m : messages) events += m.second;
      std::string notes;
      for (const int at : {0, 300, 700, 1500}) {
        for (int ch = 0; ch < 4; ++ch)
          notes += std::to_string(at) + ", Note_on_c, " + std::to_string(ch) + ", 60, 100\n";
        for (int ch = 0; ch < 4; ++ch)
          notes += std::to_string(at + 40) + ", Note_off_c, " + std::to_string(ch) + ", 60, 0\n";
      }
      SetUp();
      TwoSaves(Song("chain" + std::to_string(length) + "_" + std::to_string(variant),
                    SongCsv({"0, Tempo, 500000\n", events, notes}, 96)));
    }
  }
}

// The judge on pairs whose verdict is known: a save may carry its block on
// the first ticks, a value read from a later message where the song set none,
// a value at its start-up value left unsaid, the default tempo stated; it
// may not change a voice, the parameter a data entry reaches, the meter or a
// parameter message's value.
TEST_F(InstrumentRulesTest, TheJudgesVerdictsOnPairsWhoseAnswerIsKnown) {
  if (!MidiToolsPresent()) GTEST_SKIP() << "mido or midicsv is not installed";
  const std::string notes =
      "400, Note_on_c, 0, 64, 100\n450, Note_off_c, 0, 64, 0\n800, Note_on_c, 0, 65, 100\n850, Note_off_c, "
      "0, 65, 0\n";
  const auto song = [&](const std::string& meta, const std::string& events) {
    return SongCsv({meta, events, notes}, 96);
  };
  const std::string meter = "0, Time_signature, 4, 2, 24, 8\n";
  const std::string voice = "0, Control_c, 0, 0, 1\n0, Program_c, 0, 6\n";
  const std::string nrpn = "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 30\n";
  const struct {
    const char* name;
    std::string original, saved;
    bool sound;
  } pairs[] = {
      {"the same song", song(meter, voice + nrpn), song(meter, voice + nrpn), true},
      {"the block on the first ticks", song(meter, voice + nrpn + "0, SysEx, 26 7B 22 00 30 F7\n"),
       song(meter,
            "0, SysEx, 26 7B 0E 00 00 F7\n8, SysEx, 26 7B 22 00 30 F7\n10, Control_c, 0, 0, 1\n"
            "11, Program_c, 0, 6\n11, Control_c, 0, 7, 100\n12, Control_c, 0, 99, 1\n"
            "12, Control_c, 0, 98, 32\n12, Control_c, 0, 6, 30\n"),
       true},
      {"a later value read into the block",
       song(meter, voice + "600, Control_c, 0, 7, 80\n600, SysEx, 26 7B 22 00 30 F7\n"),
       song(meter,
            "5, SysEx, 26 7B 22 00 30 F7\n10, Control_c, 0, 0, 1\n11, Program_c, 0, 6\n"
            "12, Control_c, 0, 7, 80\n600, SysEx, 26 7B 22 00 30 F7\n"),
       true},
      {"start-up values left unsaid",
       song(meter, voice + "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 64\n"
                           "0, SysEx, 26 7B 22 00 28 F7\n"),
       song(meter, "10, Control_c, 0, 0, 1\n11, Program_c, 0, 6\n"), true},
      {"the default tempo stated", song("", voice), song("0, Tempo, 500000\n" + meter, voice), true},
      {"a bank select after the program change taken as the voice",
       song(meter, voice + "0, Control_c, 0, 0, 8\n"),
       song(meter, "10, Control_c, 0, 0, 8\n11, Program_c, 0, 6\n"), false},
      {"a data entry reaching another parameter",
       song(meter,
            voice + nrpn + "0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n600, Control_c, 0, 6, 2\n"),
       song(meter, voice + "0, Control_c, 0, 101, 0\n0, Control_c, 0, 100, 0\n" +
                       "12, Control_c, 0, 99, 1\n12, Control_c, 0, 98, 32\n12, Control_c, 0, 6, 30\n"
                       "600, Control_c, 0, 6, 2\n"),
       false},
      {"a data entry after a reset-all reaching its old parameter",
       song(meter, voice + nrpn + "0, Control_c, 0, 121, 0\n600, Control_c, 0, 6, 2\n"),
       song(meter, voice + nrpn + "600, Control_c, 0, 6, 2\n"), false},
      {"a later time signature lost", song(meter + "768, Time_signature, 3, 2, 24, 8\n", voice),
       song(meter, voice), false},
      {"a first tempo moved to tick 0", song(meter + "200, Tempo, 400000\n", voice),
       song(meter + "0, Tempo, 400000\n", voice), false},
      {"a parameter message's value changed", song(meter, voice + "0, SysEx, 26 7B 2A 00 0A 64 32 F7\n"),
       song(meter, voice + "0, SysEx, 26 7B 2A 00 0A 0A 32 F7\n"), false},
      {"a part's routing taken from bar 3",
       song(meter, voice + "0, SysEx, 26 7B 0B 00 10 02 F7\n600, SysEx, 26 7B 0B 00 10 04 F7\n"),
       song(meter, voice + "10, SysEx, 26 7B 0B 00 10 04 F7\n600, SysEx, 26 7B 0B 00 10 04 F7\n"), false},
      {"a later value read into the block over a start-up value the song set",
       song(meter, voice + "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 32\n0, Control_c, 0, 6, 64\n"
                           "600, Control_c, 0, 6, 30\n"),
       song(meter, voice + "12, Control_c, 0, 99, 1\n12, Control_c, 0, 98, 32\n12, Control_c, 0, 6, 30\n"
                           "600, Control_c, 0, 99, 1\n600, Control_c, 0, 98, 32\n600, Control_c, 0, 6, 30\n"),
       false},
      {"an FM amplitude lost on an FM voice",
       song(meter, voice + "0, Control_c, 0, 99, 1\n0, Control_c, 0, 98, 48\n0, Control_c, 0, 6, 100\n"),
       song(meter, voice), false},
  };
  int n = 0;
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    const std::string stem = "pair" + std::to_string(n++);
    const fs::path original = Song(stem, p.original), saved = Song(stem + "_saved", p.saved);
    const Strings lines = ToolLines("sound_judge.py", {original.string(), saved.string()});
    if (p.sound)
      EXPECT_EQ(lines, Strings{});
    else
      EXPECT_FALSE(lines.empty());
  }
}

}  // namespace
}  // namespace engine
