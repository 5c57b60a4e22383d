// Real songs through the program's own windows, round after round: open from
// the File menu, move a mixer fader and a pan dial, Song > "Hold Song Header",
// save with the Save button; the next round opens what was saved. The values
// held come back in the mixer, a save with no edit writes the same bytes, and
// every file written reads in midicsv and mido.

#include <QAction>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/GlobalMixer.h"
#include "tests/controls/InputSim.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

using SongRounds = MainWithWindows;

TEST_F(SongRounds, HeldMixerValuesSurviveRoundsOfRealSongs) {
  std::vector<fs::path> songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  if (songs.size() > 6) songs.resize(6);

  for (const fs::path& song : songs) {
    SCOPED_TRACE(song.filename().string());
    fs::path current = song;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
      ASSERT_TRUE(OpenFromMenu(current));
      editors::TGlobal_mixer* mixer = editors::Global_mixer();
      ASSERT_NE(mixer, nullptr);
      int part = 1;
      while (part < engine::kParts && !engine::Present_Channel[part]) ++part;

      if (round > 0) {
        // What the last round held is what the song opens with, and shows.
        EXPECT_EQ(engine::Parte[part].Volume, 40 + 20 * round);
        EXPECT_EQ(engine::Parte[part].Pan, 30 + 10 * round);
        EXPECT_EQ(mixer->VolSlider(part).Digit(), 40 + 20 * round);
        EXPECT_EQ(mixer->PanDial(part).Digit(), 30 + 10 * round);

        // Saved again with no edit: the same bytes.
        const fs::path again = dir / (song.stem().string() + "-again" + std::to_string(round) + ".mid");
        Save(again);
        ASSERT_TRUE(fs::exists(again));
        EXPECT_TRUE(testsupport::ReadBytes(again) == testsupport::ReadBytes(current))
            << again << " " << current;
      }

      mixer->VolSlider(part).SetDigit(60 + 20 * round);
      mixer->PanDial(part).SetDigit(40 + 10 * round);
      ASSERT_EQ(engine::Parte[part].Volume, 60 + 20 * round);
      ASSERT_EQ(engine::Parte[part].Pan, 40 + 10 * round);
      Item("HoldSongHeader1")->trigger();

      const fs::path saved = dir / (song.stem().string() + "-" + std::to_string(round) + ".mid");
      Save(saved);
      ASSERT_TRUE(fs::exists(saved));
      EXPECT_NO_THROW(testsupport::MidiToCsv(saved));
      std::string out;
      EXPECT_EQ(testsupport::RunPythonTool("mido_load.py", {saved.string()}, &out), 0) << out;
      current = saved;
    }
  }
}

}  // namespace
