#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "engine/MidiFileOut.h"
#include "platform/SafeFile.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
namespace fs = std::filesystem;

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  std::vector<std::string> FilesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

std::unique_ptr<TMIDI_Event> Note(Tick t, int channel, int key, int velocity) {
  return std::make_unique<TNote_On>(t, static_cast<TMIDI_Range>(channel), 0x90,
                                    static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity));
}

// ---- the bytes of a file ------------------------------------------------------

TEST_F(WriterTest, WritesTempoTrackThenOneTrackPerChannelWithoutRunningStatus) {
  TMIDI_Container c;
  c.append_event(Note(0, 1, 60, 100));
  c.insert_event(std::make_unique<TSys_Event>(0, std::string("\x26\x7B\x1D\x00\x50\xF7", 6)));
  c.append_event(std::make_unique<TMeta_Event>(50, 0x01, 1));  // occupies nothing: no delta of its own
  c.append_event(Note(128, 1, 60, 0));
  c.append_event(std::make_unique<TPatch>(0, 10, 0xC0, 0));
  c.append_event(Note(200, 10, 36, 100));
  c.set_bpm(120);
  const std::vector<TMTRK_ELEMENT> changes{{1920, 400000}};

  const Bytes expected = FromHex(
      "4D 54 68 64 00 00 00 06 00 01 00 03 00 60 "
      // tempo track: time signature (4/4 for a numerator of 0), first tempo, one change
      "4D 54 72 6B 00 00 00 1B "
      "00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 8F 00 FF 51 03 06 1A 80 00 FF 2F 00 "
      // channel 1: the System Exclusive message, the note and its note-off, each with its status
      "4D 54 72 6B 00 00 00 16 "
      "00 F0 06 26 7B 1D 00 50 F7 00 90 3C 64 81 00 90 3C 00 00 FF 2F 00 "
      // channel 10
      "4D 54 72 6B 00 00 00 0C "
      "00 C9 00 81 48 99 24 64 00 FF 2F 00");
  EXPECT_EQ(Hex(SavedSongBytes(c, 96, 0, 0, changes)), Hex(expected));

  TMIDI_Out_File(dir / "song.mid").save(c, 96, 0, 0, changes);
  EXPECT_EQ(Hex(testsupport::ReadBytes(dir / "song.mid")), Hex(expected));
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"song.mid"});
}

TEST_F(WriterTest, TempoTrackCarriesTheFirstTempoExactlyAndTheChangesWithTheirDeltas) {
  const struct {
    const char* name;
    std::function<void(TMIDI_Container&)> setTempo;
    std::uint8_t num, den;
    std::vector<TMTRK_ELEMENT> changes;
    const char* track;  // the tempo track's events
  } cases[] = {
      {"no tempo in the song",
       [](TMIDI_Container&) {},
       3,
       3,
       {},
       "00 FF 58 04 03 03 18 08 00 FF 51 03 07 A1 20 00 FF 2F 00"},
      {"a tempo that is no whole number of beats per minute",
       [](TMIDI_Container& c) { c.set_tempo(621761); },
       6,
       3,
       {},
       "00 FF 58 04 06 03 18 08 00 FF 51 03 09 7C C1 00 FF 2F 00"},
      {"changes, two on one tick",
       [](TMIDI_Container& c) { c.set_tempo(500000); },
       4,
       2,
       {{0, 600000}, {96, 400000}, {96, 300000}},
       "00 FF 58 04 04 02 18 08 00 FF 51 03 07 A1 20 00 FF 51 03 09 27 C0 60 FF 51 03 06 1A 80 00 FF 51 03 "
       "04 93 E0 "
       "00 FF 2F 00"},
  };
  for (const auto& tc : cases) {
    TMIDI_Container c;
    tc.setTempo(c);
    const Bytes file = SavedSongBytes(c, 480, tc.num, tc.den, tc.changes);
    ASSERT_GT(file.size(), 22u) << tc.name;
    EXPECT_EQ(Hex(Bytes(file.begin() + 22, file.end())), tc.track) << tc.name;
    EXPECT_EQ(file[11], 1) << tc.name;  // an empty song: the tempo track alone
  }
}

