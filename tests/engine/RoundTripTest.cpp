// Rounds of open, edit, hold and save, as the song workflow runs them, over
// generated songs and the General MIDI songs of the system's collection. At
// every round:
//  - read back what was written: the block built from the set-up read from the
//    saved song equals the block of the held set-up, message for message;
//  - saving is a fixed point: opening the saved song and saving it with no
//    edit gives the same bytes (from the next round on where a later System
//    Exclusive or NRPN value of the song replaced a held value on reading);
//  - the held set-up wins on the first ticks: for every parameter the block
//    writes, the last message for it at or before the block's tick is the
//    block's own;
//  - the song's own music is never touched: notes, bends, pressures, other
//    controllers, texts, other makers' System Exclusive messages and the
//    set-up changes after the block keep their ticks and order.
// Every working copy is accepted by the playback store; a sample of the saved
// songs is read by mido and midicsv.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"
#include "midi/MidiData.h"
#include "platform/MessageBox.h"
#include "tests/engine/HeldBlock.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// ---- what a song holds ------------------------------------------------------------

// The block the edited set-up gives, its messages' bytes without their ticks,
// channel by channel, the parameters `leaveOut` left out.
Strings BlockMessages(const std::set<SetupKey>& leaveOut) {
  Strings out;
  for (const auto& [channel, messages] : HeldBlockByChannel(leaveOut))
    for (const auto& m : messages) out.push_back(Hex(m));
  return out;
}

struct Walked {
  std::vector<std::unique_ptr<TMIDI_Event>> events;  // merge order
  std::vector<const TMIDI_Event*> view;
};

// Every event of a song file, in merge order, as the reader's event objects
// (meta events on channel 1).
Walked Walk(const Bytes& file) {
  Walked w;
  if (!OpenMidifileFromBytes(file, false)) throw std::runtime_error("song does not open");
  ForEachMidiEvent([&](const SmfEvent& e) {
    if (e.status == 0xFF && (e.data1 == 0x51 || e.data1 == 0x58)) return;
    w.events.push_back(MakeEvent(e));
  });
  CloseMidifile();
  for (const auto& e : w.events) w.view.push_back(e.get());
  return w;
}

std::string Line(const TMIDI_Event& e) {
  Bytes b;
  e.write_event(b);
  return std::to_string(e.get_time()) + ":" + Hex(b);
}

// The song's own music and its later set-up changes: per channel, every
// channel message that is no set-up message, and the set-up messages after
// the block; then the meta events; then other makers' System Exclusive
// messages and later parameter messages.
std::map<std::string, Strings> Music(const Bytes& file) {
  const Walked w = Walk(file);
  const auto keys = SetupKeysOf(w.view);
  std::map<std::string, Strings> out;
  std::array<bool, 16> nrpnSelection{};
  for (std::size_t i = 0; i < w.view.size(); ++i) {
    const TMIDI_Event& e = *w.view[i];
    const bool meta = dynamic_cast<const TMeta_Event*>(&e) != nullptr;
    const bool sysex = dynamic_cast<const TSys_Event*>(&e) != nullptr;
    const bool later = e.get_time() >= kLaterTick;
    if (meta) {
      out["meta"].push_back(Line(e));
    } else if (sysex) {
      if (!keys[i] || later) out["sysex"].push_back(Line(e));
    } else {
      const std::size_t ch = e.get_channel() - 1U;
      const bool selection = e.get_type() == 0xB0 && (e.get_value() == 98 || e.get_value() == 99);
      if (selection) nrpnSelection[ch] = later;
      if ((selection && later) || (!selection && (!keys[i] || later)))
        out["ch" + std::to_string(ch)].push_back(Line(e));
    }
  }
  return out;
}

