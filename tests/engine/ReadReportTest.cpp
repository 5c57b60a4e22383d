// What the reader reports of a song it read: the tracks of the file (as its
// header gives them) and the events the song holds once merged, for generated
// songs whole and cut at every length; and nothing said of a song read whole.
// The reader itself shows no message.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "engine/MidiFileIn.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongReading.h"

namespace engine {
namespace {

using namespace engine::testing;

class ReadReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override {
    CloseMidifile();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  }

  platform::ScriptedMessageBoxes boxes;
};

// The number of tracks a song's header gives.
int HeaderTracks(const Bytes& song) {
  return song.size() >= 12 ? song[10] << 8 | song[11] : 0;
}

TEST_F(ReadReportTest, TheReportSaysWhatWasReadOfEveryCut) {
  std::mt19937 rng(2212);
  for (int i = 0; i < 4; ++i) {
    const Bytes song = GenerateSong(rng, i % 2 == 1).bytes;
    const ReadReport whole = OpenSongBytes(song);
    ASSERT_TRUE(whole) << i;
    EXPECT_EQ(whole.tracks, HeaderTracks(song)) << i;
    EXPECT_EQ(whole.events, MIDI_Container->get_size()) << i;
    EXPECT_GT(whole.events, 0u) << i;
    EXPECT_EQ(shell::ReadMessages(whole), std::vector<std::string>{}) << i;

    for (std::size_t length = 0; length < song.size(); length += 1 + length / 64) {
      ResetGlobalVar();
      const ReadReport cut =
          OpenSongBytes(Bytes(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(length)));
      const std::string at = std::to_string(i) + " cut at " + std::to_string(length);
      if (!cut) {
        EXPECT_EQ(shell::ReadMessages(cut).size(), 1u) << at;
        EXPECT_EQ(cut.events, 0u) << at;
        continue;
      }
      EXPECT_EQ(cut.tracks, HeaderTracks(song)) << at;
      EXPECT_EQ(cut.events, MIDI_Container->get_size()) << at;
      EXPECT_LE(shell::ReadMessages(cut).size(), 1u) << at;  // every loss in one notice
    }
  }
}

}  // namespace
}  // namespace engine