// A gap longer than a delta can hold keeps its ticks: mido reads the notes where
// the source has them.
TEST_F(WriterTest, GapLongerThanOneDeltaKeepsTheTicks) {
  const std::string big = "FF FF FF 70 ";  // 0x0FFFFFF0
  const Bytes source = Smf({FromHex("00 90 3C 64 " + big + "91 3E 64 " + big + "80 3C 00 00 FF 2F 00")});
  testsupport::WriteBytes(dir / "source.mid", source);
  ASSERT_TRUE(OpenToWorkingCopy(dir / "source.mid", dir / "temp.mid"));
  EXPECT_EQ(CompareNotes({"--layout", (dir / "source.mid").string(), (dir / "temp.mid").string()}), "");
}

// ---- failures ---------------------------------------------------------------------

// Each channel's track as a plain writer makes it, event by event: "MTrk",
// the length, each event's delta and bytes (a meta event without data left
// out with its delta), the end of track.
std::map<int, Bytes> PlainTracks(const TMIDI_Container& c) {
  std::map<int, Bytes> body;
  std::map<int, Tick> last;
  for (const auto& e : c) {
    if (e->size() == 0) continue;
    Bytes& out = body[e->get_channel()];
    Tick delta = e->get_time() - last[e->get_channel()];
    for (; delta > 0x0FFFFFFF; delta -= 0x0FFFFFFF)
      out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    WriteVarLen(out, static_cast<std::uint32_t>(delta));
    e->write_event(out);
    last[e->get_channel()] = e->get_time();
  }
  std::map<int, Bytes> tracks;
  for (auto& [channel, bytes] : body) {
    bytes.insert(bytes.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes& track = tracks[channel];
    track = {'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
      track.push_back(static_cast<std::uint8_t>(bytes.size() >> shift));
    track.insert(track.end(), bytes.begin(), bytes.end());
  }
  return tracks;
}

// A large song's tracks are those a plain writer makes event by event,
// whatever channel starts or leaves off where (busy and sparse channels,
// System Exclusive and meta events, meta events without data, long gaps,
// which make a sparse channel outgrow the room made for its track).
TEST_F(WriterTest, ALargeSongGivesTheTracksOfAPlainWriter) {
  std::mt19937 random(7);
  TMIDI_Container c;
  Tick t = 0;
  for (int i = 0; i < 240'000; ++i) {
    t += random() % 50 == 0 ? 200 + random() % 100'000 : random() % 4;
    const int pick = static_cast<int>(random() % 1000);
    const auto channel = static_cast<TMIDI_Range>(pick < 600   ? 1 + pick % 4
                                                  : pick < 990 ? 5 + pick % 10
                                                               : 16);
    const auto value = static_cast<std::uint8_t>(random() % 128);
    if (pick % 97 == 0)
      c.append_event(TSys_Event(t, "\x43\x10\x4C\xF7", channel));
    else if (pick % 89 == 0)
      c.append_event(TMeta_Text_Event(t, channel, 0x01, "text"));
    else if (pick % 83 == 0)
      c.append_event(TMeta_Event(t, 0x2F, channel));  // no data: left out
    else if (pick % 7 == 0)
      c.append_event(TPatch(t, channel, 0xC0, value));
    else
      c.append_event(TNote_On(t, channel, 0x90, value, static_cast<std::uint8_t>(random() % 128)));
  }
  // Channel 13 is heard only at the very end, channel 14 only at the start.
  c.append_event(TNote_On(t + 5, 13, 0x90, 60, 100));
  c.insert_event(TNote_On(0, 14, 0x90, 61, 100));

  const Bytes file = SavedSongBytes(c, 96, 4, 2);
  const std::map<int, Bytes> expected = PlainTracks(c);
  // The tracks after the header and the tempo track, in channel order.
  std::size_t at = 14;
  at += 8 + (std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
             std::size_t{file[at + 6]} << 8 | file[at + 7]);
  for (const auto& [channel, track] : expected) {
    ASSERT_LE(at + track.size(), file.size()) << "channel " << channel;
    EXPECT_TRUE(std::equal(track.begin(), track.end(), file.begin() + static_cast<std::ptrdiff_t>(at)))
        << "channel " << channel;
    at += track.size();
  }
  EXPECT_EQ(at, file.size());
}

TEST_F(WriterTest, FailedWriteLeavesTheTargetAsItWasAndIsReportedForKeptAndScratchFiles) {
  // A scratch file (the working copy) is not waited for on the disk, but is
  // written as safely otherwise.
  for (const auto durability : {TMIDI_Out_File::Durability::Kept, TMIDI_Out_File::Durability::Scratch}) {
    SCOPED_TRACE(durability == TMIDI_Out_File::Durability::Kept ? "kept" : "scratch");
    TMIDI_Container c;
    for (int i = 0; i < 2000; ++i) c.append_event(Note(i, 1 + i % 16, 60, 100));
    const Bytes good = FromHex("4D 54 68 64 00 00 00 06 00 01 00 00 00 60");

    // A folder that does not exist.
    EXPECT_THROW(TMIDI_Out_File(dir / "missing" / "song.mid", durability).save(c, 96, 4, 2),
                 MidiFileWriteError);
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A folder in the target's place.
    fs::create_directory(dir / "folder.mid");
    EXPECT_THROW(TMIDI_Out_File(dir / "folder.mid", durability).save(c, 96, 4, 2), MidiFileWriteError);
    EXPECT_TRUE(fs::is_directory(dir / "folder.mid"));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"folder.mid"});
    fs::remove(dir / "folder.mid");

    // A folder carrying a name a temporary might have is not in the way and
    // is not touched.
    testsupport::WriteBytes(dir / "song.mid", good);
    fs::create_directory(dir / "song.mid.writing~");
    TMIDI_Out_File(dir / "song.mid", durability).save(c, 96, 4, 2);
    EXPECT_EQ(testsupport::ReadBytes(dir / "song.mid"), SavedSongBytes(c, 96, 4, 2));
    EXPECT_TRUE(fs::is_directory(dir / "song.mid.writing~"));
    fs::remove(dir / "song.mid.writing~");
    fs::remove(dir / "song.mid");

    // The disk fills up halfway (a file size limit): the good file stays.
    testsupport::WriteBytes(dir / "song.mid", good);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    fs::path reported;
    try {
      TMIDI_Out_File(dir / "song.mid", durability).save(c, 96, 4, 2);
    } catch (const MidiFileWriteError& e) {
      reported = e.file();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(reported, dir / "song.mid");
    EXPECT_EQ(testsupport::ReadBytes(dir / "song.mid"), good);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"song.mid"});

    // And a write that succeeds replaces it.
    TMIDI_Out_File(dir / "song.mid", durability).save(c, 96, 4, 2);
    EXPECT_EQ(testsupport::ReadBytes(dir / "song.mid"), SavedSongBytes(c, 96, 4, 2));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"song.mid"});
    fs::remove(dir / "song.mid");
  }
}