// For every parameter the block writes: the last message for it in the song
// at or before the block's tick, which must be the block's own.
Strings HeldWinsViolations(const Bytes& saved, const TSetupBlock& block) {
  const auto layout = LayoutOf(block).written;
  std::map<SetupKey, std::string> blockLast;
  {
    const std::vector<const TMIDI_Event*> events = block.events();
    const auto keys = SetupKeysOf(events);
    for (std::size_t i = 0; i < events.size(); ++i)
      if (keys[i]) blockLast[*keys[i]] = Line(*events[i]);
  }
  const Walked w = Walk(saved);
  const auto keys = SetupKeysOf(w.view);
  std::map<SetupKey, std::string> songLast;
  for (std::size_t i = 0; i < w.view.size(); ++i) {
    if (!keys[i]) continue;
    const auto it = layout.find(*keys[i]);
    if (it != layout.end() && w.view[i]->get_time() <= it->second) songLast[*keys[i]] = Line(*w.view[i]);
  }
  Strings out;
  for (const auto& [key, line] : blockLast)
    if (songLast[key] != line) out.push_back(line + " superseded by " + songLast[key]);
  return out;
}

// The System Exclusive and NRPN parameters a song carries anywhere.
std::set<SetupKey> ParameterKeys(const Bytes& file) {
  const Walked w = Walk(file);
  std::set<SetupKey> out;
  for (const auto& key : SetupKeysOf(w.view))
    if (key && (key->kind == SetupKey::Kind::Param || key->kind == SetupKey::Kind::Nrpn)) out.insert(*key);
  return out;
}

// The messages of `read` and `held` that differ, position by position.
Strings Differences(const Strings& read, const Strings& held) {
  Strings out;
  for (std::size_t i = 0; i < std::max(read.size(), held.size()); ++i) {
    const std::string r = i < read.size() ? read[i] : "(none)";
    const std::string h = i < held.size() ? held[i] : "(none)";
    if (r != h) out.push_back(std::to_string(i) + ": read " + r + ", held " + h);
    if (out.size() == 4) break;
  }
  return out;
}

// ---- the rounds ---------------------------------------------------------------------

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  // Opens a song as the song workflow does: the model marked unset, the song
  // read, defaults given, the header held, the working copy written; the
  // playback store must accept the working copy.
  void Open(const fs::path& file) {
    ASSERT_TRUE(OpenSongFile(file)) << file;
    Salva_header();
    WriteCurrentContainer(workingCopy());
    CloseMidifile();
    midi::TMidiData store;
    EXPECT_NO_THROW(store.OpenFromMemory(testsupport::ReadBytes(workingCopy()))) << file;
  }
  // Saves the working copy with the held header; returns the saved bytes and
  // the block the save wrote.
  Bytes Save(const fs::path& target, TSetupBlock* written = nullptr) {
    EXPECT_TRUE(Remaster(workingCopy(), target));
    if (written) BuildSetupBlock(*written);  // the save left the held set-up loaded
    return testsupport::ReadBytes(target);
  }
  // A fresh start of the program: the model back to its start-up state, the
  // program configuration kept.
  void FreshStart() {
    const Byte config = PROGRAM_CONFIG;
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    PROGRAM_CONFIG = config;
  }
  fs::path workingCopy() const { return dir / "temp.mid"; }

  // Three rounds over the song in `source`; `exceptions` are the parameters
  // the song changes later with System Exclusive or NRPN messages.
  void Rounds(const fs::path& source, std::mt19937& rng, const std::set<SetupKey>& exceptions, bool tools) {
    const auto music = Music(testsupport::ReadBytes(source));
    fs::path current = source;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      if (round % 2 == 0) FreshStart();
      Open(current);
      EditHeld(rng);
      Salva_header();
      const fs::path saved = dir / ("round" + std::to_string(round) + ".mid");
      TSetupBlock block;
      const Bytes bytes = Save(saved, &block);
      const Strings held = BlockMessages(exceptions);

      EXPECT_EQ(HeldWinsViolations(bytes, block), Strings{});
      EXPECT_EQ(Music(bytes), music);

      // Read back: the set-up read from the saved song gives the same block.
      if (round == 2) FreshStart();
      Open(saved);
      EXPECT_EQ(Differences(BlockMessages(exceptions), held), Strings{});

      // Fixed point: saved again with no edit, the same bytes; where a later
      // value of the song replaced a held one, from the next save on.
      const Bytes again = Save(dir / "again.mid");
      if (again != bytes) {
        EXPECT_FALSE(exceptions.empty()) << "a save with no edit changed the song";
        Open(dir / "again.mid");
        EXPECT_EQ(Save(dir / "again2.mid"), again) << "nothing accumulates";
      }
      if (tools) CheckWithTools(saved);
      current = saved;
    }
  }

  void CheckWithTools(const fs::path& saved) {
    std::string out;
    EXPECT_EQ(testsupport::RunPythonTool("mido_load.py", {saved.string()}, &out), 0) << out;
    EXPECT_NO_THROW(testsupport::MidiToCsv(saved));
  }

  static bool ToolsPresent() {
    std::string out;
    return testsupport::Run(std::string(LB_PYTHON) + " -c 'import mido' 2>/dev/null") == 0 &&
           testsupport::Run("command -v " + std::string(LB_MIDICSV) + " >/dev/null 2>&1", &out) == 0;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

TEST_F(RoundTripTest, GeneratedSongsKeepTheHeldSetUpAndTheirMusicOverRounds) {
  const bool tools = ToolsPresent();
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetGlobalVar();
    std::mt19937 rng(seed);
    PROGRAM_CONFIG = static_cast<Byte>(seed % 3);  // 1 has the scale tuning, 2 drum groups 11..15
    const Song song = GenerateSong(rng);
    testsupport::WriteBytes(dir / "source.mid", song.bytes);
    Rounds(dir / "source.mid", rng, song.laterExceptions, tools && seed % 6 == 0);
    if (HasFailure()) break;
  }
  if (!tools) GTEST_SKIP() << "mido or midicsv is not installed: the saved songs were not read by them";
}

