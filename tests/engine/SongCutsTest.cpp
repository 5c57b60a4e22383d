// Songs cut at every byte: an open either says what it left out, or nothing
// of the song was lost (it holds every event the whole song gives); and it
// never brings a note the song does not hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "engine/MidiFileIn.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;

// The notes of the song just read, counted by tick, channel, key and velocity.
using Notes = std::map<std::tuple<Tick, int, int, int>, int>;

Notes NotesRead() {
  Notes notes;
  for (const auto& e : *MIDI_Container)
    if (e->get_kind() == EventKind::Note_On && e->get_type() == 0x90)
      ++notes[{e->get_time(), e->get_channel(), e->get_value(), e->get_speed()}];
  return notes;
}

bool Within(const Notes& part, const Notes& whole) {
  return std::all_of(part.begin(), part.end(), [&](const auto& n) {
    const auto at = whole.find(n.first);
    return at != whole.end() && at->second >= n.second;
  });
}

class SongCutsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  // Opens `song` cut to each length from `from` on and checks the rule;
  // returns a report of the cuts that broke it (empty when none did).
  std::string CheckCuts(const Bytes& song, std::size_t from, const std::string& name) {
    ResetGlobalVar();
    boxes.clear();
    const ReadReport wholeReport = OpenSongBytes(song);
    if (!wholeReport) return name + ": the whole song does not open";
    const Notes whole = NotesRead();
    const std::vector<std::string> wholeEvents = Dump(*MIDI_Container);
    if (!shell::ReadMessages(wholeReport).empty())
      return name + ": the whole song opens with a notice: " + shell::ReadMessages(wholeReport).front();

    int silentLosses = 0, invented = 0, cuts = 0;
    std::size_t firstBad = 0;
    for (std::size_t length = from; length < song.size(); ++length) {
      ++cuts;
      ResetGlobalVar();
      boxes.clear();
      const ReadReport report =
          OpenSongBytes(Bytes(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(length)));
      const bool opened = report.ok();
      const bool said = !shell::ReadMessages(report).empty();
      if (!opened) {
        // A header the cut made unreadable is refused with a message.
        if (!said && ++silentLosses == 1) firstBad = length;
        continue;
      }
      const Notes read = NotesRead();
      if (!Within(read, whole) && ++invented == 1 && firstBad == 0) firstBad = length;
      if (!said && Dump(*MIDI_Container) != wholeEvents && ++silentLosses == 1 && firstBad == 0)
        firstBad = length;
    }
    if (silentLosses == 0 && invented == 0) return {};
    return name + ": of " + std::to_string(cuts) + " cuts, " + std::to_string(silentLosses) +
           " opened without a word with events lost and " + std::to_string(invented) +
           " brought notes the song does not hold (the first at length " + std::to_string(firstBad) + ")";
  }

  platform::ScriptedMessageBoxes boxes;
};

TEST_F(SongCutsTest, GeneratedSongsCutAtEveryByteSayWhatTheyLeftOut) {
  std::mt19937 rng(1802);
  for (int i = 0; i < 12; ++i) {
    const Song song = GenerateSong(rng);
    EXPECT_EQ(CheckCuts(song.bytes, 0, "generated song " + std::to_string(i)), "");
  }
}

TEST_F(SongCutsTest, RealSongsCutInTheirLastBytesSayWhatTheyLeftOut) {
  const auto songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "no real songs installed";
  constexpr std::size_t kLastBytes = 1500;
  for (std::size_t i = 0; i < std::min<std::size_t>(songs.size(), 3); ++i) {
    const Bytes song = testsupport::ReadBytes(songs[i]);
    const std::size_t from = song.size() > kLastBytes ? song.size() - kLastBytes : 0;
    EXPECT_EQ(CheckCuts(song, from, songs[i].filename().string()), "");
  }
}

}  // namespace
}  // namespace engine