// ---- saving over what stands there ------------------------------------------------

// A song of `events` notes over three channels whose velocities follow `seed`.
std::unique_ptr<TMIDI_Container> SongOf(int events, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> velocity(1, 127);
  auto c = std::make_unique<TMIDI_Container>();
  for (int i = 0; i < events; ++i) c->append_event(Note(i * 10, 1 + i % 3, 40 + i % 50, velocity(rng)));
  return c;
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::uintmax_t LinksOf(const fs::path& file) {
  return fs::hard_link_count(file);
}

// A save through links reaches the file they name; a replaced file keeps its
// permissions; a protected or hard-linked file is refused and stays as it
// was; files beside the song are never touched, whatever their names.
TEST_F(WriterTest, SavingOverLinksAndProtectedFiles) {
  const auto song1 = SongOf(100, 1);
  const TMIDI_Container& c = *song1;
  const Bytes song = SavedSongBytes(c, 96, 4, 2);
  const Bytes old = FromHex("4D 54 68 64 00 00 00 06 00 01 00 00 00 60");
  using Files = std::vector<std::string>;
  const struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> make;  // what stands there; the name saved
    const char* refusal;                            // part of the message, or nullptr when it saves
    std::function<void(const fs::path&)> check;     // afterwards, in either case
  } cases[] = {
      {"a chain of relative links",
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         testsupport::WriteBytes(d / "real" / "song.mid", old);
         fs::permissions(d / "real" / "song.mid", fs::perms(0640));
         fs::create_symlink("real/song.mid", d / "link2");
         fs::create_symlink("link2", d / "song.mid");
         return d / "song.mid";
       },
       nullptr,
       [&](const fs::path& d) {
         ASSERT_TRUE(fs::is_symlink(d / "song.mid"));
         EXPECT_EQ(fs::read_symlink(d / "song.mid"), "link2");
         EXPECT_EQ(fs::read_symlink(d / "link2"), "real/song.mid");
         EXPECT_EQ(testsupport::ReadBytes(d / "real" / "song.mid"), song);
         EXPECT_EQ(ModeOf(d / "real" / "song.mid"), 0640u);
         EXPECT_EQ(FilesIn(d), (Files{"link2", "real", "song.mid"}));
         EXPECT_EQ(FilesIn(d / "real"), Files{"song.mid"});
       }},
      {"an absolute link to a missing file",
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_symlink(d / "real" / "new.mid", d / "song.mid");
         return d / "song.mid";
       },
       nullptr,
       [&](const fs::path& d) {
         ASSERT_TRUE(fs::is_symlink(d / "song.mid"));
         EXPECT_EQ(fs::read_symlink(d / "song.mid"), d / "real" / "new.mid");
         EXPECT_EQ(testsupport::ReadBytes(d / "real" / "new.mid"), song);
       }},
      {"a private song",
       [&](const fs::path& d) {
         testsupport::WriteBytes(d / "song.mid", old);
         fs::permissions(d / "song.mid", fs::perms(0600));
         return d / "song.mid";
       },
       nullptr,
       [&](const fs::path& d) {
         EXPECT_EQ(testsupport::ReadBytes(d / "song.mid"), song);
         EXPECT_EQ(ModeOf(d / "song.mid"), 0600u);
         EXPECT_EQ(FilesIn(d), Files{"song.mid"});
       }},
      {"a write-protected song",
       [&](const fs::path& d) {
         testsupport::WriteBytes(d / "song.mid", old);
         fs::permissions(d / "song.mid", fs::perms(0444));
         return d / "song.mid";
       },
       "write-protected",
       [&](const fs::path& d) {
         EXPECT_EQ(testsupport::ReadBytes(d / "song.mid"), old);
         EXPECT_EQ(ModeOf(d / "song.mid"), 0444u);
         EXPECT_EQ(FilesIn(d), Files{"song.mid"});
       }},
      {"a link to a write-protected song",
       [&](const fs::path& d) {
         testsupport::WriteBytes(d / "real.mid", old);
         fs::permissions(d / "real.mid", fs::perms(0400));
         fs::create_symlink("real.mid", d / "song.mid");
         return d / "song.mid";
       },
       "write-protected",
       [&](const fs::path& d) {
         EXPECT_EQ(testsupport::ReadBytes(d / "real.mid"), old);
         EXPECT_TRUE(fs::is_symlink(d / "song.mid"));
         EXPECT_EQ(FilesIn(d), (Files{"real.mid", "song.mid"}));
       }},
      {"a song with a second name",
       [&](const fs::path& d) {
         testsupport::WriteBytes(d / "song.mid", old);
         fs::create_hard_link(d / "song.mid", d / "other.mid");
         return d / "song.mid";
       },
       "hard links",
       [&](const fs::path& d) {
         EXPECT_EQ(testsupport::ReadBytes(d / "song.mid"), old);
         EXPECT_EQ(LinksOf(d / "song.mid"), 2u);
         EXPECT_TRUE(fs::equivalent(d / "song.mid", d / "other.mid"));
       }},
      {"the user's files under would-be temporary names",
       [&](const fs::path& d) {
         testsupport::WriteBytes(d / "song.mid", old);
         for (const char* name : {"song.mid.writing~", "song.mid~", "song.mid.tmp", ".song.mid.lbsave-"})
           testsupport::WriteText(d / name, name);
         return d / "song.mid";
       },
       nullptr,
       [&](const fs::path& d) {
         EXPECT_EQ(testsupport::ReadBytes(d / "song.mid"), song);
         for (const char* name : {"song.mid.writing~", "song.mid~", "song.mid.tmp", ".song.mid.lbsave-"}) {
           const Bytes kept = testsupport::ReadBytes(d / name);
           EXPECT_EQ(std::string(kept.begin(), kept.end()), name);
         }
         EXPECT_EQ(FilesIn(d).size(), 5u);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const testsupport::TempDir folder;
    const fs::path target = k.make(folder.path());
    std::string message;
    try {
      TMIDI_Out_File(target).save(c, 96, 4, 2);
    } catch (const MidiFileWriteError& e) {
      message = e.what();
    }
    if (k.refusal)
      EXPECT_NE(message.find(k.refusal), std::string::npos) << message;
    else
      EXPECT_EQ(message, "");
    k.check(folder.path());
  }
}

