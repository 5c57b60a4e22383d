/*
 * Tests the reader of Standard MIDI Files on songs built in memory, from CSV text and from sample
 * songs on disk. Opening checks a file and holds it; NewMidiContainer then makes an empty
 * container, and ClearMidifile merges the tracks into it and fills the global part, tempo and time
 * signature values. What could not be read comes back in a ReadReport, which ReadMessages turns
 * into the text compared here, while Dump turns the container into lines of tick and bytes. All
 * this state is global, so the fixture resets it before a test and closes the file afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <tuple>

#include "engine/MidiFileIn.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongReading.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;

// Resets the reader's globals, gives a test a temporary folder, and fails it if a message box was
// shown on the way.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  // The reader says nothing to the user itself: what it has to say is in
  // its reports.
  void TearDown() override {
    CloseMidifile();
    EXPECT_EQ(boxes.texts(), Strings{});
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// ---- header checks ----------------------------------------------------------

TEST_F(ReaderTest, HeaderErrorsAreReportedAndRefused) {
  const Bytes track = FromHex("00 90 3C 40 00 FF 2F 00");
  Bytes badSecond = Smf({track, track});
  // Skips the 14-byte file header, the first track's 8-byte header and its body, then 3 letters,
  // to spoil the last letter of the second track's name.
  badSecond[14 + 8 + track.size() + 3] = 0x01;  // no chunk's name
  Bytes shortHeader = Smf({track});
  // Byte 7 is the low byte of the header length, which is 6 in a sound file.
  shortHeader[7] = 5;
  Bytes noMThd = Smf({track});
  noMThd[0] = 'R';

  // Each row has one fault and the one message it must give. The last two faults are found only
  // past the file header, and the message numbers tracks from 1.
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"not MThd", noMThd, "Not valid Midifile."},
      {"shorter than a header", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "Not valid Midifile."},
      {"header length 5", shortHeader, "Not valid Midifile."},
      {"division 0", Smf({track}, 0), "Not valid Midifile."},
      {"SMPTE division", Smf({track}, 0xE728), "Not valid Midifile."},
      {"second track header not a chunk's", badSecond, "Header track n°: 2 not valid."},
      {"the file ends before its first track", Smf({}, 96, 2), "Header track n°: 1 not valid."},
  };
  for (const auto& c : cases) {
    // A marker in the model: it must still be 1 after the refusal, so the checks have to finish
    // before the reader changes any state.
    Present_Channel[4] = 1;
    const ReadReport opened = OpenMidifileBytes(c.bytes, true);
    EXPECT_FALSE(opened) << c.name;
    EXPECT_EQ(shell::ReadMessages(opened), Strings{c.message}) << c.name;
    EXPECT_EQ(Present_Channel[4], 1) << c.name;  // nothing of the model touched
    EXPECT_FALSE(fsMidifileOpen) << c.name;
    // The check alone says the same.
    testsupport::WriteBytes(dir / "bad.mid", c.bytes);
    const ReadReport checked = CheckMidifile(dir / "bad.mid");
    EXPECT_FALSE(checked) << c.name;
    EXPECT_EQ(shell::ReadMessages(checked), Strings{c.message}) << c.name;
  }
  // A file that is not there is not called an invalid song.
  const std::string missing = "File not found: " + (dir / "missing.mid").string();
  const ReadReport opened = OpenMidifile(dir / "missing.mid", true);
  EXPECT_FALSE(opened);
  EXPECT_EQ(shell::ReadMessages(opened), Strings{missing});
  const ReadReport checked = CheckMidifile(dir / "missing.mid");
  EXPECT_FALSE(checked);
  EXPECT_EQ(shell::ReadMessages(checked), Strings{missing});
}

// Checking a song opens nothing: the song the reader holds and its header
// fields stay.
TEST_F(ReaderTest, CheckLeavesTheOpenSongAlone) {
  // The open song is in 3/4 at resolution 120; the file checked later has resolution 480 and no
  // time signature, so any leak between the two shows.
  ASSERT_TRUE(
      OpenMidifileBytes(Smf({FromHex("00 FF 58 04 03 02 18 08 00 90 3C 40 00 FF 2F 00")}, 120), true));
  Present_Channel[4] = 1;
  testsupport::WriteBytes(dir / "other.mid", Smf({FromHex("00 FF 2F 00")}, 480));
  EXPECT_TRUE(CheckMidifile(dir / "other.mid"));
  EXPECT_TRUE(fsMidifileOpen);
  EXPECT_EQ(MIDI_MT_HEADER_LE.res, 120);
  EXPECT_EQ(Midi_Res, 120);
  EXPECT_EQ(Present_Channel[4], 1);
  // The merge needs a container to fill, so it is made first. The 3 beats that come out can only
  // stem from the song opened at the start.
  NewMidiContainer();
  const ReadReport merged = ClearMidifile();
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_num, 3);  // the open song's own events
  EXPECT_TRUE(shell::ReadMessages(merged).empty());
}

// ---- a whole song through the open steps ------------------------------------

TEST_F(ReaderTest, MultiTrackSongIsMergedAndItsSetUpTaken) {
  // Tempo and time signature both change later on, so a reader that kept the last value instead of
  // the first would give 600000 and 6.
  const std::string tempoTrack =
      "0, Time_signature, 3, 2, 24, 8\n"
      "0, Tempo, 500000\n"
      "960, Tempo, 400000\n"
      "960, Time_signature, 6, 3, 24, 8\n"
      "1920, Tempo, 600000";
  // The volume and program change at tick 0 belong to the part's set-up, while the same controller
  // at tick 960 is a change during the song.
  const std::string lead =
      "0, Title_t, \"Lead\"\n"
      "0, Control_c, 0, 7, 100\n"
      "0, Program_c, 0, 5\n"
      "0, Note_on_c, 0, 60, 100\n"
      "960, Control_c, 0, 7, 80\n"
      "960, Note_off_c, 0, 60, 64";
  const std::string setup =
      "0, SysEx, 26 7B 1D 00 50 F7\n"
      "0, Pitch_bend_c, 4, 8192";
  const ReadReport report = OpenSongCsv(dir, SongCsv({tempoTrack, lead, setup}, 480));
  ASSERT_TRUE(report);
  EXPECT_TRUE(shell::ReadMessages(report).empty());
  // Volume 100 and program 5 of tick 0 are gone from the events and stand in Parte[1], but the
  // volume of tick 960 stays as B0 07 50. The note-off becomes a note-on with velocity 0, losing
  // its release velocity of 64. The pitch bend 8192 is split into seven-bit halves, low first: 00
  // 40.
  EXPECT_EQ(Dump(*MIDI_Container),
            (Strings{"0:FF 03 04 4C 65 61 64", "0:90 3C 64", "0:E4 00 40", "960:B0 07 50", "960:90 3C 00"}));
  EXPECT_EQ(MIDI_Container->get_event(0)->get_channel(), 1);
  EXPECT_EQ(Parte[1].Volume, 100);
  EXPECT_EQ(Parte[1].ProgCh, 5);
  // The System Exclusive message of the set-up track is also taken into a value and does not
  // appear among the events.
  EXPECT_EQ(SongBalance, 0x50);
  EXPECT_EQ(Midi_Res, 480);

  EXPECT_EQ(MIDI_Container->get_tempo(), 500000u);
  EXPECT_EQ(MIDI_Container->get_bpm(), 120);
  // The first tempo goes into the container; the list holds only the changes after it.
  EXPECT_EQ(Master_track, (std::vector<TMTRK_ELEMENT>{{960, 400000}, {1920, 600000}}));

  // The first time signature is the song's, not the last one read.
  std::uint8_t beats = 0, denom = 0;
  MIDI_Container->get_measure(beats, denom);
  EXPECT_EQ(beats, 3);
  EXPECT_EQ(denom, 2);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_num, 3);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_den, 2);
  EXPECT_TRUE(fsTempoMetaPresente);

  // Part 5 plays only a pitch bend: not present.
  Strings present;
  for (int p = 1; p <= 16; ++p)
    if (Present_Channel[p]) present.push_back(std::to_string(p));
  EXPECT_EQ(present, Strings{"1"});

  // A song without tempo or time signature opened next: 4/4, 500000.
  ASSERT_TRUE(OpenSongCsv(dir, SongCsv({"0, Note_on_c, 1, 60, 100"})));
  MIDI_Container->get_measure(beats, denom);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_num, 4);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_den, 2);
  EXPECT_EQ(beats, 4);
  EXPECT_EQ(MIDI_Container->get_tempo(), 500000u);
  // With no tempo event the default of 500000 applies, yet the beats-per-minute value stays 0, as
  // in a new container.
  EXPECT_EQ(MIDI_Container->get_bpm(), 0);
  EXPECT_TRUE(Master_track.empty());
  EXPECT_FALSE(fsTempoMetaPresente);
  // CSV channels count from 0 and parts from 1, so the note on channel 1 marks part 2, and part
  // 1's mark from the song before must be gone.
  EXPECT_EQ(Present_Channel[1], 0);
  EXPECT_EQ(Present_Channel[2], 1);
}

// At one tick: track 1's events before track 2's; within a track the read
// order, a note-off before the note-on of the same key; the System Exclusive
// messages that stay go first, in the order they were read, but for a routing
// message, which keeps its place among the part's chorus sends.
TEST_F(ReaderTest, OrderWithinOneTick) {
  const std::string one =
      "0, Note_on_c, 0, 60, 90\n"
      "96, Note_off_c, 0, 60, 0\n"
      "96, SysEx, 43 10 4C 00 00 7E 00 F7\n"
      "96, Note_on_c, 0, 60, 91\n"
      "96, SysEx, 43 10 4C 00 00 7F 00 F7";
  const std::string two =
      "0, Note_on_c, 1, 50, 1\n"
      "96, SysEx, 26 7B 0B 00 12 07 F7\n"
      "96, Note_on_c, 1, 51, 2";
  ASSERT_TRUE(OpenSongCsv(dir, SongCsv({one, two})));
  // In track 1 the messages ending 7E 00 F7 and 7F 00 F7 move ahead of the notes of tick 96. The
  // one starting 26 7B 0B does not move: it stays behind track 1's notes and before the note of
  // its own track.
  EXPECT_EQ(Dump(*MIDI_Container), (Strings{"0:90 3C 5A", "0:91 32 01", "96:F0 08 43 10 4C 00 00 7E 00 F7",
                                            "96:F0 08 43 10 4C 00 00 7F 00 F7", "96:90 3C 00", "96:90 3C 5B",
                                            "96:F0 07 26 7B 0B 00 12 07 F7", "96:91 33 02"}));

  // The same order through the walk the save and the take merge use; the
  // walk can be run again from the start.
  for (int pass = 0; pass < 2; ++pass) {
    Strings walked;
    ForEachMidiEvent([&](const SmfEvent& e) {
      walked.push_back(std::to_string(e.tick) + "/" + std::to_string(e.track) + "/" + Hex({e.status}));
    });
    // The walk gives the file's own events: the note-off is still 80, and the System Exclusive
    // messages stand between the notes as written. Moving them forward and rewriting the note-off
    // belong to the merge into the container, not to the walk.
    EXPECT_EQ(walked, (Strings{"0/1/90", "0/2/91", "96/1/80", "96/1/F0", "96/1/90", "96/1/F0", "96/2/F0",
                               "96/2/91"}));
  }
}

// Songs of few and of many tracks (the merge looks at every track up to 32 and
// uses a heap beyond): the walk gives every event once, by tick, at one tick
// by track, within a track in file order.
TEST_F(ReaderTest, MergeOrderHoldsForAnyNumberOfTracks) {
  for (const int n : {1, 2, 17, 32, 33, 70}) {
    SCOPED_TRACE(std::to_string(n) + " tracks");
    // Seeding with the track count gives each size its own songs, the same on every run.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<Bytes> tracks;
    Strings expected;  // "tick/track/key" of every event, in merge order
    // The merge order spelled out: time first, then the track, then the place within the track.
    struct Key {
      Tick tick;
      int track, order;
    };
    std::vector<std::pair<Key, std::string>> all;
    for (int t = 1; t <= n; ++t) {
      Bytes body;
      Tick tick = 0;
      const int events = std::uniform_int_distribution<int>(0, 40)(rng);
      for (int i = 0; i < events; ++i) {
        // About a quarter of the deltas are 0, so a track often has several events at one tick and
        // their file order gets tested.
        const int delta = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                              ? 0
                              : std::uniform_int_distribution<int>(1, 200)(rng);
        tick += delta;
        WriteVarLen(body, static_cast<std::uint32_t>(delta));
        // A track has at most 40 events, so the key equals the event's place in its track and the
        // expected text names one event only.
        const auto key = static_cast<std::uint8_t>(i % 128);
        body.insert(body.end(), {static_cast<std::uint8_t>(0x90 | (t % 16)), key, 64});
        all.push_back(
            {{tick, t, i}, std::to_string(tick) + "/" + std::to_string(t) + "/" + std::to_string(key)});
      }
      body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
      tracks.push_back(body);
    }
    // This sort is the reference, made without the reader: with equal ticks track 2 comes before
    // track 10, since the numbers are compared and not the text.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first.tick, a.first.track, a.first.order) <
             std::tie(b.first.tick, b.first.track, b.first.order);
    });
    for (const auto& [key, text] : all) expected.push_back(text);

    ASSERT_TRUE(OpenMidifileBytes(Smf(tracks), true));
    Strings walked;
    ForEachMidiEvent([&](const SmfEvent& e) {
      walked.push_back(std::to_string(e.tick) + "/" + std::to_string(e.track) + "/" +
                       std::to_string(e.data1));
    });
    EXPECT_EQ(walked, expected);
  }
}

// ---- malformed files --------------------------------------------------------

Bytes Repeat(const std::string& hex, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) {
    const Bytes b = FromHex(hex);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Joins byte runs in the given order, so that a track body can be put together from a fault, a
// sound note and an end of track.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(ReaderTest, MalformedFilesAreReadAsFarAsTheyAreSound) {
  const Bytes eot = FromHex("00 FF 2F 00");
  const Bytes note = FromHex("00 90 3C 40");
  // The length 82 2C is 2 * 128 + 44 = 300: 299 data bytes and the closing F7.
  Bytes sysex300 = FromHex("00 F0 82 2C");
  sysex300.insert(sysex300.end(), 299, 0x01);
  sysex300.push_back(0xF7);

  // The header says 8 bytes and two extra ones follow the usual six, so the first track starts at
  // byte 16. A reader that assumed 14 would find no track there.
  Bytes headerLength8 = Smf({Cat({note, eot})});
  headerLength8[7] = 8;
  headerLength8.insert(headerLength8.begin() + 14, {0xAA, 0xBB});

  Bytes pastEof = Smf({Cat({note, FromHex("60 80 3C 00")})});
  // Bytes 18 to 21 hold the first track's length, high byte first. Setting three of them to FF
  // makes it nearly 4 GB, far past the end of the file; both notes must still be read.
  pastEof[18] = pastEof[19] = pastEof[20] = 0xFF;

  std::vector<Bytes> forty;
  Strings fortyExpected;
  for (int k = 0; k < 40; ++k) {
    const auto ch = static_cast<std::uint8_t>(k % 16);
    // Track k holds one note at tick k, so the merged order is the track order, and channels
    // repeat after 16 tracks.
    forty.push_back(
        Cat({Bytes{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(0x90 | ch), 40, 1}, eot}));
    fortyExpected.push_back(std::to_string(k) + ":" + Hex({static_cast<std::uint8_t>(0x90 | ch), 40, 1}));
  }

  // Seventeen deltas of the largest size sum past 32 bits: the track ends
  // where its time runs past what a song position holds (2^31 - 1).
  Strings farExpected;
  // 8 * 268435455 = 2147483640 still fits below 2147483647; the ninth event would be at
  // 2415919095, so the track stops after eight.
  for (Tick k = 1; k <= 8; ++k) farExpected.push_back(std::to_string(k * 0x0FFFFFFF) + ":90 3C 40");

  // What the open's notice says for each.
  const std::string cutOne = "Track 1 could not be read to its end: the rest of it is left out.";
  const std::string noEnd =
      "Track 1 ends without an end-of-track event: the song may have been cut short there.";
  const std::string pastEnd =
      "Track 1 is cut short: the file ends before the track does, and what stood after the cut is missing.";
  // Each row gives a damaged file, the events that must survive, and the one notice that names
  // what was lost; an empty list means the open says nothing. A fault inside a track keeps the
  // events before it and gives up the rest of that track, whereas an unusable but complete message
  // is skipped and reading goes on. Several losses are joined into a single notice, one line for
  // each kind.
  const struct {
    const char* name;
    Bytes file;
    Strings events;
    Strings said;
  } cases[] = {
      {"truncated track", Smf({FromHex("00 90 3C 40 60 80 3C")}), {"0:90 3C 40"}, {cutOne}},
      {"no end of track", Smf({FromHex("00 90 3C 40 60 80 3C 00")}), {"0:90 3C 40", "96:90 3C 00"}, {noEnd}},
      {"end of track ends the track",
       Smf({Cat({note, eot, note})}),
       {"0:90 3C 40"},
       {"Track 1 has data after its end-of-track event: it is left out."}},
      {"300-byte System Exclusive",
       Smf({Cat({sysex300, note, eot})}),
       {"0:F0 82 2C " + Hex(Bytes(299, 1)) + " F7", "0:90 3C 40"},
       {}},
      {"F7 escape kept as it stands",
       Smf({Cat({FromHex("00 F7 03 90 3C 40"), note, eot})}),
       {"0:F7 03 90 3C 40", "0:90 3C 40"},
       {}},
      {"System Exclusive holding a status byte is read over",
       Smf({Cat({FromHex("00 F0 05 26 7B 90 3C F7"), note, eot})}),
       {"0:90 3C 40"},
       {"1 damaged System Exclusive message left out."}},
      {"system messages carry nothing",
       Smf({Cat({FromHex("00 F2 05 00 F6 00 00 FA"), note, eot})}),
       {"0:90 3C 40"},
       {"3 system messages that a song file cannot carry left out."}},
      {"40 tracks", Smf(forty), fortyExpected, {}},
      {"zero tracks", Smf({}), {}, {}},
      {"header length 8", headerLength8, {"0:90 3C 40"}, {}},
      {"track length past end of file", pastEof, {"0:90 3C 40", "96:90 3C 00"}, {pastEnd}},
      {"data byte without running status", Smf({Cat({FromHex("00 3C 40"), note, eot})}), {}, {cutOne}},
      {"running status goes on across a meta event",
       Smf({Cat({note, FromHex("00 FF 01 01 41 00 3E 40"), eot})}),
       {"0:90 3C 40", "0:FF 01 01 41", "0:90 3E 40"},
       {}},
      {"running status of program changes",
       Smf({FromHex("83 60 C0 05 00 06 00 07 00 FF 2F 00")}),
       {"480:C0 05", "480:C0 06", "480:C0 07"},
       {}},
      {"a status byte where data belongs", Smf({Cat({FromHex("00 90 3C 90 3C 40"), note})}), {}, {cutOne}},
      {"meta event shorter than its declared length",
       Smf({FromHex("00 90 3C 40 00 FF 01 7F 41 42")}),
       {"0:90 3C 40"},
       {cutOne}},
      {"meta events consume their declared length",
       Smf({Cat({FromHex("00 FF 58 06 03 02 18 08 00 00 00 FF 51 04 07 A1 20 00"), note, eot})}),
       {"0:90 3C 40"},
       {}},
      {"variable-length quantity over four bytes",
       Smf({Cat({note, FromHex("81 81 81 81 00 90 3C 40")})}),
       {"0:90 3C 40"},
       {cutOne}},
      {"ticks beyond 32 bits", Smf({Repeat("FF FF FF 7F 90 3C 40", 17)}), farExpected, {cutOne}},
      {"fewer tracks than announced",
       Smf({Cat({note, eot})}, 96, 3),
       {"0:90 3C 40"},
       {"Tracks 2 and 3 are missing: the file ends before the header's last track."}},
      {"a chunk of another kind where the second track would be",
       [&] {
         Bytes f = Smf({Cat({note, eot}), Cat({note, eot})});
         // The fourth letter of the second chunk's name. The chunk keeps a correct length, so the
         // reader can step over it.
         f[14 + 8 + Cat({note, eot}).size() + 3] = 'X';  // "MTrX"
         return f;
       }(),
       {"0:90 3C 40"},
       {"Track 2 is missing: the file ends before the header's last track.\n"
        "A chunk of another kind (\"MTrX\") is not a track: it is skipped."}},
      {"tracks past the number the header gives",
       Smf({Cat({note, eot}), Cat({note, eot}), Cat({note, eot})}, 96, 1),
       {"0:90 3C 40"},
       {"2 tracks past the number the file's header gives left out."}},
      {"two kinds of loss, two tracks, one notice",
       Smf({Cat({FromHex("00 F0 03 26 90 F7"), note}), Cat({note, FromHex("00 90 3C")})}),
       {"0:90 3C 40", "0:90 3C 40"},
       {"Track 2 could not be read to its end: the rest of it is left out.\n"
        "Track 1 ends without an end-of-track event: the song may have been cut short there.\n"
        "1 damaged System Exclusive message left out."}},
  };
  for (const auto& c : cases) {
    ResetGlobalVar();
    // The open has to succeed for every row: damage inside a track costs events, not the whole
    // song.
    const ReadReport report = OpenSongBytes(c.file);
    ASSERT_TRUE(report) << c.name;
    // Everything left out is named, in one notice; nothing else is said.
    EXPECT_EQ(shell::ReadMessages(report), c.said) << c.name;
    EXPECT_EQ(Dump(*MIDI_Container), c.events) << c.name;
  }
}

TEST_F(ReaderTest, TempoZeroAndShortTemposAreIgnored) {
  // In order: a time signature that declares six bytes, a tempo of 0, a tempo with only two bytes,
  // and 06 1A 80 = 400000, all at tick 0. Then a tempo of 0 at tick 96 and 07 A1 20 = 500000 at
  // tick 192.
  ASSERT_TRUE(
      OpenSongBytes(Smf({FromHex("00 FF 58 06 03 02 18 08 00 00 "
                                 "00 FF 51 03 00 00 00 00 FF 51 02 07 A1 00 FF 51 03 06 1A 80 "
                                 "60 FF 51 03 00 00 00 60 FF 51 03 07 A1 20 00 FF 2F 00")})));
  // The first usable tempo is the song's, 60000000 / 400000 = 150 beats per minute. The change at
  // tick 192 is the only entry in the list, as the zero at tick 96 leaves none.
  EXPECT_EQ(MIDI_Container->get_tempo(), 400000u);
  EXPECT_EQ(MIDI_Container->get_bpm(), 150);
  EXPECT_EQ(Master_track, (std::vector<TMTRK_ELEMENT>{{192, 500000}}));
  EXPECT_EQ(MIDI_Container->get_size(), 0u);
  EXPECT_EQ(MIDI_MT_HEADER_LE.tim_num, 3);  // from a time signature declaring six bytes
}

TEST_F(ReaderTest, RandomGarbageNeverBreaksTheReader) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    Bytes body(rng() % 200);
    for (auto& b : body) b = static_cast<std::uint8_t>(rng());
    // The second track is the first one read backwards, which gives other garbage of the same
    // length.
    Bytes file = Smf({body, Bytes(body.rbegin(), body.rend())});
    // Every third file is also cut at a random place, perhaps inside the header or down to
    // nothing.
    if (i % 3 == 0) file.resize(rng() % file.size());
    ResetGlobalVar();
    // A refusal is a valid outcome. A song that does open must have no negative times, as a tick
    // overflow would give.
    if (OpenSongBytes(file)) {
      for (const auto& e : *MIDI_Container) EXPECT_GE(e->get_time(), 0);
    }
  }
}

// ---- cut mode ---------------------------------------------------------------

TEST_F(ReaderTest, CutModeDropsTheChosenKindsOfTheChosenParts) {
  // Both tracks start with the same three texts, so the result shows which track's filter took
  // which one.
  const std::string text = "0, Text_t, \"t\"\n0, Lyric_t, \"l\"\n0, Title_t, \"n\"\n";
  // CSV channel 2 is part 3, whose kinds are to be cut. The one event on channel 0 is a key
  // aftertouch of part 1 and must stay, since only part 3 has that kind switched on.
  const std::string one = text +
                          "0, Poly_aftertouch_c, 2, 60, 10\n"
                          "0, Poly_aftertouch_c, 0, 60, 11\n"
                          "0, Control_c, 2, 7, 90\n"
                          "0, Control_c, 2, 10, 30\n"
                          "0, Control_c, 2, 1, 5\n"
                          "0, Control_c, 2, 126, 0\n"
                          "0, Control_c, 2, 121, 0\n"
                          "0, Program_c, 2, 4\n"
                          "0, Channel_aftertouch_c, 2, 7\n"
                          "0, Pitch_bend_c, 2, 0\n"
                          "0, Control_c, 2, 99, 1\n"
                          "0, Control_c, 2, 98, 48\n"
                          "0, Control_c, 2, 6, 20\n"
                          "0, SysEx, 43 10 4C 00 F7\n"
                          "0, SysEx, 26 7B 3E 00 13 40 F7";
  const std::string two = text + "0, SysEx, 43 10 4C 01 F7";
  testsupport::CsvToMidi(SongCsv({one, two}), dir / "temp.mid");

  // The cut pass: the model is not marked absent first.
  Inizializza_Valori_Parti(0);
  CutEventOn = true;
  Cut_event_flag[3] = true;
  // One filter array serves two uses: for channel messages the index is the part, here 3, and for
  // texts and System Exclusive messages it is the track number, as in the entries for 1 and 2
  // below.
  Cut_filter[3] = TFilter{.Volume = true, .program_Ch = true, .Key_aft = true, .wheel = true};
  Cut_filter[1].Lyrics = true;  // track 1: lyrics and the parts' SysEx
  Cut_event_flag[1] = true;
  Cut_filter[2].SysEx = true;  // track 2: every SysEx
  ASSERT_TRUE(OpenMidifile(dir / "temp.mid", true));
  NewMidiContainer();
  Keep_event = false;
  static_cast<void>(ClearMidifile());
  // Of part 3, volume, program change, key aftertouch and pitch bend are gone, while pan,
  // modulation and channel pressure stay, as those kinds were not chosen. Track 1 lost its lyric,
  // and the lyric left at the end is track 2's. Track 2's System Exclusive message is gone, and
  // neither track's title is among the events.
  EXPECT_EQ(Dump(*MIDI_Container), (Strings{
                                       "0:F0 05 43 10 4C 00 F7",  // not ours: stays
                                       "0:FF 01 01 74",
                                       "0:A0 3C 0B",
                                       "0:B2 0A 1E",
                                       "0:B2 01 05",
                                       // the working copy's mode and reset moves are the song's own
                                       "0:B2 7E 00",
                                       "0:B2 79 00",
                                       "0:D2 07",
                                       // so is an FM amplitude the set-up region left in it
                                       "0:B2 63 01",
                                       "0:B2 62 30",
                                       "0:B2 06 14",
                                       "0:FF 01 01 74",
                                       "0:FF 05 01 6C",
                                   }));
  EXPECT_EQ(Present_Channel[3], 1);
}

TEST_F(ReaderTest, TracksAboveSixteenHaveNoCutFilter) {
  std::vector<Bytes> tracks;
  // Each track holds a text, a System Exclusive message and an empty title.
  for (int k = 1; k <= 18; ++k) tracks.push_back(FromHex("00 FF 01 01 41 00 F0 03 43 00 F7 00 FF 03 00"));
  Inizializza_Valori_Parti(0);
  CutEventOn = true;
  // The filters are switched on for tracks 1 to 16, so of the 18 tracks only 17 and 18 can keep
  // anything.
  for (int k = 1; k <= 16; ++k) Cut_filter[k] = TFilter{.Text = true, .SysEx = true};
  ASSERT_TRUE(OpenMidifileBytes(Smf(tracks), true));
  NewMidiContainer();
  static_cast<void>(ClearMidifile());
  // Track 18's System Exclusive message stands before track 17's text: at one tick such messages
  // go ahead of the events of all tracks, not just those of their own.
  EXPECT_EQ(Dump(*MIDI_Container),
            (Strings{"0:F0 03 43 00 F7", "0:F0 03 43 00 F7", "0:FF 01 01 41", "0:FF 01 01 41"}));
}

// ---- song position --------------------------------------------------------

// The take counter is the player's own position, whatever time signature
// the song read last carries (one the player passes over included).
TEST_F(ReaderTest, GlobalCounterIsThePlayersOwnPosition) {
  // Without a source the position is 0.
  EXPECT_EQ(Get_Global_midi_Counter(), 0);
  SetSongTickSource([] { return Tick{869}; });
  // This time signature has 0 beats in a bar. A position worked out from bars would go wrong on
  // it, while the source's 869 must come through unchanged.
  ASSERT_TRUE(OpenSongBytes(Smf({FromHex("00 FF 58 04 00 02 18 08 00 FF 2F 00")})));
  EXPECT_EQ(Get_Global_midi_Counter(), 869);
  // The source is global too, so it is taken away here and does not reach the tests that follow.
  SetSongTickSource(nullptr);
  EXPECT_EQ(Get_Global_midi_Counter(), 0);
}

// ---- independent check with mido -----------------------------------------

// Notes, pitch bends and pressure events of real multi-track songs, tick for
// tick and in order, and the parts present, as mido reads them.
TEST_F(ReaderTest, RealSongsMatchMido) {
  int checked = 0;
  for (const std::filesystem::path& file : testsupport::SampleSongs()) {
    ResetGlobalVar();
    ASSERT_TRUE(OpenSongFile(file)) << file;
    Strings ours;
    for (const auto& e : *MIDI_Container) {
      const std::uint8_t t = e->get_type();
      // Controllers and program changes are left out of the comparison, because the reader moves
      // those of the song's start into the part values and they are no longer events.
      if (t != 0x90 && t != 0xA0 && t != 0xD0 && t != 0xE0) continue;
      Bytes b;
      e->write_event(b);
      // Channel pressure has two bytes; a zero is added so that every line shows three, the form
      // the other side's lines must have as well.
      if (b.size() == 2) b.push_back(0);
      ours.push_back(std::to_string(e->get_time()) + ":" + Hex(b));
    }
    std::string present = "present:";
    for (int p = 1; p <= 16; ++p)
      if (Present_Channel[p]) present += " " + std::to_string(p);
    // The parts go last as a single line, so the tool's output must end with the same kind of
    // line.
    ours.push_back(present);

    std::string out;
    ASSERT_EQ(testsupport::RunPythonTool("mido_events.py", {file.string()}, &out), 0) << file;
    Strings theirs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) theirs.push_back(line);
    // The counts are compared first, so that a missing event is reported as two numbers before the
    // long lists are.
    ASSERT_EQ(ours.size(), theirs.size()) << file;
    EXPECT_EQ(ours, theirs) << file;
    ++checked;
  }
  // Without sample songs nothing was compared, so the test reports itself as skipped instead of
  // passed.
  if (checked == 0) GTEST_SKIP() << "openttd-openmsx is not installed";
}

}  // namespace
}  // namespace engine
