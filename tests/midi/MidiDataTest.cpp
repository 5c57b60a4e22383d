/*
 * Checks how TMidiData reads, refuses, edits and opens songs. Most tests build a file in memory
 * from Track pieces, load it through Read, and compare the records as text made by Describe, so
 * one string covers the tick, status and data of a record. Expected ticks are absolute, while the
 * builder takes delta times. The later tests work on files in a temporary directory, where the
 * name is set first and opening is a separate step.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "midi/MidiData.h"
#include "tests/midi/SmfBuilder.h"
#include "tests/support/TestSupport.h"

using namespace midi;
using smf::Bytes;
using smf::Track;

namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
  return testsupport::HexBytes(bytes);
}

// Each record as "tick:status data" or "tick:status[stored bytes]".
std::vector<std::string> Describe(const TMidiTrackStream& t) {
  // Two-byte messages also print their unused third byte, which the reader leaves at 00: C1 05
  // becomes "C1 05 00".
  std::vector<std::string> out;
  for (int i = 0; i < t.EventCount(); ++i) {
    const TMidiEventData& e = *t.GetEvent(i);
    std::ostringstream s;
    const auto st = e.data.status;
    // System Exclusive and meta records keep their bytes in the track, so they are fetched through
    // SysexBytes. The length from the file is not part of them; for a meta event the type comes
    // first, as in FF[01 61].
    if (st == 0xF0 || st == 0xF7 || st == 0xFF) {
      const std::uint8_t status[] = {st};
      s << e.pos << ":" << Hex(status) << "[" << Hex(t.SysexBytes(e)) << "]";
    } else {
      const std::uint8_t bytes[] = {st, e.data.b2, e.data.b3};
      s << e.pos << ":" << Hex(bytes);
    }
    out.push_back(s.str());
  }
  return out;
}

// Errors from the load pass through to the caller, so a bad file fails the test that asked for it.
TMidiData Read(const Bytes& file) {
  TMidiData song;
  song.OpenFromMemory(file);
  return song;
}

Bytes OneTrack(const Track& t) {
  return smf::File(96, {t});
}

}  // namespace

TEST(MidiData, TracksAreReadIntoRecords) {
  struct Case {
    const char* name;
    Track track;
    std::vector<std::string> records;
  };
  // In the first case 0x91 stays the running status although an F0 and a meta event come between,
  // so the bare 3E 41 at tick 5 reads as 91 3E 41. The deltas 0, 5, 0, 0, 3 add up to the ticks 0,
  // 5, 5, 5, 8. An end of track is appended only where the chunk has none: in the third case the
  // one at tick 4 stays in place and no second one follows tick 6.
  const Case cases[] = {
      {"running status continues across System Exclusive and meta events",
       Track()
           .Event(0, {0x91, 0x3C, 0x40})
           .Event(5, {0xF0, 0x03, 0x41, 0x10, 0xF7})
           .Event(0, {0x3E, 0x41})
           .Meta(0, 0x01, {'a'})
           .Event(3, {0x40, 0x00})
           .Event(0, {0xC1, 0x05})
           .Event(0, {0x06})
           .End(),
       {"0:91 3C 40", "5:F0[41 10 F7]", "5:91 3E 41", "5:FF[01 61]", "8:91 40 00", "8:C1 05 00", "8:C1 06 00",
        "8:FF[2F]"}},
      {"a missing end of track is appended after the last event",
       Track().Event(0, {0x90, 0x3C, 0x40}).Event(10, {0x80, 0x3C, 0x00}),
       {"0:90 3C 40", "10:80 3C 00", "10:FF[2F]"}},
      {"events after an end of track in the middle are kept",
       Track().Event(0, {0x90, 0x3C, 0x40}).End(4).Event(2, {0x80, 0x3C, 0x00}),
       {"0:90 3C 40", "4:FF[2F]", "6:80 3C 00"}},
      {"an open System Exclusive message continues in an F7 packet",
       Track().Event(0, {0xF0, 0x02, 0x41, 0x10}).Event(1, {0xF7, 0x02, 0x42, 0xF7}).End(),
       {"0:F0[41 10]", "1:F7[42 F7]", "1:FF[2F]"}},
      {"an F7 escape packet is complete in itself, whatever it ends with",
       Track().Event(0, {0xF7, 0x02, 0xF3, 0x01}).Event(0, {0x90, 0x3C, 0x40}).End(),
       {"0:F7[F3 01]", "0:90 3C 40", "0:FF[2F]"}},
      {"an empty track still gets its end of track", Track(), {"0:FF[2F]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TMidiData song = Read(OneTrack(c.track));
    ASSERT_EQ(song.NoTracks(), 1);
    EXPECT_EQ(Describe(*song.GetTrack(0)), c.records);
  }
}

TEST(MidiData, MalformedTracksFailWithTheirMessageAndLeaveTheSongClosed) {
  // The chunk still announces its full length, but the last two bytes are gone.
  const Bytes truncatedChunk = [] {
    Bytes f = OneTrack(Track().Event(0, {0x90, 0x3C, 0x40}).End());
    f.resize(f.size() - 2);
    return f;
  }();
  // The header promises one track; the chunk found in its place is empty and has another ID.
  const Bytes foreignChunk = [] {
    Bytes f = smf::Header(1, 1, 96);
    smf::Append(f, {'X', 'Y', 'Z', 'W', 0, 0, 0, 0});
    return f;
  }();
  // 0x0FFFFFFF is the largest delta four bytes can hold. Eight of them reach 2147483640, which
  // still fits in 31 bits; the ninth goes past 2147483647.
  const Bytes longTrack = [] {
    Track t;
    for (int i = 0; i < 9; ++i) t.Event(0x0FFFFFFF, {0xF8});  // 9 x 2^28 ticks
    return OneTrack(t);
  }();
  struct Case {
    const char* name;
    Bytes file;
    std::string message;
  };
  // The length 8F FF FF 7F decodes to 33554431, far more than the chunk holds, so it has to be
  // refused before any data is taken. In the five-byte quantity the first four bytes all have the
  // continuation bit set, and four bytes is the limit.
  const Case cases[] = {
      {"not a MIDI file", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96}, "Invalid MIDI file ID"},
      {"header too short", smf::Header(1, 0, 96, 5), "Invalid MIDI header size"},
      {"file shorter than its header", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "Stream read error"},
      {"header longer than the file", Bytes{'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 96},
       "Stream read error"},
      {"chunk longer than the file", truncatedChunk, "Stream read error"},
      {"fewer tracks than the header says", smf::Header(1, 1, 96), "Stream read error"},
      {"foreign chunk where a track is expected", foreignChunk, "Invalid track start ID"},
      {"data byte with no running status", OneTrack(Track().Event(0, {0x3C, 0x40})),
       "Error in Running Status"},
      {"open System Exclusive followed by another event",
       OneTrack(Track().Event(0, {0xF0, 0x01, 0x41}).Event(0, {0x90, 0x3C, 0x40})), "Error in Sysex"},
      {"message cut by the end of the chunk", OneTrack(Track().Event(0, {0x90, 0x3C})),
       "Event runs past the end of its track"},
      {"delta time cut by the end of the chunk", OneTrack(Track().Raw({0x81})),
       "Event runs past the end of its track"},
      {"meta length beyond the chunk", OneTrack(Track().Event(0, {0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'})),
       "Event runs past the end of its track"},
      {"System Exclusive length beyond the chunk", OneTrack(Track().Event(0, {0xF0, 0x8F, 0xFF, 0xFF, 0x7F})),
       "Event runs past the end of its track"},
      {"variable-length quantity of five bytes", OneTrack(Track().Raw({0x81, 0x81, 0x81, 0x81, 0x01, 0xF8})),
       "Invalid variable-length quantity"},
      {"ticks beyond 31 bits", longTrack, "Event time out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMidiData song;
    // A good song is loaded first, so the checks below prove that a failed load clears what was
    // there, not merely that a fresh object is empty.
    song.OpenFromMemory(OneTrack(Track().End()));
    try {
      song.OpenFromMemory(c.file);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      // The text is compared by value, because message is a std::string. An exception not derived
      // from std::runtime_error would escape the catch and fail the test.
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(song.Active());
    EXPECT_EQ(song.NoTracks(), 0);
    // The failed load does not leave the 96 of the first song behind: the resolution goes back to
    // 180.
    EXPECT_EQ(song.PPQN(), 180);
    EXPECT_EQ(song.FileType(), 1);
  }
}

TEST(MidiData, HeaderBytesBeyondSixAreKept) {
  // The header announces 10 bytes, four more than the six that carry format, track count and
  // resolution. The track chunk must be looked for after those four.
  Bytes f = smf::Header(0, 1, 480, 10);
  smf::Append(f, Track().End().Chunk());
  const TMidiData song = Read(f);
  EXPECT_EQ(song.HeaderExtra(), (Bytes{0xE6, 0xE7, 0xE8, 0xE9}));
  EXPECT_EQ(song.PPQN(), 480);
  EXPECT_EQ(song.FileType(), 0);
  EXPECT_TRUE(Read(OneTrack(Track().End())).HeaderExtra().empty());
}

// A track holds as many events as its chunk carries: a dense channel of a
// working copy (all its events in one track) is not refused.
TEST(MidiData, ATrackHoldsAsManyEventsAsItsChunkCarries) {
  constexpr int kNotes = 75000;  // 150000 events
  Track t;
  // Only this first event carries a status byte; the rest rely on running status. A note-on with
  // velocity 0 counts as a note-off, so each note is an on and an off one tick apart.
  t.Event(0, {0x90, 0x3C, 0x40});
  t.Raw({0x01, 0x3C, 0x00});
  // On and off each come one tick after the event before, so record n lies at tick n and the last
  // note-off, record 149999, at tick 149999.
  for (int i = 1; i < kNotes; ++i) t.Raw({0x01, 0x3C, 0x40, 0x01, 0x3C, 0x00});
  const TMidiData song = Read(OneTrack(t));
  const TMidiTrackStream& track = *song.GetTrack(0);
  ASSERT_EQ(track.EventCount(), 2 * kNotes + 1);  // and the appended end of track
  // The notes are linked far beyond the 100000th record.
  const int last = 2 * kNotes - 1;
  // The two records of a note point at each other by index: 149999 holds 149998 and the other way
  // round.
  EXPECT_EQ(track.GetEvent(last)->OnOffEvent, last - 1);
  EXPECT_EQ(track.GetEvent(last - 1)->OnOffEvent, last);
  EXPECT_EQ(track.GetEvent(last)->pos, 2 * kNotes - 1);
}

TEST(MidiData, TrackPropertiesAndOutOfRangeAccess) {
  const TMidiData song = Read(
      smf::File(96, {Track().Meta(0, 0x01, {'t', 'x', 't'}).Meta(0, 0x03, {'P', 'i', 'a', 'n', 'o'}).End(),
                     Track()
                         .Meta(0, 0x01, {'t', 'x', 't'})
                         .Event(0, {0xB4, 0x07, 0x64})
                         .Event(0, {0xC4, 0x21})
                         .Event(0, {0xC4, 0x22})
                         .End()}));
  const TMidiTrackStream* t0 = song.GetTrack(0);
  const TMidiTrackStream* t1 = song.GetTrack(1);
  EXPECT_EQ(t0->TrackName(), "Piano");  // the name wins over an earlier text
  EXPECT_EQ(t1->TrackName(), "txt");    // a text stands in for a missing name
  // A track without channel messages reports channel 0 and patch 0, the same as one that really
  // uses them.
  EXPECT_EQ(t0->Channel(), 0);
  EXPECT_EQ(t0->Patch(), 0);
  // The channel counts from 0 and is the low half of the status byte: 0xB4 gives 4.
  EXPECT_EQ(t1->Channel(), 4);
  EXPECT_EQ(t1->Patch(), 0x21);  // the first program change
  // An index outside the range, on either side, gives null instead of an exception, for records
  // and for tracks.
  EXPECT_EQ(t1->GetEvent(-1), nullptr);
  EXPECT_EQ(t1->GetEvent(t1->EventCount()), nullptr);
  EXPECT_EQ(song.GetTrack(song.NoTracks()), nullptr);
  EXPECT_EQ(song.GetTrack(-1), nullptr);
  // Loading alone does not mark the song as changed.
  EXPECT_FALSE(song.Changes());
}

TEST(MidiData, NotesArePairedLatestFirstWithAtMostFivePending) {
  // Six note-ons of one key sound at once, one more than can wait for their note-off.
  Track t;
  for (int i = 0; i < 6; ++i) t.Event(1, {0x90, 60, 100});
  for (int i = 0; i < 6; ++i) t.Event(1, {0x80, 60, 0});
  const TMidiData song = Read(OneTrack(t.End()));
  const TMidiTrackStream& track = *song.GetTrack(0);
  // Note-ons are records 0..5, note-offs 6..11.
  for (int k = 0; k < 5; ++k) {
    // Each note-off takes the latest note-on still waiting: record 6 pairs with 4, 7 with 3, and
    // so on to 10 with 0.
    EXPECT_EQ(track.GetEvent(4 - k)->OnOffEvent, 6 + k);
    EXPECT_EQ(track.GetEvent(6 + k)->OnOffEvent, 4 - k);
  }
  // The sixth note-on found no room among the five pending ones, so it stays unpaired, and the
  // last note-off has nothing left to match. -1 means no partner.
  EXPECT_EQ(track.GetEvent(5)->OnOffEvent, -1);
  EXPECT_EQ(track.GetEvent(11)->OnOffEvent, -1);
}

TEST(MidiData, FindAndInsertKeepTheOrderTheEndOfTrackAndThePairs) {
  TMidiData song = Read(
      OneTrack(Track().Event(10, {0x90, 60, 100}).Event(0, {0xB0, 7, 100}).Event(10, {0x80, 60, 0}).End(5)));
  TMidiTrackStream& t = *song.GetTrack(0);
  // The records are 0 and 1 at tick 10, 2 at tick 20 and the end of track, 3, at tick 25. So tick
  // 15 gives record 2, and tick 26 gives -1 because nothing lies that late.
  EXPECT_EQ(t.FindEventNo(10, TFindEventType::feFirst), 0);
  EXPECT_EQ(t.FindEventNo(10, TFindEventType::feLast), 1);
  EXPECT_EQ(t.FindEventNo(15, TFindEventType::feAny), 2);  // the first later record
  EXPECT_EQ(t.FindEventNo(26, TFindEventType::feAny), -1);

  // At an existing tick: after the records of that tick.
  EXPECT_EQ(t.InsertEvent(10, TEventData::Make(0xC0, 5), 0), 2);
  // Before everything: the pair indexes follow their records.
  EXPECT_EQ(t.InsertEvent(0, TEventData::Make(0xB0, 10, 64), 0), 0);
  // Beyond the end: the end of track moves up and stays last.
  EXPECT_EQ(t.InsertEvent(40, TEventData::Make(0xB0, 11, 1), 0), 5);
  EXPECT_EQ(Describe(t), (std::vector<std::string>{"0:B0 0A 40", "10:90 3C 64", "10:B0 07 64", "10:C0 05 00",
                                                   "20:80 3C 00", "40:B0 0B 01", "40:FF[2F]"}));
  // The pair began as records 0 and 2. The insertion at index 2 moved the note-off to 3, and the
  // one at index 0 moved both up by one, so each stored index had to be adjusted along with the
  // records.
  EXPECT_EQ(t.GetEvent(1)->OnOffEvent, 4);
  EXPECT_EQ(t.GetEvent(4)->OnOffEvent, 1);
  EXPECT_TRUE(song.Changes());
  song.ClearChanges();
  EXPECT_FALSE(song.Changes());

  // A track name is inserted at tick 0 and can be replaced.
  t.SetTrackName("Bass");
  EXPECT_EQ(t.TrackName(), "Bass");
  // The name goes after the record already at tick 0, hence index 1. The leading 03 is the meta
  // type.
  EXPECT_EQ(Describe(t)[1], "0:FF[03 42 61 73 73]");
  t.SetTrackName("Lead line");
  EXPECT_EQ(t.TrackName(), "Lead line");
  // Seven records plus one name: the second SetTrackName replaced the first name instead of adding
  // another.
  EXPECT_EQ(t.EventCount(), 8);

  // With an end of track in the middle, a later tick finds no place.
  TMidiData odd = Read(OneTrack(Track().End(0).Event(5, {0xB0, 7, 1})));
  // The last record here is the controller at tick 5, not an end of track, so there is no closing
  // record to insert before.
  EXPECT_THROW(odd.GetTrack(0)->InsertEvent(9, TEventData::Make(0xB0, 7, 2), 0), EMidiTrackStream);
}

TEST(MidiData, SongsWrittenByAnotherToolReadAsWritten) {
  testsupport::TempDir dir;
  testsupport::CsvToMidi(
      "0, 0, Header, 1, 2, 240\n"
      "1, 0, Start_track\n"
      "1, 0, Title_t, \"Tempo map\"\n"
      "1, 0, Tempo, 500000\n"
      "1, 0, Time_signature, 3, 2, 24, 8\n"
      "1, 960, End_track\n"
      "2, 0, Start_track\n"
      "2, 0, Program_c, 2, 19\n"
      "2, 0, System_exclusive, 3, 65, 16, 247\n"
      "2, 120, Note_on_c, 2, 64, 90\n"
      "2, 240, Note_off_c, 2, 64, 0\n"
      "2, 240, Pitch_bend_c, 2, 8192\n"
      "2, 300, End_track\n"
      "0, 0, End_of_file\n",
      dir / "tool.mid");
  TMidiData song;
  song.SetFileName(dir / "tool.mid");
  // SetFileName does not load anything; the file is read when the song is made active.
  song.SetActive(true);
  ASSERT_TRUE(song.Active());
  EXPECT_EQ(song.PPQN(), 240);
  ASSERT_EQ(song.NoTracks(), 2);
  EXPECT_EQ(song.GetTrack(0)->TrackName(), "Tempo map");
  // The decimal values return in hex: program 19 is 13, velocity 90 is 5A. Pitch bend 8192 is 64 *
  // 128, stored low seven bits first as 00 40.
  EXPECT_EQ(Describe(*song.GetTrack(1)),
            (std::vector<std::string>{"0:C2 13 00", "0:F0[41 10 F7]", "120:92 40 5A", "240:82 40 00",
                                      "240:E2 00 40", "300:FF[2F]"}));
  EXPECT_EQ(song.GetTrack(1)->Patch(), 19);
  EXPECT_EQ(song.GetTrack(1)->Channel(), 2);
}

TEST(MidiData, RiffSongsAreReadFromTheirDataChunkAndRenamedByExtensionOnly) {
  testsupport::TempDir dir;
  const Bytes plain = OneTrack(Track().Event(0, {0x90, 60, 100}).End(10));
  // The dot in the directory name catches a renaming that replaces from the first dot of the whole
  // path.
  std::filesystem::create_directory(dir / "My.Songs");
  for (const char* name : {"a.rmi", "Song.RMI"}) {
    SCOPED_TRACE(name);
    const auto path = dir / "My.Songs" / name;
    testsupport::WriteBytes(path, smf::Rmid(plain));
    TMidiData song;
    song.SetFileName(path);
    song.Open();
    // Open recognizes the RIFF song without being told, whereas OpenFromMemory below takes a flag
    // for it.
    EXPECT_TRUE(song.RiffFlag());
    EXPECT_EQ(Describe(*song.GetTrack(0)), Describe(*Read(plain).GetTrack(0)));
    auto expected = path;
    expected.replace_extension(".MID");
    EXPECT_EQ(song.FileName(), expected);
  }

  TMidiData song;
  Bytes noData = smf::Rmid(plain);
  // Changing one letter of the ID leaves the sizes right, so the container is accepted and only
  // the search for the data chunk fails.
  noData[26] = 'x';  // the "data" chunk ID
  EXPECT_THROW(
      {
        try {
          song.OpenFromMemory(noData, true);
        } catch (const std::runtime_error& e) {
          // The text is checked here and the exception thrown on, so that EXPECT_THROW still sees
          // it and a load that succeeds fails the test.
          EXPECT_STREQ(e.what(), "Unable to descend into data");
          throw;
        }
      },
      std::runtime_error);
  try {
    // A bare MIDI file passed as RIFF already fails at the outer container, with a different
    // message.
    song.OpenFromMemory(plain, true);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to descend into RMID");
  }
}

TEST(MidiData, ActivatingOpensTheFileOrMakesAnEmptySong) {
  TMidiData song;
  song.SetActive(true);  // no file name: a new, empty song
  EXPECT_TRUE(song.Active());
  EXPECT_EQ(song.NoTracks(), 0);
  song.SetActive(false);
  song.SetFileName("/nonexistent/x.mid");
  try {
    song.SetActive(true);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Unable to open /nonexistent/x.mid");
  }
  // A failed open leaves the song inactive. The resolution can still be set in that state, and
  // doing so counts as a change.
  EXPECT_FALSE(song.Active());
  song.SetPPQN(96);
  EXPECT_EQ(song.PPQN(), 96);
  EXPECT_TRUE(song.Changes());
}