// The owner and group of a replaced song stay (where the system allows a
// change of owner: as the administrator).
TEST_F(WriterTest, ReplacedSongKeepsItsOwner) {
  const fs::path target = dir / "song.mid";
  testsupport::WriteText(target, "old");
  if (::chown(target.c_str(), 4321, 4322) != 0) GTEST_SKIP() << "files cannot be given away here";
  TMIDI_Out_File(target).save(*SongOf(10, 1), 96, 4, 2);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// A save killed at any moment leaves the old song or the complete new one,
// and the next save of that song removes what the killed ones left.
TEST_F(WriterTest, KilledSavesLeaveTheOldOrTheNewSongAndTheNextSaveClearsUp) {
  const auto songA = SongOf(200000, 1);
  const auto songB = SongOf(200000, 2);
  const TMIDI_Container& a = *songA;
  const TMIDI_Container& b = *songB;
  const Bytes bytesA = SavedSongBytes(a, 96, 4, 2);
  const Bytes bytesB = SavedSongBytes(b, 96, 4, 2);
  const fs::path target = dir / "song.mid";
  TMIDI_Out_File(target).save(a, 96, 4, 2);
  testsupport::WriteText(dir / "notes.txt", "mine");

  std::mt19937 rng(13);
  std::uniform_int_distribution<int> delay(0, 30000);
  int leftovers = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (;;) {
          TMIDI_Out_File(target).save(b, 96, 4, 2);
          TMIDI_Out_File(target).save(a, 96, 4, 2);
        }
      } catch (...) {
        ::_exit(2);
      }
    }
    ::usleep(static_cast<useconds_t>(delay(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself in round " << round;
    const Bytes now = testsupport::ReadBytes(target);
    ASSERT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
    for (const std::string& name : FilesIn(dir.path())) {
      if (platform::safefile_testing::IsTemporaryNameOf(target, dir / name))
        ++leftovers;
      else
        EXPECT_TRUE(name == "song.mid" || name == "notes.txt") << name;
    }
  }
  RecordProperty("LeftoverTemporariesSeen", leftovers);
  TMIDI_Out_File(target).save(b, 96, 4, 2);
  EXPECT_EQ(testsupport::ReadBytes(target), bytesB);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"notes.txt", "song.mid"}));
}

