// Rounds of open, edit, hold and save, as the song workflow runs them, over
// generated songs and the system's General MIDI songs. Each round checks that
// the saved set-up block reads back as the held one, that saving again is a
// fixed point, that the held set-up wins on the first ticks, that the song's
// own music keeps its ticks and order, and that no note sounds different
// (tests/tools/sound_judge.py). A sample of the saved songs is read by mido
// and midicsv.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"
#include "midi/MidiData.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/HeldBlock.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SetupKeys.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongRounds.h"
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
  if (!OpenMidifileBytes(file, false)) throw std::runtime_error("song does not open");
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
    const BlockEvents held(block);
    const std::vector<const TMIDI_Event*>& events = held.view;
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

// ---- what a song sounds like ----------------------------------------------------

// The state of a channel at a note: its controllers (but for the NRPN and
// RPN ones), program, pitch bend, channel pressure and mode, each with the
// tick of the message that set it.
struct ChannelSound {
  std::map<int, std::pair<int, Tick>> cc;  // controller: value, tick; program as 128
  int bend = 8192, pressure = 0;
  bool mono = false;
};
struct NoteSound {
  Tick tick;
  int key;
  ChannelSound state;
};
using SongSound = std::array<std::vector<NoteSound>, 16>;

constexpr int kProgram = 128;

