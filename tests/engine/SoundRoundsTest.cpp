// Songs of every kind (tests/tools/gen_songs.py: formats 0 and 1, divisions
// 24 to 15,360, several tracks per channel, set-up keys set again and again
// on the first ticks and later, banks, FM and drum voices, NRPN and RPN
// selections split over ticks and tracks, reset-alls, the instrument's
// parameter messages, meter and tempo changes), each opened and saved with
// no edit three times over as the song workflow does it. Every save must
// sound as the original by the instrument's rules (tests/tools/sound_judge.py),
// the second and third saves must be the first's bytes, and every save must
// read in midicsv and mido. Failures are reported by rule, with the songs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/SongRounds.h"

namespace engine {
namespace {

using namespace engine::testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr unsigned kSeeds = 12;
constexpr int kSongsPerSeed = 40;

// The rule a line of the sound judge speaks of.
std::string RuleOf(const std::string& line) {
  const std::pair<const char*, const char*> rules[] = {
      {": voice is", "the voice a program change latches"},
      {"RPN ", "the parameter a data entry reaches"},
      {": parameter 0B ", "a part's routing and its effects' levels"},
      {"routed ", "a part's routing and its effects' levels"},
      {": parameter ", "the instrument's parameter messages"},
      {"time signatures", "the song's meter"},
      {"tempo changes", "the song's tempo map"},
      {"notes, saved", "the notes"},
  };
  for (const auto& [needle, rule] : rules)
    if (line.find(needle) != std::string::npos) return rule;
  return "controllers, bend, pressure and mode";
}

class SoundRoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  void Fail(const std::string& rule, const std::string& what) { failures[rule].push_back(what); }

  // Three rounds of open and save with no edit over `song`; the judge's
  // arguments for its saves go to `judged`, the saves to `saves`.
  void Rounds(const fs::path& song, Strings& judged, Strings& saves) {
    const fs::path workingCopy = song.parent_path() / "temp.mid";
    const std::string stem = song.stem().string();
    fs::path current = song;
    Bytes first;
    for (int round = 1; round <= 3; ++round) {
      if (round > 1) FreshStart();
      if (const std::string fault = OpenAsTheWorkflowDoes(current, workingCopy); !fault.empty()) {
        Fail("opening", current.string() + ": " + fault);
        return;
      }
      const fs::path saved = song.parent_path() / (stem + "_save" + std::to_string(round) + ".mid");
      if (!Remaster(workingCopy, saved)) {
        Fail("saving", saved.string() + ": the working copy does not open");
        return;
      }
      judged.insert(judged.end(), {ScaleOption(), song.string(), saved.string()});
      saves.push_back(saved.string());
      const Bytes bytes = testsupport::ReadBytes(saved);
      if (round == 1)
        first = bytes;
      else if (bytes != first)
        Fail("a save with no edit is a fixed point",
             saved.string() + ": differs from " + stem + "_save1.mid (" + std::to_string(bytes.size()) +
                 " bytes, the first " + std::to_string(first.size()) + ")");
      current = saved;
    }
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
  std::map<std::string, Strings> failures;  // rule: its findings
};

TEST_F(SoundRoundsTest, GeneratedSongsSoundAsTheirOriginalsOverThreeSavesWithNoEdit) {
  if (!MidiToolsPresent()) GTEST_SKIP() << "mido or midicsv is not installed";
  int songs = 0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    const fs::path folder = dir / ("seed" + std::to_string(seed));
    const Strings made =
        ToolLines("gen_songs.py", {std::to_string(seed), std::to_string(kSongsPerSeed), folder.string()});
    ASSERT_EQ(made, Strings{}) << "seed " << seed;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), std::size_t{kSongsPerSeed});
    Strings judged, saves;
    for (const fs::path& song : files) {
      ResetGlobalVar();
      PROGRAM_CONFIG = static_cast<Byte>(seed % 3);  // 1 has the scale tuning, 2 drum groups 11..15
      Inizializza_Valori_Parti(0);
      Rounds(song, judged, saves);
      ++songs;
    }
    for (const std::string& line : ToolLines("sound_judge.py", judged)) Fail(RuleOf(line), line);
    for (const std::string& line : ToolLines("mido_load.py", saves)) Fail("read by mido", line);
    for (const std::string& save : saves) {
      try {
        testsupport::MidiToCsv(save);
      } catch (const std::exception& e) {
        Fail("read by midicsv", save + ": " + e.what());
      }
    }
  }
  EXPECT_EQ(songs, int(kSeeds) * kSongsPerSeed);
  for (const auto& [rule, lines] : failures) {
    std::string shown;
    for (std::size_t i = 0; i < lines.size() && i < 12; ++i) shown += "\n  " + lines[i];
    ADD_FAILURE() << rule << ": " << lines.size() << " findings" << shown;
  }
}

}  // namespace
}  // namespace engine