// With a file-size limit the program (which ignores the signal the limit
// raises, as it does at start) gets a save that fails with a message, and the
// old song stays.
TEST_F(WriterTest, FileSizeLimitFailsTheSaveAndKeepsTheOldSong) {
  const fs::path target = dir / "song.mid";
  const Bytes old = FromHex("4D 54 68 64 00 00 00 06 00 01 00 00 00 60");
  testsupport::WriteBytes(target, old);
  const auto song = SongOf(20000, 1);
  const TMIDI_Container& c = *song;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::IgnoreFileSizeSignal();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(5);
    int result = 3;  // saved beyond the limit
    try {
      TMIDI_Out_File(target).save(c, 96, 4, 2);
    } catch (const MidiFileWriteError& e) {
      result = std::string(e.what()).find(std::strerror(EFBIG)) != std::string::npos ? 0 : 4;
    }
    ::_exit(result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: saved, 4: another message, 5: no limit";
  EXPECT_EQ(testsupport::ReadBytes(target), old);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"song.mid"});
}

// ---- the working copy of real songs ------------------------------------------------

TEST_F(WriterTest, WorkingCopiesOfRealSongsHoldTheSongsNotes) {
  const auto songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  std::vector<std::string> pairs{"--layout"};
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const fs::path copy = dir / ("copy" + std::to_string(i) + ".mid");
    ASSERT_TRUE(OpenToWorkingCopy(songs[i], copy)) << songs[i];
    EXPECT_NO_THROW(testsupport::MidiToCsv(copy)) << songs[i];
    pairs.push_back(songs[i].string());
    pairs.push_back(copy.string());
  }
  EXPECT_EQ(CompareNotes(pairs), "");
}

