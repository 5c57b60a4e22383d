// Crafted song files through the program's own File > Open, the player and
// the Save button: each file opens, plays and saves (the saved file read back
// by midicsv and mido), or is refused with a message and leaves the song open
// before exactly as it was. No file leaves a half-open song.

#include <QAction>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/midi/SmfBuilder.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;
using smf::Track;

namespace {

// The note every opening file plays last, on channel 1: note 77, velocity 101.
constexpr std::uint8_t kMarkerNote = 77;
constexpr std::uint8_t kMarkerVelocity = 101;

Track TempoTrack() {
  Track t;
  t.Tempo(0, 500000).End();
  return t;
}

// The marker note `delta` ticks after the track's last event, 10 ticks long.
Track& Marker(Track& t, std::uint32_t delta) {
  return t.Event(delta, {0x90, kMarkerNote, kMarkerVelocity}).Event(10, {0x80, kMarkerNote, 0});
}

// `notes` one-tick notes of channel 1 in each of `tracks` tracks (note 60 in
// the first track, 61 in the second, ...), one every two ticks.
smf::Bytes DenseChannel(int tracks, int notes, bool marker) {
  std::vector<Track> all{TempoTrack()};
  for (int k = 0; k < tracks; ++k) {
    Track t;
    const auto note = static_cast<std::uint8_t>(60 + k);
    for (int i = 0; i < notes; ++i) t.Event(i == 0 ? 0 : 1, {0x90, note, 100}).Event(1, {0x80, note, 0});
    if (marker && k == 0) Marker(t, 10);
    all.push_back(t.End());
  }
  return smf::File(96, all);
}

struct Crafted {
  const char* name;
  smf::Bytes bytes;
  // Opening: the tick of the marker note. Refused: the message.
  std::int64_t markerTick = -1;
  std::string refusal;
  // Opening: what the open tells of events it had to leave out.
  std::string notice;
};

std::vector<Crafted> CraftedSongs() {
  std::vector<Crafted> files;
  {
    // A System Exclusive message in two packets: F0 without F7, then the F7
    // continuation that closes it.
    Track t;
    t.Event(0, {0xF0, 0x03, 0x7D, 0x01, 0x02}).Event(10, {0xF7, 0x03, 0x03, 0x04, 0xF7});
    Marker(t, 86).End();
    files.push_back({"divided System Exclusive", smf::File(96, {TempoTrack(), t}), 96, "", ""});
  }
  {
    // Seven of the largest deltas and the marker near tick 2^31; the next
    // event would lie beyond what a song position holds.
    Track t;
    t.Event(0, {0x90, 60, 90}).Event(96, {0x80, 60, 0});
    std::uint32_t tick = 96;
    for (int i = 0; i < 7; ++i) {
      t.Meta(0x0FFFFFFF, 0x01, {'x'});
      tick += 0x0FFFFFFF;
    }
    const std::uint32_t markerDelta = 0x7FFFFFF0 - tick;
    Marker(t, markerDelta).Event(0x0FFFFFFF, {0x90, 62, 90}).End();
    files.push_back({"ticks beyond 2^31", smf::File(96, {TempoTrack(), t}), 0x7FFFFFF0, "",
                     "Track 2 could not be read to its end: the rest of it is left out."});
  }
  {
    smf::Bytes f = DenseChannel(3, 20000, true);
    files.push_back({"a dense channel over several tracks", f, 2 * 20000 - 1 + 10, "", ""});
  }
  {
    // Running status stays in force across meta events.
    Track t;
    t.Event(0, {0x90, 60, 90}).Meta(0, 0x01, {'a'}).Event(48, {60, 0}).Meta(0, 0x06, {'m'});
    t.Event(48, {kMarkerNote, kMarkerVelocity}).Meta(0, 0x01, {'b'}).Event(10, {kMarkerNote, 0}).End();
    files.push_back({"running status across meta events", smf::File(96, {TempoTrack(), t}), 96, "", ""});
  }
  {
    Track t;
    t.Meta(0, 0x01, smf::Bytes(100000, 'a'));
    Marker(t, 96).End();
    files.push_back({"a 100 KB meta event", smf::File(96, {TempoTrack(), t}), 96, "", ""});
  }
  {
    Track t;
    t.Event(0, {0x90, 60, 90}).Event(0x0FFFFFFF, {0x80, 60, 0});
    Marker(t, 0x0FFFFFFF).End();
    files.push_back({"the largest deltas", smf::File(96, {TempoTrack(), t}), 2 * 0x0FFFFFFF, "", ""});
  }
  {
    std::vector<Track> tracks(65535);
    tracks[0] = TempoTrack();
    for (std::size_t k = 1; k < tracks.size(); ++k) tracks[k].End();
    tracks.back() = Track();
    Marker(tracks.back(), 96).End();
    files.push_back({"65535 tracks", smf::File(96, tracks), 96, "", ""});
  }
  {
    // The header promises 65535 tracks; the file holds two.
    smf::Bytes f = smf::Header(1, 65535, 96);
    Track t;
    Marker(t, 96).End();
    smf::Append(f, TempoTrack().Chunk());
    smf::Append(f, t.Chunk());
    files.push_back(
        {"a 65535-track header over two tracks", f, 96, "",
         "Tracks 3, 4, 5 and 65,530 more are missing: the file ends before the header's last track."});
  }
  {
    Track tempo;
    tempo.Tempo(0, 0).End();
    Track t;
    Marker(t, 96).End();
    files.push_back({"tempo 0", smf::File(96, {tempo, t}), 96, "", ""});
  }
  {
    Track tempo;
    tempo.Meta(0, 0x58, {0, 0, 24, 8}).Tempo(0, 500000).End();
    Track t;
    Marker(t, 96).End();
    files.push_back({"time signature 0/0", smf::File(96, {tempo, t}), 96, "", ""});
  }
  return files;
}

class CraftedFiles : public MainWithWindows {
 protected:
  // Plays from `tick` for up to `ms` milliseconds of the player's clock,
  // until `until` holds; the player stops then.
  void PlayFrom(std::int64_t tick, std::uint32_t ms, const std::function<bool()>& until) {
    main->MidiPlayer1.SetPosition(tick);
    main->MidiPlayer1.SetPlay(true);
    for (std::uint32_t t = 0; t < ms && !until(); t += 10) clock.Advance(10);
    main->MidiPlayer1.SetPlay(false);
  }