TEST_F(RoundTripTest, GeneralMidiSongsKeepTheHeldSetUpAndTheirMusicOverRounds) {
  const auto songs = RealSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  const bool tools = ToolsPresent();
  std::mt19937 rng(2024);
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].string());
    ResetGlobalVar();
    Rounds(songs[i], rng, ParameterKeys(testsupport::ReadBytes(songs[i])), tools && i % 5 == 0);
    if (HasFailure()) break;
  }
  if (!tools) GTEST_SKIP() << "mido or midicsv is not installed: the saved songs were not read by them";
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

using namespace engine::testing;

// The examples of the rounds that once lost edits, each over three rounds of
// open, edit, hold and save.
class HeldEditsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  void Round(const std::filesystem::path& from, const std::function<void()>& edit) {
    ASSERT_TRUE(OpenToWorkingCopy(from, dir / "temp.mid"));
    edit();
    Salva_header();
    ASSERT_TRUE(Remaster(dir / "temp.mid", dir / "saved.mid"));
    ASSERT_TRUE(OpenSongFile(dir / "saved.mid"));
  }
  Strings Matching(const std::string& needle) {
    Strings out;
    for (const std::string& e : Dump(*MIDI_Container))
      if (e.find(needle) != std::string::npos) out.push_back(e);
    return out;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

TEST_F(HeldEditsTest, EachRoundsEditIsTheValueThatOpens) {
  testsupport::WriteBytes(
      dir / "song.mid",
      Smf({FromHex("00 90 3C 64 00 91 3E 64 00 99 24 64 60 80 3C 00 00 81 3E 00 00 89 24 00 "
                   "00 FF 2F 00")}));
  std::filesystem::copy_file(dir / "song.mid", dir / "saved.mid");
  const struct {
    Byte modulation;
    bool lead;
    Byte slope;
    Byte rev1, rev2;
    bool part2Drum;
  } rounds[] = {{10, true, 70, 20, 30, true}, {20, false, 50, 40, 50, false}, {30, true, 64, 10, 8, true}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(int(r.modulation));
    Round(dir / "saved.mid", [&] {
      Parte[1].Modulation = r.modulation;
      Voc.PartAss = 5;
      Parte[5].VocalizerPart = true;
      Voc.Lead = r.lead;
      Parte[1].VSlope = r.slope;
      Rev1.Level = r.rev1;
      Rev2.Level = r.rev2;
      Parte[2].DrumPart = r.part2Drum;
    });
    EXPECT_EQ(Parte[1].Modulation, r.modulation);
    EXPECT_EQ(Voc.Lead, r.lead);
    EXPECT_EQ(Parte[1].VSlope, r.slope);
    EXPECT_EQ(Rev1.Level, r.rev1);
    EXPECT_EQ(Rev2.Level, r.rev2);
    EXPECT_EQ(Parte[2].DrumPart, r.part2Drum);
    // Nothing of the block stays in the song read back.
    EXPECT_EQ(Matching(":B0 01"), Strings{});
    EXPECT_EQ(Matching("26 7B"), Strings{});
  }
}

TEST_F(HeldEditsTest, ASecondControllerOnTheFirstTickDoesNotWinOverTheHeldValue) {
  testsupport::WriteBytes(
      dir / "song.mid",
      Smf({FromHex("00 B0 07 64 00 B0 07 28 00 90 3C 64 83 60 B0 07 50 00 80 3C 00 00 FF 2F 00")}));
  Round(dir / "song.mid", [] {});
  EXPECT_EQ(Parte[1].Volume, 100);
  // The song's own change after the block stays where it is.
  EXPECT_EQ(Matching(":B0 07"), Strings{"480:B0 07 50"});
}

// A data entry of the song made for an RPN selected before the block (the
// pitch-bend range, say) gets its selection again, so that the block's NRPNs
// do not take it.
TEST_F(HeldEditsTest, ADataEntryKeepsTheParameterTheSongSelected) {
  testsupport::WriteBytes(dir / "song.mid", Smf({FromHex("00 B0 65 00 00 B0 64 00 00 90 3C 64 "
                                                         "64 B0 06 0C 00 80 3C 00 00 FF 2F 00")}));
  for (int round = 0; round < 2; ++round) {
    Round(round == 0 ? dir / "song.mid" : dir / "saved.mid", [] { Parte[1].TVAAttack = 20; });
    EXPECT_EQ(Parte[1].TVAAttack, 20);
    Strings selections;
    for (const std::string& e : Dump(*MIDI_Container))
      if (e.find(":B0 65") != std::string::npos || e.find(":B0 64") != std::string::npos ||
          e.find(":B0 06") != std::string::npos)
        selections.push_back(e);
    EXPECT_EQ(selections,
              (Strings{"0:B0 65 00", "0:B0 64 00", "100:B0 65 00", "100:B0 64 00", "100:B0 06 0C"}));
  }
}

// A System Exclusive message sent in packets is joined, one without its F7
// closed, one holding a status byte left out and counted; the working copy
// written from the song is one the playback store accepts.
TEST_F(HeldEditsTest, SplitAndUnterminatedSystemExclusiveMessagesReachTheStoreWhole) {
  testsupport::WriteBytes(dir / "song.mid", Smf({FromHex("00 F0 03 43 10 4C 05 F7 03 00 7E F7 00 90 3C 64 "
                                                         "00 F0 02 43 11 00 F0 03 43 90 F7 "
                                                         "60 80 3C 00 00 FF 2F 00")}));
  ASSERT_TRUE(OpenToWorkingCopy(dir / "song.mid", dir / "temp.mid"));
  EXPECT_EQ(boxes.texts(), Strings{"1 damaged System Exclusive message left out."});
  ASSERT_TRUE(OpenSongFile(dir / "temp.mid"));
  // The continuation's delta still counts: the events after it keep their ticks.
  EXPECT_EQ(Matching(":F0"), (Strings{"0:F0 06 43 10 4C 00 7E F7", "5:F0 03 43 11 F7"}));
  EXPECT_EQ(Matching(":90"), (Strings{"5:90 3C 64", "101:90 3C 00"}));
  midi::TMidiData store;
  EXPECT_NO_THROW(store.OpenFromMemory(testsupport::ReadBytes(dir / "temp.mid")));
}

}  // namespace
}  // namespace engine