// Damaged songs: whatever the reader makes of them, the working copy and the
// remastered song are sound files.
TEST_F(WriterTest, DamagedSongsStillGiveSoundFiles) {
  const fs::path corpus = fs::path(LB_TOOLS_DIR).parent_path() / "fuzz" / "corpus" / "fuzz_smf_reader";
  std::vector<Bytes> seeds;
  for (const auto& entry : fs::directory_iterator(corpus))
    seeds.push_back(testsupport::ReadBytes(entry.path()));
  ASSERT_FALSE(seeds.empty());

  std::mt19937 rng(20240611);
  std::vector<std::string> written{"--load"};
  for (int n = 0; n < 60; ++n) {
    Bytes song = seeds[static_cast<std::size_t>(n) % seeds.size()];
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips && song.size() > 22; ++k)
      song[22 + rng() % (song.size() - 22)] = static_cast<std::uint8_t>(rng());
    if (n % 5 == 4 && song.size() > 2) song.resize(song.size() - rng() % (song.size() / 2));
    testsupport::WriteBytes(dir / "in.mid", song);
    boxes.clear();
    const fs::path copy = dir / ("copy" + std::to_string(n) + ".mid");
    const fs::path saved = dir / ("saved" + std::to_string(n) + ".mid");
    if (!OpenToWorkingCopy(dir / "in.mid", copy)) continue;  // refused as not a song
    ASSERT_TRUE(Remaster(copy, saved));
    EXPECT_NO_THROW(testsupport::MidiToCsv(copy)) << n;
    EXPECT_NO_THROW(testsupport::MidiToCsv(saved)) << n;
    written.push_back(copy.string());
    written.push_back(saved.string());
  }
  ASSERT_GT(written.size(), 20u);
  EXPECT_EQ(CompareNotes(written), "");
}

}  // namespace
}  // namespace engine