  // Note-ons with a velocity sent on channel 1 of note `note` (any when -1).
  int NoteOns(int note = -1) const {
    int n = 0;
    for (const Bytes& m : rec.messages())
      n += m.size() == 3 && m[0] == 0x90 && m[2] > 0 && (note < 0 || m[1] == note);
    return n;
  }

  platform::ManualTimer clock{1000};
};

// Lines of a midicsv listing that hold `text`.
int CsvLines(const std::string& csv, const std::string& text) {
  std::istringstream in(csv);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

// A dense channel at full size: 120000 events of channel 1 over three tracks.
// The working copy holds the channel in one track, which the player takes,
// plays to the end and the Save button writes back whole.
TEST_F(CraftedFiles, ADenseChannelOverSeveralTracksOpensPlaysAndSaves) {
  constexpr int kTracks = 3;
  constexpr int kNotes = 20000;
  const fs::path song = dir / "dense.mid";
  testsupport::WriteBytes(song, DenseChannel(kTracks, kNotes, false));
  ASSERT_TRUE(OpenFromMenu(song));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});

  ASSERT_TRUE(main->MidiData1.Active());
  int largest = 0;
  for (int t = 0; t < main->MidiData1.NoTracks(); ++t)
    largest = std::max(largest, main->MidiData1.GetTrack(t)->EventCount());
  EXPECT_GT(largest, 2 * kTracks * kNotes);

  rec.clear();
  // 40000 ticks at 96 per quarter and 120 beats per minute: 209 s.
  PlayFrom(0, 220000, [&] { return main->MidiPlayer1.EndOfSong(); });
  EXPECT_TRUE(main->MidiPlayer1.EndOfSong());
  for (int k = 0; k < kTracks; ++k) EXPECT_EQ(NoteOns(60 + k), kNotes) << "note " << 60 + k;

  const fs::path saved = dir / "saved.mid";
  Save(saved);
  ASSERT_TRUE(fs::exists(saved));
  const std::string csv = testsupport::MidiToCsv(saved);
  for (int k = 0; k < kTracks; ++k)
    EXPECT_EQ(CsvLines(csv, "Note_on_c, 0, " + std::to_string(60 + k) + ", 100"), kNotes);
  std::string out;
  EXPECT_EQ(testsupport::RunPythonTool("mido_load.py", {saved.string()}, &out), 0) << out;
}

// Every crafted file opens, plays its last note and saves, or is refused with
// a message while the song open before stays as it was.
TEST_F(CraftedFiles, EachOpensPlaysAndSavesOrIsRefusedWithAMessage) {
  const fs::path before = MakeSong("before.mid", TwoPartSong());
  int n = 0;
  for (const Crafted& c : CraftedSongs()) {
    SCOPED_TRACE(c.name);
    if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
    ASSERT_TRUE(OpenFromMenu(before));
    const std::string title = Title();
    const Bytes copy = testsupport::ReadBytes(main->WorkingCopy());
    const int tracks = main->MidiData1.NoTracks();
    const auto parts = engine::Parte;

    const fs::path file = dir / ("crafted" + std::to_string(++n) + ".mid");
    testsupport::WriteBytes(file, c.bytes);
    boxes.clear();
    const bool opened = OpenFromMenu(file);

    if (!c.refusal.empty()) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.refusal});
      EXPECT_TRUE(engine::fsMidifileOpen);
      EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, before);
      EXPECT_EQ(Title(), title);
      EXPECT_EQ(main->MidiData1.NoTracks(), tracks);
      EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), copy);
      for (int p = 1; p <= engine::kParts; ++p) EXPECT_TRUE(engine::Parte[p] == parts[p]) << "part " << p;
      continue;
    }

    ASSERT_TRUE(opened);
    EXPECT_EQ(boxes.texts(),
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    EXPECT_FALSE(engine::fsMidifileModify);
    ASSERT_TRUE(main->MidiData1.Active());
    EXPECT_GT(main->MidiData1.NoTracks(), 0);
    EXPECT_TRUE(main->TrackOutputs1.Active());

    rec.clear();
    PlayFrom(c.markerTick - 1, 2000, [&] { return NoteOns(kMarkerNote) > 0; });
    EXPECT_EQ(NoteOns(kMarkerNote), 1);

    const fs::path saved = dir / ("saved" + std::to_string(n) + ".mid");
    Save(saved);
    ASSERT_TRUE(fs::exists(saved));
    const std::string csv = testsupport::MidiToCsv(saved);
    EXPECT_EQ(CsvLines(csv, ", " + std::to_string(c.markerTick) + ", Note_on_c, 0, 77, 101"), 1);
    std::string out;
    EXPECT_EQ(testsupport::RunPythonTool("mido_load.py", {saved.string()}, &out), 0) << out;
  }
}

}  // namespace