SongSound Sound(const Bytes& file) {
  const Walked w = Walk(file);
  std::array<ChannelSound, 16> now;
  SongSound out;
  for (const TMIDI_Event* e : w.view) {
    if (dynamic_cast<const TMeta_Event*>(e) || dynamic_cast<const TSys_Event*>(e)) continue;
    ChannelSound& c = now[e->get_channel() - 1U];
    const int value = e->get_value(), speed = e->get_speed();
    const Tick t = e->get_time();
    switch (e->get_type()) {
      case 0x90:
        if (speed > 0) out[e->get_channel() - 1U].push_back({t, value, c});
        break;
      case 0xC0:
        c.cc[kProgram] = {value, t};
        break;
      case 0xD0:
        c.pressure = value;
        break;
      case 0xE0:
        c.bend = value | speed << 7;
        break;
      case 0xB0:
        if (value == 6 || value == 38 || (value >= 96 && value <= 101)) break;
        if (value == 126 || value == 127) {
          c.mono = value == 126;
        } else if (value == 121) {
          if (speed != 0) break;
          // A reset-all: modulation, pedals, expression, bend and pressure.
          for (const int cc : {1, 64, 65, 66, 67}) c.cc[cc] = {0, t};
          c.cc[11] = {127, t};
          c.bend = 8192;
          c.pressure = 0;
        } else if (value < 120) {
          c.cc[value] = {speed, t};
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// Where opening and saving with no edit changed what a note plays with: at
// every note of `saved`, each controller, the program, pitch bend, channel
// pressure and mode in effect must be those of `original`, but for a
// parameter the block of `layout` writes at a note on or before the block's
// message for it. Modulation, wah and the pedals not set count as off, the
// mode as poly; the values the reader takes from their first message
// wherever it stands (bank, program, volume, pan, expression, reverb,
// chorus) are compared once the original's value comes from a message after
// the block's.
Strings SoundChanges(const Bytes& original, const Bytes& saved, const SetupTicks& layout) {
  const SongSound before = Sound(original), after = Sound(saved);
  Strings out;
  const auto report = [&](int ch, const NoteSound& n, const std::string& what) {
    if (out.size() < 6)
      out.push_back("channel " + std::to_string(ch) + " note " + std::to_string(n.key) + " at " +
                    std::to_string(n.tick) + ": " + what);
  };
  for (int ch = 0; ch < 16; ++ch) {
    const auto& b = before[static_cast<std::size_t>(ch)];
    const auto& a = after[static_cast<std::size_t>(ch)];
    if (b.size() != a.size()) {
      out.push_back("channel " + std::to_string(ch) + ": " + std::to_string(b.size()) + " notes, saved " +
                    std::to_string(a.size()));
      continue;
    }
    const auto blockTick = [&](int cc) -> Tick {
      const SetupKey key = cc == kProgram ? SetupKey{SetupKey::Kind::Program, Byte(ch), 0, 0}
                                          : SetupKey{SetupKey::Kind::Controller, Byte(ch), Byte(cc), 0};
      const auto it = layout.find(key);
      return it == layout.end() ? -1 : it->second;
    };
    for (std::size_t i = 0; i < b.size(); ++i) {
      const NoteSound& o = b[i];
      const NoteSound& s = a[i];
      if (o.tick != s.tick || o.key != s.key) {
        report(ch, o, "saved as note " + std::to_string(s.key) + " at " + std::to_string(s.tick));
        continue;
      }
      if (o.state.bend != s.state.bend) report(ch, o, "pitch bend");
      if (o.state.pressure != s.state.pressure) report(ch, o, "channel pressure");
      if (o.state.mono != s.state.mono && o.tick > blockTick(126)) report(ch, o, "mode");
      std::set<int> controllers;
      for (const auto& [cc, v] : o.state.cc) controllers.insert(cc);
      for (const auto& [cc, v] : s.state.cc) controllers.insert(cc);
      for (const int cc : controllers) {
        const auto ov = o.state.cc.find(cc), sv = s.state.cc.find(cc);
        const bool firstRead =
            cc == kProgram || cc == 0 || cc == 7 || cc == 10 || cc == 11 || cc == 91 || cc == 93;
        if (firstRead) {
          if (ov == o.state.cc.end() || ov->second.second <= blockTick(cc)) continue;
        } else if (o.tick <= blockTick(cc)) {
          continue;
        }
        const bool switchCc = cc == 65 || cc == 84;
        const auto value = [&](auto it, const ChannelSound& c) {
          if (it == c.cc.end()) return (cc == 1 || switchCc || (cc >= 64 && cc <= 67)) ? 0 : -1;
          return switchCc ? int(it->second.first >= 64) : it->second.first;
        };
        if (value(ov, o.state) != value(sv, s.state))
          report(ch, o,
                 "controller " + std::to_string(cc) + " " + std::to_string(value(ov, o.state)) + ", saved " +
                     std::to_string(value(sv, s.state)));
      }
    }
  }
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
  void Open(const fs::path& file) { ASSERT_EQ(OpenAsTheWorkflowDoes(file, workingCopy()), "") << file; }
  // Saves the working copy with the held header; returns the saved bytes and
  // the block the save wrote.
  Bytes Save(const fs::path& target, TSetupBlock* written = nullptr) {
    EXPECT_TRUE(Remaster(workingCopy(), target));
    if (written) BuildSetupBlock(*written);  // the save left the held set-up loaded
    return testsupport::ReadBytes(target);
  }
  fs::path workingCopy() const { return dir / "temp.mid"; }

  // Opens `source` and saves it with no edit, three times over (each save
  // opened for the next); each save is handed to the sound judge beside the
  // source. The first save (its block in `firstBlock`).
  fs::path SavesWithNoEdit(const fs::path& source, TSetupBlock* firstBlock = nullptr) {
    const std::string name = "judged" + std::to_string(judgedSongs++);
    const fs::path original = dir / (name + ".mid");
    fs::copy_file(source, original, fs::copy_options::overwrite_existing);
    fs::path current = original;
    for (int round = 1; round <= 3; ++round) {
      if (round == 2) FreshStart();
      Open(current);
      const fs::path saved = dir / (name + "_save" + std::to_string(round) + ".mid");
      Save(saved, round == 1 ? firstBlock : nullptr);
      judged.push_back(ScaleOption());
      judged.push_back(original.string());
      judged.push_back(saved.string());
      current = saved;
    }
    return dir / (name + "_save1.mid");
  }
  // The sound judge (tests/tools/sound_judge.py, mido alone) on every pair
  // handed to it: at every note after the saved song's block, the values in
  // effect on its channel are the original's.
  void Judge() {
    std::string out;
    EXPECT_EQ(testsupport::RunPythonTool("sound_judge.py", judged, &out), 0) << out;
    judged.clear();
  }

  // Three rounds over the song in `source`; `exceptions` are the parameters
  // the song changes later with System Exclusive or NRPN messages.
  void Rounds(const fs::path& source, std::mt19937& rng, const std::set<SetupKey>& exceptions, bool tools) {
    const Bytes original = testsupport::ReadBytes(source);
    const auto music = Music(original);
    {
      // Opened and saved with no edit, the song sounds as it did.
      SCOPED_TRACE("first save");
      TSetupBlock block;
      const Bytes first = testsupport::ReadBytes(SavesWithNoEdit(source, &block));
      EXPECT_EQ(SoundChanges(original, first, LayoutOf(block).written), Strings{});
      EXPECT_EQ(Music(first), music);
    }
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
      TSetupBlock againBlock;
      const Bytes again = Save(dir / "again.mid", &againBlock);
      EXPECT_EQ(SoundChanges(bytes, again, LayoutOf(againBlock).written), Strings{});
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

  static bool ToolsPresent() { return MidiToolsPresent(); }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
  std::vector<std::string> judged;  // the judge's arguments: option, original, saved, ...
  int judgedSongs = 0;
};

TEST_F(RoundTripTest, GeneratedSongsKeepTheHeldSetUpAndTheirMusicOverRounds) {
  const bool tools = ToolsPresent();
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetGlobalVar();
    std::mt19937 rng(seed);
    PROGRAM_CONFIG = static_cast<Byte>(seed % 3);  // 1 has the scale tuning, 2 drum groups 11..15
    const Song song = GenerateSong(rng, true);
    testsupport::WriteBytes(dir / "source.mid", song.bytes);
    Rounds(dir / "source.mid", rng, song.laterExceptions, tools && seed % 6 == 0);
    if (HasFailure()) break;
  }
  if (tools) Judge();
  if (!tools) GTEST_SKIP() << "mido or midicsv is not installed: the saved songs were not read by them";
}

// Songs that set their keys several times on their first ticks, from several
// tracks, with reset-alls, bends and pressures between: opened and saved with
// no edit, round after round, they sound as they did (the sound judge).
TEST_F(RoundTripTest, SongsSettingKeysAgainOnTheirFirstTicksSoundAsTheyDid) {
  if (!ToolsPresent()) GTEST_SKIP() << "mido or midicsv is not installed";
  for (unsigned seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetGlobalVar();
    std::mt19937 rng(seed);
    PROGRAM_CONFIG = static_cast<Byte>(seed % 3);
    testsupport::WriteBytes(dir / "source.mid", GenerateRegionSong(rng));
    SavesWithNoEdit(dir / "source.mid");
    if (HasFailure()) break;
  }
  Judge();
}

// Songs opened one after the other in one run of the program: whatever the
// songs before read or the user edited and saved, a song opens to the same
// working copy and saves to the same bytes as when it is opened first.
TEST_F(RoundTripTest, NothingReadFromOneSongCarriesIntoTheNext) {
  std::mt19937 rng(77);
  std::vector<Song> songs;
  for (int i = 0; i < 24; ++i) songs.push_back(GenerateSong(rng, true));
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE("song " + std::to_string(i));
    const Byte config = static_cast<Byte>(i % 3);
    const fs::path song = dir / ("song" + std::to_string(i) + ".mid");
    testsupport::WriteBytes(song, songs[i].bytes);
    // First in a fresh run.
    ResetGlobalVar();
    FreshStart();
    PROGRAM_CONFIG = config;
    Open(song);
    const Bytes working = testsupport::ReadBytes(workingCopy());
    const Bytes saved = Save(dir / "fresh.mid");
    // After the song before it, opened, edited, held and saved.
    if (i == 0) continue;
    FreshStart();
    Open(dir / ("song" + std::to_string(i - 1) + ".mid"));
    EditHeld(rng);
    Salva_header();
    Save(dir / "before.mid");
    Open(song);
    EXPECT_EQ(testsupport::ReadBytes(workingCopy()), working) << "the working copy";
    EXPECT_EQ(Save(dir / "next.mid"), saved) << "the saved song";
    if (HasFailure()) break;
  }
}

TEST_F(RoundTripTest, GeneralMidiSongsKeepTheHeldSetUpAndTheirMusicOverRounds) {
  const auto songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  const bool tools = ToolsPresent();
  std::mt19937 rng(2024);
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].string());
    ResetGlobalVar();
    Rounds(songs[i], rng, ParameterKeys(testsupport::ReadBytes(songs[i])), tools && i % 5 == 0);
    if (HasFailure()) break;
  }
  if (tools) Judge();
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

// Two volumes on the first tick: the second is the one the song plays, the
// one that opens and the one the held set-up keeps.
TEST_F(HeldEditsTest, ASecondControllerOnTheFirstTickIsTheValueHeld) {
  testsupport::WriteBytes(
      dir / "song.mid",
      Smf({FromHex("00 B0 07 64 00 B0 07 28 00 90 3C 64 83 60 B0 07 50 00 80 3C 00 00 FF 2F 00")}));
  Round(dir / "song.mid", [] {});
  EXPECT_EQ(Parte[1].Volume, 0x28);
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
  const ReadReport report = OpenToWorkingCopy(dir / "song.mid", dir / "temp.mid");
  ASSERT_TRUE(report);
  EXPECT_EQ(shell::ReadMessages(report), Strings{"1 damaged System Exclusive message left out."});
  ASSERT_TRUE(OpenSongFile(dir / "temp.mid"));
  // The continuation's delta still counts: the events after it keep their ticks.
  EXPECT_EQ(Matching(":F0"), (Strings{"0:F0 06 43 10 4C 00 7E F7", "5:F0 03 43 11 F7"}));
  EXPECT_EQ(Matching(":90"), (Strings{"5:90 3C 64", "101:90 3C 00"}));
  midi::TMidiData store;
  EXPECT_NO_THROW(store.OpenFromMemory(testsupport::ReadBytes(dir / "temp.mid")));
}

}  // namespace
}  // namespace engine
