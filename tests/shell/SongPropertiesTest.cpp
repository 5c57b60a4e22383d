/*
 * Builds small MIDI files in memory, opens them into a song and checks what the song properties
 * dialog makes of them. Most tests fill the form directly and compare its two lists, the general
 * one and the track list, as rows of text. The track list also draws on the engine's global part
 * headers, so the fixture resets that state around each test, and a test sets headers before it
 * fills the form. The last test goes through the modal entry point instead, with a scripted
 * program standing in for the modal loop.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "engine/GlobalVar.h"
#include "midi/MidiData.h"
#include "shell/SongProperties.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/SmfBuilder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every column is read, so an expected row must list its empty cells as "" too.
Rows Texts(const QTreeWidget& list) {
  Rows rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list.topLevelItem(i);
    std::vector<std::string> row;
    for (int c = 0; c < list.columnCount(); ++c) row.push_back(item->text(c).toStdString());
    rows.push_back(row);
  }
  return rows;
}

// The header's track count is taken from `tracks`, and the chunks follow in the same order, so the
// first element is the file's first track.
smf::Bytes Song(int format, int division, const std::vector<smf::Track>& tracks) {
  smf::Bytes bytes = smf::Header(format, static_cast<int>(tracks.size()), division);
  for (const smf::Track& t : tracks) smf::Append(bytes, t.Chunk());
  return bytes;
}

// A note on `channel` and the end of the track.
smf::Track PartTrack(std::uint8_t channel) {
  // `channel` counts from 0 and fills the low four bits of the status byte: 9 gives 0x99, a note
  // on channel 10.
  smf::Track t;
  t.Event(0, {static_cast<std::uint8_t>(0x90 | channel), 60, 100})
      .Event(96, {static_cast<std::uint8_t>(0x80 | channel), 60, 0})
      .End();
  return t;
}

class SongPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
  }
  void TearDown() override { engine::ResetGlobalVar(); }

  void Open(const smf::Bytes& bytes) { song.OpenFromMemory(bytes); }

  platform::RecordingMidiOut rec;  // the dialog must send nothing
  midi::TMidiData song;
};

}  // namespace

TEST_F(SongPropertiesTest, GeneralShowsHeaderAndTheFirstTracksSignatures) {
  // 3/4 at 96 ticks per quarter: a bar is 288 ticks; bar 5 starts at 1152.
  smf::Track conductor;
  // Times are deltas from the event before: 1152 is 4 bars of 288 ticks, hence bar 5, and the 20
  // after it lands on 5-01-020.
  conductor.TimeSig(0, 3, 2)
      .Tempo(0, 500000)
      .Meta(0, 0x59, {0xFD, 0x01})  // 3 flats, minor
      .TimeSig(1152, 6, 3)
      .Meta(20, 0x59, {0x02, 0x00})  // 2 sharps, major, 20 ticks into bar 5
      .End();
  Open(Song(1, 96, {conductor, PartTrack(0), PartTrack(1), PartTrack(2)}));

  shell::TSongPropertiesForm form;
  form.Fill(song);
  EXPECT_EQ(form.windowTitle().toStdString(), "Song Properties");
  // Four chunks show as 3 tracks because the first is not counted. The tempo gives no row, and the
  // spaces in the labels are part of the comparison.
  const Rows expected = {
      {"Resolution ", "96", ""}, {"Midifile Format ", "Type 1", ""},
      {"Tracks ", "3", ""},      {" Time Signature", "3/4", "1-01-000"},
      {"1-01-000", "C Min", ""}, {" Time Signature", "6/8", "5-01-000"},
      {"5-01-020", "D Maj", ""},
  };
  EXPECT_EQ(Texts(form.General()), expected);
  EXPECT_TRUE(rec.messages().empty());
}

TEST_F(SongPropertiesTest, TrackListShowsTheHeldHeaderPartOfTheTracksNumber) {
  engine::Header_Parte[1].Nome_Voice = "Piano";
  engine::Header_Parte[2].Nome_Voice = "Strings";
  engine::Header_Parte[2].Bank = 5;
  engine::Header_Parte[2].ProgCh = 48;
  engine::Header_Parte[2].Volume = 100;
  engine::Header_Parte[2].Pan = 20;
  smf::Track conductor;
  conductor.End();
  // Track 2 plays on channel 10: the list still shows part 2.
  Open(Song(1, 96, {conductor, PartTrack(0), PartTrack(9)}));

  shell::TSongPropertiesForm form;
  form.Fill(song);
  const Rows rows = Texts(form.TrackList());
  ASSERT_EQ(rows.size(), 2u);
  // The program is held from 0 and shown from 1, so 48 becomes "49", while the bank, volume and
  // pan appear as held.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Track 2", "Strings", "2", "5", "49", "100", "20", ""}));
  EXPECT_EQ(rows[0][0], "Track 1");
  EXPECT_EQ(rows[0][1], "Piano");
}

TEST_F(SongPropertiesTest, TracksBeyondTheSixteenPartsShowNoHeader) {
  std::vector<smf::Track> tracks(1);
  tracks[0].End();
  // Tracks 17 and 18 wrap round to channels 0 and 1, yet track 18 must stay blank: the header goes
  // by track number, not by channel.
  for (int t = 1; t <= 18; ++t) tracks.push_back(PartTrack(static_cast<std::uint8_t>((t - 1) % 16)));
  Open(Song(1, 96, tracks));

  shell::TSongPropertiesForm form;
  form.Fill(song);
  const Rows rows = Texts(form.TrackList());
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[15][0], "Track 16");
  EXPECT_EQ(rows[15][3], std::to_string(engine::Header_Parte[16].Bank));
  EXPECT_EQ(rows[17], (std::vector<std::string>{"Track 18", "", "18", "", "", "", "", ""}));
}

TEST_F(SongPropertiesTest, OddSignatureDataAreShownSafely) {
  smf::Track conductor;
  conductor
      .Meta(0, 0x58, {4, 40, 24, 8})  // a denominator no number holds
      .Meta(0, 0x58, {5})             // too short: not a time signature
      .Meta(0, 0x59, {0x09, 0x00})    // 9 sharps
      .Meta(0, 0x59, {0x01})          // too short
      .End();
  Open(Song(0, 120, {conductor}));

  shell::TSongPropertiesForm form;
  form.Fill(song);
  // The two short events leave no row. The 9 sharps lose only the key's name; the mode byte still
  // gives "Maj".
  const Rows expected = {
      {"Resolution ", "120", ""}, {"Midifile Format ", "Type 0", ""},
      {"Tracks ", "0", ""},       {" Time Signature", "4/?", "1-01-000"},
      {"1-01-000", "? Maj", ""},
  };
  EXPECT_EQ(Texts(form.General()), expected);
  EXPECT_EQ(form.TrackList().topLevelItemCount(), 0);
}

TEST(SongPropertiesKeys, KeyNames) {
  struct Case {
    int sf;
    bool minor;
    const char* name;
  };
  // Covers both ends of the range, -7 and 7, in each mode, and 8 just past it.
  const Case cases[] = {{0, false, "C Maj"},  {0, true, "A Min"},   {-7, false, "Cb Maj"},
                        {7, false, "C# Maj"}, {-7, true, "Ab Min"}, {7, true, "A# Min"},
                        {-1, false, "F Maj"}, {8, true, "? Min"}};
  for (const Case& c : cases) EXPECT_EQ(shell::KeySignatureName(c.sf, c.minor), c.name) << c.sf;
}

TEST_F(SongPropertiesTest, ShownModallyWithHelpAndClose) {
  smf::Track conductor;
  conductor.End();
  Open(Song(1, 96, {conductor, PartTrack(0)}));

  std::vector<std::string> pages;
  bool shown = false;
  testprogram::ScriptedProgram links;
  links.openHelp = [&](const std::string& page) { pages.push_back(page); };
  // Runs in place of the modal loop. The form is not filled here, so the row counts show that
  // ShowSongProperties filled it; the 3 general rows are the header's alone, as this first track
  // has no signatures.
  links.execModal = [&](QDialog& dialog) {
    shown = true;
    auto& form = static_cast<shell::TSongPropertiesForm&>(dialog);
    EXPECT_EQ(form.General().topLevelItemCount(), 3);
    EXPECT_EQ(form.TrackList().topLevelItemCount(), 1);
    dialog.findChild<QPushButton*>("Help")->click();
    dialog.findChild<QPushButton*>("Close")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    return dialog.result();
  };
  shell::ShowSongProperties(nullptr, song);
  // Without this, a dialog that never opened would skip the checks inside the callback unnoticed.
  EXPECT_TRUE(shown);
  EXPECT_EQ(pages, (std::vector<std::string>{"help/midifile_info.html"}));
}
